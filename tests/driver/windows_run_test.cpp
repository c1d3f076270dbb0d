// A run on Windows finds and names its files as a Windows user types them:
// "\" and "/" alike, a drive in front, names outside the ANSI code page,
// reserved device names that are no input, and the null device as an
// output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "writer/examples.h"

namespace fileclerk {
namespace {

using test::runFileclerk;
using test::TempDir;

// Writes bytes to the file at path, a UTF-8 name, through the system's
// UTF-16 calls.
void writeNamed(const std::string& path, const std::string& bytes) {
  const int fd = platform::openOutput(path, platform::OutputMode{.exclusive = true});
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(platform::writeSome(fd, bytes.data(), bytes.size()),
            static_cast<std::int64_t>(bytes.size()));
  ASSERT_TRUE(platform::closeFile(fd));
}

// The files a report named, in its order ("File       : 'NAME'").
std::vector<std::string> reportedFiles(const std::string& out) {
  static const std::regex line("File       : '([^']*)'");
  std::vector<std::string> files;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
       ++it)
    files.push_back((*it)[1]);
  return files;
}

// The examples in examples\ and a copy of one in examples\old\.
struct Examples {
  TempDir dir;
  std::string mail;

  Examples() {
    EXPECT_TRUE(test::makeFolder(dir.file("examples")));
    EXPECT_TRUE(writer::writeExamples(dir.file("examples")));
    EXPECT_TRUE(test::makeFolder(dir.file("examples/old")));
    mail = test::readFile(dir.file("examples/MAIL.MSG"));
    dir.write("examples/old/MAIL.MSG", mail);
  }
};

TEST(WindowsPaths, BothSeparatorsAndADriveFindTheFilesAndNameThemAsTyped) {
  Examples ex;
  // The temporary folder has a drive: C:\users\...\Temp\... under wine.
  const std::string root = ex.dir.path();
  ASSERT_GE(pathRootLength(root), 2u) << root;
  std::string rootSlashes = root;
  std::replace(rootSlashes.begin(), rootSlashes.end(), '\\', '/');
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{"examples\\*.msg"}, {"examples\\FORUM.MSG", "examples\\MAIL.MSG"}},
      {{"examples/*.MSG"}, {"examples/FORUM.MSG", "examples/MAIL.MSG"}},
      {{"examples\\old/mail.msg"}, {"examples\\old/MAIL.MSG"}},
      {{root + "\\examples\\MAIL.MSG"}, {root + "\\examples\\MAIL.MSG"}},
      {{rootSlashes + "/examples/m?il.*"}, {rootSlashes + "/examples/MAIL.MSG"}},
      // Below the folder named, the walk joins with "/" on every system, so
      // that a run names its files in the same bytes on both.
      {{"examples\\", "--recursive"},
       {"examples\\ARTICLE.ART", "examples\\FORUM.MSG", "examples\\MAIL.MSG",
        "examples\\NEWS.STY", "examples\\THREAD.THR", "examples\\old/MAIL.MSG"}},
      {{"examples\\*.MSG", "--recursive"},
       {"examples\\FORUM.MSG", "examples\\MAIL.MSG", "examples\\old/MAIL.MSG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> args = c.args;
    args.push_back("/NOM");
    const test::RunOutcome run = runFileclerk(args, root);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("not found"), std::string::npos) << run.err;
    EXPECT_EQ(reportedFiles(run.out), c.files) << run.out;
  }
}

TEST(WindowsNames, NamesOutsideTheAnsiCodePageAreFoundAndWrittenAsUtf8) {
  Examples ex;
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.MSG";  // 日本語.MSG
  const std::string french = "Caf\xC3\xA9.MSG";  // in code page 1252, but written as UTF-8
  ASSERT_TRUE(test::makeFolder(ex.dir.file("mail")));
  writeNamed(ex.dir.file("mail/" + japanese), ex.mail);
  writeNamed(ex.dir.file("mail/" + french), ex.mail);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{"mail\\*.msg"}, {"mail\\" + french, "mail\\" + japanese}},
      {{"mail\\" + japanese}, {"mail\\" + japanese}},
      {{"mail", "/S"}, {"mail/" + french, "mail/" + japanese}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> args = c.args;
    args.push_back("/NOM");
    const test::RunOutcome run = runFileclerk(args, ex.dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(reportedFiles(run.out), c.files) << run.out;
  }
  // The status line of a damaged one names it in UTF-8 too.
  writeNamed(ex.dir.file("mail/" + japanese + ".bad"), "VIS");
  const test::RunOutcome bad = runFileclerk({"mail\\*.bad"}, ex.dir.path());
  EXPECT_NE(bad.err.find(japanese + ".bad - Error: Invalid file format"), std::string::npos)
      << bad.err;
}

TEST(WindowsDevices, ReservedNamesAreNoInputAndNoneBlocks) {
  Examples ex;
  // CON would wait for the console if it were read; COM1 for a port.
  const std::vector<std::string> devices = {"NUL",      "nul.msg",          "CON",
                                            "Com1.MSG", "lpt1.thr",         "examples\\aux.msg",
                                            "PRN",      "examples/CON.txt"};
  std::vector<std::string> args = devices;
  args.push_back("examples\\MAIL.MSG");
  args.push_back("/NOM");
  const test::RunOutcome run = runFileclerk(args, ex.dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(reportedFiles(run.out), std::vector<std::string>{"examples\\MAIL.MSG"}) << run.out;
  for (const std::string& device : devices) {
    EXPECT_NE(run.err.find(std::string(pathNamePart(device)) + " "), std::string::npos)
        << device << "\n" << run.err;
  }
  std::size_t notFound = 0;
  for (std::size_t at = run.err.find("- Error: File not found\n"); at != std::string::npos;
       at = run.err.find("- Error: File not found\n", at + 1))
    ++notFound;
  EXPECT_EQ(notFound, devices.size()) << run.err;
}

TEST(WindowsDevices, AnOutputNamedNulIsTheNullDeviceAndStaysIt) {
  Examples ex;
  const std::vector<std::vector<std::string>> runs = {
      {"examples\\*.MSG", "/O:NUL"},
      {"examples\\*.MSG", "/O:nul", "/A"},
      {"examples\\*.MSG", "--mbox=NUL"},
      {"examples\\*.MSG", "--json", "/O:NUL"},
      // A run whose input is missing ends its output as after a loss; the
      // null device is not removed then.
      {"examples\\GONE.MSG", "/O:NUL"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args.back());
    const test::RunOutcome run = runFileclerk(args, ex.dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("NUL"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Output"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("File       :"), std::string::npos);
  }
  for (const auto& entry : std::filesystem::directory_iterator(ex.dir.path()))
    EXPECT_NE(entry.path().filename().string(), "NUL");
  // And still the device: a second run writes into it as before.
  const test::RunOutcome again = runFileclerk({"examples\\MAIL.MSG", "/O:NUL"}, ex.dir.path());
  EXPECT_EQ(again.status, 0) << again.err;
}

}  // namespace
}  // namespace fileclerk
