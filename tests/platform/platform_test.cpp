// What the platform layer tells of files, folders and failed writes.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/test_support.h"

namespace fileclerk::platform {
namespace {

TEST(FileIdentity, OrdersByVolumeThenEveryPartOfTheIndex) {
  const FileId ids[] = {{1, 0, 5}, {1, 1, 0}, {2, 0, 0}, {0, 0, 9}, {1, 0, 4}};
  const std::set<FileId> sorted(std::begin(ids), std::end(ids));
  EXPECT_EQ(sorted.size(), 5u);  // none equal to another
  const std::vector<FileId> expected = {{0, 0, 9}, {1, 0, 4}, {1, 0, 5}, {1, 1, 0}, {2, 0, 0}};
  EXPECT_EQ(std::vector<FileId>(sorted.begin(), sorted.end()), expected);
  // Two files of one index on two volumes, or of one low half of a 128-bit
  // index, are two files.
  EXPECT_NE((FileId{1, 0, 7}), (FileId{2, 0, 7}));
  EXPECT_NE((FileId{1, 0, 7}), (FileId{1, 3, 7}));
}

TEST(WriteErrors, AClosedPipeOnEitherSystemEndsTheRunQuietly) {
  EXPECT_EQ(writeErrorKind(0), WriteError::None);
  EXPECT_EQ(writeErrorKind(EPIPE), WriteError::ClosedPipe);
  EXPECT_EQ(writeErrorKind(ENOSPC), WriteError::NoSpace);
  EXPECT_EQ(writeErrorKind(EIO), WriteError::Other);
  EXPECT_EQ(writeErrorKind(EINVAL), WriteError::Other);

  struct Case {
    unsigned long code;
    bool onPipe;
    int error;
  };
  const Case cases[] = {
      {232, false, EPIPE},   // the pipe is being closed
      {109, false, EPIPE},   // the pipe has been ended
      {233, true, EPIPE},    // no process at the other end
      {87, true, EPIPE},     // an invalid parameter, from a pipe
      {87, false, EINVAL},   // the same from a file
      {112, false, ENOSPC},  {39, false, ENOSPC},
      {2, false, ENOENT},    {3, false, ENOENT},  {123, false, ENOENT},
      {80, false, EEXIST},   {183, false, EEXIST},
      {5, false, EACCES},    {32, false, EACCES},
      {206, false, ENAMETOOLONG},
      {0xDEAD, false, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(errnoOfWindowsError(c.code, c.onPipe), c.error);
  }
}

TEST(Digest, TheSystemsSha256OfKnownBytes) {
  struct Case {
    std::string bytes;
    std::string hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    Sha256Context ctx;
    // In pieces of uneven size, as a file's blocks arrive.
    for (std::size_t at = 0; at < c.bytes.size(); at += 4099)
      ctx.update(c.bytes.data() + at, std::min<std::size_t>(4099, c.bytes.size() - at));
    Sha256Digest digest{};
    ASSERT_TRUE(ctx.finish(digest));
    std::string hex;
    for (std::uint8_t b : digest) {
      hex += "0123456789abcdef"[b >> 4];
      hex += "0123456789abcdef"[b & 15];
    }
    EXPECT_EQ(hex, c.hex);
  }
}


// Every file had the identity of every other on Windows once (a second run
// into the same database was refused as writing into its input): two files
// of the same bytes are two, and one file under two names or opened is one.
TEST(FileIdentity, TwoFilesAreTwoAndOneFileUnderTwoNamesIsOne) {
  test::TempDir dir;
  const std::string a = dir.write("A.MSG", "one");
  const std::string b = dir.write("B.MSG", "one");
  std::filesystem::create_hard_link(a, dir.file("HARD.MSG"));
  std::filesystem::create_directory(dir.file("sub"));

  FileInfo ia, ib, hard, sub, again;
  ASSERT_TRUE(statPath(a, ia));
  ASSERT_TRUE(statPath(b, ib));
  ASSERT_TRUE(statPath(dir.file("HARD.MSG"), hard));
  ASSERT_TRUE(statPath(dir.file("sub"), sub));
  // The same file named another way: "/" for "\" on Windows, "./" inserted.
  ASSERT_TRUE(statPath(dir.path() + "/./A.MSG", again));
  EXPECT_NE(ia.id, ib.id);
  EXPECT_NE(ia.id, sub.id);
  EXPECT_EQ(ia.id, hard.id);
  EXPECT_EQ(ia.id, again.id);
  EXPECT_TRUE(ia.regular());
  EXPECT_TRUE(sub.folder());
  EXPECT_EQ(ia.size, 3u);

  const int fd = openRegular(a);
  ASSERT_GE(fd, 0);
  FileInfo open;
  ASSERT_TRUE(statDescriptor(fd, open));
  EXPECT_EQ(open.id, ia.id);
  EXPECT_EQ(open.modifiedNs(), ia.modifiedNs());
  closeFile(fd);
}

// Only a regular file on disk opens for reading: not a folder, not a device
// (on Windows a reserved name in any case and with any extension, which is
// the device wherever it is named), not what is missing.
TEST(RegularFiles, OnlyARegularFileOnDiskOpens) {
  test::TempDir dir;
  struct Case {
    std::string path;
    int error;
  };
  std::vector<Case> refused = {{dir.path(), EINVAL}, {dir.file("GONE.MSG"), ENOENT}};
  if (systemPathStyle() == PathStyle::Windows) {
    for (const char* device : {"NUL", "nul.msg", "CON", "Com1.txt", "LPT1.MSG", "aux"}) {
      refused.push_back({device, EINVAL});
      refused.push_back({dir.file(device), EINVAL});
    }
  } else {
    refused.push_back({"/dev/null", EINVAL});
  }
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path);
    errno = 0;
    const int fd = openRegular(c.path);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, c.error);
    if (fd >= 0) closeFile(fd);
  }
}

// Sizes and offsets are 64-bit on every system: a file of more than 4 GiB
// (sparse, so that it costs no disk) is read at its far end and has its
// size, where 32-bit calls once failed from 2 GiB on.
TEST(RegularFiles, OffsetsAndSizesBeyondFourGibibytes) {
  test::TempDir dir;
  const std::string path = dir.file("BIG.MSG");
  constexpr std::uint64_t kFar = (5ull << 30) + 123;
  {
    const int fd = openOutput(path, OutputMode{.exclusive = true});
    ASSERT_GE(fd, 0);
    EXPECT_EQ(writeAt(fd, "VIS", 3, 0), 3);
    EXPECT_EQ(writeAt(fd, "end", 3, kFar), 3);
    ASSERT_TRUE(closeFile(fd));
  }
  FileInfo info;
  ASSERT_TRUE(statPath(path, info));
  EXPECT_EQ(info.size, kFar + 3);
  const int fd = openRegular(path);
  ASSERT_GE(fd, 0);
  FileInfo open;
  ASSERT_TRUE(statDescriptor(fd, open));
  EXPECT_EQ(open.size, kFar + 3);
  char bytes[8] = {};
  EXPECT_EQ(readAt(fd, bytes, sizeof bytes, kFar), 3);
  EXPECT_EQ(std::string(bytes, 3), "end");
  EXPECT_EQ(readAt(fd, bytes, 3, (2ull << 30) + 1), 3);  // the hole reads as zeros
  EXPECT_EQ(std::string(bytes, 3), std::string(3, '\0'));
  EXPECT_EQ(readAt(fd, bytes, sizeof bytes, kFar + 3), 0);
  closeFile(fd);
}

}  // namespace
}  // namespace fileclerk::platform
