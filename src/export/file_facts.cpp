// Paths, times and digests of input files. The digest comes from OpenSSL's
// libcrypto.
#include "export/file_facts.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace fileclerk {

namespace {

std::optional<std::string> resolved(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

std::string currentFolder() {
  std::array<char, PATH_MAX> buf{};
  if (::getcwd(buf.data(), buf.size()) == nullptr) return std::string();
  return std::string(buf.data());
}

std::optional<std::string> utcTime(std::time_t seconds) {
  struct tm parts {};
  if (::gmtime_r(&seconds, &parts) == nullptr) return std::nullopt;
  std::array<char, 32> buf{};
  if (std::strftime(buf.data(), buf.size(), "%Y-%m-%d %H:%M:%S", &parts) == 0) return std::nullopt;
  return std::string(buf.data());
}

constexpr std::size_t kReadSize = 256 * 1024;

}  // namespace

std::string canonicalPath(const std::string& path) {
  if (auto real = resolved(path)) return *real;
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  std::string joined;
  if (auto real = resolved(folder)) {
    joined = std::move(*real);
    if (joined.back() != '/') joined.push_back('/');
    joined.append(name);
    return joined;
  }
  if (!path.empty() && path[0] == '/') return path;
  joined = currentFolder();
  joined.push_back('/');
  joined.append(path);
  return joined;
}

FileFacts fileFacts(const std::string& path) {
  FileFacts facts;
  facts.canonicalPath = canonicalPath(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    facts.exists = true;
    facts.size = static_cast<std::uint64_t>(st.st_size);
    facts.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000LL +
                       static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    facts.modified = utcTime(st.st_mtim.tv_sec);
  }
  return facts;
}

FileHasher::FileHasher() : buffer_(kReadSize) {}

std::optional<std::string> FileHasher::sha256(const std::string& path) {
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
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (!good || EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xF]);
  }
  return hex;
}

}  // namespace fileclerk
