// What the platform layer tells of files, folders and failed writes.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace fileclerk::platform
