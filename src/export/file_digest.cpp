// SHA-256 of files and of bytes, through the system's digest.
#include "export/file_digest.h"

#include "platform/platform.h"

namespace fileclerk {

namespace {

constexpr std::size_t kReadSize = 256 * 1024;

}  // namespace

FileHasher::FileHasher() : buffer_(kReadSize) {}

std::optional<Sha256> FileHasher::sha256(const std::string& path) {
  // Opened without blocking and checked to be a regular file: what was
  // found as a file may have become a pipe or a device since.
  const int fd = platform::openRegular(path);
  if (fd < 0) return std::nullopt;
  platform::Sha256Context ctx;
  bool good = ctx.ok();
  while (good) {
    const std::int64_t n = platform::readSome(fd, buffer_.data(), buffer_.size());
    if (n < 0) good = false;
    if (n <= 0) break;
    ctx.update(buffer_.data(), static_cast<std::size_t>(n));
  }
  platform::closeFile(fd);
  Sha256 digest{};
  if (!good || !ctx.finish(digest)) return std::nullopt;
  return digest;
}

std::optional<Sha256> sha256OfFile(const std::string& path) { return FileHasher().sha256(path); }

Sha256 sha256Of(std::string_view bytes) {
  Sha256 out{};
  platform::Sha256Context ctx;
  ctx.update(bytes.data(), bytes.size());
  ctx.finish(out);
  return out;
}

std::string hexPrefix(const Sha256& digest, std::size_t count) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * count);
  for (std::size_t i = 0; i < count && i < digest.size(); ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace fileclerk
