// Finding the files of a file argument where POSIX shows more: symbolic
// links to files and folders, loops, names in two cases side by side and
// bytes that are no UTF-8, the current folder changed. (What every system
// has is tested in file_search_test.cpp.)
#include "driver/file_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace fileclerk {
namespace {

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

TEST(FindFiles, NamedFilesCarryTheSizesOfWhatTheyName) {
  // Named one by one, as a shell's expansion names them: a name in two
  // cases finds both entries, each with its own size; a link the size of
  // the file it leads to; a missing name and a folder no file.
  test::TempDir dir;
  dir.write("a.msg", "1");
  dir.write("A.MSG", "22");
  dir.write("b.msg", "4444");
  ASSERT_EQ(::symlink("b.msg", dir.file("link.msg").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("sub.msg").c_str(), 0755), 0);
  const std::string base = dir.path() + "/";
  const FoundFiles found =
      findFiles({base + "a.msg", base + "link.msg", base + "gone.msg", base + "sub.msg",
                 base + "B.MSG"},
                false);
  ASSERT_EQ(found.size(), 5u);
  struct Expected {
    std::size_t argument;
    std::size_t file;
    std::string path;
    std::uint64_t size;
  } expected[] = {
      {0, 0, base + "A.MSG", 2},
      {0, 1, base + "a.msg", 1},
      {1, 0, base + "link.msg", 4},
      {4, 0, base + "b.msg", 4},
  };
  ASSERT_EQ(found[0].files.size(), 2u);
  ASSERT_EQ(found[1].files.size(), 1u);
  EXPECT_TRUE(found[2].files.empty());
  EXPECT_TRUE(found[3].files.empty());
  EXPECT_EQ(found[3].folder, base + "sub.msg");
  ASSERT_EQ(found[4].files.size(), 1u);
  for (const Expected& e : expected) {
    const FoundFile file = found[e.argument].files[e.file];
    EXPECT_EQ(file.path, e.path);
    EXPECT_EQ(file.size, e.size) << e.path;
    EXPECT_FALSE(file.walked) << e.path;
  }
}

// A folder tree: files at two depths, a dot-folder, a symbolic link to a
// folder and one back to the folder above (a loop), a link to a file, files
// that are no filing-cabinet files, and an empty folder.
class FolderTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"tree", "tree/b", "tree/b/d", "tree/.hidden", "tree/empty"})
      ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0) << folder;
    for (const char* file : {"tree/a.msg", "tree/b/c.msg", "tree/b/d/e.msg", "tree/b/notes.txt",
                             "tree/readme.txt", "tree/.hidden/h.msg", "tree/.dot.msg"})
      dir.write(file, "x");
    ASSERT_EQ(::symlink("b", dir.file("tree/link-to-b").c_str()), 0);
    ASSERT_EQ(::symlink("..", dir.file("tree/b/loop").c_str()), 0);
    ASSERT_EQ(::symlink("b/c.msg", dir.file("tree/z.msg").c_str()), 0);
    base = dir.path() + "/";
  }

  // The paths found for argument, each with "*" behind it when it was
  // found by walking a folder.
  std::vector<std::string> found(const std::string& argument, bool recursive) {
    const FoundFiles all = findFiles({argument}, recursive);
    EXPECT_EQ(all.size(), 1u);
    std::vector<std::string> paths;
    for (const FoundFile& file : all[0].files)
      paths.push_back(file.path.substr(base.size()) + (file.walked ? "*" : ""));
    return paths;
  }

  test::TempDir dir;
  std::string base;
};

TEST_F(FolderTree, NamedFolderIsWalkedOnlyWhenRecursive) {
  const auto plain = findFiles({base + "tree", base + "tree/"}, false);
  EXPECT_TRUE(plain[0].files.empty());
  EXPECT_EQ(plain[0].folder, base + "tree");
  EXPECT_EQ(plain[1].folder, base + "tree");

  // Depth first, each folder's entries by name; the dot-folder, the link to
  // a folder and the loop are not entered; the link to a file is a file.
  const std::vector<std::string> tree = {"tree/a.msg*",        "tree/b/c.msg*",
                                         "tree/b/d/e.msg*",    "tree/b/notes.txt*",
                                         "tree/readme.txt*",   "tree/z.msg*"};
  EXPECT_EQ(found(base + "tree", true), tree);
  EXPECT_EQ(found(base + "tree/", true), tree);
  EXPECT_TRUE(findFiles({base + "tree"}, true)[0].folder.empty());
  EXPECT_TRUE(found(base + "tree/empty", true).empty());
}

TEST_F(FolderTree, WildcardsAreMatchedInEverySubfolder) {
  EXPECT_EQ(found(base + "tree/*.msg", false),
            (std::vector<std::string>{"tree/a.msg", "tree/z.msg"}));
  // The matches in the argument's own folder are named by it; those below
  // are found by the walk.
  EXPECT_EQ(found(base + "tree/*.MSG", true),
            (std::vector<std::string>{"tree/a.msg", "tree/b/c.msg*", "tree/b/d/e.msg*",
                                      "tree/z.msg"}));
  EXPECT_EQ(found(base + "tree/?.msg", true),
            (std::vector<std::string>{"tree/a.msg", "tree/b/c.msg*", "tree/b/d/e.msg*",
                                      "tree/z.msg"}));
  // A dot pattern finds dot files, but dot-folders stay closed.
  EXPECT_EQ(found(base + "tree/.*", true), std::vector<std::string>{"tree/.dot.msg"});
  // A name without a wildcard is that file only.
  EXPECT_EQ(found(base + "tree/A.MSG", true), std::vector<std::string>{"tree/a.msg"});
}

TEST_F(FolderTree, FoldersNamedOnTheCommandLineAreEnteredWhateverTheyAre) {
  // Named, a dot-folder and a link to a folder are walked.
  EXPECT_EQ(found(base + "tree/.hidden", true), std::vector<std::string>{"tree/.hidden/h.msg*"});
  EXPECT_EQ(found(base + "tree/link-to-b", true),
            (std::vector<std::string>{"tree/link-to-b/c.msg*", "tree/link-to-b/d/e.msg*",
                                      "tree/link-to-b/notes.txt*"}));
  // The sizes of the files come with them, for the progress of the run.
  dir.write("tree/b/d/e.msg", "12345");
  const auto all = findFiles({base + "tree/b/d"}, true);
  ASSERT_EQ(all[0].files.size(), 1u);
  EXPECT_EQ(all[0].files[0].size, 5u);
}

// Names whose order depends on comparing bytes as unsigned: upper case
// before lower case, "-" before ".", a folder between the files of its
// neighbouring names, and bytes above 0x7F after every ASCII character.
class SortedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"t", "t/a", "t/a/Z", "t/\xE4", "t/B"})
      ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0) << folder;
    for (const char* file : {"t/a.msg", "t/a-b.msg", "t/A.MSG", "t/b.msg", "t/_.msg", "t/0.msg",
                             "t/\xE4.msg", "t/z.msg", "t/a/y.msg", "t/a/Z/x.msg", "t/a/Y.msg",
                             "t/\xE4/\xC4.msg", "t/\xE4/a.msg", "t/B/c.msg"})
      dir.write(file, "x");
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

TEST_F(SortedTree, WalkOrderIsByUnsignedBytesDepthFirst) {
  struct Case {
    std::vector<std::string> arguments;
    bool recursive;
    std::vector<std::vector<std::string>> expected;
  } cases[] = {
      {{"t"},
       true,
       {{"t/0.msg*", "t/A.MSG*", "t/B/c.msg*", "t/_.msg*", "t/a/Y.msg*", "t/a/Z/x.msg*",
         "t/a/y.msg*", "t/a-b.msg*", "t/a.msg*", "t/b.msg*", "t/z.msg*", "t/\xE4/a.msg*",
         "t/\xE4/\xC4.msg*", "t/\xE4.msg*"}}},
      // The argument's own folder by its wildcard, the folders below by the
      // walk; "A*" matches both cases.
      {{"t/a*"}, true, {{"t/A.MSG", "t/a-b.msg", "t/a.msg", "t/\xE4/a.msg*"}}},
      {{"t/*.msg"},
       true,
       {{"t/0.msg", "t/A.MSG", "t/B/c.msg*", "t/_.msg", "t/a/Y.msg*", "t/a/Z/x.msg*",
         "t/a/y.msg*", "t/a-b.msg", "t/a.msg", "t/b.msg", "t/z.msg", "t/\xE4/a.msg*",
         "t/\xE4/\xC4.msg*", "t/\xE4.msg"}}},
      // A name without wildcards: each name equal to it but for case (only
      // ASCII letters fold), in byte order; arguments of one folder share
      // its listing and keep their own files.
      {{"t/A.msg", "t/a/y.MSG", "t/\xC4.MSG", "t/B.MSG", "t/a.msg"},
       false,
       {{"t/A.MSG", "t/a.msg"}, {"t/a/Y.msg", "t/a/y.msg"}, {}, {"t/b.msg"},
        {"t/A.MSG", "t/a.msg"}}},
      // A named folder without --recursive finds nothing, beside others that do.
      {{"t/B/*", "t", "t/z.msg"}, false, {{"t/B/c.msg"}, {}, {"t/z.msg"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(found(c.arguments, c.recursive), c.expected) << c.arguments.front();
  }
}

TEST_F(SortedTree, ListKeepsEveryArgumentsFilesWhenOneIsTakenOut) {
  FoundFiles all = findFiles({base + "t/a", base + "t", base + "t/B/c.msg"}, true);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].folder, "");
  ASSERT_EQ(all.all().size(), 3u + 14u + 1u);
  // Each walked file is named from the folder its argument named.
  EXPECT_EQ(all[0].files[2].statusName(), "y.msg");
  EXPECT_EQ(all[1].files[5].statusName(), "a/Z/x.msg");
  EXPECT_EQ(all[2].files[0].statusName(), "c.msg");
  EXPECT_FALSE(all[2].files[0].walked);

  // Taking out a file of the first argument moves nothing else.
  const auto paths = [&] {
    std::vector<std::string> these;
    for (const FoundFile& file : all.all()) these.push_back(file.path);
    return these;
  };
  std::vector<std::string> before = paths();
  all.remove(1);
  before.erase(before.begin() + 1);
  EXPECT_EQ(paths(), before);
  EXPECT_EQ(all[0].files.size(), 2u);
  EXPECT_EQ(all[1].files.size(), 14u);
  EXPECT_EQ(all[1].files[0].path, base + "t/0.msg");
  EXPECT_EQ(all[2].files[0].path, base + "t/B/c.msg");
  std::string path;
  all.pathOf(all.all().size() - 1, path);
  EXPECT_EQ(path, base + "t/B/c.msg");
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
