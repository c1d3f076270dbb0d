// The news story records: every field of the story header, a header cut
// short anywhere, and the limits of the story body against the story size.
#include "cabinet/story.h"

#include <gtest/gtest.h>

#include "cabinet/common.h"
#include "writer/story_writer.h"

namespace fileclerk {
namespace {

using writer::ByteWriter;
using writer::NewsStoryHeaderFields;

// Only the header is written here, without a body, so the end of the string is also the end of the
// record.
std::string headerBytes(const NewsStoryHeaderFields& layout) {
  ByteWriter w;
  writeStoryHeader(w, layout);
  return w.str();
}

TEST(ReadStoryHeader, EveryFieldWithAndWithoutTranslation) {
  NewsStoryHeaderFields layout;
  layout.prefixWord = 0xFFFF;  // any value; it changes nothing
  layout.storyNumber = 0xDEADBEEF;
  layout.creationDate = writer::makeStamp(1999, 12, 31, 23, 59, 58);
  layout.wireId = "Agence \xE4\xF6\xFC";
  // 255 is the largest length that the single length byte of a string can hold, so this title
  // fills the field to its limit.
  layout.title = std::string(255, 't');
  layout.storySize = 1234;
  // Four bytes behind the record let the position check tell a reader that stops in time from one
  // that runs on to the end of the data.
  const std::string bytes = headerBytes(layout) + "rest";

  struct Case {
    bool translate;
    const char* wire;
  } cases[] = {{true, "Agence \x84\x94\x81"}, {false, "Agence \xE4\xF6\xFC"}};
  for (const Case& c : cases) {
    InputStream in;
    in.openMemory(bytes);
    NewsStoryHeader h;
    ASSERT_TRUE(readStoryHeader(h, in, c.translate));
    EXPECT_EQ(h.prefixWord, 0xFFFF);
    EXPECT_EQ(h.storyNumber, 0xDEADBEEFu);
    EXPECT_EQ(h.creationDate.day, 31);
    EXPECT_EQ(h.creationDate.month, 12);
    // The year is held as a count from 1970, so 1999 is read back as 29.
    EXPECT_EQ(h.creationDate.year, 29);
    EXPECT_EQ(h.creationDate.second, 58);
    EXPECT_EQ(h.wireId.view(), c.wire) << c.translate;
    EXPECT_EQ(h.title.view(), std::string(255, 't'));
    EXPECT_EQ(h.storySize, 1234u);
    // The reader stops right behind the record: the body starts there.
    EXPECT_EQ(in.position(), bytes.size() - 4);
  }
}

TEST(ReadStoryHeader, FailsWhereverTheFileEnds) {
  NewsStoryHeaderFields layout;
  layout.wireId = "AP";
  layout.title = "Headline";
  const std::string whole = headerBytes(layout);
  // The loop starts with an empty file and stops one byte short of the whole header, the longest
  // input that must still fail.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const std::string bytes = whole.substr(0, cut);
    InputStream in;
    in.openMemory(bytes);
    NewsStoryHeader h;
    EXPECT_FALSE(readStoryHeader(h, in, true)) << "cut at " << cut;
  }
}

TEST(ReadStoryHeader, TitleLongerThanTheFileFails) {
  ByteWriter w;
  // The record is put together by hand because its title has to announce more than it holds: the
  // length byte says 200 and 16 characters follow.
  w.le16(0).le32(1).stamp(writer::makeStamp(1995, 1, 1, 0, 0, 0)).pstring("AP");
  w.pstringRaw(200, "only a few bytes");
  InputStream in;
  in.openMemory(w.str());
  NewsStoryHeader h;
  EXPECT_FALSE(readStoryHeader(h, in, true));
  // The fields before the title stay filled.
  EXPECT_EQ(h.wireId.view(), "AP");
  EXPECT_EQ(h.storyNumber, 1u);
}

// A body: the length word as given and the bytes that follow it.
std::string bodyBytes(std::uint32_t bodyLength, const std::string& text) {
  // The length word is not derived from the text, so a case can let the two disagree.
  ByteWriter w;
  w.le32(bodyLength).bytes(text);
  return w.str();
}

TEST(LoadStoryBody, BodyLengthAgainstStorySize) {
  // A story size above 65503 is refused whatever the body holds. After that the body length must
  // lie between 1 and the story size. A text that ends early is still accepted with the bytes that
  // arrived (10 of 100), but not when none arrive.
  const std::string full(65503, 'x');
  // The size 0x10005 guards against a comparison in 16 bits: cut down to its low word it would be
  // 5, match the stored body and pass. The row with a cut length word gives its size of 2
  // explicitly, because a plain literal would end at the NUL.
  struct Case {
    const char* name;
    std::uint32_t storySize;
    std::string bytes;  // the body as stored: length word and text
    FileStatus status;
    std::size_t textLength;
  } cases[] = {
      {"largest story", 65503, bodyBytes(65503, full), STATUS_OK, 65503},
      {"story size of a whole work buffer", 65504, bodyBytes(10, "0123456789"), STATUS_BODY_ERROR,
       0},
      {"story size with high bits", 0x10005, bodyBytes(5, "abcde"), STATUS_BODY_ERROR, 0},
      {"body one above the story size", 100, bodyBytes(101, std::string(101, 'y')),
       STATUS_BODY_ERROR, 0},
      {"body equal to the story size", 100, bodyBytes(100, std::string(100, 'y')), STATUS_OK, 100},
      {"body below the story size", 100, bodyBytes(3, "abc"), STATUS_OK, 3},
      {"body length 0", 100, bodyBytes(0, ""), STATUS_BODY_ERROR, 0},
      {"body cut short", 100, bodyBytes(100, "0123456789"), STATUS_OK, 10},
      {"no text byte at all", 100, bodyBytes(100, ""), STATUS_BODY_ERROR, 0},
      {"length word cut short", 100, std::string("\x05\x00", 2), STATUS_BODY_ERROR, 0},
      {"nothing after the header", 100, "", STATUS_BODY_ERROR, 0},
  };
  for (const Case& c : cases) {
    InputStream in;
    in.openMemory(c.bytes);
    // The buffer starts filled, so the size check also shows that a successful load replaces the
    // old text instead of adding to it.
    WorkBuffer buffer = "left over from the file before";
    EXPECT_EQ(loadStoryBody(buffer, c.storySize, in, false), c.status) << c.name;
    // The buffer is compared only after success. What it holds after an error is left open here,
    // and the 0 in those rows is not checked.
    if (c.status == STATUS_OK) {
      EXPECT_EQ(buffer.size(), c.textLength) << c.name;
    }
  }
}

TEST(LoadStoryBody, RefusedStorySizeReadsNothing) {
  const std::string bytes = bodyBytes(3, "abc");
  InputStream in;
  in.openMemory(bytes);
  WorkBuffer buffer;
  EXPECT_EQ(loadStoryBody(buffer, 65504, in, true), STATUS_BODY_ERROR);
  // The story size is checked before the length word is read, so a refusal leaves the stream where
  // it was.
  EXPECT_EQ(in.position(), 0u);
}

TEST(ReadStoryBody, CountsDeliveredBytesTranslatesAndEndsAtNul) {
  // The explicit 16 keeps the part behind the NUL, which a string built from the bare literal
  // would lose. The reader therefore reports 16 bytes while the buffer ends up with the 7
  // characters before the NUL.
  const std::string text("Caf\xE9 ok\0hidden \xE9", 16);
  const std::string bytes = bodyBytes(static_cast<std::uint32_t>(text.size()), text);
  struct Case {
    bool translate;
    std::string expected;
  } cases[] = {{true, "Caf\x82 ok"}, {false, "Caf\xE9 ok"}};
  for (const Case& c : cases) {
    InputStream in;
    in.openMemory(bytes);
    WorkBuffer buffer;
    // The count is what arrived from the file; the text ends at the NUL.
    EXPECT_EQ(readStoryBody(buffer, 100, in, c.translate), text.size());
    EXPECT_EQ(buffer, c.expected) << c.translate;
  }
}

}  // namespace
}  // namespace fileclerk
