// The records of a forum thread file: the thread header and the message
// headers, their field order, translation, and headers cut short.
#include "cabinet/thread.h"

#include <gtest/gtest.h>

#include "cabinet/common.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using writer::ByteWriter;

// A message header laid out field by field here rather than by the writer,
// so that the offsets are checked against the layout itself.
std::string handMadeMessageHeader() {
  // The first 31 bytes have fixed offsets, with each stamp taking 6 bytes (19 to 25 to 31). From
  // the author name on, the place of a field depends on the lengths of the strings before it. The
  // first child comes before the next sibling, and exchanging the two calls would change the
  // format under test.
  ByteWriter w;
  w.le16(0xBEEF)        // 0 prefixWord
      .le32(0x11223344)  // 2 messageId
      .le32(0x55667788)  // 6 parentId
      .le32(0x0A0B0C0D)  // 10 firstChildId
      .le32(0x01020304)  // 14 nextSiblingId
      .u8(7)             // 18 replyCount
      .stamp(writer::makeStamp(1994, 3, 5, 14, 7, 9))   // 19 creationDate
      .stamp(writer::makeStamp(1995, 12, 31, 23, 59, 58))  // 25 receiptDate
      .pstring("Ren\xE9")  // 31 authorName
      .pstring("71234,567")
      .pstring("")
      .pstring("70000,1")
      .u8(0x5A)
      .le16(321);
  return w.str();
}

TEST(ReadThreadMessageHeader, FieldsInLayoutOrder) {
  const std::string bytes = handMadeMessageHeader();
  // The 38 is made up of the 31 bytes before the strings, four length bytes, the flags byte and
  // the two bytes of the message size. The other numbers are the lengths of the four strings, 58
  // bytes in all.
  ASSERT_EQ(bytes.size(), 38u + 4 + 9 + 0 + 7);
  InputStream in;
  in.openMemory(bytes);
  ThreadMessageHeader h;
  ASSERT_TRUE(readThreadMessageHeader(h, in, false));
  EXPECT_EQ(in.position(), bytes.size());
  EXPECT_EQ(h.prefixWord, 0xBEEF);
  EXPECT_EQ(h.messageId, 0x11223344u);
  EXPECT_EQ(h.parentId, 0x55667788u);
  EXPECT_EQ(h.firstChildId, 0x0A0B0C0Du);
  EXPECT_EQ(h.nextSiblingId, 0x01020304u);
  EXPECT_EQ(h.replyCount, 7);
  EXPECT_EQ(h.creationDate.day, 5);
  EXPECT_EQ(h.creationDate.second, 9);
  EXPECT_EQ(h.receiptDate.month, 12);
  // Years count from 1970, so 1995 is stored as 25.
  EXPECT_EQ(h.receiptDate.year, 25);
  EXPECT_EQ(h.authorName.view(), "Ren\xE9");
  EXPECT_EQ(h.authorAddress.view(), "71234,567");
  // An empty string still takes up its length byte. If the reader did not consume it, the
  // recipient address and the fields after it would be read from the wrong place.
  EXPECT_TRUE(h.recipientName.empty());
  EXPECT_EQ(h.recipientAddress.view(), "70000,1");
  EXPECT_EQ(h.messageFlags, 0x5A);
  EXPECT_EQ(h.messageSize, 321);
}

// Translation must stay within the strings: the author's E9 becomes 82, while the flags byte and
// the numbers come through as stored.
TEST(ReadThreadMessageHeader, TranslatesStringsOnly) {
  const std::string bytes = handMadeMessageHeader();
  InputStream in;
  in.openMemory(bytes);
  ThreadMessageHeader h;
  ASSERT_TRUE(readThreadMessageHeader(h, in, true));
  EXPECT_EQ(h.authorName.view(), "Ren\x82");
  EXPECT_EQ(h.messageFlags, 0x5A);
  EXPECT_EQ(h.messageId, 0x11223344u);
}

TEST(ReadThreadMessageHeader, EveryCutShortHeaderFails) {
  const std::string bytes = handMadeMessageHeader();
  // The cuts run from 0 to 57 of the 58 bytes, so they also fall between two fields, inside
  // numbers and inside strings.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const std::string cut = bytes.substr(0, n);
    InputStream in;
    in.openMemory(cut);
    ThreadMessageHeader h;
    EXPECT_FALSE(readThreadMessageHeader(h, in, false)) << "cut after " << n << " bytes";
    // The reader never reads past the field that failed.
    EXPECT_LE(in.position(), n);
  }
}

// A message of size 0 has no text bytes, so the second header is read directly after the first,
// with nothing loaded or skipped in between. The same header object takes both, so the second read
// must overwrite the first one's fields.
TEST(ReadThreadMessageHeader, ZeroSizeMessageIsFollowedByTheNextHeader) {
  ByteWriter w;
  writer::ThreadMessageFields first;
  first.messageId = 1;
  first.text = "";
  writer::ThreadMessageFields second;
  second.messageId = 2;
  second.parentId = 1;
  writeThreadMessage(w, first);
  writeThreadMessage(w, second);
  InputStream in;
  in.openMemory(w.str());
  ThreadMessageHeader h;
  ASSERT_TRUE(readThreadMessageHeader(h, in, false));
  EXPECT_EQ(h.messageSize, 0);
  ASSERT_TRUE(readThreadMessageHeader(h, in, false));
  EXPECT_EQ(h.messageId, 2u);
  EXPECT_EQ(h.parentId, 1u);
}

std::string handMadeThreadHeader() {
  ByteWriter w;
  // Offsets are given only up to the service name, because the length of that string already moves
  // the thread id and what follows it.
  w.le16(0x1234)                 // 0 prefixWord
      .u8(9)                     // 2 sectionId
      .pstring("Serv\xE4")       // 3 serviceName
      .le32(0xDEADBEEF)          // threadId
      .pstring("Section")        // sectionName
      .pstring("")               // forumName
      .le16(42)                  // messageCount
      .pstring("Subject \xFC")   // subject
      .le32(0x00C0FFEE);         // highWaterMark
  return w.str();
}

TEST(ReadThreadHeader, FieldsInLayoutOrderAndTranslation) {
  const std::string bytes = handMadeThreadHeader();
  // The 17 counts the prefix word, the section byte, four length bytes, the thread id, the message
  // count and the last number (2 + 1 + 4 + 4 + 2 + 4). With the characters of the four strings the
  // header has 38 bytes.
  ASSERT_EQ(bytes.size(), 17u + 5 + 7 + 0 + 9);
  // Both passes must end at the same position: translation replaces one byte by one byte and has
  // no effect on how much is read.
  for (bool translate : {false, true}) {
    InputStream in;
    in.openMemory(bytes);
    ThreadHeader h;
    ASSERT_TRUE(readThreadHeader(h, in, translate));
    EXPECT_EQ(in.position(), bytes.size());
    EXPECT_EQ(h.prefixWord, 0x1234);
    EXPECT_EQ(h.sectionId, 9);
    EXPECT_EQ(h.serviceName.view(), translate ? "Serv\x84" : "Serv\xE4");
    EXPECT_EQ(h.threadId, 0xDEADBEEFu);
    EXPECT_EQ(h.sectionName.view(), "Section");
    EXPECT_TRUE(h.forumName.empty());
    EXPECT_EQ(h.messageCount, 42);
    EXPECT_EQ(h.subject.view(), translate ? "Subject \x81" : "Subject \xFC");
    EXPECT_EQ(h.highWaterMark, 0x00C0FFEEu);
  }
}

TEST(ReadThreadHeader, EveryCutShortHeaderFails) {
  const std::string bytes = handMadeThreadHeader();
  // The longest cut lacks just the last byte of the high water mark, so a header is refused even
  // when only its final field is incomplete.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const std::string cut = bytes.substr(0, n);
    InputStream in;
    in.openMemory(cut);
    ThreadHeader h;
    EXPECT_FALSE(readThreadHeader(h, in, false)) << "cut after " << n << " bytes";
  }
}

}  // namespace
}  // namespace fileclerk
