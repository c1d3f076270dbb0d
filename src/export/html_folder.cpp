// The archive folder: every file is created new under a temporary name
// relative to the open folder and renamed into place, so that a link planted
// in the folder is replaced, never followed.
#include "export/html_folder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>
#include <string>
#include <type_traits>

#include "export/file_digest.h"
#include "platform/platform.h"

namespace fileclerk {

namespace {

constexpr std::string_view kTemporaryPrefix = ".fileclerk-tmp-";
constexpr std::size_t kFlushSize = 256 * 1024;

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::int64_t n = platform::writeSome(fd, bytes.data(), bytes.size());
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A run of 64 lower-case hex digits.
bool isDigestText(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The digest of 64 lower-case hex digits (checked by isDigestText).
Sha256 digestOfText(std::string_view text) {
  Sha256 digest{};
  const auto nibble = [](char c) {
    return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  };
  for (std::size_t i = 0; i < digest.size(); ++i)
    digest[i] = static_cast<std::uint8_t>(nibble(text[2 * i]) << 4 | nibble(text[2 * i + 1]));
  return digest;
}

// The file's index (its inode) and modification time, as
// "inode:seconds.nanoseconds": what a file that no one touched since it was
// written still has.
std::string stampText(std::uint64_t inode, std::int64_t seconds, std::uint32_t nanoseconds) {
  return std::to_string(inode) + ":" + std::to_string(seconds) + "." +
         std::to_string(nanoseconds);
}

// A stamp of the manifest into record: one that is not as stampText writes
// it counts as none (the file's bytes then decide whether it is ours).
void parseStamp(std::string_view text, ManifestRecord& record) {
  const std::size_t colon = text.find(':');
  const std::size_t dot = text.find('.', colon == std::string_view::npos ? 0 : colon);
  if (colon == std::string_view::npos || dot == std::string_view::npos) return;
  const auto number = [](std::string_view digits, auto& value) {
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 18 || (negative && std::is_unsigned_v<decltype(value)>))
      return false;
    std::uint64_t n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    using T = std::remove_reference_t<decltype(value)>;
    value = negative ? static_cast<T>(0 - n) : static_cast<T>(n);
    return true;
  };
  ManifestRecord read = record;
  if (!number(text.substr(0, colon), read.inode) ||
      !number(text.substr(colon + 1, dot - colon - 1), read.seconds) ||
      !number(text.substr(dot + 1), read.nanoseconds))
    return;
  if (stampText(read.inode, read.seconds, read.nanoseconds) != text) return;
  read.stamped = true;
  record = read;
}

bool parseSize(std::string_view text, std::uint64_t& size) {
  if (text.empty() || text.size() > 19) return false;
  size = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    size = size * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// The entries of the manifest file in folder: one line per file, its name,
// size and digest ("0001-a-thr.html 5120 9f86...") or, from an earlier
// version, its name alone. A name listed again later (a record added as the
// run went) counts with its last line. Lines of any other form, and names
// that are no archive file names, count for nothing.
ManifestRecords readManifest(const platform::Folder& folder) {
  ManifestRecords entries;
  const int fd = folder.openEntry(std::string(kArchiveManifest));
  if (fd < 0) return entries;
  const auto take = [&](std::string_view line) {
    const std::size_t first = line.find(' ');
    const std::string_view name = line.substr(0, first);
    if (!isArchiveFileName(name)) return;
    ManifestRecord record;
    if (first != std::string_view::npos) {
      const std::string_view rest = line.substr(first + 1);
      const std::size_t second = rest.find(' ');
      if (second == std::string_view::npos || !parseSize(rest.substr(0, second), record.size))
        return;
      const std::string_view digest = rest.substr(second + 1, 64);
      const std::string_view stamp = rest.substr(std::min(rest.size(), second + 65));
      if (!isDigestText(digest) || (!stamp.empty() && (stamp[0] != ' ' || stamp.size() > 64)))
        return;
      record.recorded = true;
      record.digest = digestOfText(digest);
      if (!stamp.empty()) parseStamp(stamp.substr(1), record);
    }
    entries.set(name, record);
  };
  // Read a block at a time, a line after the other: the manifest of a large
  // archive is megabytes. A line longer than any line of a manifest (a name
  // of at most 100 bytes, a size, a digest and a stamp) counts for nothing,
  // and is not kept while it lasts.
  constexpr std::size_t kLongestLine = 4096;
  // A manifest is a line per file; a huge one is nobody's manifest.
  constexpr std::uint64_t kMaxManifest = 64u << 20;
  std::uint64_t read = 0;
  std::string line;
  bool overlong = false;
  char block[8192];
  for (;;) {
    const std::int64_t n = platform::readSome(fd, block, sizeof block);
    if (n <= 0 || read > kMaxManifest) break;
    read += static_cast<std::uint64_t>(n);
    std::string_view rest(block, static_cast<std::size_t>(n));
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view part = rest.substr(0, end);
      if (!overlong && line.size() + part.size() <= kLongestLine)
        line.append(part);
      else
        overlong = true;
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
      if (!overlong) take(line);
      line.clear();
      overlong = false;
    }
  }
  platform::closeFile(fd);
  // The last line, when the manifest does not end with a line's end.
  if (!overlong && !line.empty()) take(line);
  return entries;
}

std::string manifestLine(std::string_view name, const ManifestRecord& record) {
  std::string line(name);
  if (record.recorded) {
    line += ' ';
    line += std::to_string(record.size);
    line += ' ';
    line += hexDigits(record.digest);
    if (record.stamped) {
      line += ' ';
      line += stampText(record.inode, record.seconds, record.nanoseconds);
    }
  }
  line += '\n';
  return line;
}

// Whether the file still has the inode and time the record keeps.
bool hasStamp(const ManifestRecord& record, const platform::FileInfo& info) {
  return record.stamped && record.inode == info.id.index && record.seconds == info.modifiedSeconds &&
         record.nanoseconds == info.modifiedNanoseconds;
}

// A SHA-256 as it goes.
class DigestContext {
 public:
  void update(std::string_view bytes) { ctx_.update(bytes.data(), bytes.size()); }
  // The digest; false when it could not be had.
  bool finish(Sha256& digest) { return ctx_.finish(digest); }
  // The digest in hex; empty when it could not be had.
  std::string hex() {
    Sha256 digest{};
    if (!finish(digest)) return {};
    return hexDigits(digest);
  }

 private:
  platform::Sha256Context ctx_;
};

// The digest of the regular file name in folder, in hex; empty when it
// cannot be read whole.
std::string digestOfFile(const platform::Folder& folder, const std::string& name) {
  const int fd = folder.openEntry(name);
  if (fd < 0) return {};
  DigestContext digest;
  std::vector<char> block(256 * 1024);
  bool good = true;
  for (;;) {
    const std::int64_t n = platform::readSome(fd, block.data(), block.size());
    if (n < 0) good = false;
    if (n <= 0) break;
    digest.update(std::string_view(block.data(), static_cast<std::size_t>(n)));
  }
  platform::closeFile(fd);
  return good ? digest.hex() : std::string();
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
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

struct ArchiveFolder::File::Stream {
  int fd = -1;
  std::string temporary;
  bool ok = true;  // the writing thread's
  int error = 0;   ///< why a write failed
  std::uint64_t size = 0;
  DigestContext digest;  // of the bytes written
  std::atomic<bool> failed{false};  // for the run's thread to see
  bool committed = false;  // put in place (known to the run after drain())
};

ArchiveFolder::~ArchiveFolder() {
  stop();
  if (journalFd_ >= 0) platform::closeFile(journalFd_);
  folder_.close();  // lets go of the lock
}

void ArchiveFolder::noteError(int error) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

int ArchiveFolder::firstError() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

// At most this much text waits for the writing thread; the run waits
// while more does.
constexpr std::size_t kWaitingMost = 2 * 1024 * 1024;

std::string ArchiveFolder::hand(Job&& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!writer_.joinable() && !stopping_) writer_ = std::thread([this] { work(); });
  changed_.wait(lock, [&] { return waitingBytes_ < kWaitingMost; });
  waitingBytes_ += job.text.size();
  jobs_.push_back(std::move(job));
  std::string spare;
  if (!spare_.empty()) {
    spare = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  changed_.notify_all();
  return spare;
}

void ArchiveFolder::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    working_ = true;
    lock.unlock();
    File::Stream& file = *job.file;
    switch (job.kind) {
      case Job::Kind::Write:
        file.digest.update(job.text);
        file.size += job.text.size();
        if (file.ok && (file.fd < 0 || !writeAll(file.fd, job.text))) {
          file.ok = false;
          file.error = file.fd < 0 ? EBADF : errno;
          file.failed = true;
        }
        break;
      case Job::Kind::Commit:
        if (commitNow(file, job.name)) {
          file.committed = true;
        } else {
          file.failed = true;
          const std::lock_guard<std::mutex> failed(mutex_);
          commitFailed_ = true;
        }
        break;
      case Job::Kind::Drop:
        // A file given up before it was put in place: closed, and left for
        // the next run to remove, as any temporary file of a broken run.
        if (file.fd >= 0) platform::closeFile(file.fd);
        file.fd = -1;
        break;
    }
    lock.lock();
    waitingBytes_ -= job.text.size();
    // The buffers come back for the next texts: new ones of this size
    // would each cost the system fresh pages.
    if (job.text.capacity() >= kFlushSize && spare_.size() < 8) {
      job.text.clear();
      spare_.push_back(std::move(job.text));
    }
    working_ = false;
    changed_.notify_all();
  }
}

void ArchiveFolder::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return jobs_.empty() && !working_; });
}

void ArchiveFolder::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

ArchiveFolder::File::File() = default;

ArchiveFolder::File::~File() {
  if (!stream_) return;
  if (folder_ != nullptr) {
    Job job;
    job.kind = Job::Kind::Drop;
    job.file = std::move(stream_);
    folder_->hand(std::move(job));
  } else if (stream_->fd >= 0) {
    platform::closeFile(stream_->fd);
  }
}

bool ArchiveFolder::File::ok() const { return !stream_ || !stream_->failed; }

namespace {

// Names listed by hand.
class NameList final : public NameSet {
 public:
  explicit NameList(const std::vector<std::string>& names) : names_(names.begin(), names.end()) {}
  bool contains(std::string_view name) const override {
    return names_.count(std::string(name)) != 0;
  }

 private:
  std::set<std::string> names_;
};

}  // namespace

FolderCheck ArchiveFolder::check(const std::string& dir, bool force,
                                 const std::vector<std::string>& planned,
                                 const std::vector<std::string>& inputs, Notices* notices,
                                 int lockWaitMs) {
  ownInputs_ = PathVector(inputs);
  return check(dir, force, NameList(planned), ownInputs_, notices, lockWaitMs);
}

FolderCheck ArchiveFolder::check(const std::string& dir, bool force, const NameSet& planned,
                                 const RunPaths& inputs, Notices* notices, int lockWaitMs) {
  dir_ = dir;
  force_ = force;
  inputs_ = &inputs;
  notices_ = notices;
  lockWaitMs_ = lockWaitMs;
  if (dir_.empty()) return FolderCheck::Unusable;
  platform::FileInfo info;
  if (!platform::statPath(dir_, info)) {
    if (errno != ENOENT) return FolderCheck::Unusable;
    // Made, locked and looked at again when it is opened.
    missing_ = true;
    return FolderCheck::Ok;
  }
  if (!info.folder()) return FolderCheck::Unusable;
  folder_ = platform::Folder::open(dir_);
  if (!folder_.isOpen()) return FolderCheck::Unusable;
  if (!lock(notices, lockWaitMs)) return FolderCheck::Busy;
  return examine(force, planned, *inputs_);
}

bool ArchiveFolder::lock(Notices* notices, int waitMs) {
  switch (lockFolder(folder_, "the archive folder " + dir_, waitMs, notices)) {
    case FolderLock::Held: return true;
    case FolderLock::Busy: return false;
    // A file system without locks (some network and user-space ones): the
    // run goes on as runs did before there was a lock.
    case FolderLock::Failed: return true;
  }
  return false;
}

void ManifestRecords::set(std::string_view name, const ManifestRecord& record) {
  Entry entry;
  entry.name = names_.add(name);
  entry.length = static_cast<std::uint32_t>(name.size());
  entry.record = record;
  entries_.push_back(entry);
  sorted_ = false;
}

void ManifestRecords::sort() const {
  if (sorted_) return;
  order_.resize(entries_.size());
  for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  // By name, the last record of a name first; then each name once.
  std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
    const std::string_view x = nameOf(entries_[a]);
    const std::string_view y = nameOf(entries_[b]);
    return x != y ? x < y : a > b;
  });
  order_.erase(std::unique(order_.begin(), order_.end(),
                           [&](std::uint32_t a, std::uint32_t b) {
                             return nameOf(entries_[a]) == nameOf(entries_[b]);
                           }),
               order_.end());
  std::vector<std::uint32_t>(order_).swap(order_);
  sorted_ = true;
}

const ManifestRecord* ManifestRecords::find(std::string_view name) const {
  sort();
  const auto found = std::lower_bound(order_.begin(), order_.end(), name, [&](std::uint32_t i, std::string_view n) {
    return nameOf(entries_[i]) < n;
  });
  if (found == order_.end() || nameOf(entries_[*found]) != name) return nullptr;
  return &entries_[*found].record;
}

bool ArchiveFolder::isOurs(const std::string& name, const platform::FileInfo& info) const {
  const ManifestRecord* found = previous_.find(name);
  if (found == nullptr || !info.regular()) return false;
  const ManifestRecord& record = *found;
  if (!record.recorded) {
    // Listed by an earlier version, which wrote only pages and the
    // stylesheet: nothing else that such a manifest lists is taken as ours.
    return endsWith(name, ".html") || endsWith(name, ".css");
  }
  if (info.size != record.size) return false;
  // Untouched since it was written: no need to read it. Else its bytes
  // decide.
  if (hasStamp(record, info)) return true;
  return digestOfFile(folder_, name) == hexDigits(record.digest);
}

FolderCheck ArchiveFolder::examine(bool force, const NameSet& planned, const RunPaths& inputs) {
  previous_ = readManifest(folder_);
  leftovers_.clear();
  claimed_.clear();

  // The files of the folder that the run replaces or removes (touched):
  // what the last run wrote, what this one writes, and temporary files.
  bool foreign = false;
  platform::FolderReader listing(folder_);
  if (!listing.isOpen()) return FolderCheck::Unusable;
  // The regular ones among the touched files, by their ids.
  std::vector<platform::FileId> present;
  platform::FolderEntry entry;
  while (listing.next(entry)) {
    const std::string& name = entry.name;
    if (name == kArchiveManifest) continue;
    if (startsWith(name, kTemporaryPrefix)) {
      leftovers_.push_back(name);
      continue;
    }
    platform::FileInfo info;
    if (!folder_.statEntry(name, info, false)) continue;  // gone
    const bool mine = isOurs(name, info);
    const bool isTouched = previous_.contains(name) || planned.contains(name);
    if (!mine) foreign = true;
    if (!mine && isTouched) claimed_.push_back(name);
    if (isTouched && info.regular()) present.push_back(info.id);
  }
  std::sort(claimed_.begin(), claimed_.end());

  // An input that is also a file of the folder would be lost when the
  // folder's file is replaced or removed.
  if (!present.empty()) {
    std::sort(present.begin(), present.end());
    std::string input;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      inputs.pathOf(i, input);
      platform::FileInfo in;
      if (platform::statPath(input, in) && std::binary_search(present.begin(), present.end(), in.id))
        return FolderCheck::HoldsInput;
    }
  }
  // A file that fileclerk did not write is never replaced or removed,
  // whatever --force says.
  if (!claimed_.empty()) return FolderCheck::Claimed;
  if (foreign && !force) return FolderCheck::Foreign;
  return FolderCheck::Ok;
}

bool ArchiveFolder::open(const std::vector<std::string>& planned) { return open(NameList(planned)); }

bool ArchiveFolder::open(const NameSet& planned) {
  if (missing_) {
    if (inputs_ == nullptr) return false;
    if (platform::makeFolder(dir_) != 0 && errno != EEXIST) return false;
    folder_ = platform::Folder::open(dir_);
    if (!folder_.isOpen() || !lock(notices_, lockWaitMs_)) return false;
    // Another run may have made it in the meantime.
    if (examine(force_, planned, *inputs_) != FolderCheck::Ok) return false;
  }
  if (!folder_.isOpen()) return false;
  // The inputs are looked at again only by plan(), which is given them.
  inputs_ = nullptr;
  ownInputs_ = PathVector();
  for (const std::string& name : leftovers_) folder_.removeEntry(name);
  if (!writeManifest(previous_)) return false;
  journalFd_ = folder_.appendEntry(std::string(kArchiveManifest));
  return journalFd_ >= 0;
}

bool ArchiveFolder::writeManifest(const ManifestRecords& entries) {
  drain();
  File manifest;
  if (!create(manifest)) return false;
  // Written as it is made: the manifest of a large archive is megabytes.
  entries.forEach([&](std::string_view name, const ManifestRecord& record) {
    manifest.text() += manifestLine(name, record);
    manifest.flush();
  });
  return commitManifest(manifest);
}

bool ArchiveFolder::commitManifest(File& manifest) {
  drain();
  // The journal is the manifest that is replaced: closed first, as a file
  // still open cannot be replaced everywhere.
  if (journalFd_ >= 0) platform::closeFile(std::exchange(journalFd_, -1));
  return commit(manifest, std::string(kArchiveManifest));
}

bool ArchiveFolder::plan(const std::vector<std::string>& more,
                         const std::vector<std::string>& inputs) {
  return plan(more, PathVector(inputs));
}

bool ArchiveFolder::plan(const std::vector<std::string>& more, const RunPaths& inputs) {
  if (!folder_.isOpen()) return false;
  drain();  // what the run wrote is in records_
  // Names that the run came to only at its end (the index pages of each
  // month, author and subject): a file of the folder under one of them is
  // replaced only when fileclerk wrote it, and never when it is an input.
  const std::set<std::string_view> asked(more.begin(), more.end());
  std::set<std::string> writtenNow;
  if (!records_.forEach([&](std::string_view name, std::string_view) {
        if (asked.count(name) != 0) writtenNow.emplace(name);
      })) {
    noteError(records_.error());
    return false;
  }
  std::vector<platform::FileId> present;
  bool mine = true;
  for (const std::string& name : more) {
    if (writtenNow.count(name) != 0) continue;
    platform::FileInfo info;
    if (!folder_.statEntry(name, info, false)) continue;
    if (!isOurs(name, info)) {
      claimed_.push_back(name);
      mine = false;
    }
    present.push_back(info.id);
  }
  if (!mine) return false;
  if (present.empty()) return true;
  std::sort(present.begin(), present.end());
  std::string input;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    inputs.pathOf(i, input);
    platform::FileInfo in;
    if (platform::statPath(input, in) && std::binary_search(present.begin(), present.end(), in.id))
      return false;
  }
  return true;
}

std::string ArchiveFolder::temporaryName() {
  std::string name(kTemporaryPrefix);
  name += std::to_string(platform::processId());
  name += '-';
  name += std::to_string(++serial_);
  return name;
}

bool ArchiveFolder::create(File& file) {
  if (!folder_.isOpen()) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = temporaryName();
    const int fd = folder_.createEntry(name, false);
    if (fd >= 0) {
      if (file.stream_ && file.folder_ != nullptr) {
        Job job;
        job.kind = Job::Kind::Drop;
        job.file = std::move(file.stream_);
        hand(std::move(job));
      }
      file.folder_ = this;
      file.stream_ = std::make_shared<File::Stream>();
      file.stream_->fd = fd;
      file.stream_->temporary = std::move(name);
      file.text_.clear();
      return true;
    }
    if (errno != EEXIST) {
      noteError(errno);
      return false;
    }
  }
  noteError(EEXIST);
  return false;
}

void ArchiveFolder::File::flush(bool force) {
  if (!force && text_.size() < kFlushSize) return;
  if (!stream_ || folder_ == nullptr) {
    text_.clear();
    return;
  }
  Job job;
  job.file = stream_;
  job.text = std::move(text_);
  text_ = folder_->hand(std::move(job));
}

bool ArchiveFolder::commit(File& file, const std::string& name) {
  if (!file.stream_ || file.folder_ != this) {
    noteError(EBADF);
    return false;
  }
  file.flush(true);
  Job job;
  job.kind = Job::Kind::Commit;
  job.file = std::move(file.stream_);
  job.name = name;
  const std::shared_ptr<File::Stream> stream = job.file;
  hand(std::move(job));
  if (name != kArchiveManifest) return !stream->failed;
  drain();
  return stream->committed;
}

bool ArchiveFolder::commitNow(File::Stream& file, const std::string& name) {
  bool ok = file.ok && file.fd >= 0;
  if (!ok) noteError(file.error);
  platform::FileInfo written;
  const bool stamped = ok && platform::statDescriptor(file.fd, written);
  if (file.fd >= 0 && !platform::closeFile(file.fd) && ok) {
    noteError(errno);
    ok = false;
  }
  file.fd = -1;
  if (ok && !folder_.replaceEntry(file.temporary, name)) {
    noteError(errno);
    ok = false;
  }
  if (!ok) folder_.removeEntry(file.temporary);
  file.temporary.clear();
  if (!ok || name == kArchiveManifest) return ok;
  // What makes the file ours: recorded in the manifest at once, so that a
  // run that breaks off after it still leaves it recognised.
  ManifestRecord record;
  record.recorded = file.digest.finish(record.digest);
  record.size = file.size;
  // A time within its second is less than a billion nanoseconds.
  if (stamped && written.modifiedNanoseconds >= 0 && written.modifiedNanoseconds < 1'000'000'000) {
    record.stamped = true;
    record.inode = written.id.index;
    record.seconds = written.modifiedSeconds;
    record.nanoseconds = static_cast<std::uint32_t>(written.modifiedNanoseconds);
  }
  if (!record.recorded) {
    noteError(EIO);
    return false;
  }
  const std::string line = manifestLine(name, record);
  if (!records_.add(line)) {
    noteError(records_.error());
    return false;
  }
  if (journalFd_ >= 0 && writeAll(journalFd_, line)) return true;
  noteError(journalFd_ >= 0 ? errno : EBADF);
  return false;
}

int ArchiveFolder::scratch() {
  if (!folder_.isOpen()) return -1;
  const int fd = folder_.createScratch(temporaryName());
  if (fd < 0) noteError(errno);
  return fd;
}

bool ArchiveFolder::finish() { return finish(nullptr); }

bool ArchiveFolder::finish(const std::set<std::string>& written) { return finish(&written); }

bool ArchiveFolder::finish(const std::set<std::string>* written) {
  if (!folder_.isOpen()) return false;
  drain();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (commitFailed_) return false;
  }
  // The files of the last run that this one did not write are removed, by
  // their names in order, as the names this run wrote are read in order to
  // be listed in the new manifest.
  const std::size_t previous = previous_.size();
  std::size_t at = 0;
  auto pass = [&](bool writtenNow) {
    const std::string name(previous_.name(at++));
    if (written != nullptr ? written->count(name) != 0 : writtenNow) return;
    platform::FileInfo info;
    // Only a file that is still the one fileclerk wrote is removed.
    if (!folder_.statEntry(name, info, false)) return;
    if (isOurs(name, info)) folder_.removeEntry(name);
  };
  drain();
  File manifest;
  if (!create(manifest)) return false;
  const bool read = records_.forEach([&](std::string_view name, std::string_view line) {
    while (at < previous && previous_.name(at) < name) pass(false);
    if (at < previous && previous_.name(at) == name) pass(true);
    if (written != nullptr && written->count(std::string(name)) == 0) return;
    manifest.text().append(line);
    manifest.flush();
  });
  if (!read) {
    noteError(records_.error());
    return false;
  }
  while (at < previous) pass(false);
  return commitManifest(manifest);
}

}  // namespace fileclerk
