// The pieces of the mbox export that a mail reader is strict about: the
// bare addresses made from the service's addresses, the quoting of display names,
// dates and their weekdays, and the quoted-printable form.
#include "export/mail_format.h"

#include <gtest/gtest.h>

#include <string>

#include "writer/cabinet_writer.h"

namespace fileclerk {
namespace {

TEST(MailAddress, ServiceAddressesAndInternetAddresses) {
  struct Case {
    std::string address;
    std::string expected;
  };
  const Case cases[] = {
      {"70000,123", "70000.123@users.fileclerk.invalid"},
      {"SYSOP", "SYSOP@users.fileclerk.invalid"},
      {"joe@example.com", "joe@example.com"},
      {"INTERNET:joe.b@mail.example.org", "joe.b@mail.example.org"},
      {"internet:joe@example.org", "joe@example.org"},
      {"", "unknown@nowhere.fileclerk.invalid"},
      // What no bare address may hold is written as "=" and hex digits.
      {"John Doe", "John=20Doe@users.fileclerk.invalid"},
      {"a=b", "a=3Db@users.fileclerk.invalid"},
      {",70000,,1.", "=2C70000=2C=2C1=2E@users.fileclerk.invalid"},
      {"bad@@host", "bad=40=40host@users.fileclerk.invalid"},
      {"x@-host-", "x=40-host-@users.fileclerk.invalid"},
      {"INTERNET:not valid@x", "INTERNET=3Anot=20valid=40x@users.fileclerk.invalid"},
      {"J\xF6rg", "J=F6rg@users.fileclerk.invalid"},
  };
  for (const Case& c : cases) EXPECT_EQ(mailAddress(c.address), c.expected) << c.address;
}

TEST(MailAddress, DisplayNames) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"", "<a@b>"},
      {"Ann Archer", "Ann Archer <a@b>"},
      {"Archer, Ann", "\"Archer, Ann\" <a@b>"},
      {"Ann \"A\" B\\", "\"Ann \\\"A\\\" B\\\\\" <a@b>"},
      {" Ann  Archer", "\" Ann  Archer\" <a@b>"},
      {"=?x?", "=?utf-8?b?PT94Pw==?= <a@b>"},
      {"Tab\there", "Tab here <a@b>"},
      // Control characters and line breaks become blanks before anything
      // else: no reader decodes a CR or LF out of a name.
      {"Evil\r\nBcc: x@y", "\"Evil  Bcc: x@y\" <a@b>"},
      {"Ren\xC3\xA9\xC2\x85\xE2\x80\xA8", "=?utf-8?b?UmVuw6kgIA==?= <a@b>"},
      {"Ren\xC3\xA9", "=?utf-8?b?UmVuw6k=?= <a@b>"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendMailbox(out, c.name, "a@b");
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(MailHeader, LongValuesFoldBetweenEncodedWordsOnCharacterBoundaries) {
  // 30 two-byte characters: 60 bytes, more than one encoded word takes; the
  // first word ends after 44 bytes, before the character the 45th begins.
  std::string value;
  for (int i = 0; i < 30; ++i) value += "\xC3\xA9";
  std::string out;
  appendUnstructuredField(out, "Subject", value);
  EXPECT_EQ(out,
            "Subject: =?utf-8?b?w6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6k=?=\n"
            " =?utf-8?b?w6nDqcOpw6nDqcOpw6nDqQ==?=\n");
  out.clear();
  appendUnstructuredField(out, "Subject", "Plain ASCII  with two blanks");
  EXPECT_EQ(out, "Subject: Plain ASCII  with two blanks\n");
}

TEST(MailHeader, OneLineTextLeavesNoControlCharacter) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a\rb\nc\td\x7F" "e\x01", "a b c d e "},
      // C1 controls and the line and paragraph separators; other UTF-8 stays.
      {"\xC2\x80x\xC2\x9F\xC2\xA0\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xA6", " x \xC2\xA0  \xE2\x80\xA6"},
      // A sequence cut short at the end is left to the encoder.
      {"x\xC2", "x\xC2"},
  };
  for (const Case& c : cases) EXPECT_EQ(oneLineText(c.text), c.expected) << c.text;
  std::string out;
  appendUnstructuredField(out, "Subject", "Line\r\nX-Injected: yes");
  EXPECT_EQ(out, "Subject: Line  X-Injected: yes\n");
}

TEST(MailDate, WeekdaysAndTheFromLineForm) {
  EXPECT_EQ(mailDate(writer::makeStamp(1970, 1, 1, 0, 0, 0)), "Thu, 1 Jan 1970 00:00:00 -0000");
  EXPECT_EQ(mailDate(writer::makeStamp(1996, 2, 29, 23, 59, 58)),
            "Thu, 29 Feb 1996 23:59:58 -0000");
  EXPECT_EQ(mailDate(writer::makeStamp(2000, 3, 1, 12, 0, 0)), "Wed, 1 Mar 2000 12:00:00 -0000");
  EXPECT_EQ(mailDate(writer::makeStamp(2225, 12, 31, 1, 2, 3)), "Sat, 31 Dec 2225 01:02:03 -0000");
  EXPECT_EQ(asctimeDate(writer::makeStamp(1995, 6, 4, 9, 5, 7)), "Sun Jun  4 09:05:07 1995");
  EXPECT_EQ(rawStampText(DateStamp{70, 70, 30, 15, 13, 26}), "1996-13-15 30:70:70");
}

TEST(QuotedPrintable, LinesStayShortAndNeverStartAsAFromLine) {
  std::string body = std::string(200, 'a') + " \n" + "From x\n" + ">From y\n" + "=\t\n";
  std::string out;
  appendQuotedPrintable(out, body);
  EXPECT_EQ(out,
            std::string(75, 'a') + "=\n" + std::string(75, 'a') + "=\n" + std::string(50, 'a') +
                "=20\n"
                "=46rom x\n"
                "=3EFrom y\n"
                "=3D=09\n");
  // A line of encoded bytes breaks before an escape that would pass 76.
  out.clear();
  appendQuotedPrintable(out, std::string(30, '\x01') + "\n");
  std::string expected;
  for (int i = 0; i < 25; ++i) expected += "=01";
  expected += "=\n=01=01=01=01=01\n";
  EXPECT_EQ(out, expected);
  EXPECT_FALSE(needsQuotedPrintable(std::string(998, 'x') + "\n"));
  EXPECT_TRUE(needsQuotedPrintable("a\n" + std::string(999, 'x')));
}

// What a reader of RFC 3676 makes of a flowed body (DelSp=no): one blank
// off the front of a stuffed line, and a line that ends in a blank joined
// with the next.
std::string unflowed(std::string_view flowed) {
  std::string out;
  std::size_t start = 0;
  while (start < flowed.size()) {
    std::size_t end = flowed.find('\n', start);
    std::string_view line = flowed.substr(start, end - start);
    start = end + 1;
    if (line.starts_with(" ")) line.remove_prefix(1);
    out += line;
    if (!line.ends_with(" ")) out += '\n';
  }
  return out;
}

TEST(Flowed, LongLinesBreakAfterBlanksAndReadBackExactly) {
  std::string words;
  for (int i = 0; i < 400; ++i) words += "word" + std::to_string(i) + (i % 7 == 0 ? "  " : " ");
  words += "end";
  const std::string cases[] = {
      words + "\nshort\n",
      // Lines that a reader would take for quotes, stuffing or "From ".
      "> quoted\n From here\nFrom there\n" + words + "\n",
      // A word longer than the width is a piece of its own.
      std::string(300, 'x') + " " + words + " " + std::string(500, 'y') + "\n",
      "  " + words + "\n\n",
  };
  for (const std::string& body : cases) {
    std::string out = "keep";
    ASSERT_TRUE(appendFlowed(out, body));
    ASSERT_TRUE(out.starts_with("keep"));
    const std::string flowed = out.substr(4);
    EXPECT_EQ(unflowed(flowed), body);
    std::size_t start = 0;
    while (start < flowed.size()) {
      const std::size_t end = flowed.find('\n', start);
      const std::string_view line = std::string_view(flowed).substr(start, end - start);
      EXPECT_FALSE(line.starts_with("From ")) << line;
      EXPECT_FALSE(line.starts_with(">")) << line;
      EXPECT_LE(line.size(), 998u);
      // Only a piece that holds one long word passes the width.
      if (line.size() > 79) {
        const std::size_t blank = line.find(' ', 1);
        EXPECT_TRUE(blank == std::string_view::npos || blank == line.size() - 1) << line;
      }
      start = end + 1;
    }
  }
}

TEST(Flowed, RefusedWhereALineWouldStillBeTooLong) {
  const std::string refused[] = {
      std::string(999, 'x') + "\n",
      ">" + std::string(998, 'x') + "\n",
      "a " + std::string(998, 'x') + " b\n",
  };
  for (const std::string& body : refused) {
    std::string out = "keep";
    EXPECT_FALSE(appendFlowed(out, body)) << body.substr(0, 20);
    EXPECT_EQ(out, "keep");
  }
  std::string out;
  EXPECT_TRUE(appendFlowed(out, std::string(998, 'x') + "\n"));
  EXPECT_EQ(out, std::string(998, 'x') + "\n");
  // The blanks before a line end go, so that the line ends there; a tab
  // stays.
  out.clear();
  EXPECT_TRUE(appendFlowed(out, "blanks   \ntab\t\n" + std::string(100, 'x') + " \n"));
  EXPECT_EQ(unflowed(out), "blanks\ntab\t\n" + std::string(100, 'x') + "\n");
}

TEST(Mboxrd, QuotesEveryFromLineWhateverItsQuotes) {
  std::string out;
  appendMboxrdLines(out, "From a\n>From b\n>>From c\nFrom\nFromage\n a From\nFrom ");
  EXPECT_EQ(out, ">From a\n>>From b\n>>>From c\nFrom\nFromage\n a From\n>From ");
}

}  // namespace
}  // namespace fileclerk
