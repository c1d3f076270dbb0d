// The platform layer on POSIX systems: descriptors, the *at calls relative to
// a folder's descriptor, flock, OpenSSL's libcrypto for SHA-256.
#include "platform/platform.h"
#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <array>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

namespace fileclerk {

// Does the operating system's work for the program with POSIX calls: files, folders, stop signals,
// the terminal and SHA-256. Opens go through a few small helpers that repeat an interrupted call
// and, for a path too long for one call, walk it folder by folder. A Folder holds one descriptor,
// and its entries are reached relative to it, so renaming the folder meanwhile does not lead them
// astray. Failures come back as -1, false or a closed object with the reason in errno, which is
// why errno is saved around clean-up calls. The one state shared by the whole process is the
// number of the caught stop signal.
PathStyle systemPathStyle() { return PathStyle::Posix; }

namespace platform {

namespace {

// Only EINTR is tried again; any other failure goes back with its errno untouched. The permissions
// matter only when flags hold O_CREAT, and the umask still takes bits away from them.
int retryOpenAt(int dirFd, const char* name, int flags, unsigned permissions = 0) {
  int fd;
  do {
    fd = ::openat(dirFd, name, flags, static_cast<mode_t>(permissions));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// O_DIRECTORY makes the open fail for anything that is no folder, so a Folder that is open can be
// used with the *at calls without a further check.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// The folder of path (everything before its last "/") opened one name at a
// time, and the last name itself. AT_FDCWD for a path without a folder.
int openFolderOf(const std::string& path, std::string& last) {
  // Example: "/a/b/c" has its last separator at 4, so last is "c"; "/" is opened, then "a", then
  // "b", whose descriptor is returned. For "/c" the loop does not run and the descriptor of "/" is
  // returned. The caller closes the result unless it is AT_FDCWD, and must test for -1 exactly,
  // since AT_FDCWD is negative too.
  std::size_t end = path.rfind('/');
  if (end == std::string::npos) {
    last = path;
    return AT_FDCWD;
  }
  last.assign(path, end + 1);
  // A path that ends in a separator names the folder itself: "a/b/" gives the folder "b" and the
  // last name ".".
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
    // Doubled separators give empty names, which openat would refuse. ".." is not skipped: it must
    // be opened like any name, because after a link it leads above the link's target and not back
    // along the text of the path.
    if (name.empty() || name == ".") continue;
    const int next = retryOpenAt(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The folder before is no longer needed once the next is open, so only one descriptor of the
    // chain stays open. Its close may change errno, hence the copy taken first.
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

// ::open(path, flags) (never with O_CREAT); when the path is too long for
// one call, each of its folders is opened relative to the one before it.
int openLongPath(const std::string& path, int flags) {
  const int fd = retryOpenAt(AT_FDCWD, path.c_str(), flags);
  // The walk is for ENAMETOOLONG alone. When a single name is over the limit, the walk ends with
  // that same error.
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

Kind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return Kind::Regular;
  if (S_ISDIR(mode)) return Kind::Folder;
  if (S_ISLNK(mode)) return Kind::Link;
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return Kind::Pipe;
  return Kind::Other;
}

// A negative size becomes 0, as the cast would turn it into a huge number. The mask 07777 drops
// the file type from the mode: 0100644 leaves 0644.
void fill(const struct stat& st, FileInfo& info) {
  info.kind = kindOf(st.st_mode);
  info.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  info.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  info.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  info.id = FileId{static_cast<std::uint64_t>(st.st_dev), 0, static_cast<std::uint64_t>(st.st_ino)};
  info.permissions = static_cast<unsigned>(st.st_mode & 07777);
}

Kind kindOfEntry(unsigned char type) {
  switch (type) {
    case DT_REG: return Kind::Regular;
    case DT_DIR: return Kind::Folder;
    case DT_LNK: return Kind::Link;
    case DT_FIFO:
    case DT_SOCK: return Kind::Pipe;
    case DT_UNKNOWN: return Kind::Unknown;
    default: return Kind::Other;
  }
}

}  // namespace

void startUp() {
  // A closed pipe (output into head) shows as a failed write that ends the
  // run quietly, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
}

// With argc 3 the range is argv + 1 to argv + 3, two arguments. With argc 0 there is no program
// name to skip, and the range is empty instead of running backwards.
std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

int openRegular(const std::string& path) {
  // O_NONBLOCK lets the open of a pipe without a writer return at once, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  const int fd = openLongPath(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  // The check is made on the open descriptor and not on the path, so what was checked is what will
  // be read, even if the name is given to something else meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;  // there, but no file to read
    return -1;
  }
  // The flag may stay: it has no effect on the reads of a regular file.
  return fd;
}

// info is written only on success; after a failure it holds what the caller had in it.
bool statPath(const std::string& path, FileInfo& info, bool followLinks) {
  struct stat st {};
  const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
  if (::fstatat(AT_FDCWD, path.c_str(), &st, flags) != 0) {
    if (errno != ENAMETOOLONG) return false;
    std::string last;
    const int dirFd = openFolderOf(path, last);
    if (dirFd == -1) return false;
    const int result = ::fstatat(dirFd, last.c_str(), &st, flags);
    const int saved = errno;
    if (dirFd != AT_FDCWD) ::close(dirFd);
    errno = saved;
    if (result != 0) return false;
  }
  fill(st, info);
  return true;
}

bool statDescriptor(int fd, FileInfo& info) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  fill(st, info);
  return true;
}

// EINTR means that nothing was read, so repeating loses no bytes. A count below n is handed on as
// it is; a caller that needs all n must call again.
std::int64_t readSome(int fd, void* buffer, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, n);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

// The offset is passed with the call, so the descriptor's own position neither matters nor moves.
std::int64_t readAt(int fd, void* buffer, std::size_t n, std::uint64_t offset) {
  // No file reaches that far: a read there finds nothing, as one past the
  // end of a file does.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

std::int64_t writeSome(int fd, const void* buffer, std::size_t n) {
  for (;;) {
    const ssize_t put = ::write(fd, buffer, n);
    if (put < 0 && errno == EINTR) continue;
    return put;
  }
}

std::int64_t writeAt(int fd, const void* buffer, std::size_t n, std::uint64_t offset) {
  // Unlike a read, a write out there cannot be answered with 0, as its bytes would be lost without
  // an error.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    errno = EFBIG;
    return -1;
  }
  for (;;) {
    const ssize_t put = ::pwrite(fd, buffer, n, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    return put;
  }
}

// Not repeated on EINTR: the descriptor may be gone already, and its number given to another file
// that a second close would hit.
bool closeFile(int fd) { return ::close(fd) == 0; }

// With neither append nor truncate an existing file keeps its content, and writes go over it from
// the start.
int openOutput(const std::string& path, OutputMode mode) {
  int flags = O_CREAT | O_CLOEXEC | O_NOCTTY | (mode.readable ? O_RDWR : O_WRONLY);
  if (mode.exclusive) flags |= O_EXCL;
  if (mode.append) flags |= O_APPEND;
  if (mode.truncate) flags |= O_TRUNC;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// mkostemp replaces the six X in place, so "out" becomes "out" and six characters of its choice.
// The suffix is added even when the call fails, so a second try needs a fresh stem. The file is
// made with mode 0600; newFilePermissions and setPermissions can give it the usual bits.
int createUnique(std::string& stem) {
  stem += "XXXXXX";
  return ::mkostemp(stem.data(), O_CLOEXEC);
}

int createScratch(std::string& stem) {
  const int fd = createUnique(stem);
  // The name goes, but the content lives on until the last descriptor of the file is closed.
  if (fd >= 0) ::unlink(stem.c_str());
  return fd;
}

std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

unsigned newFilePermissions() {
  // The mask can be read only by setting another, so it is put back at once. With a mask of 022
  // the result is 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<unsigned>(0666 & ~mask);
}

// fchmod does not apply the umask, so permissions must come with it already taken off.
void setPermissions(int fd, unsigned permissions) { ::fchmod(fd, static_cast<mode_t>(permissions)); }

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// Works within one file system only; across two, rename fails with EXDEV.
bool renameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

int makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777); }

std::optional<std::string> resolvedPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so it must go back through
  // free.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

std::string currentFolder() {
  std::array<char, PATH_MAX> buf{};
  if (::getcwd(buf.data(), buf.size()) == nullptr) return std::string();
  return std::string(buf.data());
}

bool utcParts(std::time_t seconds, std::tm& parts) { return ::gmtime_r(&seconds, &parts) != nullptr; }

long processId() { return static_cast<long>(::getpid()); }

int availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The mask counts only the cores given to this process: bound to 2 of 16, it gets 2. The call
  // fails where the machine has more cores than cpu_set_t can hold; then the count of the library
  // serves, which may be 0 when unknown.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

// ---- Stopping a run ---------------------------------------------------------

namespace {

// A handler may safely write only such a type. 0 stands for no signal, as signal numbers start at
// 1.
volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void noteStop(int signal) { caughtSignal = signal; }

}  // namespace

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = noteStop;
  sigemptyset(&action.sa_mask);
  // The handler goes after one signal: a second one ends the run at once.
  // A write that the signal comes upon goes on.
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_RESTART);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool stopRequested() { return caughtSignal != 0; }

// Does not come back once a signal was caught, so outputs must be finished before the call. Ending
// by the signal itself lets the parent see the cause: a shell reports 130 for SIGINT, 128 + 2.
void endByStopSignal() {
  const int signal = caughtSignal;
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// ---- Folders ----------------------------------------------------------------

void Folder::close() {
  if (fd_ >= 0) ::close(fd_);  // lets go of a lock
  // The destructor and the move assignment both call close, perhaps after the caller did. Without
  // the -1 a later call would close a number that may belong to another file by then.
  fd_ = -1;
}

Folder Folder::open(const std::string& path) {
  Folder folder;
  folder.fd_ = openLongPath(path.empty() ? std::string(".") : path, kFolderFlags);
  folder.path_ = path;
  return folder;
}

Folder Folder::child(const std::string& name) const {
  Folder folder;
  if (fd_ < 0) {
    errno = EBADF;
    return folder;
  }
  // O_NOFOLLOW guards only the last part of a path, so name must be a single name without "/".
  folder.fd_ = retryOpenAt(fd_, name.c_str(), kFolderFlags | O_NOFOLLOW);
  return folder;
}

// The parent of the root is the root itself, so a climb must end by comparing the FileId of both,
// not by waiting for a failure.
Folder Folder::parent() const {
  Folder folder;
  if (fd_ < 0) {
    errno = EBADF;
    return folder;
  }
  folder.fd_ = retryOpenAt(fd_, "..", kFolderFlags);
  return folder;
}

bool Folder::info(FileInfo& info) const {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  return statDescriptor(fd_, info);
}

bool Folder::statEntry(const std::string& name, FileInfo& info, bool followLinks) const {
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return false;
  fill(st, info);
  return true;
}

int Folder::openEntry(const std::string& name) const {
  return retryOpenAt(fd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

int Folder::createEntry(const std::string& name, bool readable, unsigned permissions) const {
  return retryOpenAt(fd_, name.c_str(),
                     (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC |
                         O_NOCTTY,
                     permissions);
}

// There is no O_CREAT here: a missing entry fails with ENOENT instead of being made.
int Folder::appendEntry(const std::string& name) const {
  return retryOpenAt(fd_, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
}

int Folder::createScratch(const std::string& name) const {
  const int fd = createEntry(name, true, 0600);
  if (fd >= 0) ::unlinkat(fd_, name.c_str(), 0);
  return fd;
}

bool Folder::removeEntry(const std::string& name) const { return ::unlinkat(fd_, name.c_str(), 0) == 0; }

bool Folder::replaceEntry(const std::string& from, const std::string& to) const {
  // The old file goes first: a rename that replaces a file makes some file
  // systems (ext4) write the new one out at once, which made a second run
  // over a corpus twice as slow as the first.
  removeEntry(to);
  // Only the rename decides the result. The removal may fail simply because nothing was there.
  return renameEntry(from, to);
}

bool Folder::renameEntry(const std::string& from, const std::string& to, const Folder* into) const {
  return ::renameat(fd_, from.c_str(), into != nullptr ? into->fd_ : fd_, to.c_str()) == 0;
}

// The lock belongs to the open file, not to the process: a second Folder opened on the same place
// gets Busy even within this run. A FolderReader's copy shares the open file, so the lock lasts
// until that copy is closed as well.
Folder::LockResult Folder::tryLock() {
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return LockResult::Held;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
  }
}

FolderReader::FolderReader(const Folder& folder) {
  // A copy of its own: the folder is read from its start, and the
  // folder's descriptor stays open for the entries.
  const int copy = folder.fd_ >= 0 ? ::fcntl(folder.fd_, F_DUPFD_CLOEXEC, 0) : -1;
  if (copy < 0) {
    error_ = folder.fd_ >= 0 ? errno : EBADF;
    return;
  }
  ::lseek(copy, 0, SEEK_SET);
  // On success the stream owns the copy, and closedir closes it; on failure it is still ours to
  // close.
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    error_ = errno;
    ::close(copy);
    return;
  }
  state_ = dir;
}

FolderReader::~FolderReader() {
  if (state_ != nullptr) ::closedir(static_cast<DIR*>(state_));
}

bool FolderReader::next(FolderEntry& entry) {
  if (state_ == nullptr) return false;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared in each round so that an older error is not taken for one of the listing.
    errno = 0;
    const dirent* found = ::readdir(static_cast<DIR*>(state_));
    if (found == nullptr) {
      error_ = errno;
      return false;
    }
    const std::string_view name = found->d_name;
    if (name == "." || name == "..") continue;
    // The name is copied because the next readdir may overwrite the entry it points into.
    entry.name.assign(name);
    entry.kind = kindOfEntry(found->d_type);
    return true;
  }
}

// ---- Terminal ---------------------------------------------------------------

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

std::size_t terminalWidth(int fd) {
  winsize ws{};
  // Some terminals answer with 0 columns, which counts as not known.
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 0;
}

void enableControlSequences(int) {}

// ---- SHA-256 ----------------------------------------------------------------

Sha256Context::Sha256Context() {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  state_ = ctx;
  ok_ = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
}

Sha256Context::~Sha256Context() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(state_)); }

void Sha256Context::update(const void* bytes, std::size_t n) {
  // Once a step fails, ok_ stays false and later bytes are ignored, so a caller may check only
  // finish.
  if (ok_ && n > 0) ok_ = EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(state_), bytes, n) == 1;
}

bool Sha256Context::finish(Sha256Digest& digest) {
  unsigned int length = 0;
  // Finalizing ends the context: no update and no second finish may follow. The digest is to be
  // used only when true is returned.
  ok_ = ok_ && EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(state_), digest.data(), &length) == 1 &&
        length == digest.size();
  return ok_;
}

}  // namespace platform
}  // namespace fileclerk
