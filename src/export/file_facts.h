// What the database keeps about an input file itself: where it really is,
// its size and time, and the SHA-256 of its bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

/// Computes SHA-256 digests of whole files with one reading buffer.
class FileHasher {
 public:
  FileHasher();
  /// The digest of the file at path in lower-case hex, or nothing when it
  /// is no regular file or cannot be read whole.
  std::optional<std::string> sha256(const std::string& path);

 private:
  std::vector<unsigned char> buffer_;
};

}  // namespace fileclerk
