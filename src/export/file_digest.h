// The SHA-256 digest of a file's bytes, computed with the system's digest
// (see platform::Sha256Context).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fileclerk {

using Sha256 = std::array<std::uint8_t, 32>;

/// Computes the digests of whole files, reading each through one buffer
/// that it keeps.
class FileHasher {
 public:
  FileHasher();
  /// The digest of the file at path; nothing when it is no regular file (a
  /// pipe or a device is not read, nor waited for) or cannot be read whole.
  std::optional<Sha256> sha256(const std::string& path);

 private:
  std::vector<unsigned char> buffer_;
};

/// The same for one file, with a buffer of its own.
std::optional<Sha256> sha256OfFile(const std::string& path);

/// The digest of bytes.
Sha256 sha256Of(std::string_view bytes);

/// The first count bytes of a digest as lower-case hex digits.
std::string hexPrefix(const Sha256& digest, std::size_t count);

/// The whole digest as 64 lower-case hex digits.
inline std::string hexDigits(const Sha256& digest) { return hexPrefix(digest, digest.size()); }

}  // namespace fileclerk
