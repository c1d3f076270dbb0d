// The view of forum thread files: the thread header block, then every
// message in turn (banner, message header, text) or the reply tree, or one
// message record per distinct message.
#include "views/thread_view.h"

#include <algorithm>
#include <vector>

#include "cabinet/common.h"
#include "cabinet/thread.h"
#include "report/message_record.h"
#include "report/message_text.h"
#include "report/output.h"
#include "report/reply_tree.h"
#include "report/report_lines.h"
#include "views/thread_map.h"
#include "views/view_frame.h"

namespace fileclerk {

namespace {

// The banner shows at most this many bytes of the thread's subject.
constexpr std::size_t kBannerSubjectLength = 40;

void printShortThreadHeader(OutputSink& out, const CommonHeader& common,
                            const ThreadHeader& thread) {
  out.raw('\n');
  printLabelledLine(out, "Forum      : ", thread.forumName.view());
  printLabelledLine(out, "Section    : ", thread.sectionName.view());
  printLabelledLine(out, "Subject    : ", thread.subject.view());
  out.raw('\n');
  // Here "Created" is the common header's receipt date and "Last update"
  // its creation date, the other way round from the full dump's labels.
  printDateLine(out, "Created    : ", common.receiptDate, "\n");
  printDateLine(out, "Last update: ", common.creationDate, "\n");
}

void printFullThreadHeader(OutputSink& out, const CommonHeader& common,
                           const ThreadHeader& thread) {
  printCommonHeaderBlock(out, common, "Common Header info:");
  out.raw('\n');
  out.raw(out.margin());
  out.raw("Forum Thread Header info:\n");
  printSectionLine(out, thread.sectionName.view(), thread.sectionId);
  printLabelledLine(out, "Service Name       = ", thread.serviceName.view());
  printLabelledLine(out, "Forum Name         = ", thread.forumName.view());
  printHexAndDecimal(out, "Thread ID          = ", thread.threadId);
  out.raw(out.margin());
  out.format("Number of Messages = %u\n", static_cast<unsigned>(thread.messageCount));
  printLabelledLine(out, "Subject            = ", thread.subject.view());
  out.raw(out.margin());
  out.format("High Water Mark    = %08lX\n", static_cast<unsigned long>(thread.highWaterMark));
}

// "==== Message   1 ==== <subject> ====...": with a number of at most three
// digits as wide as a rule, the line length - 1 columns behind the margin.
void printMessageBanner(OutputSink& out, unsigned number, const ThreadHeader& thread) {
  const std::string_view subject = thread.subject.view().substr(0, kBannerSubjectLength);
  out.raw('\n');
  out.raw(out.margin());
  out.glyphs(Glyph::DoubleRule, 4);
  out.raw(" Message ");
  out.number(number, 3, ' ');
  out.raw(' ');
  out.glyphs(Glyph::DoubleRule, 4);
  out.raw(' ');
  out.text(subject);
  out.raw(' ');
  const long fill = static_cast<long>(out.lineLength()) - 24 - static_cast<long>(subject.size());
  if (fill > 0) out.glyphs(Glyph::DoubleRule, static_cast<std::size_t>(fill));
  out.raw('\n');
}

void printShortMessageHeader(OutputSink& out, const ThreadMessageHeader& message) {
  out.raw('\n');
  printPartyLine(out, "To", message.recipientName.view(), message.recipientAddress.view());
  printPartyLine(out, "From", message.authorName.view(), message.authorAddress.view());
  // The six blanks keep the line open for the number of replies.
  printDateLine(out, "Created    : ", message.creationDate, "      ");
  if (message.replyCount == 0)
    out.raw('\n');
  else if (message.replyCount == 1)
    out.raw("1 reply\n");
  else
    out.format("%d replies\n", message.replyCount);
}

void printFullMessageHeader(OutputSink& out, const ThreadMessageHeader& message) {
  out.raw('\n');
  out.raw(out.margin());
  out.raw("Forum Thread Message Header info:\n");
  printHexAndDecimal(out, "This Message ID    = ", message.messageId);
  printHexAndDecimal(out, "Parent ID          = ", message.parentId);
  printHexAndDecimal(out, "Next Sibling ID    = ", message.nextSiblingId);
  printHexAndDecimal(out, "First Child ID     = ", message.firstChildId);
  out.raw(out.margin());
  out.format("Number of Replies  = %d\n", message.replyCount);
  printDateLine(out, "Creation Date      = ", message.creationDate, "\n");
  printDateLine(out, "Receipt  Date      = ", message.receiptDate, "\n");
  printLabelledLine(out, "Author Name        = ", message.authorName.view());
  printLabelledLine(out, "Author Address     = ", message.authorAddress.view());
  printLabelledLine(out, "Recipient Name     = ", message.recipientName.view());
  printLabelledLine(out, "Recipient Address  = ", message.recipientAddress.view());
  out.raw(out.margin());
  out.format("Flags              = %02X\n", message.messageFlags);
  out.raw(out.margin());
  out.format("Message Size       = %u\n", static_cast<unsigned>(message.messageSize));
}

// Reads the text of the current message. A text too long for a work buffer
// is refused without being read; it is skipped so that the stream stands at
// the next message header, as every other outcome leaves it, instead of
// reading the refused text as message headers.
FileStatus loadThreadText(WorkBuffer& buffer, const ThreadMessageHeader& message,
                          InputStream& in, bool translate, Findings* findings = nullptr) {
  const FileStatus status = loadMessageBody(buffer, message.messageSize, in, translate, findings);
  if (textTooLong(message.messageSize)) in.skip(message.messageSize);
  return status;
}

// What the end of the message list shows, once the header at start could
// not be read: the bytes left there (none at a whole end), and the message
// count of the thread header against the count of messages read. partial
// holds what the failed read filled in.
void noteThreadEnd(Findings& findings, const ThreadHeader& thread, std::uint32_t count,
                   InputStream& in, std::uint64_t start, const ThreadMessageHeader& partial) {
  if (in.error()) {
    // What lies behind the failed read is unknown, the message count too.
    findings.noteReadError();
    return;
  }
  const std::uint64_t size = in.size();
  if (size > start) {
    const std::uint64_t left = size - start;
    // A header cut short begins like one; bytes whose dates are no dates
    // are no header at all (garbage behind the last message).
    const bool header =
        left < THREAD_MESSAGE_FIXED_SIZE ||
        (isCalendarStamp(partial.creationDate) && isCalendarStamp(partial.receiptDate));
    if (header) {
      findings.at(count + 1);
      findings.damage(FindingKind::HeaderCut, start,
                      "the file ends " + bytesText(left) + " into the header of message " +
                          std::to_string(count + 1));
    } else {
      findings.at(0);
      findings.damage(FindingKind::NoHeader, start,
                      bytesText(left) + " after the last message form no message header");
    }
  }
  findings.at(0);
  if (count != thread.messageCount) {
    const std::string text = "the thread header gives " + std::to_string(thread.messageCount) +
                             (thread.messageCount == 1 ? " message" : " messages") +
                             ", the file holds " + std::to_string(count);
    // A file cut at a message's end has fewer; more may have been added to
    // a thread without its header being brought up to date.
    if (count < thread.messageCount)
      findings.damage(FindingKind::MessageCount, start, text);
    else
      findings.unusual(FindingKind::MessageCount, start, text);
  }
}

// The message list of the report. The result is the status of the last
// message's text: STATUS_OK for a thread without messages.
FileStatus printThreadMessages(OutputSink& out, InputStream& in, WorkBuffer& buffer,
                               const ThreadHeader& thread, const ReportSettings& settings) {
  FileStatus result = STATUS_OK;
  unsigned number = 1;
  ThreadMessageHeader message;
  while (readThreadMessageHeader(message, in, settings.translate)) {
    if (settings.header != HeaderLevel::None) {
      printMessageBanner(out, number++, thread);
      if (settings.header == HeaderLevel::Full)
        printFullMessageHeader(out, message);
      else
        printShortMessageHeader(out, message);
    }
    // Every text is read, also when it is not printed, so that the stream
    // reaches the next header and the status counts.
    result = loadThreadText(buffer, message, in, settings.translate);
    if (result == STATUS_OK && settings.text) printMessageBody(out, buffer, true, settings.wrap);
  }
  return result;
}

// The header blocks both read, and the stream left at the first message.
bool readThreadHeaders(InputStream& in, bool translate, CommonHeader& common,
                       ThreadHeader& thread, Findings* findings = nullptr) {
  return readNoting(findings, in, "common header",
                    [&] { return readCommonHeader(common, in, translate, findings); }) &&
         readNoting(findings, in, "thread header",
                    [&] { return readThreadHeader(thread, in, translate); });
}

}  // namespace

FileStatus viewThreadFile(OutputSink& out, const std::string& path, WorkBuffer& buffer,
                          const ReportSettings& settings) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader common;
  ThreadHeader thread;
  if (!readThreadHeaders(in, settings.translate, common, thread)) return STATUS_HEADER_ERROR;

  printRule(out);
  printFileLines(out, path, "Forum thread file");
  if (settings.header == HeaderLevel::Full)
    printFullThreadHeader(out, common, thread);
  else if (settings.header == HeaderLevel::Short)
    printShortThreadHeader(out, common, thread);
  FileStatus result;
  if (settings.map) {
    ThreadMapTable table;
    result = printThreadMap(out, in, table, settings.translate);
  } else {
    result = printThreadMessages(out, in, buffer, thread, settings);
  }
  in.close();
  out.raw('\n');
  printRule(out);
  return result;
}

FileStatus readThreadRecords(const std::string& path, WorkBuffer& buffer,
                             const RecordSettings& settings, RecordSink& sink) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader common;
  ThreadHeader thread;
  Findings* findings = settings.findings;
  if (!readThreadHeaders(in, settings.translate, common, thread, findings))
    return STATUS_HEADER_ERROR;

  // One record per distinct message id, in file order; the first occurrence
  // of an id wins. A text that cannot be read ends the file's records. With
  // findings every message is read to the end of the file, every text too,
  // but what is handed on and the result stay the same.
  const bool readsTexts = settings.demand != TextDemand::None;
  FileStatus result = STATUS_OK;
  bool handingOn = true;
  std::uint32_t count = 0;   // messages read, repeated ids included
  std::uint64_t start = 0;   // where the header being read begins
  // The ids handed on so far (the index used as a set: every position 0).
  ReplyIdIndex handedOn;
  MessageRecord record;
  record.kind = FILE_FORUM_THREAD;
  record.forum = thread.forumName.view();
  record.section = thread.sectionName.view();
  record.subject = thread.subject.view();
  record.threadId = thread.threadId;
  record.textsRead = readsTexts;
  ThreadMessageHeader message;
  for (;;) {
    start = in.position();
    if (findings != nullptr) findings->at(count + 1);
    if (!readThreadMessageHeader(message, in, settings.translate, findings)) break;
    ++count;
    // The text is read before the id is looked up, so that a repeated
    // message moves the stream past its text like any other.
    if (readsTexts || findings != nullptr) {
      const FileStatus status = loadThreadText(buffer, message, in, settings.translate, findings);
      if (status != STATUS_OK && readsTexts && handingOn) {
        if (findings == nullptr) return status;
        result = status;
        handingOn = false;
      }
    } else {
      in.skip(message.messageSize);
    }
    if (!handingOn) continue;
    if (!handedOn.insert(message.messageId, 0)) continue;
    ++record.position;
    record.messageId = message.messageId;
    record.parentId = message.parentId;
    record.fromName = message.authorName.view();
    record.fromAddress = message.authorAddress.view();
    record.recipients.assign(
        1, {RecipientKind::To, message.recipientName.view(), message.recipientAddress.view(), false});
    record.created = message.creationDate;
    record.received = message.receiptDate;
    record.replyCount = message.replyCount;
    record.texts.clear();
    if (readsTexts) {
      prepareExportText(buffer, true);
      record.texts.push_back(buffer);
    }
    // A sink that can take no more ends the reading, findings and all.
    if (!sink.addMessage(record)) return result;
  }
  if (findings != nullptr) noteThreadEnd(*findings, thread, count, in, start, message);
  return result;
}

}  // namespace fileclerk
