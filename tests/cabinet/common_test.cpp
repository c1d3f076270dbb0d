// The primitives of every filing-cabinet file: strings, the common header,
// detection of a file's kind, message text reading and translation.
#include "cabinet/common.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "cabinet/record_cursor.h"
#include "support/test_support.h"
#include "writer/cabinet_writer.h"

namespace fileclerk {
namespace {

using writer::ByteWriter;
using writer::CommonHeaderFields;

std::string header10(std::string_view magic, std::string_view version, std::uint8_t type) {
  ByteWriter w;
  w.bytes(magic).bytes(version).u8(0).le16(0).u8(type);
  return w.str();
}

TEST(DetectFileType, TypeByteAndRejections) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    FileType expected;
  } cases[] = {
      {"email", header10("VIS", "000", 1), FILE_EMAIL},
      {"thread", header10("VIS", "000", 3), FILE_FORUM_THREAD},
      // A type byte of no known kind is handed on as it is stored.
      {"type4", header10("VIS", "000", 4), static_cast<FileType>(4)},
      {"type9", header10("VIS", "000", 9), static_cast<FileType>(9)},
      {"type254", header10("VIS", "000", 254), static_cast<FileType>(254)},
      {"type255", header10("VIS", "000", 255), static_cast<FileType>(255)},
      {"lowercase", header10("vis", "000", 1), FILE_NOT_CABINET},
      {"badversion", header10("VIS", "001", 1), FILE_NOT_CABINET},
      {"nine bytes", header10("VIS", "000", 1).substr(0, 9), FILE_NOT_CABINET},
      {"empty", "", FILE_NOT_CABINET},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detectFileType(dir.write(c.name, c.bytes)), c.expected) << c.name;
  }
  EXPECT_EQ(detectFileType(dir.file("missing")), FILE_CANNOT_OPEN);
}

TEST(ReadPString, LengthsZeroAnd255AndCutShort) {
  ByteWriter w;
  std::string full(255, 'x');
  w.pstring("").pstring(full).pstringRaw(10, "abc");
  InputStream in;
  in.openMemory(w.str());
  PString s;
  ASSERT_TRUE(readPString(s, in, false));
  EXPECT_EQ(s.size, 0);
  EXPECT_EQ(in.position(), 1u);
  ASSERT_TRUE(readPString(s, in, false));
  EXPECT_EQ(s.view(), full);
  EXPECT_EQ(s.data[255], '\0');
  EXPECT_FALSE(readPString(s, in, false));
  EXPECT_TRUE(s.empty());
}

TEST(ReadPString, NulEndsTheTextButAllBytesAreConsumed) {
  ByteWriter w;
  w.pstringRaw(5, std::string("ab\0cd", 5)).u8(0x42);
  InputStream in;
  in.openMemory(w.str());
  PString s;
  ASSERT_TRUE(readPString(s, in, false));
  EXPECT_EQ(s.view(), "ab");
  EXPECT_EQ(in.position(), 6u);
}

TEST(Translation, AnsiToOem) {
  std::string text = "\xE4\xF6\xFC";
  translateToOem(text);
  EXPECT_EQ(text, "\x84\x94\x81");
  std::string crossed = "\xB6\xE3";
  translateToOem(crossed);
  EXPECT_EQ(crossed, "\xE3\xB6");
  // No entry is 0: translation never shortens a text.
  for (std::uint8_t b : ANSI_TO_OEM) EXPECT_NE(b, 0);

  ByteWriter w;
  w.pstring("\xE4\xF6\xFC").pstring("\xE4\xF6\xFC");
  InputStream in;
  in.openMemory(w.str());
  PString s;
  ASSERT_TRUE(readPString(s, in, true));
  EXPECT_EQ(s.view(), "\x84\x94\x81");
  ASSERT_TRUE(readPString(s, in, false));
  EXPECT_EQ(s.view(), "\xE4\xF6\xFC");
}

TEST(ReadCommonHeader, AllFieldsAndEveryCut) {
  CommonHeaderFields layout;
  layout.fileType = 6;
  layout.extraByte = 7;
  layout.extraWord = 0x1234;
  layout.presentationSize = 0x80000010u;
  layout.subject = "Hello";
  layout.creatorName = "Ann";
  layout.creatorAddress = "70000,1";
  layout.serviceName = "Svc";
  ByteWriter w;
  writeCommonHeader(w, layout);

  InputStream in;
  in.openMemory(w.str());
  CommonHeader h;
  ASSERT_TRUE(readCommonHeader(h, in, false));
  EXPECT_EQ(std::string(h.magic.data(), 3), "VIS");
  EXPECT_EQ(std::string(h.version.data(), 3), "000");
  EXPECT_EQ(h.extraByte, 7);
  EXPECT_EQ(h.extraWord, 0x1234);
  EXPECT_EQ(h.fileType, 6);
  EXPECT_EQ(h.creationDate.year, 24);
  EXPECT_EQ(h.creationDate.month, 3);
  EXPECT_EQ(h.presentationLength(), 16u);
  EXPECT_EQ(h.notReadBit(), 1);
  EXPECT_EQ(h.subject.view(), "Hello");
  EXPECT_EQ(h.serviceName.view(), "Svc");
  EXPECT_EQ(in.position(), w.size());

  // Every cut short of the whole header fails.
  for (std::size_t n = 0; n < w.size(); ++n) {
    InputStream cut;
    cut.openMemory(std::string_view(w.str()).substr(0, n));
    CommonHeader partial;
    EXPECT_FALSE(readCommonHeader(partial, cut, false)) << n;
  }
}

TEST(LoadMessageBody, Limits) {
  std::string text(70000, 'a');
  struct Case {
    std::uint32_t length;
    std::size_t available;
    FileStatus status;
    std::size_t size;
  } cases[] = {
      {65503, 70000, STATUS_OK, 65503},
      {65504, 70000, STATUS_BODY_ERROR, 0},
      {0x10000u + 5, 70000, STATUS_BODY_ERROR, 0},  // high 16 bits set
      {100, 40, STATUS_OK, 40},                     // cut short: accepted
      {0, 70000, STATUS_BODY_ERROR, 0},
      {10, 0, STATUS_BODY_ERROR, 0},
  };
  for (const Case& c : cases) {
    InputStream in;
    in.openMemory(std::string_view(text).substr(0, c.available));
    WorkBuffer buffer;
    EXPECT_EQ(loadMessageBody(buffer, c.length, in, false), c.status) << c.length;
    if (c.status == STATUS_OK) {
      EXPECT_EQ(buffer.size(), c.size) << c.length;
    }
  }
}

TEST(RefuseLongText, TheLimitAndWhatIsNoted) {
  // A text and its terminator must fit in a work buffer of 65,504 bytes.
  // A refused text is never read; it is damage when the file cannot even
  // hold it, else only unusual.
  struct Case {
    std::uint64_t length;
    std::size_t left;  // bytes of the file from the text on
    bool refused;
    std::optional<Severity> noted;
  } cases[] = {
      {0, 10, false, std::nullopt},
      {65503, 65503, false, std::nullopt},
      {65503, 0, false, std::nullopt},  // a cut text is the reading's to note
      {65504, 65504, true, Severity::Unusual},
      {65504, 70000, true, Severity::Unusual},
      {65504, 65503, true, Severity::Damage},
      {65535, 100, true, Severity::Damage},
      {0xFFFFFFFFu, 70000, true, Severity::Damage},
  };
  const std::string head(7, 'h');
  for (const Case& c : cases) {
    InputStream in;
    const std::string bytes = head + std::string(c.left, 't');
    in.openMemory(bytes);
    ASSERT_TRUE(in.skip(head.size()));
    WorkBuffer buffer("kept");
    Findings findings;
    EXPECT_EQ(textTooLong(c.length), c.refused) << c.length;
    EXPECT_EQ(refuseLongText(buffer, c.length, in, &findings), c.refused) << c.length;
    EXPECT_EQ(buffer, c.refused ? "" : "kept") << c.length;
    EXPECT_EQ(in.position(), head.size()) << c.length;
    ASSERT_EQ(findings.list().size(), c.noted ? 1u : 0u) << c.length;
    if (c.noted) {
      const Finding& f = findings.list().front();
      EXPECT_EQ(f.kind, FindingKind::TextRefused) << c.length;
      EXPECT_EQ(f.severity, *c.noted) << c.length;
      EXPECT_EQ(f.offset, head.size()) << c.length;
    }
    // Without findings the refusal is the same.
    WorkBuffer other("kept");
    EXPECT_EQ(refuseLongText(other, c.length, in, nullptr), c.refused) << c.length;
  }
}

TEST(LoadMessageBody, NulEndsTheTextAndTranslationApplies) {
  InputStream in;
  std::string bytes("ab\xE4\0cd", 6);
  in.openMemory(bytes);
  WorkBuffer buffer;
  ASSERT_EQ(loadMessageBody(buffer, 6, in, true), STATUS_OK);
  EXPECT_EQ(buffer, "ab\x84");
  EXPECT_EQ(in.position(), 6u);
}

TEST(InputStream, SkipPastTheEndSucceedsAndTheNextReadFails) {
  test::TempDir dir;
  std::string path = dir.write("f", std::string(40000, 'z'));
  InputStream in;
  ASSERT_TRUE(in.open(path));
  std::string buf(30000, '\0');
  EXPECT_EQ(in.read(buf.data(), 10), 10u);
  EXPECT_TRUE(in.skip(20000));
  EXPECT_EQ(in.read(buf.data(), 30000), 19990u);
  EXPECT_TRUE(in.skip(1'000'000'000));
  char c = 0;
  EXPECT_EQ(in.read(&c, 1), 0u);
  EXPECT_FALSE(in.error());
}

TEST(ReadPString, NulAtEveryPlace) {
  // Strings up to three words long, with the first NUL at each place or
  // none, among bytes that are neither 0 nor ASCII letters.
  for (std::size_t length = 0; length <= 26; ++length) {
    for (std::size_t nul = 0; nul <= length; ++nul) {
      std::string text(length, '\x01');
      for (std::size_t i = 0; i < length; ++i) text[i] = "\x01\x80\xFFz"[i % 4];
      if (nul < length) text[nul] = '\0';
      if (nul + 1 < length) text[nul + 1] = '\0';
      ByteWriter w;
      w.pstringRaw(static_cast<std::uint8_t>(length), text).u8(0x42);
      InputStream in;
      in.openMemory(w.str());
      PString s;
      ASSERT_TRUE(readPString(s, in, false));
      EXPECT_EQ(s.view(), text.substr(0, nul)) << length << " " << nul;
      EXPECT_EQ(in.position(), length + 1);
    }
  }
}

TEST(Translation, EveryAlignment) {
  // High bytes at every place of texts up to three words long; each byte is
  // translated on its own.
  for (std::size_t length = 0; length <= 24; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string text(length, 'a');
      text[at] = static_cast<char>(0x80 + (at * 37 + length) % 128);
      if (at + 3 < length) text[at + 3] = '\xE4';
      std::string expected = text;
      for (char& c : expected) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) c = static_cast<char>(ANSI_TO_OEM[b - 0x80u]);
      }
      translateToOem(text);
      EXPECT_EQ(text, expected) << length << " " << at;
    }
  }
}

TEST(InputStream, FileReadsAndSkipsAsFromMemory) {
  // Random reads of one byte to more than a buffer, and skips, over a file of
  // several buffers: what arrives and where the stream stands are those of
  // the same steps over the bytes in memory.
  std::mt19937 rng(77);
  std::string bytes(300000, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  test::TempDir dir;
  const std::string path = dir.write("f", bytes);
  for (int round = 0; round < 20; ++round) {
    InputStream file;
    InputStream memory;
    ASSERT_TRUE(file.open(path));
    memory.openMemory(bytes);
    for (int step = 0; step < 200; ++step) {
      const std::size_t sizes[] = {1, 2, 4, 6, 38, 255, 4096, 65535, 65536, 70000};
      const std::size_t n = sizes[rng() % std::size(sizes)];
      if (rng() % 3 == 0) {
        ASSERT_TRUE(file.skip(n));
        ASSERT_TRUE(memory.skip(n));
      } else {
        std::string a(n, '\0');
        std::string b(n, '\0');
        const std::size_t gotFile = file.read(a.data(), n);
        const std::size_t gotMemory = memory.read(b.data(), n);
        ASSERT_EQ(gotFile, gotMemory) << "round " << round << " step " << step;
        ASSERT_EQ(a.substr(0, gotFile), b.substr(0, gotMemory)) << "round " << round << " step " << step;
      }
      ASSERT_EQ(file.position(), memory.position()) << "round " << round << " step " << step;
    }
    EXPECT_FALSE(file.error());
  }
}

}  // namespace
}  // namespace fileclerk
