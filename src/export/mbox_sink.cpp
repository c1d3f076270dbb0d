// Writing records as the messages of an mboxrd mailbox.
#include "export/mbox_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "export/mail_format.h"
#include "export/output_file.h"
#include "report/charset.h"
#include "report/date_format.h"

namespace fileclerk {

namespace {

// The "From " line of a message whose creation stamp is no valid date.
constexpr std::string_view kNoDate = "Thu Jan  1 00:00:00 1970";
// How many ancestors a References field names at most: the nearest ones.
constexpr std::size_t kMaxReferences = 20;
// The longest line that a message may have, without its line end.
constexpr std::size_t kMaxLineBytes = 998;

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// The high bit of each byte of word that equals the byte value; exact for
// the first such byte, which is all that is used.
std::uint64_t bytesEqual(std::uint64_t word, unsigned char value) {
  const std::uint64_t x = word ^ (kOnes * value);
  return (x - kOnes) & ~x & kHighBits;
}

// Cabinet text as UTF-8 with LF line ends: CR LF and a lone CR become LF.
// Writes to begin, which has room for 3 * bytes.size() + 8 bytes, and
// returns the bytes written; longest is the length of the longest line.
// ASCII other than the line ends goes eight bytes at a time.
std::size_t encodeBodyUtf8(std::string_view bytes, char* const begin, std::size_t& longest) {
  char* p = begin;
  char* lineStart = p;
  longest = 0;
  const char* in = bytes.data();
  const char* const end = in + bytes.size();
  while (in != end) {
    if (end - in >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, in, sizeof word);
      std::memcpy(p, &word, sizeof word);
      const std::uint64_t stop =
          (word & kHighBits) | bytesEqual(word, '\r') | bytesEqual(word, '\n');
      if (stop == 0) {
        in += 8;
        p += 8;
        continue;
      }
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(stop)
                                                                 : std::countl_zero(stop);
      const auto plain = static_cast<std::size_t>(bit / 8);
      in += plain;
      p += plain;
    }
    auto c = static_cast<unsigned char>(*in++);
    if (c >= 0x80) {
      const Utf8Form& form = CP1252_UTF8[c - 0x80];
      std::memcpy(p, form.bytes.data(), 3);
      p += form.size;
      continue;
    }
    if (c == '\r') {
      c = '\n';
      if (in != end && *in == '\n') ++in;
    }
    if (c == '\n') {
      longest = std::max(longest, static_cast<std::size_t>(p - lineStart));
      lineStart = p + 1;
    }
    *p++ = static_cast<char>(c);
  }
  longest = std::max(longest, static_cast<std::size_t>(p - lineStart));
  return static_cast<std::size_t>(p - begin);
}

// The sender of a message: an article or a story is what its creator sent.
std::string_view senderName(const MessageRecord& m) {
  if (m.kind == FILE_DISPLAY_ARTICLE || m.kind == FILE_NEWS_STORY) return m.creatorName;
  return m.fromName;
}

std::string_view senderAddress(const MessageRecord& m) {
  if (m.kind == FILE_DISPLAY_ARTICLE || m.kind == FILE_NEWS_STORY) return m.creatorAddress;
  return m.fromAddress;
}

// Whether a record carries a forum message's own ids, which name its parent
// in the forum.
bool hasForumIds(const MessageRecord& m) {
  return m.kind == FILE_FORUM_MESSAGE && m.messageId && *m.messageId != 0;
}

void appendAddressField(std::string& out, std::string_view name, const MessageRecord& m,
                        RecipientKind kind) {
  bool first = true;
  for (const RecipientRecord& r : m.recipients) {
    if (r.kind != kind) continue;
    if (first) {
      out += name;
      out += ": ";
    } else {
      out += ",\n ";
    }
    first = false;
    appendMailbox(out, cp1252ToUtf8(r.name), mailAddress(r.address));
  }
  if (!first) out += '\n';
}

}  // namespace

MboxSink::~MboxSink() { close(); }

Refusal MboxSink::open() {
  if (inMemory_) return Refusal::None;
  return openFile() ? Refusal::None : Refusal::CannotCreate;
}

bool MboxSink::openFile() {
  const std::string& path = path_;
  const bool append = append_;
  if (path.empty()) return false;
  // Appending reads the end of the mailbox first, where it may be read.
  const int flags = O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC);
  int fd = -1;
  bool readable = append;
  do {
    fd = ::open(path.c_str(), flags | (readable ? O_RDWR : O_WRONLY), 0666);
    if (fd < 0 && errno == EACCES && readable) {
      readable = false;
      errno = EINTR;
    }
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  fd_ = fd;
  out_.toFd(fd_);
  // A mailbox appended to must end in a blank line before the first "From "
  // line of ours, or its last message would take ours in.
  struct stat st {};
  if (readable && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    char tail[2] = {0, 0};
    const off_t from = st.st_size >= 2 ? st.st_size - 2 : 0;
    const ssize_t n = ::pread(fd_, tail, sizeof tail, from);
    if (n == 2 && tail[1] == '\n' && tail[0] != '\n') {
      out_.raw('\n');
    } else if (n > 0 && tail[n - 1] != '\n') {
      out_.raw("\n\n");
    }
  }
  return true;
}

ExportEnd MboxSink::finish() {
  ExportEnd end;
  if (close()) {
    end.summary = countOf(messages_, "message") + " written to the mailbox.\n";
    return end;
  }
  end.whole = false;
  end.notes = "The mailbox could not be written whole.\n";
  end.failure = writeErrorMessage(path_, std::strerror(failure() != 0 ? failure() : EIO));
  return end;
}

bool MboxSink::close() {
  if (fd_ < 0) return ok();
  bool ok = out_.flush();
  if (!ok) failure_ = out_.failure() != 0 ? out_.failure() : EIO;
  out_.toMemory(nullptr);
  if (::close(fd_) != 0 && ok) {
    ok = false;
    failure_ = errno;
  }
  fd_ = -1;
  return ok;
}

void MboxSink::beginFile(const FileRecord& file) {
  parentOf_.clear();
  fileTag_.clear();
  if (kindName(file.kind).empty()) return;
  const std::string path(file.path);
  // A file that cannot be read for its digest gives no message either; the
  // path stands in so that an id is still made.
  const std::optional<Sha256> digest = sha256OfFile(path);
  fileTag_ = hexPrefix(digest ? *digest : sha256Of(path), 16);
}

std::string MboxSink::messageIdOf(const MessageRecord& m, std::uint32_t id) const {
  std::string out = "<";
  if (m.kind == FILE_FORUM_THREAD) {
    // A thread's message by its id within the thread file.
    out += fileTag_;
    out += '.';
    out += std::to_string(id);
    out += "@thread.fileclerk.invalid>";
  } else if (hasForumIds(m)) {
    // A forum message by its ids within its forum, so that the files of a
    // message and of its reply name each other.
    out += std::to_string(m.threadId.value_or(0));
    out += '.';
    out += std::to_string(id);
    out += '.';
    out += hexPrefix(sha256Of(m.forum), 8);
    out += "@forum.fileclerk.invalid>";
  } else {
    out += fileTag_;
    out += '.';
    out += std::to_string(m.position);
    out += "@fileclerk.invalid>";
  }
  return out;
}

void MboxSink::appendReferences(const MessageRecord& m, std::string& out) const {
  if (!m.parentId || *m.parentId == 0 || m.parentId == m.messageId) return;
  if (m.kind != FILE_FORUM_THREAD && !hasForumIds(m)) return;
  const std::string parent = messageIdOf(m, *m.parentId);
  out += "In-Reply-To: ";
  out += parent;
  out += '\n';
  // The nearest ancestors known from the thread so far, oldest first.
  std::vector<std::uint32_t> chain{*m.parentId};
  if (m.kind == FILE_FORUM_THREAD) {
    while (chain.size() < kMaxReferences) {
      const auto up = parentOf_.find(chain.back());
      if (up == parentOf_.end() || up->second == 0) break;
      bool seen = up->second == m.messageId;
      for (std::uint32_t id : chain) seen = seen || id == up->second;
      if (seen) break;
      chain.push_back(up->second);
    }
  }
  out += "References:";
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out += it == chain.rbegin() ? " " : "\n ";
    out += messageIdOf(m, *it);
  }
  out += '\n';
}

void MboxSink::writeMessage(const MessageRecord& m, std::string& out) {
  const std::string_view address = senderAddress(m);
  const std::string sender = mailAddress(address);
  const bool dated = m.created && isValidStamp(*m.created);

  out += "From ";
  out += address.empty() ? std::string_view("MAILER-DAEMON") : std::string_view(sender);
  out += ' ';
  out += dated ? asctimeDate(*m.created) : std::string(kNoDate);
  out += '\n';

  out += "From: ";
  appendMailbox(out, cp1252ToUtf8(senderName(m)), sender);
  out += '\n';
  appendAddressField(out, "To", m, RecipientKind::To);
  appendAddressField(out, "Cc", m, RecipientKind::Cc);
  appendAddressField(out, "Bcc", m, RecipientKind::Bcc);
  appendUnstructuredField(out, "Subject", cp1252ToUtf8(m.subject));
  if (dated) {
    out += "Date: ";
    out += mailDate(*m.created);
    out += '\n';
  } else if (m.created) {
    out += "X-Fileclerk-Invalid-Date: the creation stamp ";
    out += rawStampText(*m.created);
    out += " is no valid date\n";
  } else {
    out += "X-Fileclerk-Invalid-Date: the file has no creation stamp\n";
  }
  out += "Message-ID: ";
  out += messageIdOf(m, m.messageId.value_or(0));
  out += '\n';
  appendReferences(m, out);
  if (!m.forum.empty()) appendUnstructuredField(out, "X-Forum", cp1252ToUtf8(m.forum));
  if (!m.section.empty()) appendUnstructuredField(out, "X-Section", cp1252ToUtf8(m.section));

  // One text is its own body; several are joined.
  std::string_view text;
  if (m.texts.size() == 1) {
    text = m.texts.front();
  } else {
    body_.clear();
    joinTexts(m, body_);
    text = body_;
  }
  std::size_t longest = 0;
  char* const utf8Start = utf8_.reserve(text.size() * 3 + 9);
  std::size_t utf8Size = encodeBodyUtf8(text, utf8Start, longest);
  if (utf8Size > 0 && utf8Start[utf8Size - 1] != '\n') utf8Start[utf8Size++] = '\n';
  const std::string_view utf8(utf8Start, utf8Size);
  const bool quoted = longest > kMaxLineBytes;
  out += "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n";
  out += quoted ? "Content-Transfer-Encoding: quoted-printable\n"
                : "Content-Transfer-Encoding: 8bit\n";
  out += '\n';
  // No line of the quoted-printable form starts with ">" or "F", so only the
  // 8bit form needs the mboxrd quotes.
  if (quoted) {
    char* const encoded = encoded_.reserve(quotedPrintableBound(utf8.size()));
    out_.raw(out);
    out.clear();
    out_.raw(std::string_view(encoded, encodeQuotedPrintable(utf8, encoded)));
  } else {
    appendMboxrdLines(out, utf8);
  }
  // The blank line that ends every message of the mailbox.
  out += '\n';
}

bool MboxSink::addMessage(const MessageRecord& m) {
  if (fd_ < 0 && !inMemory_) return false;
  message_.clear();
  writeMessage(m, message_);
  if (m.kind == FILE_FORUM_THREAD && m.messageId) parentOf_[*m.messageId] = m.parentId.value_or(0);
  out_.raw(message_);
  ++messages_;
  return !out_.failed();
}

}  // namespace fileclerk
