// Byte layout of the e-mail records.
#include "writer/email_writer.h"

#include <stdexcept>

#include "cabinet/email.h"

namespace fileclerk::writer {

namespace {

void writeRecipients(ByteWriter& out, const std::vector<RecipientSpec>& list) {
  for (const RecipientSpec& r : list) writeRecipientEntry(out, r);
}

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
  out.le16(recordLength ? *recordLength : static_cast<std::uint16_t>(body.size()));
  out.bytes(body.str());
}

}  // namespace

ContentsItemSpec textItem(const std::string& text, std::uint8_t itemType) {
  ContentsItemSpec item;
  item.itemSize = static_cast<std::uint32_t>(text.size());
  item.itemType = itemType;
  return item;
}

void writeRecipientEntry(ByteWriter& out, const RecipientSpec& spec) {
  out.pstring(spec.name).pstring(spec.address).le32(spec.options);
}

void writeContentsItem(ByteWriter& out, const ContentsItemSpec& spec) {
  out.u8(spec.itemId)
      .le32(spec.itemSize)
      .pstring(spec.subject)
      .pstring(spec.fileName)
      .u8(spec.itemType)
      .le32(spec.directoryId)
      .pstring(spec.pathName);
}

void writeMessageHeader(ByteWriter& out, const MessageHeaderSpec& spec) {
  ByteWriter body;
  body.stamp(spec.creationDate)
      .stamp(spec.receiptDate)
      .pstring(spec.subject)
      .pstring(spec.authorName)
      .pstring(spec.authorAddress)
      .u8(count8(spec.primaryCount, spec.primary.size()));
  writeRecipients(body, spec.primary);
  if (spec.flags || spec.morePrimary) body.le16(spec.flags.value_or(0));
  if (spec.morePrimary) {
    body.le16(count16(spec.morePrimaryCount, spec.morePrimary->size()));
    writeRecipients(body, *spec.morePrimary);
  }
  body.bytes(spec.extra);
  writeFramed(out, spec.recordLength, body);
}

void writeEmailHeader(ByteWriter& out, const EmailHeaderSpec& spec) {
  ByteWriter body;
  body.u8(spec.emailType).u8(count8(spec.copyCount, spec.copies.size()));
  writeRecipients(body, spec.copies);
  body.u8(count8(spec.blindCount, spec.blind.size()));
  writeRecipients(body, spec.blind);
  body.pstring(spec.messageId)
      .le32(spec.options)
      .u8(spec.sendOptions)
      .stamp(spec.releaseDate)
      .stamp(spec.expirationDate)
      .pstring(spec.inReplyTo)
      .u8(count8(spec.itemCount, spec.items.size()));
  for (const ContentsItemSpec& item : spec.items) writeContentsItem(body, item);
  const bool group2 = spec.moreCopies || spec.moreBlind;
  if (spec.sendOptionsHigh || group2) body.u8(spec.sendOptionsHigh.value_or(0));
  if (group2) {
    const std::vector<RecipientSpec> none;
    const std::vector<RecipientSpec>& copies = spec.moreCopies ? *spec.moreCopies : none;
    const std::vector<RecipientSpec>& blind = spec.moreBlind ? *spec.moreBlind : none;
    body.le16(count16(spec.moreCopyCount, copies.size()));
    writeRecipients(body, copies);
    body.le16(count16(spec.moreBlindCount, blind.size()));
    writeRecipients(body, blind);
  }
  body.bytes(spec.extra);
  writeFramed(out, spec.recordLength, body);
}

void writeEmailFile(ByteWriter& out, const EmailFileSpec& spec) {
  writeCommonHeader(out, spec.common);
  writeMessageHeader(out, spec.message);
  writeEmailHeader(out, spec.email);
  out.bytes(spec.text);
}

std::string emailFile(const EmailFileSpec& spec) {
  ByteWriter out;
  writeEmailFile(out, spec);
  return out.str();
}

bool writeEmailExample(const std::string& dir) {
  EmailFileSpec spec;
  spec.common.subject = "Photos from the regatta";
  spec.common.creatorName = "Ren\xE9 Dubois";  // "\xE9" is e-acute in the Windows set
  spec.common.creatorAddress = "71234,567";
  spec.common.serviceName = "Online Service";
  spec.common.creationDate = makeStamp(1995, 7, 2, 18, 40, 5);
  spec.common.receiptDate = makeStamp(1995, 7, 3, 7, 12, 30);
  spec.common.presentationSize = 0x80000000u | 412u;

  spec.message.creationDate = spec.common.creationDate;
  spec.message.receiptDate = spec.common.receiptDate;
  spec.message.subject = spec.common.subject;
  spec.message.authorName = "Ren\xE9 Dubois";
  spec.message.authorAddress = "71234,567";
  spec.message.primary = {{"Sam Archer", "76543,210", 0}, {"Margaret Ellis", "70011,42", 0}};
  spec.message.flags = 0x0001;
  spec.message.morePrimary = std::vector<RecipientSpec>{
      {"Tom Whitaker", "INTERNET:tom.whitaker@harbour-sailing-club.example.org", 0}};

  spec.email.emailType = 1;
  spec.email.copies = {{"Sailing Club Secretary", "72020,1", 0}};
  spec.email.blind = {{"Ren\xE9 Dubois", "71234,567", 0}};
  spec.email.messageId = "Q7X3-0042";
  spec.email.options = 0x00000010;
  spec.email.sendOptions = 0x2A;
  spec.email.sendOptionsHigh = 0x01;
  spec.email.releaseDate = spec.common.creationDate;
  spec.email.expirationDate = makeStamp(1995, 10, 2, 18, 40, 5);
  spec.email.inReplyTo = "Q7W9-0017";

  const std::string letter =
      "Hello all,\r\n"
      "\r\n"
      "here are the photos from Saturday's regatta, as promised. The\r\n"
      "caf\xE9 at the harbour has asked for a print of the start line too.\r\n"
      "\r\n"
      "Ren\xE9\r\n";
  ContentsItemSpec text = textItem(letter, ITEM_TEXT_OBJECT);
  text.itemId = 1;
  text.subject = "Photos from the regatta";
  ContentsItemSpec photo;
  photo.itemId = 2;
  photo.subject = "Start line";
  photo.fileName = "START.GIF";
  photo.itemType = ITEM_GIF_FILE;
  photo.pathName = "C:\\PHOTOS\\START.GIF";
  spec.email.items = {text, photo};
  spec.text = letter;
  return saveFile(dir + "/MAIL.MSG", emailFile(spec));
}

}  // namespace fileclerk::writer
