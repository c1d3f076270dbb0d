// Tests of the report line primitives: the cut of a labelled line, the
// columns and fall-backs of the party line, the date line and the rules.
#include "report/report_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "report/output.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

using test::CapturedOutput;

// Replaces every "{A}" in layout with address.
std::string fill(std::string layout, const std::string& address) {
  for (std::size_t at = layout.find("{A}"); at != std::string::npos; at = layout.find("{A}", at)) {
    layout.replace(at, 3, address);
    // The search goes on behind the inserted address: an address that itself held "{A}" would
    // otherwise be filled again without end. An empty address does not move the position, but its
    // mark is gone by then, so the loop still ends.
    at += address.size();
  }
  return layout;
}

// 80 characters, no blank, so any cut shows where it fell.
const std::string kLong =
    "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&*+<=>?@[]^_{}";

// The label takes 13 of the 79 columns, which leaves 66 for the value. The cases of 66, 67 and 80
// characters therefore share one expected text, ending in the 66th character of kLong.
TEST(PrintLabelledLine, CutsTheValueToLineLengthLessOne) {
  struct Case {
    const char* name;
    std::size_t valueLength;
    std::string expected;
  } cases[] = {
      {"empty value", 0, "Subject    : \n"},
      // 13 + 66 = 79 characters: whole.
      {"exactly fits", 66,
       "Subject    : abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%\n"},
      // 13 + 67 = 80: the last character of the value is dropped.
      {"one too long", 67,
       "Subject    : abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%\n"},
      {"far too long", 80,
       "Subject    : abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%\n"},
  };
  for (const Case& c : cases) {
    CapturedOutput cap;
    printLabelledLine(cap.outSink(),
                      "Subject    : ", std::string_view(kLong).substr(0, c.valueLength));
    EXPECT_EQ(cap.out(), c.expected) << c.name;
  }
}

TEST(PrintLabelledLine, MarginIsNotCountedAndCutIsByUntranslatedBytes) {
  CapturedOutput cap({.margin = 3, .lineLength = 65});
  // 64 columns behind the margin; "\xE9" is one column but two UTF-8 bytes.
  std::string value = std::string(53, 'x') + "\xE9\xE9\xE9yz";
  // The label's 7 columns, 53 x, three \xE9 and the y make 64, so just the z is cut. Were the
  // limit counted in UTF-8 bytes, the third \xE9 and the y would go too.
  printLabelledLine(cap.outSink(), "Label: ", value);
  EXPECT_EQ(
      cap.out(),
      "   Label: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xC3\xA9\xC3\xA9\xC3\xA9y\n");
}

// The label takes 13 columns, the name is padded to 26 and two blanks follow, so 41 + 38 = 79 is
// the longest address on the same line. From 39 it goes below the name, where 13 + 66 = 79 fits;
// from 67 it starts at the margin, and beyond 79 it is cut.
TEST(PrintPartyLine, AddressPlacementByLength) {
  const std::string sameLine = "To         : Jane Doe                    {A}\n";
  const std::string indented =
      "To         : Jane Doe                  \n"
      "             {A}\n";
  const std::string atMargin =
      "To         : Jane Doe                  \n"
      "{A}\n";
  struct Case {
    std::size_t length;
    const std::string& layout;
    std::size_t written;  // characters of the address that appear
  } cases[] = {
      {0, sameLine, 0},   {38, sameLine, 38}, {39, indented, 39}, {66, indented, 66},
      {67, atMargin, 67}, {79, atMargin, 79}, {80, atMargin, 79},
  };
  for (const Case& c : cases) {
    CapturedOutput cap;
    printPartyLine(cap.outSink(), "To", "Jane Doe", kLong.substr(0, c.length));
    EXPECT_EQ(cap.out(), fill(c.layout, kLong.substr(0, c.written))) << "address of " << c.length;
  }
}

// Names of 30 and 26 characters fill or overrun the 26 columns of the name. Neither is cut or
// padded, and the two blanks before the address stay.
TEST(PrintPartyLine, LongNameIsWholeAndPushesTheAddress) {
  CapturedOutput cap({.margin = 2});
  printPartyLine(cap.outSink(), "From", "A name of exactly thirty chars", "12345,678");
  printPartyLine(cap.outSink(), "From", "Twenty-six characters here", "x");
  EXPECT_EQ(cap.out(), R"(  From       : A name of exactly thirty chars  12345,678
  From       : Twenty-six characters here  x
)");
}

TEST(PrintPartyLine, MarginBeforeBothLines) {
  CapturedOutput cap({.margin = 4});
  printPartyLine(cap.outSink(), "To", "Bob", kLong.substr(0, 40));
  printPartyLine(cap.outSink(), "To", "Bob", kLong.substr(0, 70));
  // The blanks after each Bob are the padding to 26 columns, written even when the address moves
  // to the next line; an editor that strips them breaks the test. The address of 40 stands behind
  // 4 + 13 = 17 blanks, the one of 70 behind the margin alone.
  EXPECT_EQ(cap.out(), R"(    To         : Bob                       
                 abcdefghijklmnopqrstuvwxyz0123456789ABCD
    To         : Bob                       
    abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&*+<
)");
}

// The stamp's fields run second, minute, hour, day, month and years since 1970: a last field of 24
// gives 1994. A month outside 1 to 12 turns the whole date into "(undefined)".
TEST(PrintDateLine, StampsInWords) {
  struct Case {
    DateStamp stamp;
    std::string expected;
  } cases[] = {
      {{9, 7, 14, 5, 3, 24}, "Date: 05-Mar-1994 , 14:07:09\n"},
      {{0, 0, 0, 31, 12, 29}, "Date: 31-Dec-1999 , 00:00:00\n"},
      {{0, 0, 0, 1, 1, 30}, "Date: 01-Jan-2000 , 00:00:00\n"},
      {{59, 59, 23, 1, 1, 255}, "Date: 01-Jan-2225 , 23:59:59\n"},
      // No range test: three-digit bytes are written whole.
      {{255, 100, 200, 150, 6, 0}, "Date: 150-Jun-1970 , 200:100:255\n"},
      {{9, 7, 14, 5, 0, 24}, "Date: (undefined)\n"},
      {{9, 7, 14, 5, 13, 24}, "Date: (undefined)\n"},
      {{9, 7, 14, 5, 255, 24}, "Date: (undefined)\n"},
  };
  for (const Case& c : cases) {
    CapturedOutput cap;
    printDateLine(cap.outSink(), "Date: ", c.stamp, "\n");
    EXPECT_EQ(cap.out(), c.expected);
  }
}

TEST(PrintDateLine, TailIsWrittenUnchangedAfterMarginAndLabel) {
  CapturedOutput cap({.margin = 2});
  printDateLine(cap.outSink(), "Created    : ", DateStamp{9, 7, 14, 5, 3, 24}, "      ");
  printDateLine(cap.outSink(), "Created    : ", DateStamp{}, "      ");
  // Eight blanks part the two dates, six of the tail and two of the margin: the margin is written
  // on each call, even in the middle of a line. The empty stamp has month 0.
  EXPECT_EQ(cap.out(),
            "  Created    : 05-Mar-1994 , 14:07:09        Created    : (undefined)      ");
}

TEST(PrintRule, ThreeGlyphForms) {
  struct Case {
    const char* name;
    CommandLine cl;
    std::string glyph;
  } cases[] = {
      {"utf8", {.margin = 20}, "\u2550"},
      {"cp437", {.cp437 = true, .margin = 20}, "\xCD"},
      {"ansi", {.ansi = true, .margin = 20}, "="},
      {"ansi+utf8", {.ansi = true, .utf8 = true, .margin = 20}, "="},
  };
  for (const Case& c : cases) {
    CapturedOutput cap(c.cl);
    printRule(cap.outSink());
    std::string expected(20, ' ');
    // The 79 counts glyphs, not bytes, as the UTF-8 form takes three bytes for each. The margin of
    // 20 comes on top and does not shorten the rule.
    for (int i = 0; i < 79; ++i) expected += c.glyph;
    EXPECT_EQ(cap.out(), expected + "\n") << c.name;
  }
}

}  // namespace
}  // namespace fileclerk
