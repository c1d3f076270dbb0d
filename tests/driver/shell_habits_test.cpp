// Whole runs as a user of a POSIX shell makes them: folder trees with and
// without --recursive, the GNU forms of the options, a pipe in place of a
// listed file, an output that fills up, and CSV appended to with /A.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>

#include "cabinet/common.h"
#include "cabinet/input_stream.h"
#include "driver/driver.h"
#include "support/test_support.h"
#include "writer/forum_message_writer.h"

namespace fileclerk {
namespace {

using test::runFileclerk;
using test::TempDir;

std::string forumMessage(const std::string& subject) {
  writer::ForumMessageFileFields layout;
  layout.common.subject = subject;
  layout.message.subject = subject;
  return writer::forumMessageFile(layout);
}

// The paths of the "File" lines of a report, in order.
std::vector<std::string> reportedFiles(const std::string& report) {
  std::vector<std::string> paths;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const std::string label = "File       : '";
    if (line.rfind(label, 0) == 0) paths.push_back(line.substr(label.size(), line.size() - label.size() - 1));
  }
  return paths;
}

// A tree of forum messages with a dot-folder, a link loop, a link to a
// folder, files that are no filing-cabinet files, a filing-cabinet file of
// an unknown kind and an empty folder.
void buildTree(const TempDir& dir) {
  for (const char* folder : {"cab", "cab/sub", "cab/sub/deep", "cab/.trash", "cab/empty"})
    ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0);
  dir.write("cab/a.msg", forumMessage("A"));
  dir.write("cab/sub/b.msg", forumMessage("B"));
  dir.write("cab/sub/deep/c.msg", forumMessage("C"));
  dir.write("cab/.trash/gone.msg", forumMessage("Gone"));
  dir.write("cab/readme.txt", "Not a cabinet file.\n");
  dir.write("cab/sub/notes.msg", "VIS00");  // too short to be one
  writer::ByteWriter kind4;
  kind4.bytes("VIS000").u8(0).le16(0).u8(4);
  dir.write("cab/sub/odd.msg", kind4.str());
  ASSERT_EQ(::symlink("..", dir.file("cab/sub/up").c_str()), 0);
  ASSERT_EQ(::symlink("sub", dir.file("cab/also-sub").c_str()), 0);
}

TEST(FolderTreeRun, AFolderNeedsRecursive) {
  TempDir dir;
  buildTree(dir);
  for (const std::string& arg : {std::string("cab"), std::string("cab/"), dir.file("cab")}) {
    auto r = runFileclerk({arg, "/NOM"}, dir.path());
    EXPECT_EQ(r.status, 0) << arg;
    EXPECT_EQ(r.out, "") << arg;
    EXPECT_EQ(r.err, "cab          - Error: Is a folder (use --recursive)\n") << arg;
  }
}

TEST(FolderTreeRun, RecursiveWalksTheTreeAndSkipsWhatIsNoCabinetFile) {
  TempDir dir;
  buildTree(dir);
  for (const char* flag : {"--recursive", "-r", "/S", "--rec"}) {
    auto r = runFileclerk({flag, "cab", "/NOM"}, dir.path());
    EXPECT_EQ(r.status, 0) << flag;
    EXPECT_EQ(reportedFiles(r.out),
              (std::vector<std::string>{"cab/a.msg", "cab/sub/b.msg", "cab/sub/deep/c.msg"}))
        << flag;
    // readme.txt and notes.msg pass without a word; a filing-cabinet file of
    // an unknown kind still has its status line, named from the folder given.
    EXPECT_EQ(r.err, "sub/odd.msg  - Error: Invalid file format\n") << flag;
  }
  // A wildcard's own matches are named by it and keep their status lines;
  // those in the subfolders are found by the walk.
  auto wild = runFileclerk({"-r", "cab/*", "/NOM"}, dir.path());
  EXPECT_EQ(reportedFiles(wild.out),
            (std::vector<std::string>{"cab/a.msg", "cab/sub/b.msg", "cab/sub/deep/c.msg"}));
  EXPECT_EQ(wild.err,
            "readme.txt   - Error: Invalid file format\n"
            "sub/odd.msg  - Error: Invalid file format\n");
  auto empty = runFileclerk({"-r", "cab/empty", "cab/*.none"}, dir.path());
  EXPECT_EQ(empty.err,
            "empty        - Error: File not found\n"
            "*.none       - Error: File not found\n");
}

// Two damaged files of one name in two subfolders: the status line of a file
// that the walk found names it from the folder of the argument, however that
// folder was written; a file named directly keeps the short name.
TEST(FolderTreeRun, StatusLinesOfTheWalkNameThePathFromTheFolderGiven) {
  TempDir dir;
  for (const char* folder : {"top", "top/a", "top/b", "top/b/deeper"})
    ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0);
  const std::string damaged = forumMessage("Cut").substr(0, 40);
  for (const char* file : {"top/a/F00005.MSG", "top/b/F00005.MSG", "top/b/deeper/F00005.MSG"})
    dir.write(file, damaged);
  const std::string walked =
      "a/F00005.MSG - Error reading message header\n"
      "b/F00005.MSG - Error reading message header\n"
      "b/deeper/F00005.MSG - Error reading message header\n";
  for (const std::string& arg :
       {std::string("top"), std::string("top/"), std::string("top//"), dir.file("top"),
        std::string("./top"), std::string("top/*.MSG")}) {
    auto r = runFileclerk({"-r", arg}, dir.path());
    EXPECT_EQ(r.err, walked) << arg;
  }
  auto below = runFileclerk({"-r", "top/b"}, dir.path());
  EXPECT_EQ(below.err,
            "F00005.MSG   - Error reading message header\n"
            "deeper/F00005.MSG - Error reading message header\n");
  auto named = runFileclerk({"top/a/F00005.MSG", "-r", "top/b/F00005.MSG"}, dir.path());
  EXPECT_EQ(named.err,
            "F00005.MSG   - Error reading message header\n"
            "F00005.MSG   - Error reading message header\n");
}

TEST(FolderTreeRun, TheOutputOfAnEarlierRunInTheTreeIsNoInput) {
  TempDir dir;
  buildTree(dir);
  auto first = runFileclerk({"-r", "cab", "/NOM", "-o", "cab/report.txt"}, dir.path());
  ASSERT_EQ(first.status, 0);
  const std::string report = test::readFile(dir.file("cab/report.txt"));
  auto again = runFileclerk({"-r", "cab", "/NOM", "-o", "cab/report.txt"}, dir.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(test::readFile(dir.file("cab/report.txt")), report);
  // A filing-cabinet file of the tree is an input, and stays untouched.
  const std::string before = test::readFile(dir.file("cab/sub/b.msg"));
  auto refused = runFileclerk({"-r", "cab", "-o", "cab/sub/b.msg"}, dir.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "\nError: Output file is one of the input files.\n");
  EXPECT_EQ(test::readFile(dir.file("cab/sub/b.msg")), before);
}

TEST(OptionForms, WholeRuns) {
  TempDir dir;
  dir.write("a.msg", forumMessage("A"));
  const std::string reference = runFileclerk({"a.msg", "/O:ref.txt"}, dir.path()).out;
  ASSERT_EQ(reference, "");
  const std::string expected = test::readFile(dir.file("ref.txt"));
  ASSERT_FALSE(expected.empty());

  struct Case {
    std::vector<std::string> args;
    std::string file;  // where the report goes; empty: standard output
  } cases[] = {
      {{"a.msg", "--output", "o1.txt"}, "o1.txt"},
      {{"a.msg", "--output=o2.txt"}, "o2.txt"},
      {{"a.msg", "--out", "o3.txt"}, "o3.txt"},
      {{"a.msg", "-oo4.txt"}, "o4.txt"},
      {{"a.msg", "-o", "-"}, ""},
      {{"a.msg", "/O:x.txt", "--output=-"}, ""},
      {{"--margin", "0", "--line-length", "80", "a.msg"}, ""},
  };
  for (const Case& c : cases) {
    auto r = runFileclerk(c.args, dir.path());
    EXPECT_EQ(r.status, 0) << c.args[1];
    EXPECT_EQ(r.err, "") << c.args[1];
    EXPECT_EQ(c.file.empty() ? r.out : test::readFile(dir.file(c.file)), expected) << c.args[1];
  }
  EXPECT_FALSE(test::fileExists(dir.file("x.txt")));
  EXPECT_FALSE(test::fileExists(dir.file("-")));

  // Bad options stop the run before anything is opened.
  struct Bad {
    std::vector<std::string> args;
    std::string err;
  } bads[] = {
      {{"a.msg", "/O:bad.txt", "--no"},
       "\nError: Option '--no' is ambiguous (--no-header, --no-message, --no-wrap). Use --help for "
       "the usage.\n"},
      {{"a.msg", "/O:bad.txt", "--output"},
       "\nError: Option '--output' needs a value. Use --help for the usage.\n"},
  };
  for (const Bad& b : bads) {
    auto r = runFileclerk(b.args, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, b.err);
  }
  EXPECT_FALSE(test::fileExists(dir.file("bad.txt")));
}

// Ends the test process if it is still running after a few seconds: a test
// of something that must never block fails instead of hanging.
class Deadline {
 public:
  Deadline() { ::alarm(10); }
  ~Deadline() { ::alarm(0); }
};

TEST(Inputs, APipeInPlaceOfAListedFileNeverBlocks) {
  TempDir dir;
  const std::string fifo = dir.file("MAIL.MSG");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  Deadline deadline;
  // As if the folder had listed a regular file of that name: the type
  // detection and every view find no file to read, at once.
  EXPECT_EQ(detectFileType(fifo), FILE_CANNOT_OPEN);
  InputStream in;
  EXPECT_FALSE(in.open(fifo));
  EXPECT_EQ(openRegularFile(fifo), -1);
  WorkBuffers buffers;
  ASSERT_EQ(allocWorkBuffers(buffers), RUN_OK);
  test::CapturedOutput captured;
  for (FileType type : {FILE_EMAIL, FILE_FORUM_MESSAGE, FILE_FORUM_THREAD, FILE_DISPLAY_ARTICLE,
                        FILE_NEWS_STORY}) {
    EXPECT_EQ(reportFile(captured.outSink(), type, fifo, buffers, ReportSettings{}),
              STATUS_OPEN_ERROR)
        << int(type);
  }
  EXPECT_EQ(captured.out(), "");
  freeWorkBuffers(buffers);

  // Named, it is not a file at all.
  auto r = runFileclerk({"MAIL.MSG", "*.MSG"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "MAIL.MSG     - Error: File not found\n"
            "*.MSG        - Error: File not found\n");
}

// A full output: a small file system of the test's own when it may mount
// one, else a device node like /dev/full.
class FullOutput : public ::testing::Test {
 protected:
  void TearDown() override {
    if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }

  // A path whose writes fail with ENOSPC after at most a few KiB; empty
  // when the test cannot make one.
  std::string fullOutput(const TempDir& dir) {
    mountPoint_ = dir.file("small");
    if (::mkdir(mountPoint_.c_str(), 0755) == 0 &&
        ::mount("tmpfs", mountPoint_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") == 0) {
      mounted_ = true;
      return mountPoint_ + "/out.txt";
    }
    const std::string node = dir.file("full");
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) return node;
    // Without privileges the machine's own node is used: such a run could
    // not remove it, whatever the program did.
    struct stat st {};
    if (::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) return "/dev/full";
    return {};
  }

  std::string mountPoint_;
  bool mounted_ = false;
};

TEST_F(FullOutput, TheRunStopsAtTheFirstFailedWrite) {
  TempDir dir;
  const std::string out = fullOutput(dir);
  if (out.empty()) GTEST_SKIP() << "cannot exist here: no full file system and no full device";
  // Large reports first: more than the file system holds. Then damaged
  // files, whose status lines would show that they were still read.
  std::vector<std::string> args = {"/O:" + out};
  for (int i = 0; i < 8; ++i) {
    const std::string name = "big" + std::to_string(i) + ".msg";
    writer::ForumMessageFileFields layout;
    layout.text = std::string(20000, 'x') + "\r\n";
    dir.write(name, writer::forumMessageFile(layout));
    args.push_back(name);
  }
  for (int i = 0; i < 3; ++i) {
    const std::string name = "bad" + std::to_string(i) + ".msg";
    dir.write(name, "garbage");
    args.push_back(name);
  }
  auto r = runFileclerk(args, dir.path());
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "\nError: Output could not be written (" + out + ": No space left on device).\n");
  if (mounted_) {
    // What could be written stays: the run said that it is incomplete.
    EXPECT_TRUE(test::fileExists(out));
  }
}

// The CSV as an importer reads it: Python's csv module.
TEST(CsvAppend, TwoRunsGiveOneHeader) {
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  dir.write("a.msg", forumMessage("First"));
  dir.write("b.msg", forumMessage("Second, \"quoted\""));
  auto first = runFileclerk({"a.msg", "/DB", "/A", "/O:all.csv"}, dir.path());
  auto second = runFileclerk({"b.msg", "--db", "--append", "--output", "all.csv"}, dir.path());
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(second.status, 0);
  const std::string script =
      "import csv, sys\n"
      "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
      "print(len(rows), sum(1 for r in rows if r[0] == 'File'), rows[1][6], rows[2][6], sep='|')\n";
  const std::string scriptFile = dir.write("check.py", script);
  FILE* pipe = ::popen(("python3 " + scriptFile + " " + dir.file("all.csv")).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), buf.size(), pipe) != nullptr) output += buf.data();
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(output, "3|1|First|Second, \"quoted\"\n");
}

}  // namespace
}  // namespace fileclerk
