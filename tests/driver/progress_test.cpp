// The text of the progress line: counts, sizes, the share of the bytes, the
// rate and the time left once they mean something, and the current file's
// name in its visible form, never as wide as the terminal.
#include "driver/progress.h"

#include <gtest/gtest.h>

#include "report/output.h"

namespace fileclerk {
namespace {

TEST(ProgressText, CountsSizesShareRateTimeLeftAndTheNameCutToTheWidth) {
  struct Case {
    std::uint64_t done, found, bytesDone, bytesFound;
    double seconds;
    std::string name;
    std::size_t width;
    std::string text;
  } cases[] = {
      // In the first seconds: no rate yet, and so no time left.
      {3, 40, 512, 1023, 1.5, "A.MSG", 80, "3 of 40 files, 512 B of 1023 B, 50%, A.MSG"},
      {1, 2, 1536, 5u << 20, 0, "B.MSG", 80, "1 of 2 files, 1.5 KiB of 5.0 MiB, 0%, B.MSG"},
      // Whole percents rounded down, 100% only at the end.
      {1, 2, 999, 1000, 0, "C.MSG", 80, "1 of 2 files, 999 B of 1000 B, 99%, C.MSG"},
      // Only empty files: no share to show.
      {1, 2, 0, 0, 5, "E.MSG", 80, "1 of 2 files, 0 B of 0 B, E.MSG"},
      // Nothing read yet after the first seconds: no rate either.
      {0, 1, 0, 3ull << 30, 10, "C.MSG", 80, "0 of 1 file, 0 B of 3.0 GiB, 0%, C.MSG"},
      // The rate from what was read in the time so far, the time left from
      // the rest at that rate.
      {5, 10, 4u << 20, 10u << 20, 4, "D.MSG", 80,
       "5 of 10 files, 4.0 MiB of 10.0 MiB, 40%, 1.0 MiB/s, 0:06 left, D.MSG"},
      {1, 900, 1u << 20, 4000u << 20, 2, "F.MSG", 90,
       "1 of 900 files, 1.0 MiB of 3.9 GiB, 0%, 512.0 KiB/s, 2:13:18 left, F.MSG"},
      {2, 3, 600, 6600, 3, "G.MSG", 80, "2 of 3 files, 600 B of 6.4 KiB, 9%, 200 B/s, 0:30 left, G.MSG"},
      // All read: no time left to tell.
      {2, 2, 2048, 2048, 2, "H.MSG", 80, "2 of 2 files, 2.0 KiB of 2.0 KiB, 100%, 1.0 KiB/s, H.MSG"},
      // Cut one column before the edge: a line that wraps cannot be taken
      // back. Characters are cut whole.
      {1, 2, 0, 0, 0, "LONGNAME.MSG", 26, "1 of 2 files, 0 B of 0 B,"},
      {1, 2, 0, 0, 0, "LONGNAME.MSG", 30, "1 of 2 files, 0 B of 0 B, LON"},
      {1, 2, 0, 0, 0, "\xC3\x84\xC3\x96\xC3\x9C.msg", 30,
       "1 of 2 files, 0 B of 0 B, \xC3\x84\xC3\x96\xC3\x9C"},
      {1, 2, 0, 0, 0, "x", 10, "1 of 2 fi"},
      {5, 10, 4u << 20, 10u << 20, 4, "D.MSG", 50, "5 of 10 files, 4.0 MiB of 10.0 MiB, 40%, 1.0 MiB/"},
      // The name's control characters are shown, never sent.
      {1, 2, 0, 0, 0, "a\x1B[2J", 80, "1 of 2 files, 0 B of 0 B, a\u241B[2J"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progressText(c.done, c.found, c.bytesDone, c.bytesFound, c.seconds, c.name, c.width,
                           ControlStyle::Pictures),
              c.text)
        << c.name << " " << c.width;
  }
  // In the caret form of the /ANSI and /CP437 output.
  EXPECT_EQ(progressText(1, 2, 0, 0, 0, "a\x1B[2J", 80, ControlStyle::Caret),
            "1 of 2 files, 0 B of 0 B, a^[[2J");
}

}  // namespace
}  // namespace fileclerk
