// Reading the thread header and the message headers of a forum thread file.
#include "cabinet/thread.h"

#include "cabinet/record_cursor.h"

namespace fileclerk {

bool readThreadHeader(ThreadHeader& header, InputStream& in, bool translate) {
  RecordCursor cur(in, translate);
  cur.le16(header.prefixWord)
      .u8(header.sectionId)
      .pstring(header.serviceName)
      .le32(header.threadId)
      .pstring(header.sectionName)
      .pstring(header.forumName)
      .le16(header.messageCount)
      .pstring(header.subject)
      .le32(header.highWaterMark);
  return cur.ok();
}

bool readThreadMessageHeader(ThreadMessageHeader& header, InputStream& in, bool translate,
                             Findings* findings) {
  // The dates are noted only for a header read whole: the list of messages
  // ends at a header that cannot be read, and its bytes are no message.
  const std::uint64_t start = in.position();
  RecordCursor cur(in, translate);
  cur.le16(header.prefixWord)
      .le32(header.messageId)
      .le32(header.parentId)
      .le32(header.firstChildId)
      .le32(header.nextSiblingId)
      .u8(header.replyCount)
      .stamp(header.creationDate)
      .stamp(header.receiptDate)
      .pstring(header.authorName)
      .pstring(header.authorAddress)
      .pstring(header.recipientName)
      .pstring(header.recipientAddress)
      .u8(header.messageFlags)
      .le16(header.messageSize);
  if (!cur.ok()) return false;
  if (findings != nullptr) {
    noteDate(*findings, header.creationDate, start + 19, "creation date");
    noteDate(*findings, header.receiptDate, start + 25, "receipt date");
  }
  return true;
}

}  // namespace fileclerk
