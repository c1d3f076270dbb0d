// Tests of the message text processing: the clean-up, the control sequences
// and the joining of lines, the export preparation, the wrap, and the
// printing of a message text under its rule. A slow in-place editor, written
// straight from the rules, checks the linear passes on random texts.
#include "report/message_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "report/output.h"
#include "export/csv_sink.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

using test::CapturedOutput;

// How a run prepares a text: for a report, as it is or wrapped to the line
// length, or for a CSV body (/DB), which is never wrapped.
enum class Preparation { Report, WrappedReport, CsvBody };

// The text as the run prepares it.
std::string prepared(std::string text, Preparation preparation, bool joinLines,
                     int lineLength = 80) {
  if (preparation == Preparation::CsvBody) {
    prepareExportText(text, joinLines);
    std::string body;
    prepareCsvBody(text, body);
    return body;
  }
  const std::size_t width =
      preparation == Preparation::WrappedReport ? static_cast<std::size_t>(lineLength - 1) : 0;
  prepareReportText(text, joinLines, width);
  return text;
}

struct TextCase {
  const char* text;
  const char* joined;  // with joinLines on
  const char* kept;    // with joinLines off
};

TEST(PrepareMessageText, CleanUpControlSequencesAndJoining) {
  const TextCase cases[] = {
      // Clean-up.
      {"a\r\nb", "a b", "a\nb"},
      {"a\rb", "a\rb", "a\rb"},
      {"a\x1a\x1a b\x1a", "a b", "a b"},
      {"a\x1a\r\n\nb", "a\n\nb", "a\n\nb"},
      {"a\r\r\n\nb", "a\r\n\nb", "a\r\n\nb"},
      // The CR is examined before the end mark behind it goes.
      {"a\r\x1a\n\nb", "a\r\n\nb", "a\r\n\nb"},
      // Joining.
      {"Line one\nline two\n\nNext", "Line one line two\n\nNext", "Line one\nline two\n\nNext"},
      {"one\n two", "one\n two", "one\n two"},
      {"one\n\ttwo", "one\n\ttwo", "one\n\ttwo"},
      {"\nfirst", "\nfirst", "\nfirst"},
      {"end.\n", "end. ", "end.\n"},
      {"end.\n\n", "end.\n\n", "end.\n\n"},
      {"a\n\n\nb\nc", "a\n\n\nb c", "a\n\n\nb\nc"},
      // "@@" and "@l".
      {"a@@b", "a@b", "a@b"},
      {"@@lx\ny", "@lx y", "@lx\ny"},
      {"a@@@bc\nd", "a@\nc d", "a@\nc\nd"},
      {"a@@@b\nc", "a@\nc", "a@\nc"},
      {"x@ly\nz@l\nw", "xy\nz w", "xy\nz\nw"},
      {"@l\nx", "\nx", "\nx"},
      // "@b".
      {"one@btwo\nthree", "one\ntwo three", "one\ntwo\nthree"},
      {"one@b\nthree", "one\nthree", "one\nthree"},
      {"one\n@bthree", "one\nthree", "one\nthree"},
      {"one@b\n\n\nx\ny", "one\n\n\nx y", "one\n\n\nx\ny"},
      {"one\n@b\ntwo", "one\n\ntwo", "one\n\ntwo"},
      {"end@b", "end\n", "end\n"},
      {"a@b@bc", "a\n\nc", "a\n\nc"},
      // No sequence: capitals, a lone "@", any other letter.
      {"@B and @L\nx", "@B and @L x", "@B and @L\nx"},
      {"mail@", "mail@", "mail@"},
      {"a@xb\nc", "a@xb c", "a@xb\nc"},
      {"", "", ""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(prepared(c.text, Preparation::Report, true), c.joined)
        << "joined: " << testing::PrintToString(c.text);
    EXPECT_EQ(prepared(c.text, Preparation::Report, false), c.kept)
        << "kept: " << testing::PrintToString(c.text);
  }
}

TEST(PrepareMessageText, TextEndsAtItsFirstNul) {
  EXPECT_EQ(prepared(std::string("ab\0cd", 5), Preparation::Report, false), "ab");
  // The NUL is found by the scan of the special bytes, a block of 32 at a
  // time: at either side of a block's end, as the last byte, and right
  // behind a byte whose meaning depends on the one after it.
  const std::string x15(15, 'x');
  const std::string x31(31, 'x');
  struct Case {
    std::string text;
    std::string joined;
    std::string kept;
  } cases[] = {
      {x15 + std::string("\0y", 2), x15, x15},
      {x15 + std::string("@\0y", 3), x15 + "@", x15 + "@"},
      {x31 + std::string("\0y", 2), x31, x31},
      {x31 + std::string("x\0y", 3), x31 + "x", x31 + "x"},
      {x31 + std::string("\n\0", 2), x31 + " ", x31 + "\n"},
      {x31 + x31 + std::string("xx\0", 3), x31 + x31 + "xx", x31 + x31 + "xx"},
      {std::string("\0", 1), "", ""},
      {std::string("a\r\0\nb", 5), "a\r", "a\r"},
      {std::string("a\x1a\0\nb", 5), "a", "a"},
      {std::string("a@\0bc", 5), "a@", "a@"},
      {std::string("a@b\0\nc", 6), "a\n", "a\n"},
      {std::string("a\n\0 b", 5), "a ", "a\n"},
      {std::string("a\n\x1a\0@bc", 7), "a ", "a\n"},
      {std::string("a@\x1a\0@@", 6), "a@", "a@"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepared(c.text, Preparation::Report, true), c.joined)
        << "joined: " << testing::PrintToString(c.text);
    EXPECT_EQ(prepared(c.text, Preparation::Report, false), c.kept)
        << "kept: " << testing::PrintToString(c.text);
  }
}

TEST(PrepareMessageText, ExportExpandsTabsByColumnAndDoublesQuotes) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"\tx", "        x"},
      {"abcde\tx", "abcde   x"},
      {"abcdefg\tx", "abcdefg x"},
      {"abcdefgh\tx", "abcdefgh        x"},
      {"say \"hi\"", "say \"\"hi\"\""},
      // The doubled pair counts as one column.
      {"\"\tx", "\"\"       x"},
      {"abc\n\tx", "abc\n        x"},
      {"a\r\tx", "a\r      x"},
      {"a,b\nc", "a,b\nc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepared(c.text, Preparation::CsvBody, false), c.expected)
        << testing::PrintToString(c.text);
  }
  // No wrap, however long the line; the lines are joined before.
  const std::string longLine(100, 'x');
  EXPECT_EQ(prepared(longLine + "\n\"q\"", Preparation::CsvBody, true), longLine + " \"\"q\"\"");
}

TEST(PrepareMessageText, ExportHasNoLengthCap) {
  const std::string quotes(MAX_BODY_LENGTH, '"');
  EXPECT_EQ(prepared(quotes, Preparation::CsvBody, false), std::string(2 * MAX_BODY_LENGTH, '"'));
  const std::string tabs(MAX_BODY_LENGTH, '\t');
  EXPECT_EQ(prepared(tabs, Preparation::CsvBody, false), std::string(8 * MAX_BODY_LENGTH, ' '));
  // The last quote of a long text is doubled too.
  std::string mixed = std::string(MAX_BODY_LENGTH - 1, '\t') + "\"";
  std::string out = prepared(mixed, Preparation::CsvBody, false);
  EXPECT_EQ(out.size(), 8 * (MAX_BODY_LENGTH - 1) + 2);
  EXPECT_EQ(out.substr(out.size() - 3), " \"\"");
}

std::string letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST(PrepareMessageText, WrapAtLineLength80) {
  const std::string l79 = letters(79), l100 = letters(100), l70 = letters(70), l60 = letters(60);
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"79 and a line end: unchanged", l79 + "\nnext", l79 + "\nnext"},
      {"100 without blank: forced break", l100, l100.substr(0, 79) + "\n" + l100.substr(79)},
      {"blank as the 80th byte", l79 + " tail", l79 + "\ntail"},
      {"last blank before the 80th byte", l70 + " abcdefghijk", l70 + "\nabcdefghijk"},
      {"hyphen within the first 79", l70 + "-" + l70.substr(0, 20),
       l70 + "-\n" + l70.substr(0, 20)},
      {"hyphen as the 80th byte does not count", l79 + "-xy", l79 + "\n-xy"},
      {"hyphen after the last blank wins", l60 + " " + l70.substr(0, 10) + "-" + l70.substr(0, 20),
       l60 + " " + l70.substr(0, 10) + "-\n" + l70.substr(0, 20)},
      {"blank after the last hyphen wins", l60 + "-" + l70.substr(0, 10) + " " + l70.substr(0, 20),
       l60 + "-" + l70.substr(0, 10) + "\n" + l70.substr(0, 20)},
      {"hyphen at the line's first byte is never taken", "-" + l100,
       "-" + l100.substr(0, 78) + "\n" + l100.substr(78)},
      {"last line of 79 breaks at its last blank", l70 + " " + l70.substr(0, 8),
       l70 + "\n" + l70.substr(0, 8)},
      {"last line of 79 breaks after a later hyphen",
       l60 + " " + l70.substr(0, 10) + "-" + l70.substr(0, 7),
       l60 + " " + l70.substr(0, 10) + "-\n" + l70.substr(0, 7)},
      {"last line of 79 without either gets a line end", l79, l79 + "\n"},
      {"last line of 78 stays", l79.substr(0, 78), l79.substr(0, 78)},
      {"tabs measured to stops, kept as tabs", std::string(9, '\t') + "abcdefg hij",
       std::string(9, '\t') + "abcdefg\nhij"},
      {"a tab past the width ends the walk", std::string(11, '\t'), std::string(10, '\t') + "\n\t"},
      {"several lines", l79 + l79 + "ab", l79 + "\n" + l79 + "\nab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepared(c.text, Preparation::WrappedReport, false), c.expected) << c.name;
  }
}

TEST(PrepareMessageText, WrapJoinedProseAtLineLength65) {
  std::string text =
      "The quick brown fox jumps over the lazy dog and keeps on\r\n"
      "running through the well-kept garden of the neighbours until\r\n"
      "it is out of sight.\r\n\r\n"
      "  An indented line stays.\r\n\x1a";
  EXPECT_EQ(prepared(text, Preparation::WrappedReport, true, 65),
            R"(The quick brown fox jumps over the lazy dog and keeps on running
through the well-kept garden of the neighbours until it is out
of sight.

  An indented line stays. )");
}

TEST(PrepareMessageText, WrapHasNoLengthCap) {
  // 65,503 letters without a blank: every line is broken, up to the end.
  std::string out = prepared(letters(MAX_BODY_LENGTH), Preparation::WrappedReport, false);
  EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')),
            MAX_BODY_LENGTH / 79);
  std::size_t longest = 0, start = 0;
  for (std::size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', start)) {
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  EXPECT_EQ(longest, 79u);
  EXPECT_EQ(out.size() - start, MAX_BODY_LENGTH % 79);
}

TEST(PrintMessageBody, MarginRuleAndBlankLines) {
  CapturedOutput cap({.ansi = true, .margin = 3});
  std::string text = "First para\r\n\r\nSecond para\r\n\r\n";
  printMessageBody(cap.outSink(), text, true, true);
  EXPECT_EQ(cap.out(), R"(
   -------------------------------------------------------------------------------

   First para
   
   Second para
   

)");
}

TEST(PrintMessageBody, AnsiWithoutMarginAndWithoutWrap) {
  {
    CapturedOutput cap({.ansi = true, .wrap = false});
    std::string text = "one\r\ntwo";
    printMessageBody(cap.outSink(), text, true, false);
    EXPECT_EQ(cap.out(), R"(
-------------------------------------------------------------------------------

one two
)");
  }
  {
    // Without wrapping the text goes out whole, lines not broken.
    const std::string l100 = letters(100);
    CapturedOutput cap({.ansi = true, .wrap = false, .lineLength = 65});
    std::string text = l100;
    printMessageBody(cap.outSink(), text, false, false);
    EXPECT_EQ(cap.out(), "\n" + std::string(64, '-') + "\n\n" + l100 + "\n");
  }
}

TEST(PrintMessageBody, RuleInThreeGlyphFormsAndTextInItsCharacterSet) {
  struct Case {
    const char* name;
    CommandLine cl;
    std::string rule;
    std::string text;
  } cases[] = {
      {"utf8", {.margin = 2, .lineLength = 65}, "\u2500", "caf\xC3\xA9"},
      {"cp437", {.cp437 = true, .margin = 2, .lineLength = 65}, "\xC4", "caf\xE9"},
      {"ansi", {.ansi = true, .margin = 2, .lineLength = 65}, "-", "caf\xE9"},
  };
  for (const Case& c : cases) {
    CapturedOutput cap(c.cl);
    std::string text = "caf\xE9";
    printMessageBody(cap.outSink(), text, true, true);
    std::string rule;
    for (int i = 0; i < 64; ++i) rule += c.rule;
    EXPECT_EQ(cap.out(), "\n  " + rule + "\n\n  " + c.text + "\n") << c.name;
  }
}

TEST(PrintMessageBody, EmptyTextAndAnOverlongLine) {
  {
    CapturedOutput cap({.ansi = true, .margin = 2, .lineLength = 65});
    std::string text;
    printMessageBody(cap.outSink(), text, true, true);
    EXPECT_EQ(cap.out(), "\n  " + std::string(64, '-') + "\n\n\n");
  }
  {
    // An unbroken line of more than 255 bytes is written whole.
    CapturedOutput cap({.ansi = true, .margin = 2, .lineLength = 65});
    std::string text = letters(300) + "\n\nend";
    printMessageBody(cap.outSink(), text, false, false);
    EXPECT_EQ(cap.out(), "\n  " + std::string(64, '-') + "\n\n" + letters(300) + "\n\nend\n");
  }
}

// The text edited in place, byte by byte, with every removal and insertion
// moving the rest of the text: the slow form that the passes must match.
namespace in_place {

void cleanUp(std::string& t) {
  std::size_t k = 0;
  while (k < t.size()) {
    if (t[k] == 26 || (t[k] == '\r' && k + 1 < t.size() && t[k + 1] == '\n')) {
      t.erase(k, 1);
    } else {
      ++k;
    }
  }
}

void controls(std::string& t, bool joinLines) {
  bool suspended = false;
  std::size_t k = 0;
  while (k < t.size()) {
    if (t[k] == '\n') {
      if (k + 2 < t.size() && t[k + 1] == '@' && t[k + 2] == 'b') {
        t.erase(k + 1, 2);
      } else if (k > 0 && t[k - 1] == '\n') {
      } else if (k + 1 < t.size() && (t[k + 1] == ' ' || t[k + 1] == '\t' || t[k + 1] == '\n')) {
      } else if (joinLines && !suspended && k > 0) {
        t[k] = ' ';
      }
      ++k;
    } else if (t[k] == '@' && k + 1 < t.size() && t[k + 1] == '@') {
      t.erase(k + 1, 1);
      ++k;
    } else if (t[k] == '@' && k + 1 < t.size() && t[k + 1] == 'l') {
      t.erase(k, 2);
      suspended = !suspended;
    } else if (t[k] == '@' && k + 1 < t.size() && t[k + 1] == 'b') {
      if (k + 2 < t.size() && t[k + 2] == '\n') {
        t.erase(k, 2);
        while (k < t.size() && t[k] == '\n') ++k;
      } else {
        t.replace(k, 2, "\n");
        ++k;
      }
    } else {
      ++k;
    }
  }
}

void exportPrep(std::string& t) {
  std::size_t col = 0;
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k] == '\t') {
      std::size_t fill = 8 - col % 8;
      t.replace(k, 1, fill, ' ');
      k += fill - 1;
      col += fill;
    } else if (t[k] == '"') {
      t.insert(k, 1, '"');
      ++k;
      ++col;
    } else {
      col = t[k] == '\n' ? 0 : col + 1;
    }
  }
}

void wrap(std::string& t, std::size_t w) {
  std::size_t s = 0;
  while (s < t.size()) {
    std::size_t col = 0, j = 0;
    while (col < w && s + j < t.size() && t[s + j] != '\n') {
      col = t[s + j] == '\t' ? (col / 8 + 1) * 8 : col + 1;
      ++j;
    }
    if (col < w || (s + j < t.size() && t[s + j] == '\n')) {
      s += j + 1;
      continue;
    }
    std::size_t p = s + j;
    bool done = false;
    for (; p > s; --p) {
      char c = p < t.size() ? t[p] : '\0';
      if (c == ' ') {
        t[p] = '\n';
        s = p + 1;
        done = true;
        break;
      }
      if (c == '-' && p < s + j) {
        t.insert(p + 1, 1, '\n');
        s = p + 2;
        done = true;
        break;
      }
    }
    if (!done) {
      t.insert(s + j, 1, '\n');
      s += j + 1;
    }
  }
}

std::string prepare(std::string t, Preparation preparation, bool joinLines, std::size_t w) {
  cleanUp(t);
  controls(t, joinLines);
  if (preparation == Preparation::CsvBody) {
    exportPrep(t);
  } else if (preparation == Preparation::WrappedReport) {
    wrap(t, w);
  }
  return t;
}

}  // namespace in_place

TEST(PrepareMessageText, SameAsEditingInPlaceOnRandomTexts) {
  const std::uint32_t seed = 20240611;
  std::mt19937 rng(seed);
  // The second set has few line ends, so that long lines reach the wrap;
  // the third has CR, end marks and "@" codes packed close, with a NUL now
  // and then.
  const std::string alphabets[] = {
      "aaaaaaaabbbcdlll      ---\t\n\n\n\r\x1a@@@\"B",
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbcl      --\t\n\r\x1a@\"",
      std::string("aabbl  \n\n\n\r\r\r\x1a\x1a@@@@\t") + std::string(1, '\0'),
  };
  // The CSV body twice, as when it was drawn with the wrap on and off.
  const Preparation modes[] = {Preparation::Report, Preparation::CsvBody,
                               Preparation::WrappedReport, Preparation::CsvBody};
  for (int round = 0; round < 3000; ++round) {
    const std::string& alphabet = alphabets[rng() % 3];
    std::size_t length = rng() % 1000;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
    const bool joinLines = rng() % 2 == 0;
    const Preparation preparation = modes[rng() % 4];
    const int lineLength = 65 + static_cast<int>(rng() % 16);
    std::string expected = in_place::prepare(text.substr(0, text.find('\0')), preparation,
                                             joinLines, static_cast<std::size_t>(lineLength - 1));
    ASSERT_EQ(prepared(text, preparation, joinLines, lineLength), expected)
        << "seed " << seed << " round " << round << " text " << testing::PrintToString(text);
  }
}

// The passes look at the text a block of 32 bytes at a time: a special byte
// on either side of a block's edge, a run of them across it, and high bytes
// beside them must come out as the byte-by-byte editor makes them.
TEST(PrepareMessageText, SameAsEditingInPlaceAtTheEdgesOfBlocks) {
  const std::string specials = std::string("\r\n\x1a@\t\"\x1b\0", 8);
  const std::string followers[] = {"", "\n", "b", "l", "@", "\xe9", "\r\n", "\t\""};
  const std::size_t offsets[] = {0, 15, 16, 17, 31, 32, 33, 63, 64, 95, 96};
  const Preparation modes[] = {Preparation::Report, Preparation::CsvBody,
                               Preparation::WrappedReport};
  for (const std::size_t length : {40u, 64u, 65u, 200u}) {
    for (const std::size_t at : offsets) {
      if (at >= length) continue;
      for (const char special : specials) {
        for (const std::string& follower : followers) {
          // Prose with blanks, so that the wrap has places to break.
          std::string text;
          for (std::size_t i = 0; i < length; ++i) text += i % 7 == 6 ? ' ' : static_cast<char>('a' + i % 26);
          text[at] = special;
          text.replace(at + 1, std::min(follower.size(), length - at - 1), follower);
          if (at > 0) text[at - 1] = '\xe9';
          const std::string upToNul = text.substr(0, text.find('\0'));
          for (const Preparation preparation : modes) {
            for (const bool joinLines : {false, true}) {
              EXPECT_EQ(prepared(text, preparation, joinLines, 65),
                        in_place::prepare(upToNul, preparation, joinLines, 64))
                  << testing::PrintToString(text) << " at " << at;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace fileclerk
