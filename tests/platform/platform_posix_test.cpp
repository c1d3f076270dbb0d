// What the platform layer tells of files and folders on POSIX: links, hard
// links and devices are made here with the POSIX calls.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

#include "support/test_support.h"

namespace fileclerk::platform {
namespace {

// The cores the process may run on, as the system's own tool counts them:
// the affinity mask, not the count of the machine.
TEST(Cores, AsManyAsTheProcessMayRunOn) {
  EXPECT_EQ(platform::availableCores(), std::stoi(test::commandOutput("nproc")));
}

TEST(FileIdentity, TellsFilesApartAndKnowsALinkForItsTarget) {
  test::TempDir dir;
  const std::string a = dir.write("A.MSG", "one");
  const std::string b = dir.write("B.MSG", "one");
  std::filesystem::create_hard_link(a, dir.file("HARD.MSG"));
  std::filesystem::create_symlink("A.MSG", dir.file("LINK.MSG"));

  FileInfo ia, ib, hard, link, linkItself;
  ASSERT_TRUE(statPath(a, ia));
  ASSERT_TRUE(statPath(b, ib));
  ASSERT_TRUE(statPath(dir.file("HARD.MSG"), hard));
  ASSERT_TRUE(statPath(dir.file("LINK.MSG"), link, true));
  ASSERT_TRUE(statPath(dir.file("LINK.MSG"), linkItself, false));
  EXPECT_NE(ia.id, ib.id);  // same size, same bytes, two files
  EXPECT_EQ(ia.id, hard.id);
  EXPECT_EQ(ia.id, link.id);
  EXPECT_TRUE(link.regular());
  EXPECT_EQ(linkItself.kind, Kind::Link);
  EXPECT_NE(linkItself.id, ia.id);
  EXPECT_EQ(ia.size, 3u);

  const int fd = openRegular(a);
  ASSERT_GE(fd, 0);
  FileInfo open;
  ASSERT_TRUE(statDescriptor(fd, open));
  EXPECT_EQ(open.id, ia.id);
  EXPECT_EQ(open.modifiedNs(), ia.modifiedNs());
  closeFile(fd);
}

TEST(RegularFiles, OnlyARegularFileOpensAndNoOffsetIsTooFar) {
  test::TempDir dir;
  const std::string file = dir.write("MAIL.MSG", "VIS000");
  struct Case {
    std::string path;
    int error;
  };
  const Case refused[] = {
      {dir.path(), EINVAL},             // a folder
      {"/dev/null", EINVAL},            // a device
      {dir.file("GONE.MSG"), ENOENT},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path);
    errno = 0;
    EXPECT_EQ(openRegular(c.path), -1);
    EXPECT_EQ(errno, c.error);
  }
  const int fd = openRegular(file);
  ASSERT_GE(fd, 0);
  char bytes[8] = {};
  EXPECT_EQ(readAt(fd, bytes, sizeof bytes, 3), 3);
  EXPECT_EQ(std::string(bytes, 3), "000");
  // A damaged length may move a reader past anything a file can hold: it
  // then finds the end, not an error.
  EXPECT_EQ(readAt(fd, bytes, sizeof bytes, std::numeric_limits<std::uint64_t>::max() - 1), 0);
  closeFile(fd);
}

TEST(Folders, ListsEveryEntryOnceWithItsKind) {
  test::TempDir dir;
  dir.write("MAIL.MSG", "x");
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_symlink("sub", dir.file("link"));
  const Folder folder = Folder::open(dir.path());
  ASSERT_TRUE(folder.isOpen());
  FolderReader reader(folder);
  ASSERT_TRUE(reader.isOpen());
  std::set<std::string> names;
  FolderEntry entry;
  while (reader.next(entry)) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    FileInfo info;
    ASSERT_TRUE(folder.statEntry(entry.name, info, false));
    // A listing that tells the kind tells the right one.
    if (entry.kind != Kind::Unknown) {
      EXPECT_EQ(entry.kind, info.kind) << entry.name;
    }
  }
  EXPECT_EQ(reader.error(), 0);
  EXPECT_EQ(names, (std::set<std::string>{"MAIL.MSG", "link", "sub"}));
  // A link to a folder is not walked into.
  EXPECT_FALSE(folder.child("link").isOpen());
  EXPECT_TRUE(folder.child("sub").isOpen());
  FileInfo up, top;
  ASSERT_TRUE(folder.child("sub").parent().info(up));
  ASSERT_TRUE(folder.info(top));
  EXPECT_EQ(up.id, top.id);
}

}  // namespace
}  // namespace fileclerk::platform
