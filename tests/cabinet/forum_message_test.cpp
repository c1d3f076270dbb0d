// The forum message records: every field of both headers, their framing by
// record length (the optional flags word and forum name, the skipped rest, a
// length too small), the single recipient, and headers cut short.
#include "cabinet/forum_message.h"

#include <gtest/gtest.h>

#include "cabinet/common.h"
#include "writer/forum_message_writer.h"

namespace fileclerk {
namespace {

using writer::ByteWriter;
using writer::CommonMessageHeaderFields;
using writer::ForumMessageHeaderFields;

// The returned bytes begin with the record's length word, which does not count itself. Unless a
// layout sets recordLength, the size of this string is therefore two more than the length stored
// in it.
std::string messageBytes(const CommonMessageHeaderFields& layout) {
  ByteWriter w;
  writeCommonMessageHeader(w, layout);
  return w.str();
}

std::string forumBytes(const ForumMessageHeaderFields& layout) {
  ByteWriter w;
  writeForumMessageHeader(w, layout);
  return w.str();
}

TEST(ReadForumMessageRecords, EveryFieldOfBothHeaders) {
  CommonMessageHeaderFields m;
  m.creationDate = writer::makeStamp(1995, 6, 14, 19, 20, 44);
  m.receiptDate = writer::makeStamp(1995, 6, 15, 7, 2, 9);
  m.subject = "Teak";
  // Byte E9 is an accented e in Latin-1. A reader called with true turns it into 82, the same
  // letter in DOS code page 437, which is what the view is compared with below.
  m.authorName = "Jos\xE9";
  m.authorAddress = "71234,567";
  m.recipientName = "Sam";
  m.recipientAddress = "INTERNET:sam@example";
  m.options = 0x89ABCDEFu;
  m.flags = 0xBEEF;
  m.extra = "skip me";

  ForumMessageHeaderFields f;
  // The four ids share no byte value, so two swapped fields or a wrong byte order in one of them
  // shows up as a wrong number.
  f.messageId = 0x01020304u;
  f.parentId = 0x11121314u;
  f.nextSiblingId = 0x21222324u;
  f.firstChildId = 0x31323334u;
  // A count above 127 shows that the byte is taken as unsigned: read as signed, 250 would come
  // back as -6.
  f.replyCount = 250;
  f.sectionId = 17;
  f.sectionName = "Wooden Boats";
  f.serviceName = "Service \xFC";
  f.messageFlags = 0xA5;
  f.threadId = 0xFFFFFFFFu;
  f.messageSize = 4;
  f.forumName = "Sailing \xE4";
  f.extra = "and me";

  // Both records are read from one stream, so the forum header comes out right only if the first
  // read has also passed over the 7 bytes of "skip me".
  const std::string bytes = messageBytes(m) + forumBytes(f) + "TEXT";
  InputStream in;
  in.openMemory(bytes);

  CommonMessageHeader mh;
  ASSERT_TRUE(readCommonMessageHeader(mh, in, true));
  EXPECT_EQ(mh.recordLength, messageBytes(m).size() - 2);
  EXPECT_EQ(mh.creationDate.minute, 20);
  EXPECT_EQ(mh.receiptDate.day, 15);
  EXPECT_EQ(mh.subject.view(), "Teak");
  EXPECT_EQ(mh.authorName.view(), "Jos\x82");
  EXPECT_EQ(mh.authorAddress.view(), "71234,567");
  EXPECT_EQ(mh.recipientCount, 1);
  EXPECT_EQ(mh.recipientName.view(), "Sam");
  EXPECT_EQ(mh.recipientAddress.view(), "INTERNET:sam@example");
  EXPECT_EQ(mh.options, 0x89ABCDEFu);
  EXPECT_TRUE(mh.hasFlags);
  EXPECT_EQ(mh.flags, 0xBEEF);

  ForumMessageHeader fh;
  ASSERT_TRUE(readForumMessageHeader(fh, in, true));
  EXPECT_EQ(fh.messageId, 0x01020304u);
  EXPECT_EQ(fh.parentId, 0x11121314u);
  EXPECT_EQ(fh.nextSiblingId, 0x21222324u);
  EXPECT_EQ(fh.firstChildId, 0x31323334u);
  EXPECT_EQ(fh.replyCount, 250);
  EXPECT_EQ(fh.sectionId, 17);
  EXPECT_EQ(fh.sectionName.view(), "Wooden Boats");
  EXPECT_EQ(fh.serviceName.view(), "Service \x81");
  EXPECT_EQ(fh.messageFlags, 0xA5);
  EXPECT_EQ(fh.threadId, 0xFFFFFFFFu);
  EXPECT_EQ(fh.messageSize, 4u);
  EXPECT_TRUE(fh.hasForumName);
  EXPECT_EQ(fh.forumName.view(), "Sailing \x84");
  // The extra bytes of both records were passed over: the text follows.
  EXPECT_EQ(in.position(), bytes.size() - 4);
}

// Bytes after the length word of a message header without flags and extra.
std::uint16_t messageFixedSize(const CommonMessageHeaderFields& layout) {
  // The size is measured on written bytes, so the cases built on it stay right if the strings of a
  // default layout change their length.
  return static_cast<std::uint16_t>(messageBytes(layout).size() - 2);
}

// The fixed fields are read whatever the length word says. The length only decides whether a flags
// word follows and how much is skipped after it: fixed + 7 means two bytes of flags and five to
// skip.
TEST(ReadCommonMessageHeader, FlagsWordFollowsTheRecordLength) {
  const CommonMessageHeaderFields plain;
  const std::uint16_t fixed = messageFixedSize(plain);
  // An empty recordLength leaves the length word to the writer, which counts what it has written.
  // A value there replaces the length but not the bytes, so length and content can disagree, as in
  // the row that writes a flags word under length 0.
  struct Case {
    const char* name;
    std::optional<std::uint16_t> flags;  // written inside the record
    std::string extra;                   // written inside the record after it
    std::optional<std::uint16_t> recordLength;
    bool hasFlags;
    std::uint16_t value;
    std::size_t end;  // position after the record, from its length word
  } cases[] = {
      {"exactly the fixed fields", std::nullopt, "", std::nullopt, false, 0, 2u + fixed},
      {"two bytes more", 0x0102, "", std::nullopt, true, 0x0102, 2u + fixed + 2},
      {"surplus bytes are skipped", 0x0102, "abcde", std::nullopt, true, 0x0102,
       2u + fixed + 2 + 5},
      // One byte more than the fixed fields: the whole word is still read,
      // its second byte the one behind the record, and nothing is skipped.
      {"one byte more", std::nullopt, "\x34", static_cast<std::uint16_t>(fixed + 1), true, 0x1234,
       2u + fixed + 2},
      {"shorter than the fixed fields", 0x0102, "", static_cast<std::uint16_t>(fixed - 5), false,
       0, 2u + fixed},
      {"length 0", 0x0102, "", 0, false, 0, 2u + fixed},
  };
  for (const Case& c : cases) {
    CommonMessageHeaderFields layout = plain;
    layout.flags = c.flags;
    layout.extra = c.extra;
    layout.recordLength = c.recordLength;
    // The byte 12 directly behind the record serves the row with one byte more: with the 34 inside
    // the record it makes the little-endian word 0x1234. The filler keeps a reader that goes too
    // far from failing at the end of the data, so that the position check catches it.
    const std::string bytes = messageBytes(layout) + "\x12" + std::string(20, 'z');
    InputStream in;
    in.openMemory(bytes);
    CommonMessageHeader h;
    // The header is reused between files, so a record without flags must clear both members. A
    // reader that merely left them alone would fail the rows that expect false and 0.
    h.flags = 0x7777;  // left over from an earlier file
    h.hasFlags = true;
    ASSERT_TRUE(readCommonMessageHeader(h, in, false)) << c.name;
    EXPECT_EQ(h.hasFlags, c.hasFlags) << c.name;
    EXPECT_EQ(h.flags, c.value) << c.name;
    // In the two rows with too small a length this position lies in front of the written flags
    // bytes: the reader neither takes them nor goes back to where the length word would put the
    // end.
    EXPECT_EQ(in.position(), c.end) << c.name;
  }
}

TEST(ReadCommonMessageHeader, ExactlyOneRecipient) {
  struct Case {
    std::uint8_t count;
    bool ok;
  } cases[] = {{0, false}, {1, true}, {2, false}, {255, false}};
  for (const Case& c : cases) {
    CommonMessageHeaderFields layout;
    layout.recipientCount = c.count;
    const std::string bytes = messageBytes(layout);
    InputStream in;
    in.openMemory(bytes);
    CommonMessageHeader h;
    // The braces turn the count into an int, since a std::uint8_t would be printed as a character.
    EXPECT_EQ(readCommonMessageHeader(h, in, true), c.ok) << int{c.count};
  }
}

TEST(ReadForumMessageRecords, FailWhereverTheFileEnds) {
  CommonMessageHeaderFields m;
  // With the flags word present, the last two cuts fall in front of it and through its middle. The
  // length word still announces it, so its absence has to be an error and not a header without
  // flags.
  m.flags = 1;
  ForumMessageHeaderFields f;
  const std::string message = messageBytes(m);
  const std::string forum = forumBytes(f);
  for (std::size_t cut = 0; cut < message.size(); ++cut) {
    const std::string bytes = message.substr(0, cut);
    InputStream in;
    in.openMemory(bytes);
    CommonMessageHeader h;
    EXPECT_FALSE(readCommonMessageHeader(h, in, true)) << "message header cut at " << cut;
  }
  // No extra bytes are set for this record. A cut among those would not fail the read, because the
  // rest of a forum header is passed by a seek.
  for (std::size_t cut = 0; cut < forum.size(); ++cut) {
    const std::string bytes = forum.substr(0, cut);
    InputStream in;
    in.openMemory(bytes);
    ForumMessageHeader h;
    EXPECT_FALSE(readForumMessageHeader(h, in, true)) << "forum header cut at " << cut;
  }
}

TEST(ReadForumMessageHeader, ForumNameFollowsTheRecordLength) {
  ForumMessageHeaderFields bare;
  // Without its forum name the record ends with the fixed part, whose size then serves as the base
  // of each expected end position.
  bare.forumName.reset();
  const auto fixed = static_cast<std::uint16_t>(forumBytes(bare).size() - 2);  // 29 + k1 + k2
  // A forum name takes one length byte and its characters, so "Forum" adds 6. In the row with
  // length fixed + 2 the record ends after the F, yet the position still moves by the whole 6
  // bytes.
  struct Case {
    const char* name;
    std::optional<std::string> forumName;
    std::string extra;
    std::optional<std::uint16_t> recordLength;
    bool hasForumName;
    std::string value;
    std::size_t end;
  } cases[] = {
      {"no forum name", std::nullopt, "", std::nullopt, false, "", 2u + fixed},
      {"forum name", "Forum", "", std::nullopt, true, "Forum", 2u + fixed + 6},
      {"surplus bytes are skipped", "Forum", "xyz", std::nullopt, true, "Forum",
       2u + fixed + 6 + 3},
      // The length ends inside the forum name: the string is read whole.
      {"length ends inside the name", "Forum", "", static_cast<std::uint16_t>(fixed + 2), true,
       "Forum", 2u + fixed + 6},
      {"shorter than the fixed fields", "Forum", "", 4, false, "", 2u + fixed},
  };
  for (const Case& c : cases) {
    ForumMessageHeaderFields layout = bare;
    layout.forumName = c.forumName;
    layout.extra = c.extra;
    layout.recordLength = c.recordLength;
    const std::string bytes = forumBytes(layout) + std::string(20, 'z');
    InputStream in;
    in.openMemory(bytes);
    ForumMessageHeader h;
    h.forumName.data[0] = 'X';  // left over from an earlier file
    h.forumName.size = 1;
    h.hasForumName = true;
    ASSERT_TRUE(readForumMessageHeader(h, in, false)) << c.name;
    EXPECT_EQ(h.hasForumName, c.hasForumName) << c.name;
    EXPECT_EQ(h.forumName.view(), c.value) << c.name;
    // For an empty name this looks at data[0], where the X was planted. Setting only the size to 0
    // would leave the X there for code that uses the data as a C string.
    EXPECT_EQ(h.forumName.data[h.forumName.size], '\0') << c.name;
    EXPECT_EQ(in.position(), c.end) << c.name;
  }
}

TEST(ReadForumMessageHeader, ForumNamePastTheEndOfTheFileFails) {
  ForumMessageHeaderFields layout;
  layout.forumName.reset();
  ByteWriter w;
  writeForumMessageHeader(w, layout);
  w.pstringRaw(40, "Forum");  // announces 40 bytes, 5 follow
  // The length word at offset 0 is raised by the 35 missing characters (40 announced, 5 written).
  // The record length thus agrees with the announced name, and the failure comes from the end of
  // the file alone.
  w.patchLe16(0, static_cast<std::uint16_t>(w.size() - 2 + 35));
  InputStream in;
  in.openMemory(w.str());
  ForumMessageHeader h;
  EXPECT_FALSE(readForumMessageHeader(h, in, true));
  // A failed read must not leave the flag set for a name that did not arrive whole.
  EXPECT_FALSE(h.hasForumName);
}

TEST(ReadForumMessageHeader, RestPastTheEndIsASeekAndTheTextReadFails) {
  ForumMessageHeaderFields layout;
  layout.recordLength = 0xFFFF;
  layout.messageSize = 10;
  const std::string bytes = forumBytes(layout) + "0123456789";
  InputStream in;
  in.openMemory(bytes);
  ForumMessageHeader h;
  ASSERT_TRUE(readForumMessageHeader(h, in, true));
  // Skipping the rest does not look at the file size: the position becomes 65537, far behind the
  // data, and the header still counts as read. The missing bytes are noticed only when the body is
  // loaded.
  EXPECT_EQ(in.position(), 2u + 0xFFFF);
  WorkBuffer text;
  EXPECT_EQ(loadMessageBody(text, h.messageSize, in, true), STATUS_BODY_ERROR);
}

}  // namespace
}  // namespace fileclerk
