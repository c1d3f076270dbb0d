// Finding the files of a file argument on every system: wildcards, case,
// hidden names, the walk of --recursive and its order, names outside ASCII.
#include "driver/file_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

TEST(MatchesPattern, WildcardsAndCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.msg", "MAIL.MSG", true},
      {"mail.msg", "MAIL.MSG", true},
      {"MAIL.MSG", "mail.msg", true},
      {"m?il.*", "MAIL.THR", true},
      {"m?il.*", "MIL.THR", false},
      {"*", "x", true},
      {"*", "", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*a", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", false},
      {"?", "", false},
      {"\xC4*", "\xE4x", false},  // only ASCII letters fold
      {"*.msg", ".hidden.msg", false},
      {".*", ".hidden.msg", true},
      {"*", ".profile", false},
      {"a\\b:c", "A\\B:C", true},  // backslash and colon are ordinary
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchesPattern(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

// A tree whose order depends on comparing the bytes of UTF-8 names as
// unsigned: upper case before lower case, "-" before ".", a folder between
// the files of its neighbouring names, "ä" and "日本語" after every ASCII
// name; beside it a dot-file, a dot-folder and an empty folder. No two
// names differ in case alone, so that it is made alike on every system
// (and through the system's own calls, which take UTF-8 on every system).
class WalkedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"t", "t/a", "t/a/Z", "t/\xC3\xA4", "t/B", "t/.hidden", "t/empty"})
      ASSERT_EQ(platform::makeFolder(dir.file(folder)), 0) << folder;
    for (const char* file : {"t/a.msg", "t/a-b.msg", "t/_.msg", "t/0.msg", "t/\xC3\xA4.msg",
                             "t/z.msg", "t/a/Y.msg", "t/a/Z/x.msg", "t/a/b.msg",
                             "t/\xC3\xA4/\xC3\x84.msg", "t/\xC3\xA4/b.msg", "t/B/c.msg",
                             "t/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.MSG", "t/.dot.msg",
                             "t/.hidden/h.msg"}) {
      const int fd = platform::openOutput(dir.file(file), platform::OutputMode{.exclusive = true});
      ASSERT_GE(fd, 0) << file;
      ASSERT_EQ(platform::writeSome(fd, "x", 1), 1);
      platform::closeFile(fd);
    }
    base = dir.path() + "/";
  }

  // Each argument's paths from base, with "*" behind those found by walking.
  std::vector<std::vector<std::string>> found(const std::vector<std::string>& arguments,
                                              bool recursive) {
    std::vector<std::string> full;
    for (const std::string& argument : arguments) full.push_back(base + argument);
    const FoundFiles all = findFiles(full, recursive);
    std::vector<std::vector<std::string>> paths;
    for (std::size_t i = 0; i < all.size(); ++i) {
      std::vector<std::string>& these = paths.emplace_back();
      for (const FoundFile& file : all[i].files)
        these.push_back(file.path.substr(base.size()) + (file.walked ? "*" : ""));
    }
    return paths;
  }

  test::TempDir dir;
  std::string base;
};

TEST_F(WalkedTree, DepthFirstByUnsignedBytesWithoutDotNamesOrTheEmptyFolder) {
  const std::string ae = "\xC3\xA4";
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.MSG";
  struct Case {
    std::vector<std::string> arguments;
    bool recursive;
    std::vector<std::vector<std::string>> expected;
  };
  const Case cases[] = {
      {{"t"},
       true,
       {{"t/0.msg*", "t/B/c.msg*", "t/_.msg*", "t/a/Y.msg*", "t/a/Z/x.msg*", "t/a/b.msg*",
         "t/a-b.msg*", "t/a.msg*", "t/z.msg*", "t/" + ae + "/b.msg*", "t/" + ae + "/\xC3\x84.msg*",
         "t/" + ae + ".msg*", "t/" + japanese + "*"}}},
      // The argument's own folder by its wildcard (in any case of ASCII
      // letters), the folders below by the walk.
      {{"t/*.msg"},
       true,
       {{"t/0.msg", "t/B/c.msg*", "t/_.msg", "t/a/Y.msg*", "t/a/Z/x.msg*", "t/a/b.msg*",
         "t/a-b.msg", "t/a.msg", "t/z.msg", "t/" + ae + "/b.msg*", "t/" + ae + "/\xC3\x84.msg*",
         "t/" + ae + ".msg", "t/" + japanese}}},
      // A dot pattern finds dot files, but dot-folders stay closed.
      {{"t/.*"}, true, {{"t/.dot.msg"}}},
      // Only ASCII letters fold: "ä" is not "Ä", whatever the file system
      // says of them.
      {{"t/A.MSG", "t/" + ae + "/" + ae + ".MSG", "t/" + ae + "/\xC3\x84.MSG"},
       false,
       {{"t/a.msg"}, {}, {"t/" + ae + "/\xC3\x84.msg"}}},
      // A named folder without --recursive finds nothing, beside others that do.
      {{"t/B/*", "t", "t/z.msg", "t/empty"}, false, {{"t/B/c.msg"}, {}, {"t/z.msg"}, {}}},
      {{"t/empty"}, true, {{}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(found(c.arguments, c.recursive), c.expected) << c.arguments.front();
  }
}

TEST_F(WalkedTree, WalkedFilesAreNamedFromTheFolderNamedAndCarryTheirSizes) {
  const FoundFiles all = findFiles({base + "t/a", base + "t/B/c.msg"}, true);
  ASSERT_EQ(all.size(), 2u);
  ASSERT_EQ(all[0].files.size(), 3u);
  EXPECT_EQ(all[0].files[1].statusName(), "Z/x.msg");
  EXPECT_TRUE(all[0].files[1].walked);
  EXPECT_EQ(all[0].files[1].size, 1u);
  EXPECT_EQ(all[1].files[0].statusName(), "c.msg");
  EXPECT_FALSE(all[1].files[0].walked);
}

}  // namespace
}  // namespace fileclerk
