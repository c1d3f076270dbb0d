// Reading the message header and the forum header of a forum message file,
// with the framing by record length that both share.
#include "cabinet/forum_message.h"

#include "cabinet/record_cursor.h"

namespace fileclerk {

bool readCommonMessageHeader(CommonMessageHeader& header, InputStream& in, bool translate,
                             Findings* findings) {
  RecordCursor cur(in, translate, findings);
  if (!cur.le16(header.recordLength).ok()) return false;
  const RecordFrame frame(cur, header.recordLength, "message header");
  cur.stamp(header.creationDate, "creation date")
      .stamp(header.receiptDate, "receipt date")
      .pstring(header.subject)
      .pstring(header.authorName)
      .pstring(header.authorAddress)
      .u8(header.recipientCount);
  // A forum message has exactly one addressee; any other count means the
  // record is not the message header of such a file.
  if (!cur.ok()) return false;
  if (header.recipientCount != 1) {
    if (findings != nullptr) {
      findings->damage(FindingKind::BadCount, cur.position() - 1,
                       "a recipient count of " + std::to_string(header.recipientCount) +
                           " (a forum message has 1)");
    }
    return false;
  }
  cur.pstring(header.recipientName).pstring(header.recipientAddress).le32(header.options);
  if (!cur.ok()) return false;
  header.flags = 0;
  header.hasFlags = false;
  // The flags word is read whenever the record still has a byte left, also
  // when only one: its second byte then lies behind the record.
  if (frame.more(cur)) {
    if (!cur.le16(header.flags).ok()) return false;
    header.hasFlags = true;
  }
  frame.finish(cur);
  return cur.ok();
}

bool readForumMessageHeader(ForumMessageHeader& header, InputStream& in, bool translate,
                            Findings* findings) {
  RecordCursor cur(in, translate, findings);
  if (!cur.le16(header.recordLength).ok()) return false;
  const RecordFrame frame(cur, header.recordLength, "forum header");
  cur.le32(header.messageId)
      .le32(header.parentId)
      .le32(header.nextSiblingId)
      .le32(header.firstChildId)
      .u8(header.replyCount)
      .u8(header.sectionId)
      .pstring(header.sectionName)
      .pstring(header.serviceName)
      .u8(header.messageFlags)
      .le32(header.threadId)
      .le32(header.messageSize);
  if (!cur.ok()) return false;
  header.forumName = PString{};
  header.hasForumName = false;
  if (frame.more(cur)) {
    // A forum name that announces more bytes than the file holds fails here.
    if (!cur.pstring(header.forumName).ok()) return false;
    header.hasForumName = true;
  }
  frame.finish(cur);
  return cur.ok();
}

}  // namespace fileclerk
