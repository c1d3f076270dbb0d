// Opening a path one folder at a time when it is too long for one call.
#include "cabinet/long_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace fileclerk {

namespace {

int retryOpenAt(int dirFd, const char* name, int flags) {
  int fd;
  do {
    fd = ::openat(dirFd, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The folder of path (everything before its last "/") opened one name at a
// time, and the last name itself. AT_FDCWD for a path without a folder.
int openFolderOf(const std::string& path, std::string& last) {
  std::size_t end = path.rfind('/');
  if (end == std::string::npos) {
    last = path;
    return AT_FDCWD;
  }
  last.assign(path, end + 1);
  if (last.empty()) last.push_back('.');
  int dirFd = AT_FDCWD;
  std::size_t at = 0;
  if (path[0] == '/') {
    dirFd = retryOpenAt(AT_FDCWD, "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return -1;
    at = 1;
  }
  while (at < end) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos || slash > end) slash = end;
    const std::string name(path, at, slash - at);
    at = slash + 1;
    if (name.empty() || name == ".") continue;
    const int next = retryOpenAt(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int saved = errno;
    if (dirFd != AT_FDCWD) ::close(dirFd);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    dirFd = next;
  }
  return dirFd;
}

}  // namespace

int openLongPath(const std::string& path, int flags) {
  const int fd = retryOpenAt(AT_FDCWD, path.c_str(), flags);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  std::string last;
  const int dirFd = openFolderOf(path, last);
  if (dirFd == -1) return -1;
  const int opened = retryOpenAt(dirFd, last.c_str(), flags);
  const int saved = errno;
  if (dirFd != AT_FDCWD) ::close(dirFd);
  errno = saved;
  return opened;
}

int statLongPath(const std::string& path, struct stat& st, bool follow) {
  const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
  if (::fstatat(AT_FDCWD, path.c_str(), &st, flags) == 0) return 0;
  if (errno != ENAMETOOLONG) return -1;
  std::string last;
  const int dirFd = openFolderOf(path, last);
  if (dirFd == -1) return -1;
  const int result = ::fstatat(dirFd, last.c_str(), &st, flags);
  const int saved = errno;
  if (dirFd != AT_FDCWD) ::close(dirFd);
  errno = saved;
  return result;
}

}  // namespace fileclerk
