// Opening, closing and removing the output file.
#include "export/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fileclerk {

namespace {

int openRetrying(const std::string& name, int flags) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

bool openOutputFile(const std::string& name, bool append, OutputFile& file) {
  file = OutputFile{};
  if (name.empty()) {
    errno = ENOENT;
    return false;
  }
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC);
  // Made new only when nothing of that name is there, a symbolic link
  // included; otherwise what is there is opened (through a link, too).
  int fd = openRetrying(name, flags | O_CREAT | O_EXCL);
  file.created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = openRetrying(name, flags | O_CREAT);
  if (fd < 0) return false;
  file.fd = fd;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    file.regular = S_ISREG(st.st_mode);
    file.sizeAtOpen = static_cast<std::uint64_t>(st.st_size);
    file.device = st.st_dev;
    file.inode = st.st_ino;
  }
  return true;
}

bool closeOutputFile(const std::string& name, OutputFile& file, bool keepEmpty) {
  if (file.fd < 0) return true;
  struct stat st {};
  const bool empty = ::fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
  const bool closed = ::close(file.fd) == 0;
  file.fd = -1;
  if (!closed || keepEmpty || !file.created || !empty) return closed;
  struct stat now {};
  if (::lstat(name.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == file.device &&
      now.st_ino == file.inode)
    ::unlink(name.c_str());
  return true;
}

std::string writeErrorMessage(std::string_view outputName, std::string_view reason) {
  std::string message = "\nError: Output could not be written (";
  message += outputName;
  message += ": ";
  message += reason;
  message += ").\n";
  return message;
}

}  // namespace fileclerk
