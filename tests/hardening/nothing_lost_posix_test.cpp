// Nothing is lost, where POSIX has the means to show it: input files in a
// read-only folder are only ever read, in every mode and into every kind of
// output, and an output file that is one of the inputs through a symbolic
// link is refused before it is opened. (The spellings of one name that
// every system has are tested in nothing_lost_test.cpp.)
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "writer/email_writer.h"
#include "writer/forum_message_writer.h"
#include "writer/story_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using test::readFile;
using test::runFileclerk;
using test::TempDir;

// One file of each kind, with a little of everything that the views read.
std::map<std::string, std::string> oneFileOfEachKind() {
  writer::EmailFileFields email;
  email.email.copies = {writer::RecipientFields{"Copy", "70000,3"}};
  writer::ThreadFileFields thread;
  writer::ThreadMessageFields first, reply;
  first.messageId = 1;
  reply.messageId = 2;
  reply.parentId = 1;
  thread.messages = {first, reply};
  return {
      {"MAIL.MSG", writer::emailFile(email)},
      {"FORUM.MSG", writer::forumMessageFile({})},
      {"THREAD.THR", writer::threadFile(thread)},
      {"NEWS.STY", writer::storyFile({})},
      {"ARTICLE.ART", writer::articleFile({})},
  };
}

struct Snapshot {
  std::string bytes;
  timespec modified{};
  mode_t mode = 0;
};

Snapshot snapshot(const std::string& path) {
  Snapshot s;
  s.bytes = readFile(path);
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  s.modified = st.st_mtim;
  s.mode = st.st_mode;
  return s;
}

void expectUnchanged(const std::string& path, const Snapshot& before, const std::string& mode) {
  Snapshot after = snapshot(path);
  EXPECT_EQ(after.bytes, before.bytes) << path << " changed by " << mode;
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec) << path << " touched by " << mode;
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec) << path << " touched by " << mode;
  EXPECT_EQ(after.mode, before.mode) << path << " re-moded by " << mode;
}

std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes a folder and its files read-only for the length of a scope, and
// writable again after, so that the temporary folder can be removed.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string dir) : dir_(std::move(dir)) {
    for (const std::string& name : namesIn(dir_)) ::chmod((dir_ + "/" + name).c_str(), 0444);
    ::chmod(dir_.c_str(), 0555);
  }
  ~ReadOnlyFolder() {
    ::chmod(dir_.c_str(), 0755);
    for (const std::string& name : namesIn(dir_)) ::chmod((dir_ + "/" + name).c_str(), 0644);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  std::string dir_;
};

// The permission bits stop a program that tries to write, except for root;
// the bytes, modification times and names compared after every run catch a
// write in either case.
TEST(NothingLost, ReadOnlyFilesInAReadOnlyFolderStayAsTheyWereInEveryMode) {
  TempDir inputs;
  TempDir outputs;
  for (const auto& [name, bytes] : oneFileOfEachKind()) inputs.write(name, bytes);
  ReadOnlyFolder readOnly(inputs.path());
  const std::vector<std::string> namesBefore = namesIn(inputs.path());
  std::map<std::string, Snapshot> before;
  for (const std::string& name : namesBefore) before[name] = snapshot(inputs.file(name));

  const std::string all = inputs.path() + "/*";
  const std::vector<std::vector<std::string>> modes = {
      {},
      {"/MAXH", "/M:20", "/L:255"},
      {"/NOH"},
      {"/NOM", "/ANSI"},
      {"/MAP"},
      {"/MAP", "/MAXH", "/CP437"},
      {"/DB"},
      {"/DB", "/MAP", "/ISO"},
      {"/NOW", "/UTF8"},
      {"/O:" + outputs.file("report.txt")},
      {"/DB", "/A", "/O:" + outputs.file("records.csv")},
      {"--sqlite=" + outputs.file("cabinet.db")},
      {"--sqlite=" + outputs.file("map.db"), "/MAP"},
  };
  for (const std::vector<std::string>& switches : modes) {
    std::vector<std::string> args{all};
    args.insert(args.end(), switches.begin(), switches.end());
    std::string mode;
    for (const std::string& s : switches) mode += s + " ";
    test::RunOutcome r = runFileclerk(args, outputs.path());
    EXPECT_EQ(r.status, 0) << mode << r.err;
    // Every file was read whole: no status line, and each was reported.
    if (switches.empty() || switches[0] == "/MAP") {
      EXPECT_EQ(r.err, "") << mode;
      for (const std::string& name : namesBefore)
        EXPECT_NE(r.out.find("'" + inputs.file(name) + "'"), std::string::npos) << mode << name;
    }
    for (const std::string& name : namesBefore)
      expectUnchanged(inputs.file(name), before[name], mode);
    EXPECT_EQ(namesIn(inputs.path()), namesBefore) << mode;
  }
  EXPECT_FALSE(readFile(outputs.file("report.txt")).empty());
  EXPECT_FALSE(readFile(outputs.file("records.csv")).empty());
  EXPECT_FALSE(readFile(outputs.file("cabinet.db")).empty());
}

constexpr const char* kRefusal = "\nError: Output file is one of the input files.\n";

// Every spelling of the output file that names an input file is refused
// before the output is opened: nothing is written, truncated or appended.
TEST(NothingLost, OutputFileThatIsAnInputThroughASymbolicLinkIsRefused) {
  TempDir dir;
  const std::string bytes = writer::forumMessageFile({});
  const std::string mail = dir.write("MAIL.MSG", bytes);
  std::filesystem::create_symlink(mail, dir.file("link.msg"));

  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"symbolic link as output", {"MAIL.MSG", "/O:link.msg"}},
      {"symbolic link as input", {"link.msg", "/O:MAIL.MSG"}},
      {"appending records", {"MAIL.MSG", "/DB", "/A", "/O:link.msg"}},
      {"found by a wildcard", {"*.msg", "/MAP", "/O:MAIL.MSG"}},
  };
  for (const Case& c : cases) {
    const Snapshot before = snapshot(mail);
    test::RunOutcome r = runFileclerk(c.args, dir.path());
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, kRefusal) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    expectUnchanged(mail, before, c.what);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.msg"))) << c.what;
  }
  EXPECT_EQ(readFile(mail), bytes);
}

}  // namespace
}  // namespace fileclerk
