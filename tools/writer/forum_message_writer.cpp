// Byte layout of forum message files, and the sample message.
#include "writer/forum_message_writer.h"

namespace fileclerk::writer {

namespace {

// Writes the length word (given, or the size of body) and then body.
void writeFramed(ByteWriter& out, std::optional<std::uint16_t> recordLength,
                 const ByteWriter& body) {
  out.le16(recordLength.value_or(static_cast<std::uint16_t>(body.size()))).bytes(body.str());
}

}  // namespace

void writeCommonMessageHeader(ByteWriter& out, const CommonMessageHeaderSpec& spec) {
  ByteWriter body;
  body.stamp(spec.creationDate)
      .stamp(spec.receiptDate)
      .pstring(spec.subject)
      .pstring(spec.authorName)
      .pstring(spec.authorAddress)
      .u8(spec.recipientCount)
      .pstring(spec.recipientName)
      .pstring(spec.recipientAddress)
      .le32(spec.options);
  if (spec.flags) body.le16(*spec.flags);
  body.bytes(spec.extra);
  writeFramed(out, spec.recordLength, body);
}

void writeForumMessageHeader(ByteWriter& out, const ForumMessageHeaderSpec& spec) {
  ByteWriter body;
  body.le32(spec.messageId)
      .le32(spec.parentId)
      .le32(spec.nextSiblingId)
      .le32(spec.firstChildId)
      .u8(spec.replyCount)
      .u8(spec.sectionId)
      .pstring(spec.sectionName)
      .pstring(spec.serviceName)
      .u8(spec.messageFlags)
      .le32(spec.threadId)
      .le32(spec.messageSize.value_or(0));
  if (spec.forumName) body.pstring(*spec.forumName);
  body.bytes(spec.extra);
  writeFramed(out, spec.recordLength, body);
}

std::string forumMessageFile(const ForumMessageFileSpec& spec) {
  ForumMessageHeaderSpec forum = spec.forum;
  if (!forum.messageSize) forum.messageSize = static_cast<std::uint32_t>(spec.text.size());
  ByteWriter out;
  writeCommonHeader(out, spec.common);
  writeCommonMessageHeader(out, spec.message);
  writeForumMessageHeader(out, forum);
  out.bytes(spec.text);
  return out.str();
}

bool writeForumMessageExample(const std::string& dir) {
  ForumMessageFileSpec spec;
  spec.common.subject = "Varnish or oil for a teak deck?";
  spec.common.creatorName = "Jos\xE9 Alvarez";
  spec.common.creatorAddress = "71234,567";
  spec.common.serviceName = "Online Service";
  spec.common.creationDate = makeStamp(1995, 6, 14, 19, 20, 44);
  spec.common.receiptDate = makeStamp(1995, 6, 15, 7, 2, 9);
  spec.message.creationDate = makeStamp(1995, 6, 14, 19, 20, 44);
  spec.message.receiptDate = makeStamp(1995, 6, 14, 19, 21, 3);
  spec.message.subject = "Varnish or oil for a teak deck?";
  spec.message.authorName = "Jos\xE9 Alvarez";
  spec.message.authorAddress = "71234,567";
  spec.message.recipientName = "Sam Archer";
  // Too long to stand beside the name: the "To" line puts it under the name.
  spec.message.recipientAddress = "INTERNET:sam.archer@harbour-boatyard.example";
  spec.message.options = 0x00000010;
  spec.message.flags = 0x0001;
  spec.forum.messageId = 0x0004D2B4;
  spec.forum.parentId = 0x0004D2A9;
  spec.forum.nextSiblingId = 0;
  spec.forum.firstChildId = 0x0004D2B7;
  spec.forum.replyCount = 2;
  spec.forum.sectionId = 4;
  spec.forum.sectionName = "Wooden Boats";
  spec.forum.serviceName = "Online Service";
  spec.forum.messageFlags = 0x02;
  spec.forum.threadId = 0x0004D2A1;
  spec.forum.forumName = "Sailing Forum";
  // "\xE9" is e-acute in the Windows character set.
  spec.text =
      "Sam,\r\n"
      "\r\n"
      "on a working deck I would never varnish teak: it gets slippery\r\n"
      "when wet and peels within a season. Scrub it with a soft brush\r\n"
      "and salt water, and give it a thin coat of oil twice a year.\r\n"
      "\r\n"
      "Regards from the boatyard, Jos\xE9\r\n";
  spec.common.presentationSize = static_cast<std::uint32_t>(spec.text.size());
  return saveFile(dir + "/FORUM.MSG", forumMessageFile(spec));
}

}  // namespace fileclerk::writer
