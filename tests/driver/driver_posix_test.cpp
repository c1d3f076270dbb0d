// A whole run's output file where only POSIX systems have what it meets: a
// symbolic link, and device nodes of the test's own (a null and a full
// device). The rest of the run's tests are in driver_test.cpp.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "writer/cabinet_writer.h"

namespace fileclerk {
namespace {

using test::runFileclerk;
using test::TempDir;

// A valid display article: a common header and its text.
std::string articleBytes(const std::string& text = "Some text.") {
  writer::CommonHeaderFields layout;
  layout.fileType = FILE_DISPLAY_ARTICLE;
  layout.presentationSize = static_cast<std::uint32_t>(text.size());
  writer::ByteWriter w;
  writer::writeCommonHeader(w, layout);
  w.bytes(text);
  return w.str();
}

TEST(Run, EmptyOutputThroughALinkLeavesTheLinkAndItsTarget) {
  TempDir dir;
  dir.write("bad.msg", "garbage");
  // Through a symbolic link: the link and its target stay, to a file that
  // was there and to one that the run made behind the link.
  const std::string target = dir.write("target.txt", "old\n");
  ASSERT_EQ(::symlink(target.c_str(), dir.file("link.txt").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("made.txt").c_str(), dir.file("dangling.txt").c_str()), 0);
  for (const char* link : {"link.txt", "dangling.txt"}) {
    auto r = runFileclerk({dir.file("bad.msg"), "/O:" + dir.file(link)});
    EXPECT_EQ(r.status, 0) << link;
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file(link).c_str(), &st), 0) << link;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  EXPECT_TRUE(test::fileExists(target));
  EXPECT_TRUE(test::fileExists(dir.file("made.txt")));
}

// Device nodes of the test's own: never the machine's, since a build that
// still deleted an empty output file would remove them.
std::string makeDevice(const TempDir& dir, const char* name, unsigned minor) {
  std::string path = dir.file(name);
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return {};
  return path;
}

TEST(Run, DeviceAsOutputIsWrittenAndLeftAlone) {
  TempDir dir;
  std::string null = makeDevice(dir, "null", 3);
  if (null.empty()) GTEST_SKIP() << "cannot exist here: mknod needs privileges";
  dir.write("a.art", articleBytes());
  auto r = runFileclerk({dir.file("a.art"), "/O:" + null});
  EXPECT_EQ(r.status, 0);
  struct stat st {};
  ASSERT_EQ(::stat(null.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(Run, FullDiskEndsWithStatusFive) {
  TempDir dir;
  std::string full = makeDevice(dir, "full", 7);
  if (full.empty()) GTEST_SKIP() << "cannot exist here: mknod needs privileges";
  dir.write("a.art", articleBytes());
  auto r = runFileclerk({dir.file("a.art"), "/DB", "/O:" + full});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "\nError: Output could not be written (" + full +
                       ": No space left on device).\n");
  struct stat st {};
  ASSERT_EQ(::stat(full.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
}  // namespace fileclerk
