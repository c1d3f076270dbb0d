// SHA-256 through libcrypto's EVP interface.
#include "export/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace fileclerk {

namespace {

constexpr std::size_t kReadSize = 256 * 1024;

}  // namespace

FileHasher::FileHasher() : buffer_(kReadSize) {}

std::optional<Sha256> FileHasher::sha256(const std::string& path) {
  // Opened without blocking and checked to be a regular file: what was
  // found as a file may have become a pipe or a device since.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  bool good = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ctx &&
              EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  while (good) {
    const ssize_t n = ::read(fd, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) good = false;
    if (n <= 0) break;
    good = EVP_DigestUpdate(ctx.get(), buffer_.data(), static_cast<std::size_t>(n)) == 1;
  }
  ::close(fd);
  Sha256 digest{};
  unsigned int length = 0;
  if (!good || EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 ||
      length != digest.size())
    return std::nullopt;
  return digest;
}

std::optional<Sha256> sha256OfFile(const std::string& path) { return FileHasher().sha256(path); }

Sha256 sha256Of(std::string_view bytes) {
  Sha256 out{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr);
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
