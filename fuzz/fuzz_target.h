// What every fuzz target shares: the entry point that libFuzzer (or the
// replay program) calls, the cap on the size of one input, and the temporary
// file through which the targets of whole files read their input.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

/// Inputs longer than this are ignored: a message text holds less than 64 KB,
/// so larger inputs only repeat what smaller ones reach, more slowly.
inline constexpr std::size_t FUZZ_MAX_INPUT = 200000;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

/// One file in a folder of its own, and beside it the place of an HTML
/// archive. The file is removed after each input and the folder when the
/// process ends, so a crash leaves an empty folder behind.
class FuzzFile {
 public:
  FuzzFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fileclerk-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    path_ = dir_ + "/FUZZ.MSG";
    site_ = dir_ + "/site";
  }
  ~FuzzFile() {
    std::error_code ignored;
    std::filesystem::remove_all(site_, ignored);
    ::rmdir(dir_.c_str());
  }
  FuzzFile(const FuzzFile&) = delete;
  FuzzFile& operator=(const FuzzFile&) = delete;

  const std::string& path() const { return path_; }
  /// The folder of an archive; nothing is there until a target writes one.
  const std::string& site() const { return site_; }

  /// Writes the input as the file, replacing the one before.
  void write(const std::uint8_t* data, std::size_t size) const {
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    while (size > 0) {
      ssize_t n = ::write(fd, data, size);
      if (n <= 0) std::abort();
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  void remove() const { ::unlink(path_.c_str()); }

 private:
  std::string dir_;
  std::string path_;
  std::string site_;
};
