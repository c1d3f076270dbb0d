// Tests of the CSV record: the quoting and cut of text fields, the id, date
// and time columns, and the body written whole. (The records read back by
// the sqlite3 command are in csv_readers_test.cpp.)
#include "export/csv_sink.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "report/message_text.h"
#include "report/output.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

using test::CapturedOutput;

const CommandLine kDb = {.csv = true};

std::string fieldOf(std::string_view text, const CommandLine& cl = kDb) {
  CapturedOutput cap(cl);
  writeCsvField(cap.outSink(), text);
  return cap.out();
}

// The CSV record of one message of the file at path.
std::string csvOf(const MessageRecord& message, std::string_view path = {},
                  bool isoDates = false) {
  CapturedOutput cap(kDb);
  RunOutput output{cap.outSink()};
  CsvSink sink(output, isoDates);
  const FileRecord file{path, message.kind};
  sink.beginFile(file);
  sink.addMessage(message);
  sink.endFile(file, STATUS_OK);
  return cap.out();
}

TEST(CsvField, QuotingAndTheCutAt255) {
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

TEST(CsvField, CabinetTextFollowsTheCharacterSet) {
  EXPECT_EQ(fieldOf("caf\xE9", kDb), "\"caf\xC3\xA9\",");
  EXPECT_EQ(fieldOf("caf\xE9", {.csv = true, .ansi = true}), "\"caf\xE9\",");
  EXPECT_EQ(fieldOf("caf\x82", {.csv = true, .cp437 = true}), "\"caf\x82\",");
}

MessageRecord sampleRecord() {
  MessageRecord r;
  r.kind = FILE_EMAIL;
  r.subject = "Re: \"Caf\xE9\" meeting";
  r.recipients.push_back({RecipientKind::To, "Jane Doe", "12345,678", false});
  r.fromName = "Bob";
  r.fromAddress = "76543,21";
  r.created = DateStamp{9, 7, 14, 5, 3, 24};
  r.texts = {"Line one\n\"quoted\" line, two\n"};
  return r;
}

TEST(CsvRecord, WholeRecordPathRawAndBodyConverted) {
  // The path is a platform string (its byte stays as it is); the subject and
  // the body are cabinet text (converted to UTF-8); the body's quotes are
  // doubled.
  EXPECT_EQ(csvOf(sampleRecord(), "mail/caf\xE9.msg"),
            "\"mail/caf\xE9.msg\",\"E-Mail\",\"\",\"\",\"\",\"\","
            "\"Re: \"\"Caf\xC3\xA9\"\" meeting\",\"Jane Doe\",\"12345,678\",\"Bob\",\"76543,21\","
            "\"03/05/94\",\"14:07:09\",\"Line one\n\"\"quoted\"\" line, two\n\"\n");
}

TEST(CsvRecord, PathIsCutAndDoubledLikeAnyField) {
  const std::string path = std::string(254, 'p') + "\"";
  EXPECT_EQ(
      csvOf(MessageRecord{}, path),
      "\"" + std::string(254, 'p') +
          "\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"00/00/70\",\"00:00:00\",\"\"\n");
}

TEST(CsvRecord, IdAndDateColumns) {
  struct Case {
    bool hasIds;
    std::uint32_t messageId, parentId;
    DateStamp stamp;
    std::string expected;
  } cases[] = {
      {false,
       17,
       4,
       {9, 7, 14, 5, 3, 24},
       R"("","","","","","","","","","","","03/05/94","14:07:09","")"},
      {true,
       0,
       0,
       {0, 0, 0, 31, 12, 29},
       R"("","","","","0","0","","","","","","12/31/99","00:00:00","")"},
      {true,
       4294967295u,
       1,
       {1, 2, 3, 1, 1, 30},
       R"("","","","","4294967295","1","","","","","","01/01/00","03:02:01","")"},
      {true,
       9,
       8,
       {0, 0, 0, 0, 0, 0},
       R"("","","","","9","8","","","","","","00/00/70","00:00:00","")"},
      // No range test on the stamp's bytes.
      {true,
       9,
       8,
       {255, 100, 200, 150, 13, 255},
       R"("","","","","9","8","","","","","","13/150/25","200:100:255","")"},
  };
  for (const Case& c : cases) {
    // Only a thread's messages fill the id columns; the type column is
    // emptied here to keep the expected records short.
    MessageRecord r;
    r.kind = c.hasIds ? FILE_FORUM_THREAD : FILE_FORUM_MESSAGE;
    r.messageId = c.messageId;
    r.parentId = c.parentId;
    r.created = c.stamp;
    std::string record = csvOf(r);
    const std::string type = c.hasIds ? "\"Forum thread\"" : "\"Forum message\"";
    record.replace(record.find(type), type.size(), "\"\"");
    EXPECT_EQ(record, c.expected + "\n");
  }
}

TEST(CsvRecord, IsoDatesHaveTheFourDigitYear) {
  struct Case {
    DateStamp stamp;
    const char* expected;
  } cases[] = {
      {{9, 7, 14, 5, 3, 30}, R"("2000-03-05","14:07:09")"},
      {{0, 0, 0, 0, 0, 0}, R"("1970-00-00","00:00:00")"},
      // No range test on the stamp's bytes here either.
      {{255, 100, 200, 150, 13, 255}, R"("2225-13-150","200:100:255")"},
  };
  for (const Case& c : cases) {
    MessageRecord r;
    r.created = c.stamp;
    EXPECT_EQ(csvOf(r, {}, true),
              std::string(R"("","","","","","","","","","","",)") + c.expected + ",\"\"\n");
  }
}

TEST(CsvRecord, BodyIsWrittenWholeWithoutCut) {
  const std::string body(70000, 'b');
  MessageRecord r;
  r.texts = {body};
  const std::string record = csvOf(r);
  EXPECT_EQ(record.size(),
            std::string(R"("","","","","","","","","","","","00/00/70","00:00:00","")").size() +
                70000 + 1);
  EXPECT_EQ(record.substr(record.size() - 4), "bb\"\n");
}

}  // namespace
}  // namespace fileclerk
