// Writing records as the messages of a Maildir.
#include "export/maildir_sink.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "export/file_digest.h"
#include "export/output_file.h"
#include "platform/paths.h"

namespace fileclerk {

namespace {

constexpr std::string_view kPrefix = "fileclerk-";

// The flags of a message in cur/ follow its name after ":" ("NAME:2,S").
// A Windows file name cannot hold ':', so a Maildir kept there puts another
// character in its place, one its readers can be told; '!' is the one most
// often named for it (Python's mailbox module names it). A name ends before
// either one, so that a Maildir carried from one system to the other still
// holds what it held.
char flagSeparator() { return systemPathStyle() == PathStyle::Windows ? '!' : ':'; }
constexpr std::string_view kFlagSeparators = ":!";

bool isFolder(const std::string& path) {
  platform::FileInfo info;
  return platform::statPath(path, info) && info.folder();
}

bool makeFolder(const std::string& path) {
  return platform::makeFolder(path) == 0 || (errno == EEXIST && isFolder(path));
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::int64_t n = platform::writeSome(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

MaildirFolder::Check MaildirFolder::check(const std::string& dir, bool force) const {
  platform::FileInfo info;
  if (!platform::statPath(dir, info)) return errno == ENOENT ? Check::Usable : Check::Unusable;
  if (!info.folder()) return Check::Unusable;
  const platform::Folder folder = platform::Folder::open(dir);
  platform::FolderReader reader(folder);
  if (!reader.isOpen()) return Check::Unusable;
  bool others = false;
  platform::FolderEntry entry;
  while (reader.next(entry)) {
    const std::string_view name = entry.name;
    if ((name == "cur" || name == "new" || name == "tmp") && isFolder(dir + "/" + std::string(name)))
      continue;
    others = true;
  }
  // What a mail server keeps beside the three folders of a Maildir (its
  // indexes, its subfolders) is its own: a Maildir is written into.
  const bool maildir = isFolder(dir + "/cur") && isFolder(dir + "/new") && isFolder(dir + "/tmp");
  if (others && !maildir && !force) return Check::Foreign;
  return Check::Usable;
}

MaildirFolder::Opened MaildirFolder::open(const std::string& dir, Notices* notices,
                                           int lockWaitMs) {
  dir_ = dir;
  if (!makeFolder(dir_)) return Opened::Failed;
  // One run at a time: a second one would take the first one's files in
  // tmp/ for those of a broken run and remove them.
  lock_ = platform::Folder::open(dir_);
  if (!lock_.isOpen()) return Opened::Failed;
  switch (lockFolder(lock_, "the Maildir " + dir_, lockWaitMs, notices)) {
    case FolderLock::Held: break;
    case FolderLock::Busy: return Opened::Busy;
    // A file system without locks: the run goes on as runs did before.
    case FolderLock::Failed: break;
  }
  for (const char* sub : {"/tmp", "/new", "/cur"}) {
    if (!makeFolder(dir_ + sub)) return Opened::Failed;
  }
  // A run of ours that broke off leaves its files in tmp/; nobody else
  // writes names that begin like ours.
  {
    const platform::Folder tmp = platform::Folder::open(dir_ + "/tmp");
    platform::FolderReader reader(tmp);
    platform::FolderEntry entry;
    while (reader.next(entry)) {
      if (entry.name.starts_with(kPrefix)) tmp.removeEntry(entry.name);
    }
  }
  for (const char* sub : {"/new", "/cur"}) {
    const platform::Folder folder = platform::Folder::open(dir_ + sub);
    platform::FolderReader reader(folder);
    if (!reader.isOpen()) return Opened::Failed;
    platform::FolderEntry entry;
    while (reader.next(entry)) {
      const std::string_view name = entry.name;
      if (!name.starts_with(kPrefix)) continue;
      names_.emplace(name.substr(0, name.find_first_of(kFlagSeparators)));
    }
  }
  tmp_ = platform::Folder::open(dir_ + "/tmp");
  new_ = platform::Folder::open(dir_ + "/new");
  cur_ = platform::Folder::open(dir_ + "/cur");
  std::array<char, 32> pid{};
  std::snprintf(pid.data(), pid.size(), ".%ld", platform::processId());
  suffix_ = pid.data();
  return tmp_.isOpen() && new_.isOpen() && cur_.isOpen() ? Opened::Ok : Opened::Failed;
}

MaildirFolder::~MaildirFolder() = default;

bool MaildirFolder::deliver(const std::string& name, std::string_view bytes, bool seen) {
  const std::string temporary = name + suffix_;
  const int fd = tmp_.createEntry(temporary, false);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes);
  int error = errno;
  if (!platform::closeFile(fd) && ok) {
    ok = false;
    error = errno;
  }
  // The names are ours alone (holds() has ruled out one that is there), so
  // the rename puts the message in place without replacing another's file.
  const std::string final = seen ? name + flagSeparator() + "2,S" : name;
  if (ok && !tmp_.renameEntry(temporary, final, seen ? &cur_ : &new_)) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    tmp_.removeEntry(temporary);
    errno = error;
    return false;
  }
  names_.insert(name);
  return true;
}

Refusal MaildirSink::refuse(const std::string& why) {
  if (notices_ == nullptr) return Refusal::FolderUnusable;
  notices_->tell("\nError: Maildir " + dir_ + ": " + why + ".\n");
  return Refusal::Told;
}

Refusal MaildirSink::prepare() {
  switch (folder_.check(dir_, force_)) {
    case MaildirFolder::Check::Usable: return Refusal::None;
    case MaildirFolder::Check::Unusable: return refuse("the folder cannot be read");
    case MaildirFolder::Check::Foreign:
      return refuse("the folder holds other files and is no Maildir; use --force to write there "
                    "anyway");
  }
  return Refusal::None;
}

Refusal MaildirSink::open() {
  switch (folder_.open(dir_, notices_)) {
    case MaildirFolder::Opened::Ok: return Refusal::None;
    case MaildirFolder::Opened::Busy: return refuse("another run still writes the folder");
    case MaildirFolder::Opened::Failed: break;
  }
  return refuse(std::string("the folder cannot be made (") + std::strerror(errno) + ")");
}

bool MaildirSink::addMessage(const MessageRecord& m) {
  if (failure_ != 0) return false;
  const std::string id = composer_.messageId(m);
  std::string name(kPrefix);
  name += hexPrefix(sha256Of(id), 16);
  if (folder_.holds(name)) {
    ++held_;
    composer_.passed(m);
    return true;
  }
  message_.clear();
  composer_.compose(m, id, MailStyle{}, message_);
  composer_.passed(m);
  if (!folder_.deliver(name, message_, options_.markRead)) {
    failure_ = errno != 0 ? errno : EIO;
    return false;
  }
  ++messages_;
  return true;
}

ExportEnd MaildirSink::finish() {
  ExportEnd end;
  if (failure_ == 0) {
    end.summary = countOf(messages_, "message") + " written to the Maildir";
    if (held_ > 0) end.summary += ", " + countOf(held_, "message") + " that it held left out";
    end.summary += ".\n";
    return end;
  }
  end.whole = false;
  end.notes = "The Maildir could not be written whole.\n";
  end.failure = writeErrorMessage(dir_, std::strerror(failure_));
  return end;
}

}  // namespace fileclerk
