// Writing records as the messages of an mboxrd mailbox.
#include "export/mbox_sink.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "export/mail_format.h"
#include "export/output_file.h"
#include "platform/platform.h"
#include "report/date_format.h"

namespace fileclerk {

namespace {

// The "From " line of a message whose creation stamp is no valid date.
constexpr std::string_view kNoDate = "Thu Jan  1 00:00:00 1970";
// How much of a line of a mailbox appended to is looked at: enough for any
// Message-ID field; the rest of a longer line is skipped.
constexpr std::size_t kLineKept = 4096;

std::string_view senderAddressOf(const MessageRecord& m) {
  if (m.kind == FILE_DISPLAY_ARTICLE || m.kind == FILE_NEWS_STORY) return m.creatorAddress;
  return m.fromAddress;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

MboxSink::~MboxSink() {
  close();
  if (!temporary_.empty()) platform::removeFile(temporary_);
}

void MboxSink::refuse(const std::string& why) {
  refused_ = true;
  if (notices_ != nullptr) notices_->tell("\nError: Mailbox " + path_ + ": " + why + ".\n");
}

Refusal MboxSink::open() {
  if (inMemory_) return Refusal::None;
  if (path_.empty()) return Refusal::CannotCreate;
  if (toStdout()) {
    fd_ = platform::kStandardOutput;
    // Into a pipe or a file every byte goes as it is; onto a terminal the
    // control characters are shown, as everything the run writes there.
    out_.toFd(fd_);
    return Refusal::None;
  }
  if (append_ ? openAppend() : openReplace()) return Refusal::None;
  return refused_ ? Refusal::Told : Refusal::CannotCreate;
}

bool MboxSink::openReplace() {
  platform::FileInfo st;
  final_ = path_;
  bool inPlace = false;
  if (platform::statPath(path_, st, false)) {
    if (st.kind == platform::Kind::Link) {
      // A link keeps pointing at the mailbox: the file it names is replaced.
      const std::optional<std::string> resolved = platform::resolvedPath(path_);
      if (resolved && platform::statPath(*resolved, st) && st.regular()) {
        final_ = *resolved;
      } else {
        inPlace = true;
      }
    } else if (!st.regular()) {
      inPlace = true;  // a device or a pipe is written to as it is
    }
  }
  const bool exists = !inPlace && platform::statPath(final_, st);
  if (!inPlace) {
    std::string name = final_ + ".fileclerk-";
    const int fd = platform::createUnique(name);
    if (fd >= 0) {
      platform::setPermissions(fd, exists ? st.permissions : platform::newFilePermissions());
      temporary_ = name;
      fd_ = fd;
      out_.toFd(fd_);
      return true;
    }
    // A folder that takes no new file, but a mailbox that may be written.
    if (!(exists && errno == EACCES)) return false;
  }
  platform::OutputMode mode;
  mode.truncate = true;
  const int fd = platform::openOutput(path_, mode);
  if (fd < 0) return false;
  fd_ = fd;
  out_.toFd(fd_);
  return true;
}

bool MboxSink::openAppend() {
  // Appending reads the mailbox first, where it may be read.
  platform::OutputMode mode;
  mode.append = true;
  mode.readable = true;
  int fd = platform::openOutput(path_, mode);
  if (fd < 0 && errno == EACCES) {
    mode.readable = false;
    fd = platform::openOutput(path_, mode);
  }
  const bool readable = mode.readable;
  if (fd < 0) return false;
  fd_ = fd;
  platform::FileInfo st;
  if (!readable || !platform::statDescriptor(fd_, st) || !st.regular() || st.size == 0) {
    out_.toFd(fd_);
    return true;
  }
  if (!readHeldIds()) {
    refuse("the file is no mailbox (it does not begin with a \"From \" line); nothing was "
           "appended");
    platform::closeFile(fd_);
    fd_ = -1;
    return false;
  }
  out_.toFd(fd_);
  // A mailbox appended to must end in a blank line before the first "From "
  // line of ours, or its last message would take ours in.
  char tail[2] = {0, 0};
  const std::uint64_t from = st.size >= 2 ? st.size - 2 : 0;
  const std::int64_t n = platform::readAt(fd_, tail, sizeof tail, from);
  if (n == 2 && tail[1] == '\n' && tail[0] != '\n') {
    out_.raw('\n');
  } else if (n > 0 && tail[n - 1] != '\n') {
    out_.raw("\n\n");
  }
  return true;
}

bool MboxSink::readHeldIds() {
  std::vector<char> chunk(1 << 16);
  std::string line;
  bool cut = false;         // the rest of a long line is skipped
  bool first = true;        // the first line of the file
  bool afterBlank = true;   // the line before was empty (or there was none)
  bool inHeader = false;    // within the header of a message
  bool idFollows = false;   // a Message-ID field whose value is on the next line
  const auto takeLine = [&](std::string_view text) {
    if (first) {
      first = false;
      if (!text.starts_with("From ")) return false;
    }
    if (inHeader) {
      const bool continued = !text.empty() && (text.front() == ' ' || text.front() == '\t');
      if (idFollows && continued && !trimmed(text).empty()) {
        heldIds_.insert(messageIdHash(trimmed(text)));
        idFollows = false;
      } else if (!continued) {
        idFollows = false;
      }
      if (trimmed(text).empty() && !continued) {
        inHeader = false;
      } else if (startsWithNoCase(text, "message-id:")) {
        const std::string_view value = trimmed(text.substr(11));
        if (value.empty()) {
          idFollows = true;
        } else {
          heldIds_.insert(messageIdHash(value));
        }
      }
    } else if (afterBlank && text.starts_with("From ")) {
      inHeader = true;
    }
    afterBlank = text.empty() || text == "\r";
    return true;
  };
  std::uint64_t at = 0;
  while (true) {
    const std::int64_t n = platform::readAt(fd_, chunk.data(), chunk.size(), at);
    if (n <= 0) break;
    at += static_cast<std::uint64_t>(n);
    std::string_view data(chunk.data(), static_cast<std::size_t>(n));
    while (!data.empty()) {
      const std::size_t end = data.find('\n');
      const std::string_view part = data.substr(0, end);
      if (!cut) {
        line.append(part.substr(0, kLineKept - std::min(kLineKept, line.size())));
        cut = line.size() >= kLineKept;
      }
      if (end == std::string_view::npos) break;
      data.remove_prefix(end + 1);
      if (!takeLine(line)) return false;
      line.clear();
      cut = false;
    }
  }
  return first || takeLine(line);
}

ExportEnd MboxSink::finish() {
  ExportEnd end;
  const bool readerGone = out_.brokenPipe();
  bool whole = close();
  if (whole && !temporary_.empty()) {
    if (!platform::renameFile(temporary_, final_)) {
      whole = false;
      failure_ = errno;
    } else {
      temporary_.clear();
    }
  }
  if (whole) {
    end.summary = countOf(messages_, "message") + " written to the mailbox";
    if (held_ > 0) end.summary += ", " + countOf(held_, "message") + " that it held left out";
    end.summary += ".\n";
    return end;
  }
  end.whole = false;
  if (readerGone) return end;
  end.notes = "The mailbox could not be written whole.\n";
  end.failure = writeErrorMessage(path_, std::strerror(failure() != 0 ? failure() : EIO));
  return end;
}

bool MboxSink::close() {
  if (fd_ < 0) return ok();
  bool ok = out_.flush();
  if (!ok) failure_ = out_.failure() != 0 ? out_.failure() : EIO;
  out_.toMemory(nullptr);
  if (fd_ != platform::kStandardOutput && !platform::closeFile(fd_) && ok) {
    ok = false;
    failure_ = errno;
  }
  fd_ = -1;
  return ok;
}

bool MboxSink::addMessage(const MessageRecord& m) {
  if (fd_ < 0 && !inMemory_) return false;
  const std::string id = composer_.messageId(m);
  if (!heldIds_.empty() && heldIds_.contains(messageIdHash(id))) {
    ++held_;
    composer_.passed(m);
    return true;
  }
  message_.clear();
  const std::string_view address = senderAddressOf(m);
  message_ += "From ";
  message_ += address.empty() ? std::string("MAILER-DAEMON") : mailAddress(address);
  message_ += ' ';
  message_ += m.created && isValidStamp(*m.created) ? asctimeDate(*m.created)
                                                    : std::string(kNoDate);
  message_ += '\n';
  composer_.compose(m, id, MailStyle{.mboxrd = true, .statusRead = options_.markRead}, message_);
  composer_.passed(m);
  // The blank line that ends every message of the mailbox.
  message_ += '\n';
  out_.raw(message_);
  ++messages_;
  return !out_.failed();
}

}  // namespace fileclerk
