// The text of the progress line: counts, sizes, and the current file's name
// in its visible form, never as wide as the terminal.
#include "driver/progress.h"

#include <gtest/gtest.h>

#include "report/output.h"

namespace fileclerk {
namespace {

TEST(ProgressText, CountsSizesAndTheNameCutToTheWidth) {
  struct Case {
    std::uint64_t done, found, bytesDone, bytesFound;
    std::string name;
    std::size_t width;
    std::string text;
  } cases[] = {
      {3, 40, 512, 1023, "A.MSG", 80, "3 of 40 files, 512 B of 1023 B, A.MSG"},
      {1, 2, 1536, 5u << 20, "B.MSG", 80, "1 of 2 files, 1.5 KiB of 5.0 MiB, B.MSG"},
      {0, 1, 0, 3ull << 30, "C.MSG", 80, "0 of 1 file, 0 B of 3.0 GiB, C.MSG"},
      // Cut one column before the edge: a line that wraps cannot be taken
      // back. Characters are cut whole.
      {1, 2, 0, 0, "LONGNAME.MSG", 26, "1 of 2 files, 0 B of 0 B,"},
      {1, 2, 0, 0, "LONGNAME.MSG", 30, "1 of 2 files, 0 B of 0 B, LON"},
      {1, 2, 0, 0, "\xC3\x84\xC3\x96\xC3\x9C.msg", 30, "1 of 2 files, 0 B of 0 B, \xC3\x84\xC3\x96\xC3\x9C"},
      {1, 2, 0, 0, "x", 10, "1 of 2 fi"},
      // The name's control characters are shown, never sent.
      {1, 2, 0, 0, "a\x1B[2J", 80, "1 of 2 files, 0 B of 0 B, a\u241B[2J"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progressText(c.done, c.found, c.bytesDone, c.bytesFound, c.name, c.width,
                           ControlStyle::Pictures),
              c.text)
        << c.name << " " << c.width;
  }
  // In the caret form of the /ANSI and /CP437 output.
  EXPECT_EQ(progressText(1, 2, 0, 0, "a\x1B[2J", 80, ControlStyle::Caret),
            "1 of 2 files, 0 B of 0 B, a^[[2J");
}

}  // namespace
}  // namespace fileclerk
