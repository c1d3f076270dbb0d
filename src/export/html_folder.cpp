// The archive folder on a POSIX file system: every file is created with
// O_EXCL under a temporary name relative to the folder's descriptor and
// renamed into place, so that a link planted in the folder is replaced,
// never followed.
#include "export/html_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace fileclerk {

namespace {

constexpr std::string_view kTemporaryPrefix = ".fileclerk-tmp-";
constexpr std::size_t kFlushSize = 256 * 1024;

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The names of the manifest file at dirFd that may be archive files.
std::set<std::string> readManifest(int dirFd) {
  std::set<std::string> names;
  const int fd = ::openat(dirFd, std::string(kArchiveManifest).c_str(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return names;
  std::string bytes;
  char block[8192];
  // A manifest is a few lines per file; a huge one is nobody's manifest.
  constexpr std::size_t kMaxManifest = 64u << 20;
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || bytes.size() > kMaxManifest) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line(bytes.data() + start, end - start);
    if (isArchiveFileName(line)) names.emplace(line);
    start = end + 1;
  }
  return names;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool isArchiveFileName(std::string_view name) {
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  for (char c : name) {
    const bool fine = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!fine) return false;
  }
  return name.find("..") == std::string_view::npos;
}

ArchiveFolder::~ArchiveFolder() {
  if (dirFd_ >= 0) ::close(dirFd_);
}

ArchiveFolder::File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

FolderCheck ArchiveFolder::check(const std::string& dir, bool force,
                                 const std::vector<std::string>& planned,
                                 const std::vector<std::string>& inputs) {
  dir_ = dir;
  if (dir_.empty()) return FolderCheck::Unusable;
  struct stat st {};
  if (::stat(dir_.c_str(), &st) != 0) {
    if (errno != ENOENT) return FolderCheck::Unusable;
    missing_ = true;
    return FolderCheck::Ok;
  }
  if (!S_ISDIR(st.st_mode)) return FolderCheck::Unusable;
  dirFd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) return FolderCheck::Unusable;
  previous_ = readManifest(dirFd_);

  // The files of the folder that the run replaces or removes: what the last
  // run wrote, what this one writes, and temporary files.
  std::set<std::string> touched(previous_);
  touched.insert(planned.begin(), planned.end());
  bool foreign = false;
  const int listFd = ::dup(dirFd_);
  DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (listing == nullptr) {
    if (listFd >= 0) ::close(listFd);
    return FolderCheck::Unusable;
  }
  std::vector<std::string> present;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name == kArchiveManifest) continue;
    if (startsWith(name, kTemporaryPrefix)) {
      leftovers_.emplace_back(name);
      continue;
    }
    if (previous_.count(std::string(name)) == 0) foreign = true;
    if (touched.count(std::string(name)) != 0) present.emplace_back(name);
  }
  ::closedir(listing);
  if (foreign && !force) return FolderCheck::Foreign;

  // An input that is also a file of the folder would be lost when the
  // folder's file is replaced or removed.
  if (present.empty()) return FolderCheck::Ok;
  std::set<std::pair<dev_t, ino_t>> inputFiles;
  for (const std::string& input : inputs) {
    struct stat in {};
    if (::stat(input.c_str(), &in) == 0) inputFiles.emplace(in.st_dev, in.st_ino);
  }
  for (const std::string& name : present) {
    struct stat out {};
    if (::fstatat(dirFd_, name.c_str(), &out, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(out.st_mode))
      continue;
    if (inputFiles.count({out.st_dev, out.st_ino}) != 0) return FolderCheck::HoldsInput;
  }
  return FolderCheck::Ok;
}

bool ArchiveFolder::open(const std::vector<std::string>& planned) {
  if (missing_) {
    if (::mkdir(dir_.c_str(), 0777) != 0 && errno != EEXIST) return false;
    dirFd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (dirFd_ < 0) return false;
  for (const std::string& name : leftovers_) ::unlinkat(dirFd_, name.c_str(), 0);
  listed_ = previous_;
  listed_.insert(planned.begin(), planned.end());
  File manifest;
  if (!create(manifest)) return false;
  for (const std::string& name : listed_) manifest.text().append(name).push_back('\n');
  return commit(manifest, std::string(kArchiveManifest));
}

bool ArchiveFolder::plan(const std::vector<std::string>& more,
                         const std::vector<std::string>& inputs) {
  if (dirFd_ < 0) return false;
  // A name new to the manifest that is a file of the folder already (one
  // that --force lets the run replace) must not be one of the inputs.
  std::vector<std::pair<dev_t, ino_t>> present;
  for (const std::string& name : more) {
    if (listed_.count(name) != 0) continue;
    struct stat out {};
    if (::fstatat(dirFd_, name.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(out.st_mode))
      present.emplace_back(out.st_dev, out.st_ino);
  }
  if (!present.empty()) {
    const std::set<std::pair<dev_t, ino_t>> files(present.begin(), present.end());
    for (const std::string& input : inputs) {
      struct stat in {};
      if (::stat(input.c_str(), &in) == 0 && files.count({in.st_dev, in.st_ino}) != 0) return false;
    }
  }
  const std::size_t before = listed_.size();
  listed_.insert(more.begin(), more.end());
  if (listed_.size() == before) return true;
  // (A manifest that cannot be written fails the run.)
  File manifest;
  if (!create(manifest)) return false;
  for (const std::string& name : listed_) manifest.text().append(name).push_back('\n');
  return commit(manifest, std::string(kArchiveManifest));
}

std::string ArchiveFolder::temporaryName() {
  std::string name(kTemporaryPrefix);
  name += std::to_string(static_cast<long>(::getpid()));
  name += '-';
  name += std::to_string(++serial_);
  return name;
}

bool ArchiveFolder::create(File& file) {
  if (dirFd_ < 0) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = temporaryName();
    const int fd = ::openat(dirFd_, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file.fd_ = fd;
      file.temporary_ = std::move(name);
      file.text_.clear();
      file.ok_ = true;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void ArchiveFolder::File::flush(bool force) {
  if (!force && text_.size() < kFlushSize) return;
  if (fd_ < 0 || !writeAll(fd_, text_)) ok_ = false;
  text_.clear();
}

bool ArchiveFolder::commit(File& file, const std::string& name) {
  file.flush(true);
  bool ok = file.ok_ && file.fd_ >= 0;
  if (file.fd_ >= 0 && ::close(file.fd_) != 0) ok = false;
  file.fd_ = -1;
  // The old file goes first: a rename that replaces a file makes some file
  // systems (ext4) write the new one out at once, which made a second run
  // over a corpus twice as slow as the first.
  if (ok) ::unlinkat(dirFd_, name.c_str(), 0);
  if (ok && ::renameat(dirFd_, file.temporary_.c_str(), dirFd_, name.c_str()) != 0) ok = false;
  if (!ok) ::unlinkat(dirFd_, file.temporary_.c_str(), 0);
  file.temporary_.clear();
  return ok;
}

int ArchiveFolder::scratch() {
  if (dirFd_ < 0) return -1;
  const std::string name = temporaryName();
  const int fd = ::openat(dirFd_, name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::unlinkat(dirFd_, name.c_str(), 0);
  return fd;
}

bool ArchiveFolder::finish(const std::set<std::string>& written) {
  if (dirFd_ < 0) return false;
  for (const std::string& name : previous_) {
    if (written.count(name) != 0) continue;
    struct stat st {};
    // Only a file or a link is removed, never a folder.
    if (::fstatat(dirFd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ::unlinkat(dirFd_, name.c_str(), 0);
  }
  File manifest;
  if (!create(manifest)) return false;
  for (const std::string& name : written) manifest.text().append(name).push_back('\n');
  return commit(manifest, std::string(kArchiveManifest));
}

}  // namespace fileclerk
