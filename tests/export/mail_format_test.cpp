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
      {"Tab\there", "=?utf-8?b?VGFiCWhlcmU=?= <a@b>"},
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

TEST(Mboxrd, QuotesEveryFromLineWhateverItsQuotes) {
  std::string out;
  appendMboxrdLines(out, "From a\n>From b\n>>From c\nFrom\nFromage\n a From\nFrom ");
  EXPECT_EQ(out, ">From a\n>>From b\n>>>From c\nFrom\nFromage\n a From\n>From ");
}

}  // namespace
}  // namespace fileclerk
