// The SHA-256 digest of a file's bytes, computed with OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fileclerk {

using Sha256 = std::array<std::uint8_t, 32>;

/// The digest of the whole file at path, read in 64 KiB blocks; nothing when
/// it cannot be opened or read.
std::optional<Sha256> sha256OfFile(const std::string& path);

/// The digest of bytes.
Sha256 sha256Of(std::string_view bytes);

/// The first count bytes of a digest as lower-case hex digits.
std::string hexPrefix(const Sha256& digest, std::size_t count);

}  // namespace fileclerk
