// Paths and times of input files.
#include "export/file_facts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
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

}  // namespace fileclerk
