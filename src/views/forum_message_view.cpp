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
  return forum.hasForumName ? forum.forumName.view() : forum.serviceName.view();
}

// The dates shown are the common header's; the message header's own dates
// appear only in the full dump.
void printShortHeader(const CommonHeader& common, const CommonMessageHeader& message,
                      const ForumMessageHeader& forum) {
  g_out.raw('\n');
  printLabelledLine(forum.hasForumName ? "Forum      : " : "Service    : ", placeName(forum));
  printLabelledLine("Section    : ", forum.sectionName.view());
  printLabelledLine("Subject    : ", message.subject.view());
  g_out.raw('\n');
  printPartyLine("To", message.recipientName.view(), message.recipientAddress.view());
  printPartyLine("From", message.authorName.view(), message.authorAddress.view());
  printDateLine("Created    : ", common.creationDate, "\n");
  printDateLine("This copy  : ", common.receiptDate, "\n");
}

void printFullHeader(const CommonHeader& common, const CommonMessageHeader& message,
                     const ForumMessageHeader& forum) {
  printCommonHeaderBlock(common, "Common Header info:");

  g_out.raw('\n');
  g_out.raw(g_margin);
  g_out.raw("Common Message Header info:\n");
  printDateLine("Creation Date      = ", message.creationDate, "\n");
  printDateLine("Receipt  Date      = ", message.receiptDate, "\n");
  printLabelledLine("Subject            = ", message.subject.view());
  printLabelledLine("Author Name        = ", message.authorName.view());
  printLabelledLine("Author Address     = ", message.authorAddress.view());
  printLabelledLine("Recipient Name     = ", message.recipientName.view());
  printLabelledLine("Recipient Address  = ", message.recipientAddress.view());
  g_out.raw(g_margin);
  g_out.format("Options            = %08lX\n", static_cast<unsigned long>(message.options));
  if (message.hasFlags) {
    g_out.raw(g_margin);
    g_out.format("Flags              = %04X\n", static_cast<unsigned>(message.flags));
  }

  g_out.raw('\n');
  g_out.raw(g_margin);
  g_out.raw("Forum Message Header info:\n");
  printHexAndDecimal("This Message ID    = ", forum.messageId);
  printHexAndDecimal("Parent ID          = ", forum.parentId);
  printHexAndDecimal("Next Sibling ID    = ", forum.nextSiblingId);
  printHexAndDecimal("First Child ID     = ", forum.firstChildId);
  g_out.raw(g_margin);
  g_out.format("Number of Replies  = %d\n", forum.replyCount);
  printSectionLine(forum.sectionName.view(), forum.sectionId);
  printLabelledLine("Service Name       = ", forum.serviceName.view());
  if (forum.hasForumName) printLabelledLine("Forum Name         = ", forum.forumName.view());
  g_out.raw(g_margin);
  g_out.format("Flags              = %02X\n", static_cast<unsigned>(forum.messageFlags));
  printHexAndDecimal("Thread ID          = ", forum.threadId);
  g_out.raw(g_margin);
  g_out.format("Message Size       = %lu\n", static_cast<unsigned long>(forum.messageSize));
}

// The three header blocks, and the stream left at the text.
bool readForumMessageHeaders(InputStream& in, bool translate, CommonHeader& common,
                             CommonMessageHeader& message, ForumMessageHeader& forum,
                             Findings* findings = nullptr) {
  if (!readNoting(findings, in, "common header",
                  [&] { return readCommonHeader(common, in, translate, findings); }))
    return false;
  if (findings != nullptr) findings->at(1);
  return readNoting(findings, in, "message header",
                    [&] { return readCommonMessageHeader(message, in, translate, findings); }) &&
         readNoting(findings, in, "forum header",
                    [&] { return readForumMessageHeader(forum, in, translate, findings); });
}

}  // namespace

FileStatus viewForumMessageFile(const std::string& path, WorkBuffer& buffer,
                                const ReportSettings& settings) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader common;
  CommonMessageHeader message;
  ForumMessageHeader forum;
  if (!readForumMessageHeaders(in, settings.translate, common, message, forum))
    return STATUS_HEADER_ERROR;
  return printSingleMessageReport(
      path, "Forum message file", settings, in, buffer,
      [&] { printShortHeader(common, message, forum); },
      [&] { printFullHeader(common, message, forum); },
      [&] { return loadMessageBody(buffer, forum.messageSize, in, settings.translate); });
}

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
  record.forum = placeName(forum);
  record.section = forum.sectionName.view();
  record.messageId = forum.messageId;
  record.parentId = forum.parentId;
  record.threadId = forum.threadId;
  record.subject = message.subject.view();
  record.fromName = message.authorName.view();
  record.fromAddress = message.authorAddress.view();
  record.recipients.push_back(
      {RecipientKind::To, message.recipientName.view(), message.recipientAddress.view(), false});
  record.created = common.creationDate;
  record.received = common.receiptDate;
  record.replyCount = forum.replyCount;
  return handOnSingleMessage(record, settings, in, buffer, sink, [&] {
    const FileStatus status =
        loadMessageBody(buffer, forum.messageSize, in, settings.translate, findings);
    noteAfterText(findings, in, forum.messageSize);
    return status;
  });
}

}  // namespace fileclerk
