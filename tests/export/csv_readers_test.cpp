// The CSV records read back by the sqlite3 command's CSV import, as its
// users read them: every field of every record comes back as written. It
// runs the Linux sqlite3 command, so it is a POSIX test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "export/csv_sink.h"
#include "report/message_text.h"
#include "report/output.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

using test::CapturedOutput;

const CommandLine kDb = {.csv = true};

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

namespace csv {

std::string unhex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

// Imports csvPath with sqlite3 and returns each row's fields, read back as
// the CSV reader understood them.
std::vector<std::vector<std::string>> importWithSqlite(const test::TempDir& dir,
                                                       const std::string& csvPath) {
  const char* columns[] = {
      "File", "Type",  "Forum", "Section", "Message ID",    "Parent ID",     "Subject",
      "To",   "To ID", "From",  "From ID", "Creation Date", "Creation Time", "Message Body"};
  std::string select = "SELECT ";
  for (std::size_t i = 0; i < std::size(columns); ++i)
    select += std::string(i ? "||','||" : "") + "hex(\"" + columns[i] + "\")";
  select += " FROM t ORDER BY rowid;\n";
  const std::string script =
      dir.write("import.sql", ".import --csv '" + csvPath + "' t\n" + select);
  const std::string result = dir.file("result.txt");
  const std::string command =
      "sqlite3 :memory: < '" + script + "' > '" + result + "' 2> '" + dir.file("errors.txt") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << test::readFile(dir.file("errors.txt"));
  std::vector<std::vector<std::string>> rows;
  std::string all = test::readFile(result);
  std::size_t start = 0;
  for (std::size_t end = all.find('\n'); end != std::string::npos; end = all.find('\n', start)) {
    std::string_view line(all.data() + start, end - start);
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t comma = line.find(',');; comma = line.find(',', from)) {
      fields.push_back(unhex(
          line.substr(from, comma == std::string_view::npos ? line.size() - from : comma - from)));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    rows.push_back(fields);
    start = end + 1;
  }
  return rows;
}

}  // namespace csv

TEST(CsvRecord, CsvReaderGetsEveryFieldBack) {
  if (std::system("command -v sqlite3 > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "sqlite3 is not installed";
  test::TempDir dir;

  struct Source {
    std::string path, subject, toName, fromId;
    std::string body;  // as stored in the file
    bool hasIds;
    std::uint32_t messageId, parentId;
    DateStamp stamp;
  };
  const Source sources[] = {
      {"mail/one.msg", "Re: \"Caf\xE9\", and more", "Jane \"JD\" Doe", "76543,21",
       "He said \"hi\", then\r\n\tleft.\r\nName\tValue, \"x\"\r\n\r\nLast \"\" line,\r\n", true, 42,
       7, DateStamp{9, 7, 14, 5, 3, 24}},
      {"dir, with comma/two.msg", std::string(254, 's') + "\"cut", "", "", "", false, 0, 0,
       DateStamp{}},
      {"three.msg", "Quotes only", "To", "1,2", std::string(MAX_BODY_LENGTH, '"'), true,
       4294967295u, 0, DateStamp{0, 0, 0, 1, 1, 30}},
  };
  // The fields as a CSV reader must give them back: quotes single again,
  // tabs expanded by column, line ends kept, long fields cut. Messages with
  // ids are a thread's.
  const std::vector<std::vector<std::string>> expected = {
      {"mail/one.msg", "Forum thread", "Forum, the", "", "42", "7", "Re: \"Caf\xC3\xA9\", and more",
       "Jane \"JD\" Doe", "12345,678", "Bob", "76543,21", "03/05/94", "14:07:09",
       "He said \"hi\", then\n        left.\nName    Value, \"x\"\n\nLast \"\" line,\n"},
      {"dir, with comma/two.msg", "E-Mail", "Forum, the", "", "", "", std::string(254, 's'), "",
       "12345,678", "Bob", "", "00/00/70", "00:00:00", ""},
      {"three.msg", "Forum thread", "Forum, the", "", "4294967295", "0", "Quotes only", "To", "12345,678",
       "Bob", "1,2", "01/01/00", "00:00:00", std::string(MAX_BODY_LENGTH, '"')},
  };

  std::string csvText(kCsvHeaderLine);
  for (const Source& s : sources) {
    WorkBuffer body = s.body;
    prepareExportText(body, false);
    MessageRecord r;
    r.kind = s.hasIds ? FILE_FORUM_THREAD : FILE_EMAIL;
    r.forum = "Forum, the";
    r.subject = s.subject;
    r.recipients.push_back({RecipientKind::To, s.toName, "12345,678", false});
    r.fromName = "Bob";
    r.fromAddress = s.fromId;
    r.messageId = s.messageId;
    r.parentId = s.parentId;
    r.created = s.stamp;
    r.texts = {body};
    csvText += csvOf(r, s.path);
  }
  const std::vector<std::vector<std::string>> rows =
      csv::importWithSqlite(dir, dir.write("export.csv", csvText));
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    ASSERT_EQ(rows[row].size(), expected[row].size()) << "row " << row;
    for (std::size_t col = 0; col < rows[row].size(); ++col)
      EXPECT_EQ(rows[row][col], expected[row][col]) << "row " << row << " column " << col + 1;
  }
}

}  // namespace
}  // namespace fileclerk
