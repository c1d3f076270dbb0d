// Byte layout of forum message files, and the sample message.
#include "writer/forum_message_writer.h"

namespace fileclerk::writer {

namespace {

// Writes the length word (given, or the size of body) and then body.
void writeFramed(ByteWriter& out, std::optional<std::uint16_t> recordLength,
                 const ByteWriter& body) {
  // The body is written in full whatever the given length says, so a length of 10 before 60 bytes
  // leaves 50 bytes beyond the announced end.
  out.le16(recordLength.value_or(static_cast<std::uint16_t>(body.size()))).bytes(body.str());
}

}  // namespace

// Holds exactly one recipient, written inline. The recipient count is only a stored number: with
// 3, there is still one name and one address after it, which is how a wrong count is made.
void writeCommonMessageHeader(ByteWriter& out, const CommonMessageHeaderFields& layout) {
  ByteWriter body;
  body.stamp(layout.creationDate)
      .stamp(layout.receiptDate)
      .pstring(layout.subject)
      .pstring(layout.authorName)
      .pstring(layout.authorAddress)
      .u8(layout.recipientCount)
      .pstring(layout.recipientName)
      .pstring(layout.recipientAddress)
      .le32(layout.options);
  // An unset word takes no bytes at all, so the record is two bytes shorter than with flags set to
  // 0.
  if (layout.flags) body.le16(*layout.flags);
  body.bytes(layout.extra);
  writeFramed(out, layout.recordLength, body);
}

void writeForumMessageHeader(ByteWriter& out, const ForumMessageHeaderFields& layout) {
  ByteWriter body;
  body.le32(layout.messageId)
      .le32(layout.parentId)
      .le32(layout.nextSiblingId)
      .le32(layout.firstChildId)
      .u8(layout.replyCount)
      .u8(layout.sectionId)
      .pstring(layout.sectionName)
      .pstring(layout.serviceName)
      .u8(layout.messageFlags)
      .le32(layout.threadId)
      .le32(layout.messageSize.value_or(0));
  // Unset and empty differ here: an unset name writes nothing, while an empty one still writes its
  // length byte of 0.
  if (layout.forumName) body.pstring(*layout.forumName);
  body.bytes(layout.extra);
  writeFramed(out, layout.recordLength, body);
}

std::string forumMessageFile(const ForumMessageFileFields& layout) {
  // Works on a copy, because the size is filled in below and the caller's layout is const.
  ForumMessageHeaderFields forum = layout.forum;
  // Must happen before the header is written, since writeForumMessageHeader sees no text and would
  // store 0. A size the caller gave is kept, even when it differs from the text.
  if (!forum.messageSize) forum.messageSize = static_cast<std::uint32_t>(layout.text.size());
  ByteWriter out;
  writeCommonHeader(out, layout.common);
  writeCommonMessageHeader(out, layout.message);
  writeForumMessageHeader(out, forum);
  out.bytes(layout.text);
  return out.str();
}

bool writeForumMessageExample(const std::string& dir) {
  ForumMessageFileFields layout;
  layout.common.subject = "Varnish or oil for a teak deck?";
  layout.common.creatorName = "Jos\xE9 Alvarez";
  layout.common.creatorAddress = "71234,567";
  layout.common.serviceName = "Online Service";
  layout.common.creationDate = makeStamp(1995, 6, 14, 19, 20, 44);
  layout.common.receiptDate = makeStamp(1995, 6, 15, 7, 2, 9);
  layout.message.creationDate = makeStamp(1995, 6, 14, 19, 20, 44);
  layout.message.receiptDate = makeStamp(1995, 6, 14, 19, 21, 3);
  layout.message.subject = "Varnish or oil for a teak deck?";
  layout.message.authorName = "Jos\xE9 Alvarez";
  layout.message.authorAddress = "71234,567";
  layout.message.recipientName = "Sam Archer";
  // Too long to stand beside the name: the "To" line puts it under the name.
  layout.message.recipientAddress = "INTERNET:sam.archer@harbour-boatyard.example";
  layout.message.options = 0x00000010;
  layout.message.flags = 0x0001;
  layout.forum.messageId = 0x0004D2B4;
  layout.forum.parentId = 0x0004D2A9;
  layout.forum.nextSiblingId = 0;
  layout.forum.firstChildId = 0x0004D2B7;
  layout.forum.replyCount = 2;
  layout.forum.sectionId = 4;
  layout.forum.sectionName = "Wooden Boats";
  layout.forum.serviceName = "Online Service";
  layout.forum.messageFlags = 0x02;
  layout.forum.threadId = 0x0004D2A1;
  layout.forum.forumName = "Sailing Forum";
  // "\xE9" is e-acute in the Windows character set.
  layout.text =
      "Sam,\r\n"
      "\r\n"
      "on a working deck I would never varnish teak: it gets slippery\r\n"
      "when wet and peels within a season. Scrub it with a soft brush\r\n"
      "and salt water, and give it a thin coat of oil twice a year.\r\n"
      "\r\n"
      "Regards from the boatyard, Jos\xE9\r\n";
  // Set only after the text is in place, as forumMessageFile writes the common header as it stands
  // and does not derive this field. The text has 233 bytes, so 233 is stored here and again as the
  // message size, which is left unset and filled in by forumMessageFile.
  layout.common.presentationSize = static_cast<std::uint32_t>(layout.text.size());
  return saveFile(dir + "/FORUM.MSG", forumMessageFile(layout));
}

}  // namespace fileclerk::writer
