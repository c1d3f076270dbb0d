// The rules of path names: which characters separate folders, what belongs
// to the directory part of a path (a drive, a network share) and what is the
// name after it, and which names are devices rather than files. Pure string
// rules, with the system's style as a parameter, so that the rules of every
// system are tested on any of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fileclerk {

enum class PathStyle {
  Posix,    ///< "/" separates; "/" alone is the root
  Windows,  ///< "\" and "/" separate; "C:", "\\server\share\" begin a path
};

/// The style of the system the program runs on.
PathStyle systemPathStyle();

bool isPathSeparator(char c, PathStyle style = systemPathStyle());
/// The separator that the program puts between a folder and a name.
char preferredSeparator(PathStyle style = systemPathStyle());

/// How many bytes at the start of path are its root: "/" on POSIX; on
/// Windows a drive ("C:" or "C:\"), a network share ("\\server\share\"),
/// a device path ("\\?\C:\", "\\.\") or a leading separator. 0 for a
/// relative path.
std::size_t pathRootLength(std::string_view path, PathStyle style = systemPathStyle());

/// The part of path after its last separator (and after its root): "" when
/// path ends in a separator or is a root.
std::string_view pathNamePart(std::string_view path, PathStyle style = systemPathStyle());
/// Everything before the name part, its root and last separator included.
std::string_view pathDirectoryPart(std::string_view path, PathStyle style = systemPathStyle());

/// path without the separators it ends in; a root keeps its own.
std::string withoutTrailingSeparators(std::string_view path, PathStyle style = systemPathStyle());
/// folder and name with one separator between them (none after a root or a
/// separator already there; name alone for an empty folder).
std::string joinPath(std::string_view folder, std::string_view name,
                     PathStyle style = systemPathStyle());

/// Whether name (the name part of a path) is a device on that system:
/// on Windows NUL, CON, PRN, AUX, COM1-9 and LPT1-9, in any case and with
/// any extension ("nul.msg", "COM1.txt"), trailing spaces and dots aside.
/// Never on POSIX, where devices live in a folder of their own.
bool isReservedDeviceName(std::string_view name, PathStyle style = systemPathStyle());

}  // namespace fileclerk
