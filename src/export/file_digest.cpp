// SHA-256 through libcrypto's EVP interface.
#include "export/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace fileclerk {

namespace {

struct DigestContext {
  DigestContext() : ctx(EVP_MD_CTX_new()) {}
  ~DigestContext() { EVP_MD_CTX_free(ctx); }
  DigestContext(const DigestContext&) = delete;
  DigestContext& operator=(const DigestContext&) = delete;
  EVP_MD_CTX* ctx;
};

}  // namespace

std::optional<Sha256> sha256OfFile(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  DigestContext digest;
  bool ok = digest.ctx != nullptr && EVP_DigestInit_ex(digest.ctx, EVP_sha256(), nullptr) == 1;
  std::vector<char> block(64 * 1024);
  while (ok) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = EVP_DigestUpdate(digest.ctx, block.data(), static_cast<std::size_t>(n)) == 1;
  }
  ::close(fd);
  Sha256 out{};
  unsigned int length = 0;
  if (!ok || EVP_DigestFinal_ex(digest.ctx, out.data(), &length) != 1 || length != out.size())
    return std::nullopt;
  return out;
}

Sha256 sha256Of(std::string_view bytes) {
  Sha256 out{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr);
  return out;
}

std::string hexPrefix(const Sha256& digest, std::size_t count) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count && i < digest.size(); ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace fileclerk
