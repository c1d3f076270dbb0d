// The texts of an e-mail's contents items, for the report and the export.
#include "views/email_text.h"

#include "report/db_record.h"
#include "report/message_text.h"
#include "report/output.h"
#include "report/sqlite_export.h"

namespace fileclerk {

namespace {

std::string_view fileItemLead(std::uint8_t itemType) {
  switch (itemType) {
    case ITEM_GIF_FILE: return "GIF file to send: ";
    case ITEM_BINARY_FILE: return "Binary file to send: ";
    case ITEM_TEXT_FILE: return "Text file to send: ";
    default: return "JPEG file to send: ";
  }
}

// Text items of type 0 keep every stored line end; all other items have
// their paragraphs joined.
bool joinsLines(const ContentsItem& item) { return item.itemType != ITEM_TEXT_MESSAGE; }

}  // namespace

FileStatus loadItemText(const ContentsItem& item, std::uint8_t itemCount, WorkBuffer& buffer,
                        InputStream& in, bool translate) {
  switch (itemKindOf(item.itemType)) {
    case ItemKind::Text: {
      // A lone item, and an item that names a file, take the whole rest of
      // the text area whatever their itemSize says.
      std::uint32_t length = item.itemSize;
      if (itemCount == 1 || !item.fileName.empty())
        length = static_cast<std::uint32_t>(MAX_BODY_LENGTH);
      return loadMessageBody(buffer, length, in, translate);
    }
    case ItemKind::File:
      buffer.assign(fileItemLead(item.itemType));
      buffer.append(item.pathName.view());
      return STATUS_OK;
    case ItemKind::Unknown: break;
  }
  buffer.assign("Unknown item type identifier.");
  return STATUS_OK;
}

FileStatus printEmailText(const EmailHeader& email, InputStream& in, WorkBuffer& buffer,
                          OptionFlags options) {
  const bool translate = readerTranslates(options);
  for (const ContentsItem& item : email.items) {
    FileStatus status = loadItemText(item, email.itemCount, buffer, in, translate);
    if (status != STATUS_OK) return status;
    printMessageBody(buffer, options, joinsLines(item));
  }
  return STATUS_OK;
}

FileStatus exportEmail(const std::string& path, const CommonHeader& common,
                       const MessageHeader& message, const EmailHeader& email, InputStream& in,
                       WorkBuffer& buffer, OptionFlags options) {
  buffer.clear();
  if (!email.items.empty()) {
    const ContentsItem& first = email.items.front();
    FileStatus status = loadItemText(first, email.itemCount, buffer, in, readerTranslates(options));
    if (status != STATUS_OK) {
      in.close();
      return status;
    }
    prepareMessageText(buffer, options, joinsLines(first));
  }
  in.close();

  DbRecord record;
  record.path = path;
  record.typeName = "E-Mail";
  record.subject = common.subject.view();
  record.fromName = message.authorName.view();
  record.fromId = message.authorAddress.view();
  record.creationDate = message.creationDate;
  record.body = buffer;
  if (!message.primaryEntries.empty()) {
    record.toName = message.primaryEntries.front().name.view();
    record.toId = message.primaryEntries.front().address.view();
  }
  writeDbRecord(record);

  // Every further recipient gets a record of its own without the text;
  // nothing in it tells primary, copy and blind-copy recipients apart.
  record.body = {};
  auto writeFor = [&record](const std::vector<RecipientEntry>& list, std::size_t from) {
    for (std::size_t i = from; i < list.size(); ++i) {
      record.toName = list[i].name.view();
      record.toId = list[i].address.view();
      writeDbRecord(record);
    }
  };
  writeFor(message.primaryEntries, 1);
  writeFor(message.morePrimaryEntries, 0);
  writeFor(email.copyEntries, 0);
  writeFor(email.moreCopyEntries, 0);
  writeFor(email.blindEntries, 0);
  writeFor(email.moreBlindEntries, 0);
  return STATUS_OK;
}

FileStatus storeEmail(const CommonHeader& common, const MessageHeader& message,
                      const EmailHeader& email, InputStream& in, WorkBuffer& buffer,
                      WorkBuffer& body, OptionFlags options) {
  const OptionFlags textOptions = exportTextOptions(options);
  body.clear();
  for (const ContentsItem& item : email.items) {
    if (!storesTexts(options)) break;
    FileStatus status = loadItemText(item, email.itemCount, buffer, in, readerTranslates(options));
    if (status != STATUS_OK) return status;
    prepareMessageText(buffer, textOptions, joinsLines(item));
    if (!body.empty()) {
      // One blank line between two texts, whatever line ends the first had.
      while (!body.empty() && body.back() == '\n') body.pop_back();
      body.append("\n\n");
    }
    body.append(buffer);
  }

  SqlMessage row;
  row.subject = common.subject.view();
  row.fromName = message.authorName.view();
  row.fromId = message.authorAddress.view();
  row.created = message.creationDate;
  row.received = message.receiptDate;
  if (storesTexts(options)) row.body = std::string_view(body);
  auto add = [&row](std::string_view kind, const std::vector<RecipientEntry>& list) {
    for (const RecipientEntry& r : list) row.recipients.push_back({kind, r.name.view(), r.address.view()});
  };
  add("to", message.primaryEntries);
  add("to", message.morePrimaryEntries);
  add("cc", email.copyEntries);
  add("cc", email.moreCopyEntries);
  add("bcc", email.blindEntries);
  add("bcc", email.moreBlindEntries);
  for (const ContentsItem& item : email.items) {
    std::string_view typeName = itemTypeText(item.itemType);
    if (!typeName.empty() && typeName.back() == '\n') typeName.remove_suffix(1);
    row.items.push_back({item.itemType, typeName, item.subject.view(), item.fileName.view(),
                         item.pathName.view(), item.itemSize});
  }
  g_sqlite.addMessage(row);
  return STATUS_OK;
}

}  // namespace fileclerk
