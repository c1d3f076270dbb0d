// Byte layout of the e-mail records.
#include "writer/email_writer.h"

#include <stdexcept>

#include "cabinet/email.h"

namespace fileclerk::writer {

namespace {

// Turns plain structs of fields into the bytes of an e-mail file. The message header and the
// e-mail header are each laid out in a buffer of their own, because their length word stands
// before bytes whose number is known only afterwards; writeFramed then appends word and buffer to
// the output. Counts and record lengths follow the data unless an override is set, and an override
// changes only the stored number, not the entries written. The sample at the end fills such a
// struct and saves the result.
void writeRecipients(ByteWriter& out, const std::vector<RecipientFields>& list) {
  for (const RecipientFields& r : list) writeRecipientEntry(out, r);
}

// An override wins before the size is looked at, so a count of 5 can stand before 2 entries.
// Without one, a size that does not fit throws instead of being cut: 256 entries would otherwise
// be stored as a count of 0.
std::uint8_t count8(std::optional<std::uint8_t> override, std::size_t size) {
  if (override) return *override;
  if (size > 255) throw std::invalid_argument("more than 255 entries for a count byte");
  return static_cast<std::uint8_t>(size);
}

std::uint16_t count16(std::optional<std::uint16_t> override, std::size_t size) {
  if (override) return *override;
  if (size > 0xFFFF) throw std::invalid_argument("more than 65535 entries for a count word");
  return static_cast<std::uint16_t>(size);
}

// Writes the length word in front of body: the override, or body's size.
void writeFramed(ByteWriter& out, std::optional<std::uint16_t> recordLength,
                 const ByteWriter& body) {
  if (!recordLength && body.size() > 0xFFFF)
    throw std::invalid_argument("record longer than its length word can say");
  // The word leaves out its own two bytes: a body of 40 bytes is announced as 40, and 42 bytes go
  // out.
  out.le16(recordLength ? *recordLength : static_cast<std::uint16_t>(body.size()));
  out.bytes(body.str());
}

}  // namespace

ContentsItemFields textItem(const std::string& text, std::uint8_t itemType) {
  ContentsItemFields item;
  item.itemSize = static_cast<std::uint32_t>(text.size());
  item.itemType = itemType;
  return item;
}

void writeRecipientEntry(ByteWriter& out, const RecipientFields& layout) {
  out.pstring(layout.name).pstring(layout.address).le32(layout.options);
}

void writeContentsItem(ByteWriter& out, const ContentsItemFields& layout) {
  out.u8(layout.itemId)
      .le32(layout.itemSize)
      .pstring(layout.subject)
      .pstring(layout.fileName)
      .u8(layout.itemType)
      .le32(layout.directoryId)
      .pstring(layout.pathName);
}

void writeMessageHeader(ByteWriter& out, const MessageHeaderFields& layout) {
  ByteWriter body;
  body.stamp(layout.creationDate)
      .stamp(layout.receiptDate)
      .pstring(layout.subject)
      .pstring(layout.authorName)
      .pstring(layout.authorAddress)
      .u8(count8(layout.primaryCount, layout.primary.size()));
  writeRecipients(body, layout.primary);
  // Nothing in the record marks which group follows, so the flags word must hold its place before
  // group 2 even when unset: with morePrimary alone, two zero bytes come first, then the count
  // word and the entries.
  if (layout.flags || layout.morePrimary) body.le16(layout.flags.value_or(0));
  // A list that is set but empty still writes a count word of 0; only an unset one leaves the
  // group out.
  if (layout.morePrimary) {
    body.le16(count16(layout.morePrimaryCount, layout.morePrimary->size()));
    writeRecipients(body, *layout.morePrimary);
  }
  // Added before framing, so a computed record length covers these bytes too.
  body.bytes(layout.extra);
  writeFramed(out, layout.recordLength, body);
}

void writeEmailHeader(ByteWriter& out, const EmailHeaderFields& layout) {
  ByteWriter body;
  body.u8(layout.emailType).u8(count8(layout.copyCount, layout.copies.size()));
  writeRecipients(body, layout.copies);
  body.u8(count8(layout.blindCount, layout.blind.size()));
  writeRecipients(body, layout.blind);
  body.pstring(layout.messageId)
      .le32(layout.options)
      .u8(layout.sendOptions)
      .stamp(layout.releaseDate)
      .stamp(layout.expirationDate)
      .pstring(layout.inReplyTo)
      .u8(count8(layout.itemCount, layout.items.size()));
  for (const ContentsItemFields& item : layout.items) writeContentsItem(body, item);
  const bool group2 = layout.moreCopies || layout.moreBlind;
  if (layout.sendOptionsHigh || group2) body.u8(layout.sendOptionsHigh.value_or(0));
  if (group2) {
    // Stands in for the list that is unset, which then gets a count of 0. Both arms of each choice
    // below are const lvalues of one type, so the references bind without a copy, and this vector
    // must outlive them.
    const std::vector<RecipientFields> none;
    const std::vector<RecipientFields>& copies = layout.moreCopies ? *layout.moreCopies : none;
    const std::vector<RecipientFields>& blind = layout.moreBlind ? *layout.moreBlind : none;
    body.le16(count16(layout.moreCopyCount, copies.size()));
    writeRecipients(body, copies);
    body.le16(count16(layout.moreBlindCount, blind.size()));
    writeRecipients(body, blind);
  }
  body.bytes(layout.extra);
  writeFramed(out, layout.recordLength, body);
}

void writeEmailFile(ByteWriter& out, const EmailFileFields& layout) {
  writeCommonHeader(out, layout.common);
  writeMessageHeader(out, layout.message);
  writeEmailHeader(out, layout.email);
  // The text goes out with no length before it and no check against the items, so the caller must
  // make their itemSize values match it.
  out.bytes(layout.text);
}

std::string emailFile(const EmailFileFields& layout) {
  ByteWriter out;
  writeEmailFile(out, layout);
  return out.str();
}

bool writeEmailExample(const std::string& dir) {
  EmailFileFields layout;
  layout.common.subject = "Photos from the regatta";
  layout.common.creatorName = "Ren\xE9 Dubois";  // "\xE9" is e-acute in the Windows set
  layout.common.creatorAddress = "71234,567";
  layout.common.serviceName = "Online Service";
  layout.common.creationDate = makeStamp(1995, 7, 2, 18, 40, 5);
  layout.common.receiptDate = makeStamp(1995, 7, 3, 7, 12, 30);
  layout.common.presentationSize = 0x80000000u | 412u;

  layout.message.creationDate = layout.common.creationDate;
  layout.message.receiptDate = layout.common.receiptDate;
  layout.message.subject = layout.common.subject;
  layout.message.authorName = "Ren\xE9 Dubois";
  layout.message.authorAddress = "71234,567";
  layout.message.primary = {{"Sam Archer", "76543,210", 0}, {"Margaret Ellis", "70011,42", 0}};
  layout.message.flags = 0x0001;
  layout.message.morePrimary = std::vector<RecipientFields>{
      {"Tom Whitaker", "INTERNET:tom.whitaker@harbour-sailing-club.example.org", 0}};

  layout.email.emailType = 1;
  layout.email.copies = {{"Sailing Club Secretary", "72020,1", 0}};
  layout.email.blind = {{"Ren\xE9 Dubois", "71234,567", 0}};
  layout.email.messageId = "Q7X3-0042";
  layout.email.options = 0x00000010;
  layout.email.sendOptions = 0x2A;
  layout.email.sendOptionsHigh = 0x01;
  layout.email.releaseDate = layout.common.creationDate;
  layout.email.expirationDate = makeStamp(1995, 10, 2, 18, 40, 5);
  layout.email.inReplyTo = "Q7W9-0017";

  const std::string letter =
      "Hello all,\r\n"
      "\r\n"
      "here are the photos from Saturday's regatta, as promised. The\r\n"
      "caf\xE9 at the harbour has asked for a print of the start line too.\r\n"
      "\r\n"
      "Ren\xE9\r\n";
  // Takes the item's size from the letter, 151 bytes with each line end counted as two. The same
  // string must become layout.text below, or item and text area disagree.
  ContentsItemFields text = textItem(letter, ITEM_TEXT_OBJECT);
  text.itemId = 1;
  text.subject = "Photos from the regatta";
  ContentsItemFields photo;
  photo.itemId = 2;
  photo.subject = "Start line";
  photo.fileName = "START.GIF";
  photo.itemType = ITEM_GIF_FILE;
  photo.pathName = "C:\\PHOTOS\\START.GIF";
  // Replaces the default item. The photo adds no bytes to the text area, and its itemSize stays 0.
  layout.email.items = {text, photo};
  layout.text = letter;
  return saveFile(dir + "/MAIL.MSG", emailFile(layout));
}

}  // namespace fileclerk::writer
