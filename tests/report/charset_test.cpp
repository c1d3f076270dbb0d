// Tests of the one check of well-formed UTF-8: the sequence at a place and
// whole texts, at the edges of every rule (overlong forms, surrogates, the
// last code point, continuation bytes, sequences cut short by the end); and
// of the conversion from Windows-1252 at the edges of its blocks.
#include "report/charset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "report/output.h"

namespace fileclerk {
namespace {

TEST(Utf8SequenceLength, TheEdgesOfEveryRule) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t length;  // of the sequence at the start of bytes, 0 for none
  };
  const Case cases[] = {
      {"ASCII", "A", 1},
      {"NUL", std::string(1, '\0'), 1},
      {"DEL", "\x7F", 1},
      {"a continuation byte alone", "\x80", 0},
      {"the last continuation byte alone", "\xBF", 0},
      {"overlong two bytes (C0)", "\xC0\xAF", 0},
      {"overlong two bytes (C1)", "\xC1\xBF", 0},
      {"U+0080, the first of two bytes", "\xC2\x80", 2},
      {"U+07FF, the last of two bytes", "\xDF\xBF", 2},
      {"two bytes, the second no continuation", "\xC3\x28", 0},
      {"two bytes cut short", "\xC3", 0},
      {"overlong three bytes", "\xE0\x9F\xBF", 0},
      {"U+0800, the first of three bytes", "\xE0\xA0\x80", 3},
      {"U+D7FF, before the surrogates", "\xED\x9F\xBF", 3},
      {"U+D800, the first surrogate", "\xED\xA0\x80", 0},
      {"U+DFFF, the last surrogate", "\xED\xBF\xBF", 0},
      {"U+E000, after the surrogates", "\xEE\x80\x80", 3},
      {"U+FFFF", "\xEF\xBF\xBF", 3},
      {"three bytes, the third no continuation", "\xE2\x82\x41", 0},
      {"three bytes cut after two", "\xE2\x82", 0},
      {"three bytes cut after one", "\xE2", 0},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0},
      {"U+10000, the first of four bytes", "\xF0\x90\x80\x80", 4},
      {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", 4},
      {"U+110000, past the last code point", "\xF4\x90\x80\x80", 0},
      {"a lead byte above F4", "\xF5\x80\x80\x80", 0},
      {"FF", "\xFF", 0},
      {"four bytes, the fourth no continuation", "\xF0\x9F\x98\x20", 0},
      {"four bytes cut after three", "\xF0\x9F\x98", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8SequenceLength(c.bytes, 0), c.length) << c.what;
    // The same bytes inside a text: what stands before them does not count,
    // and an ASCII byte behind them completes no sequence.
    const std::string inside = "ab" + c.bytes + "z";
    EXPECT_EQ(utf8SequenceLength(inside, 2), c.length) << c.what << " inside";
    EXPECT_EQ(isValidUtf8(c.bytes), c.length == c.bytes.size()) << c.what;
    EXPECT_EQ(isValidUtf8(inside), c.length == c.bytes.size()) << c.what << " inside";
  }
}

TEST(IsValidUtf8, WholeTexts) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"caf\xE9", false},                      // Windows-1252, not UTF-8
      {"\xC3\xA9\xA9", false},                 // one continuation byte too many
      {"ok then cut \xF0\x9F\x98", false},     // the last sequence cut short
      {"\xE2\x82\xAC\xE2\x82", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Cp1252ToUtf8, EveryByteGivesWellFormedUtf8) {
  for (int b = 0; b < 256; ++b) {
    const std::string utf8 = cp1252ToUtf8(std::string(1, static_cast<char>(b)));
    EXPECT_TRUE(isValidUtf8(utf8)) << b;
    EXPECT_EQ(utf8SequenceLength(utf8, 0), utf8.size()) << b;
  }
}

// The conversion copies ASCII a block of 32 bytes at a time: high bytes on
// either side of a block's edge, next to special bytes, in runs across it,
// come out as the characters converted one by one.
TEST(Cp1252ToUtf8, HighBytesAtTheEdgesOfBlocks) {
  const std::size_t offsets[] = {0, 15, 16, 31, 32, 33, 63, 64, 99};
  for (const std::size_t length : {1u, 31u, 32u, 33u, 100u, 300u}) {
    for (const std::size_t at : offsets) {
      if (at >= length) continue;
      for (const char high : {'\x80', '\x9f', '\xe9', '\xff'}) {
        std::string text(length, 'a');
        text[at] = high;
        if (at + 1 < length) text[at + 1] = '"';
        if (at > 0) text[at - 1] = '\0';
        if (at + 2 < length) text[at + 2] = high;
        std::string expected;
        for (const char c : text) expected += cp1252ToUtf8(std::string_view(&c, 1));
        EXPECT_EQ(cp1252ToUtf8(text), expected) << length << " " << at;
        // The output sink's own conversion, into memory a piece at a time.
        std::string written;
        OutputSink sink;
        sink.toMemory(&written);
        sink.text(text);
        EXPECT_EQ(written, expected) << length << " " << at;
        // And straight into the buffer of a sink that writes to a file.
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        {
          OutputSink fileSink;
          fileSink.toFd(fileno(file));
          fileSink.text(text);
        }
        std::string read(expected.size() + 1, '\0');
        std::rewind(file);
        read.resize(std::fread(read.data(), 1, read.size(), file));
        std::fclose(file);
        EXPECT_EQ(read, expected) << length << " " << at;
      }
    }
  }
  // A run of high bytes longer than a block.
  const std::string run(70, '\xe9');
  std::string expected;
  for (int i = 0; i < 70; ++i) expected += "\xc3\xa9";
  EXPECT_EQ(cp1252ToUtf8(run), expected);
  // Texts of every density of high bytes, of two and three byte forms.
  std::mt19937 rng(11);
  for (int round = 0; round < 2000; ++round) {
    const std::size_t length = rng() % 300;
    const std::size_t density = rng() % 5;  // in quarters
    std::string text;
    std::string converted;
    for (std::size_t i = 0; i < length; ++i) {
      const bool high = rng() % 4 < density;
      const char c = static_cast<char>(high ? 0x80 + rng() % 128 : 0x20 + rng() % 95);
      text += c;
      converted += cp1252ToUtf8(std::string_view(&c, 1));
    }
    ASSERT_EQ(cp1252ToUtf8(text), converted) << round;
  }
}

// Every high byte through the wide loop, where a form is stored as four
// bytes and its last is stored over by what follows: at the first and the
// last position of a block, and twice across the edge of two blocks. A few
// forms are spelled out, so that the reference is not the table alone.
TEST(Cp1252ToUtf8, EveryHighByteInTheWideLoop) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char high = static_cast<char>(b);
    const std::string form = cp1252ToUtf8(std::string_view(&high, 1));
    for (const std::size_t at : {0u, 31u, 32u, 63u}) {
      std::string text(100, 'x');
      text[at] = high;
      if (at == 31 || at == 63) text[at + 1] = high;
      std::string expected;
      for (const char c : text) expected += c == high ? form : std::string(1, c);
      EXPECT_EQ(cp1252ToUtf8(text), expected) << b << " at " << at;
    }
  }
  struct Case {
    char byte;
    std::string_view utf8;
  };
  const Case spelled[] = {{'\x80', "\xe2\x82\xac"}, {'\x81', "\xc2\x81"}, {'\x9f', "\xc5\xb8"},
                          {'\xa0', "\xc2\xa0"},     {'\xbf', "\xc2\xbf"}, {'\xc0', "\xc3\x80"},
                          {'\xff', "\xc3\xbf"}};
  for (const Case& c : spelled) {
    std::string text(64, 'y');
    text[31] = c.byte;
    const std::string expected = std::string(31, 'y') + std::string(c.utf8) + std::string(32, 'y');
    EXPECT_EQ(cp1252ToUtf8(text), expected) << static_cast<int>(static_cast<unsigned char>(c.byte));
  }
}

}  // namespace
}  // namespace fileclerk
