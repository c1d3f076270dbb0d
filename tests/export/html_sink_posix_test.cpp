// Tests of the HTML archive where only POSIX has what they need: the
// manifest's inode and nanosecond times, with the digests as sha256sum
// sees them, and an input hard-linked into the folder. The rest of the
// archive's tests are in html_sink_test.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "export/html_fixtures.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

using test::readFile;
using test::runFileclerk;
using test::TempDir;

// The files of a folder.
std::set<std::string> filesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(HtmlArchive, TheManifestNamesEveryFileWithItsDigestInodeAndTime) {
  TempDir dir;
  const std::string a = dir.write("A.THR", test::treeThread());
  const std::string c = dir.write("C.THR", test::hostileThread());
  const std::string site = dir.file("site");
  ASSERT_EQ(runFileclerk({a, c, "--html=" + site}).status, 0);
  // A rerun in another order rewrites the manifest.
  ASSERT_EQ(runFileclerk({c, a, "--html=" + site}).status, 0);
  // Each file with its size and digest as written, as sha256sum sees them,
  // and its inode and modification time; nothing of the last run.
  std::string expected;
  for (const std::string& name : filesIn(site)) {
    if (name == ".fileclerk-manifest") continue;
    const std::string path = site + "/" + name;
    const std::string sum = test::commandOutput("sha256sum '" + path + "'");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    expected += name + " " + std::to_string(test::fileSize(path)) + " " + sum.substr(0, 64) +
                " " + std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                std::to_string(st.st_mtim.tv_nsec) + "\n";
  }
  EXPECT_EQ(readFile(site + "/.fileclerk-manifest"), expected);
}


TEST(HtmlArchive, AnInputInTheFolderIsNeverReplaced) {
  TempDir dir;
  const std::string site = dir.file("site");
  const std::string thread = dir.write("T.THR", test::treeThread());
  ASSERT_EQ(runFileclerk({thread, "--html=" + site}).status, 0);
  // The page the run would replace is a link to the input.
  const std::string page = site + "/0001-t-thr.html";
  ASSERT_EQ(::unlink(page.c_str()), 0);
  ASSERT_EQ(::link(thread.c_str(), page.c_str()), 0);
  const test::RunOutcome run = runFileclerk({thread, "--html=" + site});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Output file is one of the input files"), std::string::npos);
  EXPECT_EQ(readFile(thread), test::treeThread());
}

}  // namespace
}  // namespace fileclerk
