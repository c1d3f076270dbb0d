// The texts of an e-mail's contents items, for the report and the message
// record.
#include "views/email_text.h"

#include <vector>

#include "report/message_text.h"
#include "report/output.h"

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
                          bool translate, bool wrap) {
  for (const ContentsItem& item : email.items) {
    FileStatus status = loadItemText(item, email.itemCount, buffer, in, translate);
    if (status != STATUS_OK) return status;
    printMessageBody(buffer, joinsLines(item), wrap);
  }
  return STATUS_OK;
}

FileStatus loadEmailTexts(const EmailHeader& email, InputStream& in, TextDemand demand,
                          bool translate, WorkBuffer& buffer, WorkBuffer& texts,
                          MessageRecord& record) {
  texts.clear();
  record.texts.clear();
  record.textsRead = demand != TextDemand::None;
  if (demand == TextDemand::None) return STATUS_OK;
  // The texts are gathered one behind the other; the views into them are
  // made once all are in, since appending may move them.
  // An item that cannot be loaded ends the texts; those read before it stay,
  // as the report shows them.
  std::vector<std::size_t> ends;
  FileStatus status = STATUS_OK;
  for (const ContentsItem& item : email.items) {
    status = loadItemText(item, email.itemCount, buffer, in, translate);
    if (status != STATUS_OK) break;
    prepareExportText(buffer, joinsLines(item));
    texts.append(buffer);
    ends.push_back(texts.size());
    if (demand == TextDemand::First) break;
  }
  std::size_t start = 0;
  for (std::size_t end : ends) {
    record.texts.push_back(std::string_view(texts).substr(start, end - start));
    start = end;
  }
  return status;
}

}  // namespace fileclerk
