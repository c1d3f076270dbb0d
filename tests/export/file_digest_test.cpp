// Tests of the SHA-256 of whole files: known digests, files that span the
// reading buffer, one hasher over many files, and paths that are no regular
// file (a pipe or a device, none of which is waited for, in
// file_digest_posix_test.cpp).
#include "export/file_digest.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace fileclerk {
namespace {

TEST(FileDigest, KnownDigestsAndTheReadingBuffer) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* expected;  // nullptr: the digest of the bytes in memory
  };
  constexpr std::size_t kBuffer = 256 * 1024;  // what one read takes
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"a million a", std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"one buffer less a byte", std::string(kBuffer - 1, '\x81'), nullptr},
      {"one buffer", std::string(kBuffer, '\x82'), nullptr},
      {"one buffer and a byte", std::string(kBuffer + 1, '\x83'), nullptr},
      {"bytes of every value", std::string("\0\x01\xFF\x7F\x80", 5), nullptr},
  };
  test::TempDir dir;
  FileHasher hasher;  // one for every file, as the database uses it
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = dir.write("f" + std::to_string(n++), c.bytes);
    const std::string expected = c.expected != nullptr ? c.expected : hexDigits(sha256Of(c.bytes));
    const std::optional<Sha256> digest = hasher.sha256(path);
    ASSERT_TRUE(digest) << c.what;
    EXPECT_EQ(hexDigits(*digest), expected) << c.what;
    const std::optional<Sha256> once = sha256OfFile(path);
    ASSERT_TRUE(once) << c.what;
    EXPECT_EQ(*once, *digest) << c.what;
  }
}

TEST(FileDigest, NoDigestOfAFolderOrAMissingFile) {
  test::TempDir dir;
  const std::string folder = dir.file("folder");
  ASSERT_TRUE(test::makeFolder(folder));
  for (const std::string& path : {folder, dir.file("missing")}) {
    EXPECT_FALSE(FileHasher().sha256(path)) << path;
    EXPECT_FALSE(sha256OfFile(path)) << path;
  }
}

TEST(FileDigest, HexDigitsAndPrefixes) {
  Sha256 digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 8 + 7);
  EXPECT_EQ(hexDigits(digest), "070f171f272f373f474f575f676f777f878f979fa7afb7bfc7cfd7dfe7eff7ff");
  EXPECT_EQ(hexPrefix(digest, 0), "");
  EXPECT_EQ(hexPrefix(digest, 8), "070f171f272f373f");
  EXPECT_EQ(hexPrefix(digest, 40), hexDigits(digest));
}

}  // namespace
}  // namespace fileclerk
