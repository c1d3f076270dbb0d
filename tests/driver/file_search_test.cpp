// Finding the files of a file argument: wildcards, case, hidden names,
// regular files only, order.
#include "driver/file_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

TEST(FindMatchingFiles, SortedRegularFilesWithTheDirectoryAsTyped) {
  test::TempDir dir;
  for (const char* name : {"b.msg", "A.MSG", "c.MSG", ".d.msg", "e.txt"}) dir.write(name, "x");
  ASSERT_EQ(::mkdir(dir.file("sub.msg").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("b.msg", dir.file("link.msg").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.file("dangling.msg").c_str()), 0);

  std::string base = dir.path() + "/";
  EXPECT_EQ(findMatchingFiles(base + "*.msg"),
            (std::vector<std::string>{base + "A.MSG", base + "b.msg", base + "c.MSG",
                                      base + "link.msg"}));
  EXPECT_EQ(findMatchingFiles(base + "B.MSG"), std::vector<std::string>{base + "b.msg"});
  EXPECT_EQ(findMatchingFiles(base + ".*"), std::vector<std::string>{base + ".d.msg"});
  EXPECT_TRUE(findMatchingFiles(base + "sub.msg").empty());
  EXPECT_TRUE(findMatchingFiles(base + "nothing*").empty());
  EXPECT_TRUE(findMatchingFiles(base).empty());
  EXPECT_TRUE(findMatchingFiles(base + "missing/*.msg").empty());
}

TEST(FindAllMatchingFiles, EachPatternAsAloneAcrossFolders) {
  // Patterns of two folders interleaved, a name given twice, a name in two
  // cases, a missing folder and an empty last component: every pattern gets
  // exactly the matches it gets when searched alone.
  test::TempDir one;
  test::TempDir two;
  for (const char* name : {"a.msg", "A.MSG", "b.thr", ".c.msg"}) one.write(name, "x");
  for (const char* name : {"a.msg", "d.sty"}) two.write(name, "x");
  const std::string p1 = one.path() + "/";
  const std::string p2 = two.path() + "/";
  const std::vector<std::string> patterns = {
      p1 + "a.msg", p2 + "*",     p1 + "B.THR", p1 + "a.msg", p2 + "A.MSG",
      p1 + "*",     p1 + "gone/x", p1,         p1 + "*.MSG", p1 + ".*"};
  const auto all = findAllMatchingFiles(patterns);
  ASSERT_EQ(all.size(), patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    EXPECT_EQ(all[i], findMatchingFiles(patterns[i])) << patterns[i];
  }
  EXPECT_EQ(all[0], (std::vector<std::string>{p1 + "A.MSG", p1 + "a.msg"}));
  EXPECT_EQ(all[1], (std::vector<std::string>{p2 + "a.msg", p2 + "d.sty"}));
  EXPECT_EQ(all[3], all[0]);
  EXPECT_TRUE(all[6].empty());
  EXPECT_TRUE(all[7].empty());
  EXPECT_EQ(all[9], std::vector<std::string>{p1 + ".c.msg"});
  EXPECT_TRUE(findAllMatchingFiles({}).empty());
}

TEST(FindMatchingFiles, BareNamesInTheCurrentFolder) {
  test::TempDir dir;
  dir.write("Note.MSG", "x");
  std::string cwd(4096, '\0');
  ASSERT_NE(::getcwd(cwd.data(), cwd.size()), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  auto found = findMatchingFiles("note.msg");
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  EXPECT_EQ(found, std::vector<std::string>{"Note.MSG"});
}

TEST(FileNamePart, AfterTheLastSlash) {
  EXPECT_EQ(fileNamePart("/a/b/C.MSG"), "C.MSG");
  EXPECT_EQ(fileNamePart("C.MSG"), "C.MSG");
  EXPECT_EQ(fileNamePart("a\\b"), "a\\b");
  EXPECT_EQ(fileNamePart("dir/"), "");
}

}  // namespace
}  // namespace fileclerk
