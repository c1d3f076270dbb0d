// Writing records as the messages of an mboxrd mailbox.
#include "export/mbox_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "export/mail_format.h"
#include "report/charset.h"
#include "report/date_format.h"

namespace fileclerk {

namespace {

// The "From " line of a message whose creation stamp is no valid date.
constexpr std::string_view kNoDate = "Thu Jan  1 00:00:00 1970";
// How many ancestors a References field names at most: the nearest ones.
constexpr std::size_t kMaxReferences = 20;

// Cabinet text as UTF-8 with LF line ends: CR LF and a lone CR become LF.
void appendBodyUtf8(std::string& out, std::string_view bytes) {
  out.reserve(out.size() + bytes.size() + bytes.size() / 8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      out += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      const Utf8Form& form = CP1252_UTF8[c - 0x80];
      out.append(form.bytes.data(), form.size);
    }
  }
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

MboxSink::~MboxSink() { finish(); }

bool MboxSink::open(const std::string& path, bool append) {
  if (path.empty()) return false;
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  fd_ = fd;
  out_.toFd(fd_);
  // A mailbox appended to must end in a blank line before the first "From "
  // line of ours, or its last message would take ours in.
  struct stat st {};
  if (append && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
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

bool MboxSink::finish() {
  if (fd_ < 0) return true;
  bool ok = out_.flush();
  out_.toMemory(nullptr);
  if (::close(fd_) != 0) ok = false;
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

void MboxSink::formatMessage(const MessageRecord& m, std::string& out) {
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

  body_.clear();
  joinTexts(m, body_);
  utf8_.clear();
  appendBodyUtf8(utf8_, body_);
  if (!utf8_.empty() && utf8_.back() != '\n') utf8_ += '\n';
  std::string_view body = utf8_;
  const bool quoted = needsQuotedPrintable(utf8_);
  if (quoted) {
    encoded_.clear();
    appendQuotedPrintable(encoded_, utf8_);
    body = encoded_;
  }
  out += "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n";
  out += quoted ? "Content-Transfer-Encoding: quoted-printable\n"
                : "Content-Transfer-Encoding: 8bit\n";
  out += '\n';
  appendMboxrdLines(out, body);
  // The blank line that ends every message of the mailbox.
  out += '\n';
}

bool MboxSink::addMessage(const MessageRecord& m) {
  if (fd_ < 0) return false;
  message_.clear();
  formatMessage(m, message_);
  if (m.kind == FILE_FORUM_THREAD && m.messageId) parentOf_[*m.messageId] = m.parentId.value_or(0);
  out_.raw(message_);
  ++messages_;
  return !out_.failed();
}

}  // namespace fileclerk
