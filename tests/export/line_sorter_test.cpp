// The lines of the archive's manifest sorted through a scratch file: the
// order of the keys and the last line of a key hold however the lines fall
// into runs, and a scratch file that cannot be had is told, not passed over.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "export/line_sorter.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

int scratchFile() {
  std::string stem = platform::temporaryFolder() + "/fileclerk-sort-";
  return platform::createScratch(stem);
}

std::vector<std::string> sorted(LineSorter& sorter) {
  std::vector<std::string> lines;
  EXPECT_TRUE(sorter.forEach([&](std::string_view key, std::string_view line) {
    EXPECT_EQ(key, lineKey(line));
    lines.emplace_back(line);
  }));
  return lines;
}

TEST(LineSorter, KeysInOrderAndTheLastLineOfAKeyWinsInAnyRunSize) {
  // Names that sort apart from the order they came in, a name given again
  // within one run and across runs, a key that is a prefix of another.
  const std::vector<std::string> lines = {
      "b.html 1\n", "a.html 1\n", "10-x.html 1\n", "9-x.html 1\n", "b.html 2\n",
      "a 1\n",      "a.html 2\n", "c.html\n",      "b.html 3\n",   "a.html-2 1\n",
  };
  std::map<std::string, std::string> expected;  // by key, the last line
  for (const std::string& line : lines) expected[std::string(lineKey(line))] = line;
  std::vector<std::string> want;
  for (const auto& [key, line] : expected) want.push_back(line);
  // From every line a run of its own to all lines in one.
  for (const std::size_t runBytes : {1u, 12u, 30u, 64u, 1u << 20}) {
    SCOPED_TRACE(runBytes);
    LineSorter sorter(scratchFile, runBytes);
    for (const std::string& line : lines) ASSERT_TRUE(sorter.add(line));
    EXPECT_EQ(sorted(sorter), want);
  }
}

TEST(LineSorter, LinesAddedAfterAReadCountAtTheNextRead) {
  LineSorter sorter(scratchFile, 16);
  EXPECT_TRUE(sorter.empty());
  EXPECT_TRUE(sorted(sorter).empty());
  ASSERT_TRUE(sorter.add("m.html 1\n"));
  ASSERT_TRUE(sorter.add("z.html 1\n"));
  EXPECT_EQ(sorted(sorter), (std::vector<std::string>{"m.html 1\n", "z.html 1\n"}));
  ASSERT_TRUE(sorter.add("a.html 1\n"));
  ASSERT_TRUE(sorter.add("m.html 2\n"));
  EXPECT_EQ(sorted(sorter), (std::vector<std::string>{"a.html 1\n", "m.html 2\n", "z.html 1\n"}));
}

TEST(LineSorter, ManyLinesInManyRunsComeBackEachOnce) {
  // 20,000 names given twice, the second time in reverse: thousands of
  // runs, merged; each name's second line wins.
  LineSorter sorter(scratchFile, 4096);
  constexpr int kNames = 20000;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kNames; ++i) {
      const int n = pass == 0 ? i : kNames - 1 - i;
      ASSERT_TRUE(sorter.add(std::to_string(n) + "-page.html " + std::to_string(pass) + "\n"));
    }
  }
  std::string last;
  std::size_t count = 0;
  ASSERT_TRUE(sorter.forEach([&](std::string_view key, std::string_view line) {
    EXPECT_LT(last, std::string(key));
    EXPECT_EQ(line.substr(line.size() - 2), "1\n") << line;
    last = std::string(key);
    ++count;
  }));
  EXPECT_EQ(count, static_cast<std::size_t>(kNames));
}

TEST(LineSorter, AScratchFileThatCannotBeHadFailsTheSortAndSaysWhy) {
  LineSorter sorter([] {
    errno = ENOSPC;
    return -1;
  }, 8);
  // The first line waits in memory; the second needs the scratch file.
  EXPECT_TRUE(sorter.add("a.html 1\n"));
  EXPECT_FALSE(sorter.add("b.html 1\n"));
  EXPECT_EQ(sorter.error(), ENOSPC);
  EXPECT_FALSE(sorter.add("c.html 1\n"));
  EXPECT_FALSE(sorter.forEach([](std::string_view, std::string_view) { FAIL(); }));
}

}  // namespace
}  // namespace fileclerk
