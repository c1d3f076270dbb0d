// What the database keeps about an input file itself: where it really is,
// its size and time (its digest comes from file_digest.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fileclerk {

/// The resolved absolute path of path: every symbolic link, "." and ".."
/// taken away. A file that is not there (any more) gets the resolved path of
/// its folder with its name; when the folder is not there either, the path
/// made absolute as it stands.
std::string canonicalPath(const std::string& path);

struct FileFacts {
  std::string canonicalPath;
  bool exists = false;  ///< a regular file (or a link to one) was found
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;          ///< time of the last change, ns since 1970 (UTC)
  std::optional<std::string> modified;  ///< the same as "YYYY-MM-DD HH:MM:SS" (UTC)
};

/// The facts of the file at path.
FileFacts fileFacts(const std::string& path);

}  // namespace fileclerk
