// What a run cannot read gets a word, whatever the reason: folders of a walk
// that cannot be opened, trees deeper than the longest path the system
// takes, files that are there but cannot be opened; and file names that
// would make one file look like two lines.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "writer/forum_message_writer.h"

namespace fileclerk {
namespace {

using test::runFileclerk;
using test::runFileclerkAsUser;
using test::TempDir;

std::string forumMessage(const std::string& subject) {
  writer::ForumMessageFileFields layout;
  layout.common.subject = subject;
  layout.message.subject = subject;
  return writer::forumMessageFile(layout);
}

// A folder that "nobody" (or the user, when the tests do not run as root)
// may walk into; false when a folder above it keeps others out.
bool openToOthers(const std::string& path) {
  if (::chmod(path.c_str(), 0755) != 0) return false;
  return runFileclerkAsUser({"--version"}, path).status == 0;
}

// A tree cab/ with a.msg, and a subfolder made unreadable in one of the ways
// a user meets: no permission at all, or leave to list it but not to enter.
struct FolderCase {
  const char* name;
  mode_t mode;
  std::vector<std::string> statusLines;  // standard error of a plain run
  std::vector<std::string> checkLines;   // standard output of --check
};

TEST(UnreadableFolders, EveryFolderThatCannotBeReadGetsItsLine) {
  const std::vector<FolderCase> cases = {
      {"no permission", 0000,
       {"locked       - Error opening file"},
       {"cab/a.msg: ok", "cab/locked: Error opening file", "cab/z.msg: ok"}},
      // Its names can be listed, but neither its files nor its folders
      // opened: each has its line.
      {"listed only", 0644,
       {"locked/inner - Error opening file", "locked/x.msg - Error opening file"},
       {"cab/a.msg: ok", "cab/locked/inner: Error opening file",
        "cab/locked/x.msg: Error opening file", "cab/z.msg: ok"}},
  };
  for (const FolderCase& c : cases) {
    TempDir dir;
    if (!openToOthers(dir.path())) GTEST_SKIP() << "the temporary folder is closed to others";
    for (const char* folder : {"cab", "cab/locked", "cab/locked/inner"}) {
      ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0);
    }
    dir.write("cab/a.msg", forumMessage("A"));
    dir.write("cab/z.msg", forumMessage("Z"));
    dir.write("cab/locked/x.msg", forumMessage("X"));
    dir.write("cab/locked/inner/y.msg", forumMessage("Y"));
    for (const char* file : {"cab/a.msg", "cab/z.msg", "cab/locked/x.msg"})
      ASSERT_EQ(::chmod(dir.file(file).c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.file("cab/locked").c_str(), c.mode), 0);

    const auto plain = runFileclerkAsUser({"-r", "cab", "/NOM"}, dir.path());
    EXPECT_EQ(plain.status, 0) << c.name;
    std::string expected;
    for (const std::string& line : c.statusLines) expected += line + "\n";
    EXPECT_EQ(plain.err, expected) << c.name;

    const auto check = runFileclerkAsUser({"--check", "-r", "cab"}, dir.path());
    EXPECT_EQ(check.status, 1) << c.name;
    expected.clear();
    for (const std::string& line : c.checkLines) expected += line + "\n";
    EXPECT_EQ(check.out, expected) << c.name;
    ASSERT_EQ(::chmod(dir.file("cab/locked").c_str(), 0755), 0);
  }
}

TEST(UnreadableFolders, AFolderNamedOrAWildcardsFolderThatCannotBeRead) {
  TempDir dir;
  if (!openToOthers(dir.path())) GTEST_SKIP() << "the temporary folder is closed to others";
  ASSERT_EQ(::mkdir(dir.file("locked").c_str(), 0755), 0);
  dir.write("locked/a.msg", forumMessage("A"));
  ASSERT_EQ(::chmod(dir.file("locked/a.msg").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0711), 0);
  // The folder cannot be listed: named or searched by a wildcard it gets its
  // line; a name without wildcards is opened as it is.
  const auto r = runFileclerkAsUser({"--check", "-r", "locked", "locked/*.msg", "locked/a.msg"},
                                    dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "locked: Error opening file\n"
            "locked: Error opening file\n"
            "locked/a.msg: ok\n");
  // A folder that is not there stays "not found".
  const auto gone = runFileclerkAsUser({"-r", "nothere", "nothere/*.msg"}, dir.path());
  EXPECT_EQ(gone.err,
            "nothere      - Error: File not found\n"
            "*.msg        - Error: File not found\n");
  ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0755), 0);
}

// Makes a chain of folders, each named by 200 letters, deeper than the
// longest path the system takes in one call, relative to the folder above;
// writes bytes into a file at its bottom. The path of that file from base.
std::string deepTree(const std::string& base, const std::string& top, std::size_t levels,
                     const std::string& fileName, const std::string& bytes) {
  std::string path = top;
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_GE(fd, 0);
  const std::string folderName(200, 'd');
  for (std::size_t i = 0; i <= levels; ++i) {
    const std::string name = i == 0 ? top : folderName;
    EXPECT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    if (i > 0) path += "/" + name;
  }
  const int file = ::openat(fd, fileName.c_str(), O_WRONLY | O_CREAT, 0644);
  EXPECT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(file);
  ::close(fd);
  return path + "/" + fileName;
}

TEST(UnreadableFolders, ATreeDeeperThanTheLongestPathIsWalkedToItsEnd) {
  TempDir dir;
  // 80 folders of 200 letters: 16,000 bytes of path, and more folders than
  // the walk holds open at a time. Files above the bottom, behind the
  // folders in the order of their names, are found on the way back.
  const std::string path = deepTree(dir.path(), "deep", 80, "M.MSG", forumMessage("Deep"));
  ASSERT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));
  const std::string level = std::string(200, 'd') + "/";
  std::string expected = path + ": ok\n";
  for (const std::size_t depth : {std::size_t{3}, std::size_t{1}, std::size_t{0}}) {
    std::string name = "deep/";
    for (std::size_t i = 0; i < depth; ++i) name += level;
    // At depth 3, in a folder of its own: opened after the walk came back
    // to a folder whose descriptor it had let go.
    if (depth == 3) {
      name += "zz/";
      EXPECT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0);
    }
    name += "z.msg";
    dir.write(name, forumMessage("Up"));
    expected += name + ": ok\n";
  }
  const auto check = runFileclerk({"--check", "-r", "deep"}, dir.path());
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, expected);
  // Named directly, with its whole long path, it is read too.
  const auto named = runFileclerk({"--check", path}, dir.path());
  EXPECT_EQ(named.out, path + ": ok\n");
  const auto report = runFileclerk({"-r", "deep", "/NOM"}, dir.path());
  EXPECT_NE(report.out.find("Deep"), std::string::npos);
  EXPECT_EQ(report.err, "");
}

// A file that is there but cannot be opened is "Error opening file"; one
// that is not there (or only a link to nothing) stays "File not found".
TEST(UnreadableFiles, ThereButNotOpenedIsAnErrorOpeningIt) {
  TempDir dir;
  if (!openToOthers(dir.path())) GTEST_SKIP() << "the temporary folder is closed to others";
  dir.write("SHUT.MSG", forumMessage("Shut"));
  ASSERT_EQ(::chmod(dir.file("SHUT.MSG").c_str(), 0000), 0);
  ASSERT_EQ(::symlink("LOOP.MSG", dir.file("LOOP.MSG").c_str()), 0);
  ASSERT_EQ(::symlink("NOWHERE", dir.file("DANGLING.MSG").c_str()), 0);
  struct Case {
    const char* argument;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"SHUT.MSG", "SHUT.MSG     - Error opening file\n"},
      {"LOOP.MSG", "LOOP.MSG     - Error opening file\n"},
      {"DANGLING.MSG", "DANGLING.MSG - Error: File not found\n"},
      {"GONE.MSG", "GONE.MSG     - Error: File not found\n"},
  };
  for (const Case& c : cases) {
    const auto r = runFileclerkAsUser({c.argument}, dir.path());
    EXPECT_EQ(r.status, 0) << c.argument;
    EXPECT_EQ(r.err, c.line) << c.argument;
  }
  // The check says the same, and its exit status says something failed.
  const auto check = runFileclerkAsUser({"--check", "SHUT.MSG", "LOOP.MSG"}, dir.path());
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "SHUT.MSG: Error opening file\nLOOP.MSG: Error opening file\n");
}

// A shell's expansion names found files and others side by side: each keeps
// its line at its place in the run, on one worker and on several, and the
// names that are found are read whole.
TEST(UnreadableFiles, AmongFoundFilesEachKeepsItsPlace) {
  TempDir dir;
  if (!openToOthers(dir.path())) GTEST_SKIP() << "the temporary folder is closed to others";
  for (const char* name : {"A.MSG", "C.MSG", "E.MSG", "G.MSG"}) dir.write(name, forumMessage(name));
  dir.write("SHUT.MSG", forumMessage("Shut"));
  ASSERT_EQ(::chmod(dir.file("SHUT.MSG").c_str(), 0000), 0);
  ASSERT_EQ(::symlink("C.MSG", dir.file("LINK.MSG").c_str()), 0);
  ASSERT_EQ(::symlink("NOWHERE", dir.file("DANGLING.MSG").c_str()), 0);
  const std::vector<std::string> names = {"A.MSG",    "GONE.MSG", "C.MSG",  "SHUT.MSG", "LINK.MSG",
                                          "DANGLING.MSG", "e.msg", "G.MSG", "LAST.MSG"};
  std::string out;
  std::string err;
  for (const std::string& name : names) {
    const auto alone = runFileclerkAsUser({name}, dir.path());
    out += alone.out;
    err += alone.err;
  }
  ASSERT_NE(err.find("SHUT.MSG     - Error opening file\n"), std::string::npos);
  ASSERT_NE(err.find("GONE.MSG     - Error: File not found\n"), std::string::npos);
  for (const char* jobs : {"1", "4"}) {
    std::vector<std::string> args = {"--jobs", jobs};
    args.insert(args.end(), names.begin(), names.end());
    const auto all = runFileclerkAsUser(args, dir.path());
    EXPECT_EQ(all.status, 0) << jobs;
    EXPECT_EQ(all.err, err) << jobs;
    EXPECT_EQ(all.out, out) << jobs;
  }
}

// A file name with control characters in it is written with them escaped
// in the check lines, their findings and the status lines of walked files,
// so that one file is always one line.
TEST(NamesInLines, ControlCharactersInANameAreEscaped) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"important.FRM: ok\nignore", "important.FRM: ok\\nignore"},
      {"esc\x1b[2J.msg", "esc\\x1b[2J.msg"},
      {"tab\there\r.msg", "tab\\there\\r.msg"},
      {"del\x7f.msg", "del\\x7f.msg"},
      {"csi\xc2\x9b" "2J.msg", "csi\\xc2\\x9b2J.msg"},
      {"plain \\ caf\xc3\xa9.msg", "plain \\ caf\xc3\xa9.msg"},  // unchanged
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("cab").c_str(), 0755), 0);
    // Cut short in its header: damaged, with a finding.
    dir.write("cab/" + c.name, forumMessage("Cut").substr(0, 40));
    const auto check = runFileclerk({"--check", "-r", "cab"}, dir.path());
    EXPECT_EQ(check.status, 1) << c.shown;
    ASSERT_EQ(check.out.find('\n'), check.out.size() - 1) << check.out;
    EXPECT_EQ(check.out.rfind("cab/" + c.shown + ": damaged: ", 0), 0u) << check.out;
    const auto verbose = runFileclerk({"--check", "--verbose", "cab/" + c.name}, dir.path());
    EXPECT_EQ(verbose.out.rfind("cab/" + c.shown + ": damaged\n  damage: ", 0), 0u)
        << verbose.out;
    // The walk names the file itself: its status line is one line too.
    const auto walked = runFileclerk({"-r", "cab"}, dir.path());
    ASSERT_EQ(walked.err.find('\n'), walked.err.size() - 1) << walked.err;
    EXPECT_EQ(walked.err.rfind(c.shown, 0), 0u) << walked.err;
  }
}

}  // namespace
}  // namespace fileclerk
