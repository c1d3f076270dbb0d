// The SHA-256 of whole files refuses what is no regular file and never
// waits for it: a FIFO with no writer, and a device. POSIX only (mkfifo).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "export/file_digest.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

TEST(FileDigest, NoDigestOfAPipeOrADevice) {
  test::TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A pipe with no writer would block a reader that waits for one.
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    EXPECT_FALSE(FileHasher().sha256(path)) << path;
    EXPECT_FALSE(sha256OfFile(path)) << path;
  }
}

}  // namespace
}  // namespace fileclerk
