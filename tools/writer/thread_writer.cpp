// Byte layout of forum thread files, and the sample thread.
#include "writer/thread_writer.h"

namespace fileclerk::writer {

// Writes a forum thread as one file: the common header, a thread header and then the messages one
// after the other, each with its text directly behind its fields. Neither the thread header nor a
// message has a computed record length in front. The links between messages are stored as given;
// the sample works out its own from the parent ids before it calls threadFile.
void writeThreadHeader(ByteWriter& out, const ThreadHeaderFields& layout) {
  out.le16(layout.prefixWord)
      .u8(layout.sectionId)
      .pstring(layout.serviceName)
      .le32(layout.threadId)
      .pstring(layout.sectionName)
      .pstring(layout.forumName)
      .le16(layout.messageCount)
      .pstring(layout.subject)
      .le32(layout.highWaterMark);
}

// The size word is the only thing that tells where the text ends and the next message begins. An
// override changes that word but not the text written, so a wrong one shifts the start of every
// message after it.
void writeThreadMessage(ByteWriter& out, const ThreadMessageFields& layout) {
  out.le16(layout.prefixWord)
      .le32(layout.messageId)
      .le32(layout.parentId)
      .le32(layout.firstChildId)
      .le32(layout.nextSiblingId)
      .u8(layout.replyCount)
      .stamp(layout.creationDate)
      .stamp(layout.receiptDate)
      .pstring(layout.authorName)
      .pstring(layout.authorAddress)
      .pstring(layout.recipientName)
      .pstring(layout.recipientAddress)
      .u8(layout.messageFlags)
      .le16(layout.messageSize.value_or(static_cast<std::uint16_t>(layout.text.size())))
      .bytes(layout.text);
}

std::string threadFile(const ThreadFileFields& layout) {
  ByteWriter out;
  writeCommonHeader(out, layout.common);
  writeThreadHeader(out, layout.thread);
  // The number of messages is not checked against messageCount, which the header has already
  // stored as the caller set it.
  for (const ThreadMessageFields& message : layout.messages) writeThreadMessage(out, message);
  return out.str();
}

namespace {

// One row of the sample table. It has no child or sibling ids, as these are worked out later from
// the parent ids. The pointers refer to string literals, so they stay valid.
struct SampleMessage {
  std::uint32_t id;
  std::uint32_t parent;
  std::uint8_t replies;
  const char* author;
  const char* address;
  const char* recipient;
  int day, hour, minute;
  const char* text;
};

}  // namespace

bool writeThreadExample(const std::string& dir) {
  ThreadFileFields layout;
  layout.common.subject = "Restoring an old sailing dinghy";
  layout.common.creatorName = "Sam Archer";
  layout.common.creatorAddress = "76543,210";
  layout.common.serviceName = "Online Service";
  layout.common.creationDate = makeStamp(1995, 6, 20, 21, 15, 0);
  layout.common.receiptDate = makeStamp(1995, 6, 12, 9, 2, 41);
  layout.thread.sectionId = 4;
  layout.thread.serviceName = "Online Service";
  layout.thread.threadId = 0x0004D2A1;
  layout.thread.sectionName = "Wooden Boats";
  layout.thread.forumName = "Sailing Forum";
  layout.thread.subject = "Restoring an old sailing dinghy";
  // Kept by hand: it must equal the number of rows in the table below.
  layout.thread.messageCount = 12;
  layout.thread.highWaterMark = 0x0004D2B9;

  // Three levels: the question, the answers to it, and the follow-ups.
  // "\xE9" is e-acute in the Windows character set.
  const SampleMessage messages[] = {
      {1001, 0, 3, "Sam Archer", "76543,210", "All", 12, 9, 2,
       "I bought a 1962 plywood dinghy. The transom is soft and the\r\n"
       "centreboard case leaks. Where do I start?\r\n"},
      {1002, 1001, 2, "Ren\xE9 Dubois", "71234,567", "Sam Archer", 12, 11, 40,
       "Start with the transom. Cut out the soft wood, let the rest dry\r\n"
       "for a week and scarf in new marine ply.\r\n"},
      {1003, 1002, 0, "Sam Archer", "76543,210", "Ren\xE9 Dubois", 12, 19, 5,
       "How long should the scarf be for 9 mm ply?\r\n"},
      {1004, 1002, 0, "Margaret Ellis", "70011,42", "Ren\xE9 Dubois", 13, 8, 17,
       "Eight to one is the usual ratio, so about 72 mm.\r\n"},
      {1005, 1001, 1, "Tom Whitaker", "73300,1001", "Sam Archer", 13, 10, 0,
       "Check the case bolts before you blame the glue. Mine were\r\n"
       "simply loose.\r\n"},
      {1006, 1005, 0, "Sam Archer", "76543,210", "Tom Whitaker", 13, 22, 31,
       "The bolts were tight, but the bedding had dried out.\r\n"},
      {1007, 1001, 2, "Ingrid Holm", "75022,318", "Sam Archer", 14, 7, 45,
       "Whatever you do, use epoxy, not polyester resin, on plywood.\r\n"},
      {1008, 1007, 0, "Tom Whitaker", "73300,1001", "Ingrid Holm", 14, 12, 3,
       "Agreed. Polyester does not stick to wood for long.\r\n"},
      {1009, 1007, 0, "Ren\xE9 Dubois", "71234,567", "Ingrid Holm", 15, 9, 12,
       "And wear gloves. Epoxy allergies are no fun.\r\n"},
      {1010, 0, 1, "Paul Grant", "74100,77", "All", 16, 18, 0,
       "Does anyone have the sail plan of this class?\r\n"},
      {1011, 1010, 0, "Margaret Ellis", "70011,42", "Paul Grant", 17, 9, 30,
       "The class association sells copies. I will post the address.\r\n"},
      {1012, 1001, 0, "Sam Archer", "76543,210", "All", 20, 21, 15,
       "Thanks, everyone. The transom is done and the case is dry.\r\n"},
  };
  for (const SampleMessage& m : messages) {
    ThreadMessageFields message;
    message.messageId = m.id;
    message.parentId = m.parent;
    message.replyCount = m.replies;
    message.authorName = m.author;
    message.authorAddress = m.address;
    message.recipientName = m.recipient;
    message.creationDate = makeStamp(1995, 6, m.day, m.hour, m.minute, 0);
    // Received one minute after it was written. Keep the minutes in the table below 59, so that
    // the sum is still a minute of the same hour; the highest now is 45.
    message.receiptDate = makeStamp(1995, 6, m.day, m.hour, m.minute + 1, 0);
    message.text = m.text;
    layout.messages.push_back(message);
  }
  // The links as the service stores them: the first reply and the next
  // reply to the same parent, in file order.
  for (std::size_t i = 0; i < layout.messages.size(); ++i) {
    // A reference, so the links are stored in the list itself. The list must not grow in this
    // loop, or the reference would dangle.
    ThreadMessageFields& message = layout.messages[i];
    // Looks only at later messages, so a reply must stand after its parent in the table to be
    // found.
    for (std::size_t j = i + 1; j < layout.messages.size(); ++j) {
      // An id of 0 means no link yet, so the first match stays and later ones are passed over:
      // 1001 gets 1002 and keeps it when 1005 comes. Message ids must therefore be unique and not
      // 0.
      if (message.firstChildId == 0 && layout.messages[j].parentId == message.messageId)
        message.firstChildId = layout.messages[j].messageId;
      // Messages without a parent are left out, or 1001 and 1010 would be linked as siblings
      // because both hold parent 0. Among the replies to 1001 the chain runs 1002, 1005, 1007,
      // 1012, and the last one keeps 0.
      if (message.parentId != 0 && message.nextSiblingId == 0 &&
          layout.messages[j].parentId == message.parentId)
        message.nextSiblingId = layout.messages[j].messageId;
    }
  }
  return saveFile(dir + "/THREAD.THR", threadFile(layout));
}

}  // namespace fileclerk::writer
