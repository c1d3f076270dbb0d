// Tests of the export record: the quoting and cut of text fields, the id,
// date and time columns, and the body written whole.
#include "report/db_record.h"

#include <gtest/gtest.h>

#include <string>

#include "report/output.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

using test::CapturedOutput;

// The options for a /DB run in the default character set. Cabinet text then comes out as UTF-8, so
// tests of another set add its flag to these.
constexpr OptionFlags kDb = OPT_DEFAULTS | OPT_DB;

// Returns one field as written, with its outer quotes and trailing comma. The capture is set up
// before the write because writeDbField takes no sink of its own.
std::string fieldOf(std::string_view text, OptionFlags options = kDb) {
  CapturedOutput cap(options);
  writeDbField(text);
  return cap.out();
}

TEST(WriteDbField, QuotingAndTheCutAt255) {
  // The limit of 255 counts bytes after quotes are doubled and leaves out the outer pair. 253
  // letters and a doubled quote make exactly 255 and fit; 254 and a pair would make 256, so the
  // whole pair goes, and the tail with it. Half a pair would read as the closing quote.
  const std::string x253(253, 'x'), x254(254, 'x'), x255(255, 'x'), x256(256, 'x');
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"empty", "", R"("",)"},
      {"quotes at both ends", R"("abc")", R"("""abc""",)"},
      {"commas, blanks and line ends unchanged", "a, b\nc", "\"a, b\nc\","},
      {"255 whole", x255, "\"" + x255 + "\","},
      {"256 cut to 255", x256, "\"" + x255 + "\","},
      {"doubled quote ends at 255", x253 + "\"tail", "\"" + x253 + "\"\"\","},
      {"doubled quote would be split: left out", x254 + "\"tail", "\"" + x254 + "\","},
  };
  for (const Case& c : cases) EXPECT_EQ(fieldOf(c.text), c.expected) << c.name;
}

TEST(WriteDbField, CabinetTextFollowsTheCharacterSet) {
  EXPECT_EQ(fieldOf("caf\xE9", kDb), "\"caf\xC3\xA9\",");
  EXPECT_EQ(fieldOf("caf\xE9", kDb | OPT_ANSI), "\"caf\xE9\",");
  EXPECT_EQ(fieldOf("caf\x82", kDb | OPT_CP437), "\"caf\x82\",");
}

DbRecord sampleRecord() {
  DbRecord r;
  r.path = "mail/caf\xE9.msg";
  r.typeName = "E-Mail";
  r.forumName = "";
  r.sectionName = "";
  r.subject = "Re: \"Caf\xE9\" meeting";
  r.toName = "Jane Doe";
  r.toId = "12345,678";
  r.fromName = "Bob";
  r.fromId = "76543,21";
  // The order is second, minute, hour, day, month, years since 1970: 24 gives 94, and the record
  // shows 03/05/94 and 14:07:09.
  r.creationDate = DateStamp{9, 7, 14, 5, 3, 24};
  // The body arrives with its quotes already doubled. The record adds only the outer pair, so a
  // lone quote here would end the column early.
  r.body = "Line one\n\"\"quoted\"\" line, two\n";
  return r;
}

TEST(WriteDbRecord, WholeRecordPathRawAndBodyConverted) {
  CapturedOutput cap(kDb);
  writeDbRecord(sampleRecord());
  // The path is a platform string (its byte stays as it is); the subject and
  // the body are cabinet text (converted to UTF-8).
  EXPECT_EQ(cap.out(),
            "\"mail/caf\xE9.msg\",\"E-Mail\",\"\",\"\",\"\",\"\","
            "\"Re: \"\"Caf\xC3\xA9\"\" meeting\",\"Jane Doe\",\"12345,678\",\"Bob\",\"76543,21\","
            "\"03/05/94\",\"14:07:09\",\"Line one\n\"\"quoted\"\" line, two\n\"\n");
}

TEST(WriteDbRecord, PathIsCutAndDoubledLikeAnyField) {
  const std::string path = std::string(254, 'p') + "\"";
  DbRecord r;
  r.path = path;
  CapturedOutput cap(kDb);
  writeDbRecord(r);
  EXPECT_EQ(cap.out(), "\"" + std::string(254, 'p') +
                           "\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"00/00/70\",\"00:00:00\",\"\"\n");
}

TEST(WriteDbRecord, IdAndDateColumns) {
  struct Case {
    // Without ids both columns stay empty, even with 17 and 4 set; with ids a zero is written as
    // "0".
    bool hasIds;
    std::uint32_t messageId, parentId;
    // The year column is (1970 + last byte) modulo 100: 29 gives 99, 30 gives 00, and 255 gives
    // 2225, shown as 25.
    DateStamp stamp;
    std::string expected;
  } cases[] = {
      {false, 17, 4, {9, 7, 14, 5, 3, 24},
       R"("","","","","","","","","","","","03/05/94","14:07:09","")"},
      {true, 0, 0, {0, 0, 0, 31, 12, 29},
       R"("","","","","0","0","","","","","","12/31/99","00:00:00","")"},
      {true, 4294967295u, 1, {1, 2, 3, 1, 1, 30},
       R"("","","","","4294967295","1","","","","","","01/01/00","03:02:01","")"},
      {true, 9, 8, {0, 0, 0, 0, 0, 0},
       R"("","","","","9","8","","","","","","00/00/70","00:00:00","")"},
      // No range test on the stamp's bytes.
      {true, 9, 8, {255, 100, 200, 150, 13, 255},
       R"("","","","","9","8","","","","","","13/150/25","200:100:255","")"},
  };
  for (const Case& c : cases) {
    DbRecord r;
    r.hasIds = c.hasIds;
    r.messageId = c.messageId;
    r.parentId = c.parentId;
    r.creationDate = c.stamp;
    CapturedOutput cap(kDb);
    writeDbRecord(r);
    EXPECT_EQ(cap.out(), c.expected + "\n");
  }
}

TEST(WriteDbRecord, BodyIsWrittenWholeWithoutCut) {
  // 70000 is beyond both the 255 cut and a 16-bit length.
  const std::string body(70000, 'b');
  DbRecord r;
  r.body = body;
  CapturedOutput cap(kDb);
  writeDbRecord(r);
  // An empty record's length, plus the body, plus the line end.
  EXPECT_EQ(cap.out().size(), std::string(R"("","","","","","","","","","","","00/00/70","00:00:00","")").size() +
                                  70000 + 1);
  EXPECT_EQ(cap.out().substr(cap.out().size() - 4), "bb\"\n");
}

}  // namespace
}  // namespace fileclerk
