// The view of forum message files: the report with a short or a full header
// block and the message text, or the message's one record.
#include "views/forum_message_view.h"

#include <string_view>

#include "cabinet/common.h"
#include "cabinet/forum_message.h"
#include "report/message_record.h"
#include "report/output.h"
#include "report/report_lines.h"
#include "views/view_frame.h"

namespace fileclerk {

namespace {

// The message's place: its forum when the header names one, else the
// service. The short header and the export choose alike.
std::string_view placeName(const ForumMessageHeader& forum) {
  // The flag decides, not the length of the name: a forum name that is present but empty is shown
  // empty and does not fall back to the service.
  return forum.hasForumName ? forum.forumName.view() : forum.serviceName.view();
}

// The dates shown are the common header's; the message header's own dates
// appear only in the full dump.
void printShortHeader(OutputSink& out, const CommonHeader& common,
                      const CommonMessageHeader& message, const ForumMessageHeader& forum) {
  out.raw('\n');
  // The label tests the same flag as placeName. The two choices must change together, or a service
  // name could appear under "Forum".
  printLabelledLine(out, forum.hasForumName ? "Forum      : " : "Service    : ", placeName(forum));
  printLabelledLine(out, "Section    : ", forum.sectionName.view());
  printLabelledLine(out, "Subject    : ", message.subject.view());
  out.raw('\n');
  printPartyLine(out, "To", message.recipientName.view(), message.recipientAddress.view());
  printPartyLine(out, "From", message.authorName.view(), message.authorAddress.view());
  printDateLine(out, "Created    : ", common.creationDate, "\n");
  printDateLine(out, "This copy  : ", common.receiptDate, "\n");
}

// Dumps the three headers in the order in which they are read, without choosing between fields
// that occur twice.
void printFullHeader(OutputSink& out, const CommonHeader& common,
                     const CommonMessageHeader& message, const ForumMessageHeader& forum) {
  printCommonHeaderBlock(out, common, "Common Header info:");

  out.raw('\n');
  out.raw(out.margin());
  out.raw("Common Message Header info:\n");
  // These two dates are the message header's and may differ from those in the common header block
  // above, which are the ones the short header and the record use.
  printDateLine(out, "Creation Date      = ", message.creationDate, "\n");
  printDateLine(out, "Receipt  Date      = ", message.receiptDate, "\n");
  printLabelledLine(out, "Subject            = ", message.subject.view());
  printLabelledLine(out, "Author Name        = ", message.authorName.view());
  printLabelledLine(out, "Author Address     = ", message.authorAddress.view());
  printLabelledLine(out, "Recipient Name     = ", message.recipientName.view());
  printLabelledLine(out, "Recipient Address  = ", message.recipientAddress.view());
  out.raw(out.margin());
  out.format("Options            = %08lX\n", static_cast<unsigned long>(message.options));
  // Flags that the header does not hold get no line, which keeps them distinct from flags of 0000.
  if (message.hasFlags) {
    out.raw(out.margin());
    out.format("Flags              = %04X\n", static_cast<unsigned>(message.flags));
  }

  out.raw('\n');
  out.raw(out.margin());
  out.raw("Forum Message Header info:\n");
  printHexAndDecimal(out, "This Message ID    = ", forum.messageId);
  printHexAndDecimal(out, "Parent ID          = ", forum.parentId);
  printHexAndDecimal(out, "Next Sibling ID    = ", forum.nextSiblingId);
  printHexAndDecimal(out, "First Child ID     = ", forum.firstChildId);
  out.raw(out.margin());
  out.format("Number of Replies  = %d\n", forum.replyCount);
  printSectionLine(out, forum.sectionName.view(), forum.sectionId);
  printLabelledLine(out, "Service Name       = ", forum.serviceName.view());
  // The full dump makes no choice of place: the service is printed in any case, and the forum line
  // is added only when the header holds a forum name.
  if (forum.hasForumName) printLabelledLine(out, "Forum Name         = ", forum.forumName.view());
  out.raw(out.margin());
  // A second line labelled "Flags", but another field: the forum header's message flags in two
  // digits, whereas the line in the block above shows the message header's optional flags in four.
  out.format("Flags              = %02X\n", static_cast<unsigned>(forum.messageFlags));
  printHexAndDecimal(out, "Thread ID          = ", forum.threadId);
  out.raw(out.margin());
  // The same size tells loadMessageBody how much text to read.
  out.format("Message Size       = %lu\n", static_cast<unsigned long>(forum.messageSize));
}

// The three header blocks, and the stream left at the text.
bool readForumMessageHeaders(InputStream& in, bool translate, CommonHeader& common,
                             CommonMessageHeader& message, ForumMessageHeader& forum,
                             Findings* findings = nullptr) {
  // The readers share one stream and must run in this order, as each begins where the last one
  // ended. The first failure makes the whole function return false, and the headers behind it stay
  // unfilled.
  if (!readNoting(findings, in, "common header",
                  [&] { return readCommonHeader(common, in, translate, findings); }))
    return false;
  // Findings made after this point are filed under message 1, the only one here. The pointer is
  // null when the caller wants none, as in the report.
  if (findings != nullptr) findings->at(1);
  return readNoting(findings, in, "message header",
                    [&] { return readCommonMessageHeader(message, in, translate, findings); }) &&
         readNoting(findings, in, "forum header",
                    [&] { return readForumMessageHeader(forum, in, translate, findings); });
}

}  // namespace

FileStatus viewForumMessageFile(OutputSink& out, const std::string& path, WorkBuffer& buffer,
                                const ReportSettings& settings) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader common;
  CommonMessageHeader message;
  ForumMessageHeader forum;
  // Nothing has been printed yet, so a header failure produces no partial report.
  if (!readForumMessageHeaders(in, settings.translate, common, message, forum))
    return STATUS_HEADER_ERROR;
  // The lambdas capture the headers, the stream and the buffer of this call by reference, so they
  // may be used only while it runs. The helper gets both header forms and the text reader as
  // callables and needs to know nothing of forum fields. The text reader depends on the headers
  // read above, both for the size and for the position of the stream.
  return printSingleMessageReport(
      out, path, "Forum message file", settings, in, buffer,
      [&] { printShortHeader(out, common, message, forum); },
      [&] { printFullHeader(out, common, message, forum); },
      [&] { return loadMessageBody(buffer, forum.messageSize, in, settings.translate); });
}

// Fills every header field of the record first and leaves the text to the lambda given to
// handOnSingleMessage.
FileStatus readForumMessageRecords(const std::string& path, WorkBuffer& buffer,
                                   const RecordSettings& settings, RecordSink& sink) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader common;
  CommonMessageHeader message;
  ForumMessageHeader forum;
  Findings* findings = settings.findings;
  if (!readForumMessageHeaders(in, settings.translate, common, message, forum, findings))
    return STATUS_HEADER_ERROR;
  // The dates are the common header's, as in the short header.
  MessageRecord record;
  record.kind = FILE_FORUM_MESSAGE;
  // placeName keeps the record's place the same as the one in the short header, so a message
  // without a forum name carries the service name here.
  record.forum = placeName(forum);
  record.section = forum.sectionName.view();
  record.messageId = forum.messageId;
  record.parentId = forum.parentId;
  record.threadId = forum.threadId;
  record.subject = message.subject.view();
  record.fromName = message.authorName.view();
  record.fromAddress = message.authorAddress.view();
  // The header has room for one recipient, so exactly one To entry is added, with no test for an
  // empty name or address. The false matches the mark that addRecipients in the e-mail view gives
  // to entries of a first list.
  record.recipients.push_back(
      {RecipientKind::To, message.recipientName.view(), message.recipientAddress.view(), false});
  record.created = common.creationDate;
  record.received = common.receiptDate;
  record.replyCount = forum.replyCount;
  return handOnSingleMessage(record, settings, in, buffer, sink, [&] {
    // The status is kept in a variable because the note below is made whether or not the text
    // could be read, and must not change the result. The load has to come first, as it moves the
    // stream on from the start of the text.
    const FileStatus status =
        loadMessageBody(buffer, forum.messageSize, in, settings.translate, findings);
    noteAfterText(findings, in, forum.messageSize);
    return status;
  });
}

}  // namespace fileclerk
