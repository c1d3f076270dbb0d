// The path rules of both systems, each tested on any system.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace fileclerk {
namespace {

constexpr PathStyle kPosix = PathStyle::Posix;
constexpr PathStyle kWindows = PathStyle::Windows;

// Rows are filled by position, so the order of these fields must match the order of the values in
// the table below.
struct Split {
  PathStyle style;
  std::string path;
  // Length in characters of the root at the front of the path, 0 for a relative one:
  // "C:\data\MAIL.MSG" has 3, for "C:\", and "\\server\share\" has 2 + 6 + 1 + 5 + 1 = 15.
  std::size_t root;
  // Keeps its closing separator, so that in each row directory and name put together give the path
  // again.
  std::string directory;
  std::string name;
};

TEST(PathRules, RootDirectoryAndNameOfEitherStyle) {
  const Split cases[] = {
      {kPosix, "", 0, "", ""},
      {kPosix, "MAIL.MSG", 0, "", "MAIL.MSG"},
      {kPosix, "/", 1, "/", ""},
      {kPosix, "/data/MAIL.MSG", 1, "/data/", "MAIL.MSG"},
      {kPosix, "tree/a/", 0, "tree/a/", ""},
      // A backslash and a colon are characters of a name on POSIX.
      {kPosix, "examples\\*.msg", 0, "", "examples\\*.msg"},
      {kPosix, "C:MAIL.MSG", 0, "", "C:MAIL.MSG"},
      {kWindows, "examples\\*.msg", 0, "examples\\", "*.msg"},
      {kWindows, "examples/*.msg", 0, "examples/", "*.msg"},
      {kWindows, "tree/a\\b.msg", 0, "tree/a\\", "b.msg"},
      {kWindows, "C:\\data\\MAIL.MSG", 3, "C:\\data\\", "MAIL.MSG"},
      {kWindows, "c:/data/MAIL.MSG", 3, "c:/data/", "MAIL.MSG"},
      // A drive without a separator is the drive's current folder.
      {kWindows, "C:MAIL.MSG", 2, "C:", "MAIL.MSG"},
      {kWindows, "C:", 2, "C:", ""},
      {kWindows, "\\MAIL.MSG", 1, "\\", "MAIL.MSG"},
      {kWindows, "\\\\server\\share\\MAIL.MSG", 15, "\\\\server\\share\\", "MAIL.MSG"},
      {kWindows, "//server/share/in/MAIL.MSG", 15, "//server/share/in/", "MAIL.MSG"},
      // The share is part of the root, never a file's name.
      {kWindows, "\\\\server\\share", 14, "\\\\server\\share", ""},
      {kWindows, "\\\\?\\C:\\data\\MAIL.MSG", 7, "\\\\?\\C:\\data\\", "MAIL.MSG"},
      {kWindows, "\\\\?\\UNC\\srv\\sh\\MAIL.MSG", 15, "\\\\?\\UNC\\srv\\sh\\", "MAIL.MSG"},
  };
  for (const Split& c : cases) {
    // Some paths stand in the table under both styles with different answers, so the trace has to
    // name the style too.
    SCOPED_TRACE(c.path + (c.style == kWindows ? " (Windows)" : " (POSIX)"));
    EXPECT_EQ(pathRootLength(c.path, c.style), c.root);
    EXPECT_EQ(pathDirectoryPart(c.path, c.style), c.directory);
    EXPECT_EQ(pathNamePart(c.path, c.style), c.name);
  }
}

// Trimming stops at the root: "//" on POSIX keeps one slash, and "C:\" keeps its own, since "C:"
// alone would mean the drive's current folder.
TEST(PathRules, TrailingSeparatorsGoButARootStays) {
  struct Case {
    PathStyle style;
    std::string path;
    std::string trimmed;
  };
  const Case cases[] = {
      {kPosix, "tree///", "tree"},     {kPosix, "/", "/"},
      {kPosix, "//", "/"},             {kPosix, "", ""},
      {kPosix, "tree\\", "tree\\"},    {kWindows, "tree/\\", "tree"},
      {kWindows, "C:\\", "C:\\"},      {kWindows, "C:\\data\\\\", "C:\\data"},
      {kWindows, "C:", "C:"},          {kWindows, "\\\\srv\\sh\\", "\\\\srv\\sh\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(withoutTrailingSeparators(c.path, c.style), c.trimmed);
  }
}

// An empty folder adds no separator, as "/a" would turn a relative name into an absolute one. A
// separator already there is kept as it is, even "/" on Windows.
TEST(PathRules, JoinPutsOneSeparatorAndKeepsADriveRelativePath) {
  EXPECT_EQ(joinPath("tree", "a", kPosix), "tree/a");
  EXPECT_EQ(joinPath("tree/", "a", kPosix), "tree/a");
  EXPECT_EQ(joinPath("/", "a", kPosix), "/a");
  EXPECT_EQ(joinPath("", "a", kPosix), "a");
  EXPECT_EQ(joinPath("C:\\data", "a", kWindows), "C:\\data\\a");
  EXPECT_EQ(joinPath("data/", "a", kWindows), "data/a");
  // "C:\a" would be another file, in the drive's root and not in its current folder.
  EXPECT_EQ(joinPath("C:", "a", kWindows), "C:a");
  EXPECT_EQ(joinPath("C:\\", "a", kWindows), "C:\\a");
}

TEST(PathRules, ReservedDeviceNamesOnWindowsOnly) {
  // Case does not count, nor does anything from the first dot on, nor a blank before that dot:
  // "LPT9.x.y" is judged as "LPT9" and "NUL .MSG" as "NUL".
  for (const char* name : {"NUL", "nul", "NUL.MSG", "con.txt", "PRN", "aux.thr", "COM1", "com9.msg",
                           "LPT1", "LPT9.x.y", "NUL .MSG", "CONIN$", "conout$"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(isReservedDeviceName(name, kWindows));
    EXPECT_FALSE(isReservedDeviceName(name, kPosix));
  }
  // Near misses: the part before the first dot must match whole, with exactly one digit from 1 to
  // 9 after COM or LPT. In ".NUL" that part is empty.
  for (const char* name : {"NULL", "NUL_.MSG", "CON1", "COM0", "COM10", "LPT", "xNUL", "MAIL.MSG", ".NUL", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(isReservedDeviceName(name, kWindows));
  }
}

}  // namespace
}  // namespace fileclerk
