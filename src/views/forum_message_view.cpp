// The view of forum message files: the report with a short or a full header
// block and the message text, or one export record.
#include "views/forum_message_view.h"

#include <optional>
#include <string_view>

#include "cabinet/common.h"
#include "cabinet/forum_message.h"
#include "report/db_record.h"
#include "report/message_text.h"
#include "report/output.h"
#include "report/report_lines.h"
#include "report/sqlite_export.h"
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

// The file carries both ids, but the export leaves the id columns empty.
void writeForumMessageRecord(const std::string& path, const CommonHeader& common,
                             const CommonMessageHeader& message, const ForumMessageHeader& forum,
                             const WorkBuffer& text) {
  DbRecord record;
  record.path = path;
  record.typeName = "Forum message";
  record.forumName = placeName(forum);
  record.sectionName = forum.sectionName.view();
  record.subject = message.subject.view();
  record.toName = message.recipientName.view();
  record.toId = message.recipientAddress.view();
  record.fromName = message.authorName.view();
  record.fromId = message.authorAddress.view();
  record.creationDate = common.creationDate;
  record.body = text;
  writeDbRecord(record);
}

void storeForumMessage(const CommonHeader& common, const CommonMessageHeader& message,
                       const ForumMessageHeader& forum, std::optional<std::string_view> text) {
  SqlMessage row;
  row.forum = placeName(forum);
  row.section = forum.sectionName.view();
  row.subject = message.subject.view();
  row.fromName = message.authorName.view();
  row.fromId = message.authorAddress.view();
  row.created = common.creationDate;
  row.received = common.receiptDate;
  row.replyCount = forum.replyCount;
  row.body = text;
  row.recipients.push_back({"to", message.recipientName.view(), message.recipientAddress.view()});
  g_sqlite.addMessage(row);
}

}  // namespace

int viewForumMessageFile(const std::string& path, WorkBuffer& buffer, OptionFlags options) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  const bool translate = readerTranslates(options);
  CommonHeader common;
  CommonMessageHeader message;
  ForumMessageHeader forum;
  if (!readCommonHeader(common, in, translate) ||
      !readCommonMessageHeader(message, in, translate) ||
      !readForumMessageHeader(forum, in, translate))
    return STATUS_HEADER_ERROR;

  if ((options & OPT_SQLITE) && !storesTexts(options)) {
    in.close();
    storeForumMessage(common, message, forum, std::nullopt);
    return STATUS_OK;
  }
  if (options & (OPT_DB | OPT_SQLITE)) {
    const FileStatus status = loadMessageBody(buffer, forum.messageSize, in, translate);
    in.close();
    if (status != STATUS_OK) return status;
    prepareMessageText(buffer, exportTextOptions(options), true);
    if (options & OPT_SQLITE) {
      storeForumMessage(common, message, forum, std::string_view(buffer));
    } else {
      writeForumMessageRecord(path, common, message, forum, buffer);
    }
    return STATUS_OK;
  }

  printRule(options);
  printFileLines(path, "Forum message file");
  if (options & OPT_HEADER) {
    if (options & OPT_MAXHEADER)
      printFullHeader(common, message, forum);
    else
      printShortHeader(common, message, forum);
  }
  FileStatus result = STATUS_OK;
  if (options & OPT_MESSAGE) {
    result = loadMessageBody(buffer, forum.messageSize, in, translate);
    if (result == STATUS_OK) printMessageBody(buffer, options, true);
  }
  in.close();
  g_out.raw('\n');
  printRule(options);
  return result;
}

}  // namespace fileclerk
