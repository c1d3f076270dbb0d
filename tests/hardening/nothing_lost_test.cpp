// Nothing is lost: an output file that is one of the inputs is refused
// before it is opened, however its name is spelled on the system at hand;
// and an output that is there already (a database, a report, an archive
// from a run before) is no input, so that a second run writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "writer/forum_message_writer.h"

namespace fileclerk {
namespace {

using test::readFile;
using test::runFileclerk;
using test::TempDir;

constexpr const char* kRefusal = "\nError: Output file is one of the input files.\n";

struct Snapshot {
  std::string bytes;
  std::int64_t modifiedNs = 0;
};

Snapshot snapshot(const std::string& path) {
  Snapshot s;
  s.bytes = readFile(path);
  platform::FileInfo info;
  EXPECT_TRUE(platform::statPath(path, info)) << path;
  s.modifiedNs = info.modifiedNs();
  return s;
}

TEST(NothingLost, OutputFileThatIsAnInputIsRefusedUnderAnyName) {
  TempDir dir;
  const std::string bytes = writer::forumMessageFile({});
  const std::string mail = dir.write("MAIL.MSG", bytes);
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_hard_link(mail, dir.file("hard.msg"));

  struct Case {
    std::string what;
    std::vector<std::string> args;
  };
  std::vector<Case> cases = {
      {"same name", {"MAIL.MSG", "/O:MAIL.MSG"}},
      {"dot slash", {"MAIL.MSG", "/O:./MAIL.MSG"}},
      {"through a folder and back", {"MAIL.MSG", "/O:sub/../MAIL.MSG"}},
      {"absolute path", {"MAIL.MSG", "/O:" + mail}},
      {"long option", {"MAIL.MSG", "--output=MAIL.MSG"}},
      {"short option", {"MAIL.MSG", "-o", "./MAIL.MSG"}},
      {"hard link", {"MAIL.MSG", "/O:hard.msg"}},
      {"appending", {"MAIL.MSG", "/A", "/O:MAIL.MSG"}},
      {"appending records", {"MAIL.MSG", "/DB", "/A", "/O:hard.msg"}},
      {"found by a wildcard", {"*.msg", "/MAP", "/O:MAIL.MSG"}},
      {"among other files", {"sub/../*", "/O:MAIL.MSG"}},
      {"the database file", {"MAIL.MSG", "--sqlite=./MAIL.MSG"}},
      {"the mailbox", {"MAIL.MSG", "--mbox=hard.msg"}},
  };
  if (systemPathStyle() == PathStyle::Windows) {
    // Names there are one in any case, and "\" separates as "/" does.
    cases.push_back({"another case", {"MAIL.MSG", "/O:mail.msg"}});
    cases.push_back({"backslashes", {"MAIL.MSG", "/O:.\\sub\\..\\Mail.Msg"}});
    cases.push_back({"input in another case", {"mail.msg", "--sqlite=MAIL.MSG"}});
  }
  for (const Case& c : cases) {
    const Snapshot before = snapshot(mail);
    test::RunOutcome r = runFileclerk(c.args, dir.path());
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, kRefusal) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    const Snapshot after = snapshot(mail);
    EXPECT_EQ(after.bytes, before.bytes) << c.what;
    EXPECT_EQ(after.modifiedNs, before.modifiedNs) << c.what;
  }
  EXPECT_EQ(readFile(mail), bytes);
}

// A file of the same name in another folder is no input: it is written, and
// with /A appended to, without a second header line.
TEST(NothingLost, SameNameInAnotherFolderIsWritten) {
  TempDir inputs, other;
  const std::string bytes = writer::forumMessageFile({});
  const std::string mail = inputs.write("MAIL.MSG", bytes);
  other.write("MAIL.MSG", "kept\n");
  test::RunOutcome r = runFileclerk({mail, "/DB", "/A", "/O:MAIL.MSG"}, other.path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string written = readFile(other.file("MAIL.MSG"));
  EXPECT_EQ(written.rfind("kept\n\"", 0), 0u) << written;
  EXPECT_EQ(written.find("\"File\","), std::string::npos) << written;
  EXPECT_EQ(readFile(mail), bytes);
}

// Every output that a run before left is written again by the next run (a
// system that gave every file one identity refused them all as inputs), and
// holds what a second run puts there.
TEST(NothingLost, OutputsOfARunBeforeAreNoInputs) {
  TempDir dir;
  dir.write("MAIL.MSG", writer::forumMessageFile({}));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string written;  // a file of the output, after the second run
  } cases[] = {
      {"report", {"MAIL.MSG", "/O:report.txt"}, "report.txt"},
      {"records appended", {"MAIL.MSG", "/DB", "/A", "/O:records.csv"}, "records.csv"},
      {"database", {"MAIL.MSG", "--sqlite=cabinet.db"}, "cabinet.db"},
      {"mailbox", {"MAIL.MSG", "--mbox=mail.mbox"}, "mail.mbox"},
      {"archive", {"MAIL.MSG", "--html=archive"}, "archive/index.html"},
  };
  for (const Case& c : cases) {
    std::string first;
    for (int run = 0; run < 2; ++run) {
      test::RunOutcome r = runFileclerk(c.args, dir.path());
      EXPECT_EQ(r.status, 0) << c.what << " run " << run << ": " << r.err;
      EXPECT_EQ(r.err.find("Error"), std::string::npos) << c.what << ": " << r.err;
      if (run == 0) first = readFile(dir.file(c.written));
    }
    const std::string second = readFile(dir.file(c.written));
    EXPECT_FALSE(second.empty()) << c.what;
    if (std::string(c.what) == "records appended") {
      EXPECT_EQ(second.size(), 2 * first.size() - first.find('\n') - 1) << second;
    }
  }
  EXPECT_EQ(test::queryRows(dir.file("cabinet.db"), "SELECT count(*) FROM files"), "1");
}

}  // namespace
}  // namespace fileclerk
