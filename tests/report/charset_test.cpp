// Tests of the one check of well-formed UTF-8: the sequence at a place and
// whole texts, at the edges of every rule (overlong forms, surrogates, the
// last code point, continuation bytes, sequences cut short by the end).
#include "report/charset.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace fileclerk
