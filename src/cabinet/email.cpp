// Reading the message header and the e-mail header of an e-mail message
// file, with their recipient lists and contents items.
#include "cabinet/email.h"

#include "cabinet/record_cursor.h"

namespace fileclerk {

namespace {

// Adds a list of count entries at charge each to the running total of its
// record. A count that the capacity cannot hold (a damaged count, or more
// recipients than the program handles) fails the record before a single
// entry of the list is read or room is made for it.
bool admit(std::uint64_t& total, std::uint32_t count, std::uint32_t charge,
           std::uint32_t capacity, const RecordCursor& cur, const char* what,
           const char* record) {
  total += static_cast<std::uint64_t>(count) * charge;
  if (total <= capacity) return true;
  if (cur.findings() != nullptr) {
    cur.findings()->unusual(FindingKind::ListTooLong, cur.position(),
                            std::to_string(count) + " " + what + " bring the lists of the " +
                                record + " to " + bytesText(total) +
                                " of room, more than the " + std::to_string(capacity) +
                                " that are read");
  }
  return false;
}

// Reads count entries one after the other; false at the first that fails.
// The entries read up to then, the failed one included, stay in the list.
template <typename Entry>
bool readList(std::vector<Entry>& list, std::size_t count, InputStream& in, bool translate,
              bool (*readEntry)(Entry&, InputStream&, bool)) {
  list.clear();
  list.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    list.emplace_back();
    if (!readEntry(list.back(), in, translate)) return false;
  }
  return true;
}

bool readRecipients(std::vector<RecipientEntry>& list, std::uint32_t count, std::uint64_t& total,
                    std::uint32_t capacity, RecordCursor& cur, bool translate,
                    const char* what, const char* record) {
  if (!admit(total, count, RECIPIENT_CHARGE, capacity, cur, what, record)) return false;
  return readList(list, count, cur.stream(), translate, &readRecipientEntry);
}

constexpr const char* kMessageHeader = "message header";
constexpr const char* kEmailHeader = "e-mail header";

}  // namespace

std::string_view emailTypeText(std::uint8_t emailType) {
  switch (emailType) {
    case EMAIL_UNTYPED: return "untyped message\n";
    case EMAIL_INBASKET: return "inbasket message\n";
    case EMAIL_OUTBASKET: return "outbasket message\n";
    case EMAIL_RECEIVED_CABINET: return "received cabinet message\n";
    case EMAIL_UNSENT_CABINET: return "unsent cabinet message\n";
    default: return "unknown\n";
  }
}

std::string_view itemTypeText(std::uint8_t itemType) {
  switch (itemType) {
    case ITEM_TEXT_MESSAGE: return "Text message\n";
    case ITEM_GIF_FILE: return "GIF file\n";
    case ITEM_BINARY_FILE: return "Binary file\n";
    case ITEM_TEXT_FILE: return "Text file\n";
    case ITEM_TEXT_OBJECT: return "Text object\n";
    case ITEM_JPEG_FILE: return "JPEG file\n";
    case ITEM_MAC_BINARY_FILE: return "MAC binary file\n";
    default: return "unknown\n";
  }
}

ItemKind itemKindOf(std::uint8_t itemType) {
  switch (itemType) {
    case ITEM_TEXT_MESSAGE:
    case ITEM_TEXT_OBJECT: return ItemKind::Text;
    case ITEM_GIF_FILE:
    case ITEM_BINARY_FILE:
    case ITEM_TEXT_FILE:
    case ITEM_JPEG_FILE: return ItemKind::File;
    // 255 has a name in the full header but no text of its own.
    default: return ItemKind::Unknown;
  }
}

bool readRecipientEntry(RecipientEntry& entry, InputStream& in, bool translate) {
  RecordCursor cur(in, translate);
  cur.pstring(entry.name).pstring(entry.address).le32(entry.options);
  return cur.ok();
}

bool readContentsItem(ContentsItem& item, InputStream& in, bool translate) {
  RecordCursor cur(in, translate);
  cur.u8(item.itemId)
      .le32(item.itemSize)
      .pstring(item.subject)
      .pstring(item.fileName)
      .u8(item.itemType)
      .le32(item.directoryId)
      .pstring(item.pathName);
  return cur.ok();
}

bool readMessageHeader(MessageHeader& header, InputStream& in, std::uint32_t capacity,
                       bool translate, Findings* findings) {
  header = MessageHeader{};
  RecordCursor cur(in, translate, findings);
  if (!cur.le16(header.recordLength).ok()) return false;
  const RecordFrame frame(cur, header.recordLength, kMessageHeader);

  // The fixed fields are read whatever the record length says.
  cur.stamp(header.creationDate, "creation date")
      .stamp(header.receiptDate, "receipt date")
      .pstring(header.subject)
      .pstring(header.authorName)
      .pstring(header.authorAddress)
      .u8(header.primaryCount);
  if (!cur.ok()) return false;
  std::uint64_t total = 0;
  if (!readRecipients(header.primaryEntries, header.primaryCount, total, capacity, cur, translate,
                      "primary recipients", kMessageHeader))
    return false;

  if (frame.more(cur)) {
    if (!cur.le16(header.flags).ok()) return false;
    header.hasFlags = true;
  }
  if (frame.more(cur)) {
    if (!cur.le16(header.morePrimaryCount).ok()) return false;
    if (!readRecipients(header.morePrimaryEntries, header.morePrimaryCount, total, capacity, cur,
                        translate, "further primary recipients", kMessageHeader))
      return false;
  }
  frame.finish(cur);
  return cur.ok();
}

bool readEmailHeader(EmailHeader& header, InputStream& in, std::uint32_t capacity,
                     bool translate, Findings* findings) {
  header = EmailHeader{};
  RecordCursor cur(in, translate, findings);
  if (!cur.le16(header.recordLength).ok()) return false;
  const RecordFrame frame(cur, header.recordLength, kEmailHeader);

  std::uint64_t total = 0;
  if (!cur.u8(header.emailType).u8(header.copyCount).ok()) return false;
  if (!readRecipients(header.copyEntries, header.copyCount, total, capacity, cur, translate,
                      "copy recipients", kEmailHeader))
    return false;
  if (!cur.u8(header.blindCount).ok()) return false;
  if (!readRecipients(header.blindEntries, header.blindCount, total, capacity, cur, translate,
                      "blind-copy recipients", kEmailHeader))
    return false;

  cur.pstring(header.messageId)
      .le32(header.options)
      .u8(header.sendOptions)
      .stamp(header.releaseDate, "release date")
      .stamp(header.expirationDate, "expiration date")
      .pstring(header.inReplyTo)
      .u8(header.itemCount);
  if (!cur.ok()) return false;
  if (!admit(total, header.itemCount, ITEM_CHARGE, capacity, cur, "contents items", kEmailHeader))
    return false;
  if (!readList(header.items, header.itemCount, in, translate, &readContentsItem)) return false;

  if (frame.more(cur)) {
    if (!cur.u8(header.sendOptionsHigh).ok()) return false;
    header.hasSendOptionsHigh = true;
  }
  // The second copy and blind-copy lists are one group: once it has begun,
  // both are read, even where the record length ends between them.
  if (frame.more(cur)) {
    if (!cur.le16(header.moreCopyCount).ok()) return false;
    if (!readRecipients(header.moreCopyEntries, header.moreCopyCount, total, capacity, cur,
                        translate, "further copy recipients", kEmailHeader))
      return false;
    if (!cur.le16(header.moreBlindCount).ok()) return false;
    if (!readRecipients(header.moreBlindEntries, header.moreBlindCount, total, capacity, cur,
                        translate, "further blind-copy recipients", kEmailHeader))
      return false;
  }
  frame.finish(cur);
  return cur.ok();
}

}  // namespace fileclerk
