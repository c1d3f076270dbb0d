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

// A text item takes the rest of the text area when it is the only item or
// names a file; else its itemSize bytes.
bool takesRest(const ContentsItem& item, std::uint8_t itemCount) {
  return itemCount == 1 || !item.fileName.empty();
}

// What the room left in the text area shows about the text item about to be
// read. The size of a lone item is not used for its reading, and the service
// is known to store sizes there that are not its text's: a disagreement is
// only unusual there. Of several items, each takes its size from the area;
// taker is the number of an item before that took the rest (0 for none).
void noteItemRoom(Findings& findings, const ContentsItem& item, std::uint8_t itemCount,
                  std::uint32_t taker, InputStream& in) {
  const std::uint64_t at = in.position();
  const std::uint64_t size = in.size();
  const std::uint64_t left = size > at ? size - at : 0;
  if (taker != 0) {
    // The reading leaves this item nothing, whatever the sizes say.
    findings.unusual(FindingKind::ItemSizes, at,
                     "no text is left for the item: item " + std::to_string(taker) +
                         " names a file and takes the rest of the text area");
    return;
  }
  if (takesRest(item, itemCount)) {
    if (itemCount == 1 && item.itemSize != left) {
      findings.unusual(FindingKind::ItemSizes, at,
                       "the lone item gives a size of " + bytesText(item.itemSize) +
                           ", its text area holds " + std::to_string(left) +
                           " (the whole area is read)");
    }
    if (itemCount != 1 && left == 0) {
      findings.unusual(FindingKind::ItemSizes, at,
                       "the item names a file and takes the rest of the text area, where "
                       "nothing is left");
    }
    if (left > MAX_BODY_LENGTH) {
      findings.unusual(FindingKind::TextLimit, at,
                       "a text area of " + bytesText(left) + ", of which the first " +
                           std::to_string(MAX_BODY_LENGTH) + " are read");
    }
    return;
  }
  // A refused size is noted where the text is loaded.
  if (!textTooLong(item.itemSize) && left < item.itemSize) {
    findings.damage(FindingKind::ItemSizes, at,
                    "the item gives a size of " + bytesText(item.itemSize) +
                        ", the text area holds " + std::to_string(left) + " for it");
  }
}

}  // namespace

FileStatus loadItemText(const ContentsItem& item, std::uint8_t itemCount, WorkBuffer& buffer,
                        InputStream& in, bool translate, Findings* findings) {
  switch (itemKindOf(item.itemType)) {
    case ItemKind::Text: {
      // A lone item, and an item that names a file, take the whole rest of
      // the text area whatever their itemSize says.
      std::uint32_t length = item.itemSize;
      if (takesRest(item, itemCount)) length = static_cast<std::uint32_t>(MAX_BODY_LENGTH);
      // The room for the text is noted by the caller; the reading notes the
      // rest.
      return loadMessageBody(buffer, length, in, translate, findings, false);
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

FileStatus printEmailText(OutputSink& out, const EmailHeader& email, InputStream& in,
                          WorkBuffer& buffer, bool translate, bool wrap) {
  for (const ContentsItem& item : email.items) {
    FileStatus status = loadItemText(item, email.itemCount, buffer, in, translate);
    if (status != STATUS_OK) return status;
    printMessageBody(out, buffer, joinsLines(item), wrap);
  }
  return STATUS_OK;
}

FileStatus loadEmailTexts(const EmailHeader& email, InputStream& in, TextDemand demand,
                          bool translate, WorkBuffer& buffer, WorkBuffer& texts,
                          MessageRecord& record, Findings* findings) {
  texts.clear();
  record.texts.clear();
  record.textsRead = demand != TextDemand::None;
  if (demand == TextDemand::None && findings == nullptr) return STATUS_OK;
  // The texts are gathered one behind the other; the views into them are
  // made once all are in, since appending may move them. An item that cannot
  // be loaded ends the texts; those read before it stay, as the report shows
  // them. With findings the items no sink asked for are read as well, only
  // for what they show.
  std::vector<std::size_t> ends;
  FileStatus result = STATUS_OK;
  bool gathering = demand != TextDemand::None;
  std::uint32_t taker = 0;  // the item that took the rest of the text area
  bool stopped = false;     // an item could not be read: the rest is unknown
  std::uint32_t number = 0;
  for (const ContentsItem& item : email.items) {
    ++number;
    if (itemKindOf(item.itemType) == ItemKind::Text) {
      if (findings != nullptr) {
        findings->at(1, number);
        noteItemRoom(*findings, item, email.itemCount, taker, in);
      }
      if (taker == 0 && takesRest(item, email.itemCount)) taker = number;
    }
    const FileStatus status =
        loadItemText(item, email.itemCount, buffer, in, translate, findings);
    if (status != STATUS_OK) {
      // An item read for the findings only changes nothing when it fails.
      if (gathering) result = status;
      stopped = true;
      break;
    }
    if (!gathering) continue;
    prepareExportText(buffer, joinsLines(item));
    texts.append(buffer);
    ends.push_back(texts.size());
    if (demand == TextDemand::First) {
      gathering = false;
      if (findings == nullptr) break;
    }
  }
  if (findings != nullptr && taker == 0 && !stopped && !in.error()) {
    findings->at(1);
    noteBytesAfter(*findings, in, email.items.empty() ? "the e-mail header" : "the last text");
  }
  std::size_t start = 0;
  for (std::size_t end : ends) {
    record.texts.push_back(std::string_view(texts).substr(start, end - start));
    start = end;
  }
  return result;
}

}  // namespace fileclerk
