// One record as an Internet message, for the mailbox and the Maildir.
#include "export/mail_message.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "export/file_digest.h"
#include "export/mail_format.h"
#include "report/charset.h"
#include "report/date_format.h"

namespace fileclerk {

namespace {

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

// Path bytes as UTF-8: a byte that starts no well-formed sequence becomes
// U+FFFD.
std::string pathText(std::string_view path) {
  if (isValidUtf8(path)) return std::string(path);
  std::string out;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t length = utf8SequenceLength(path, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(path.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
  return seed ^ (value + 0x9E3779B97F4A7C15u + (seed << 6) + (seed >> 2));
}

std::uint64_t textHash(std::string_view text) { return std::hash<std::string_view>{}(text); }

// What a forum message is, beyond its ids: two that hold the same are the
// same message, wherever their files came from.
std::uint64_t forumContentHash(const MessageRecord& m) {
  std::uint64_t h = textHash(m.subject);
  h = mix(h, textHash(m.fromName));
  h = mix(h, textHash(m.fromAddress));
  if (m.created) h = mix(h, textHash(rawStampText(*m.created)));
  for (std::string_view text : m.texts) h = mix(h, textHash(text));
  return h;
}

// An e-mail's own id or reference without the blanks, line ends and NULs
// that pad it at either end.
std::string_view trimmedOwnId(std::string_view id) {
  constexpr std::string_view kPad(" \t\r\n\0", 5);
  const std::size_t first = id.find_first_not_of(kPad);
  if (first == std::string_view::npos) return {};
  return id.substr(first, id.find_last_not_of(kPad) - first + 1);
}

bool isPlainIdByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

}  // namespace

std::string referenceMessageId(std::string_view ownId) {
  const std::string_view id = trimmedOwnId(ownId);
  if (id.empty()) return {};
  std::string out = "<";
  if (std::all_of(id.begin(), id.end(),
                  [](char c) { return isPlainIdByte(static_cast<unsigned char>(c)); })) {
    out += id;
  } else {
    // The plain form holds no dot, so the two forms never meet.
    static constexpr char kHex[] = "0123456789abcdef";
    out += "x.";
    for (char c : id) {
      const auto byte = static_cast<unsigned char>(c);
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  out += "@email.fileclerk.invalid>";
  return out;
}

std::uint64_t messageIdHash(std::string_view id) { return textHash(id); }

MailComposer::MailComposer() = default;
MailComposer::~MailComposer() = default;

void MailComposer::beginFile(const FileRecord& file) {
  parentOf_.clear();
  givenInFile_.clear();
  fileTag_.clear();
  path_.assign(file.path);
  if (kindName(file.kind).empty()) return;
  // A file that cannot be read for its digest gives no message either; the
  // path stands in so that an id is still made.
  const std::optional<Sha256> digest = sha256OfFile(path_);
  fileTag_ = hexPrefix(digest ? *digest : sha256Of(path_), 16);
}

std::string MailComposer::idOf(const MessageRecord& m, std::uint32_t id) const {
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

std::string MailComposer::messageId(const MessageRecord& m) {
  std::string id = idOf(m, m.messageId.value_or(0));
  // The id of any other message names its file's digest and its position:
  // it is the same message wherever the id is the same.
  const bool forum = hasForumIds(m);
  if (m.kind == FILE_EMAIL) linkEmail(m, id);
  if (!forum && m.kind != FILE_FORUM_THREAD) return id;
  // A thread's ids can meet only within the thread's file, and the same
  // position is the same message; a forum message's ids can meet in any
  // file of the run, and it is the same message where its contents are.
  auto& given = forum ? givenForum_ : givenInFile_;
  const std::uint64_t identity = forum ? forumContentHash(m) : m.position;
  const auto [it, added] = given.emplace(messageIdHash(id), identity);
  if (added || it->second == identity) return id;
  // Another message has this id: this one's names its file and position too.
  std::string own = ".";
  own += fileTag_;
  own += '.';
  own += std::to_string(m.position);
  id.insert(id.find('@'), own);
  given.emplace(messageIdHash(id), identity);
  return id;
}

void MailComposer::linkEmail(const MessageRecord& m, const std::string& id) {
  emailReferences_.clear();
  const std::string_view own = trimmedOwnId(m.emailMessageId);
  const std::string_view answered = trimmedOwnId(m.emailInReplyTo);
  std::uint32_t parent = kNoEmail;
  std::string answers;
  // An e-mail that names its own id as the one it answers answers nothing.
  if (!answered.empty() && answered != own) {
    const auto found = emailByOwnId_.find(messageIdHash(answered));
    if (found != emailByOwnId_.end() && emails_[found->second].ownId == answered &&
        emails_[found->second].messageId != id) {
      parent = found->second;
    } else {
      answers = referenceMessageId(answered);
    }
  }
  // Its ancestors among the e-mails of the run, nearest first, and above
  // the farthest one the e-mail that one answers, where the run has it not.
  // A file given twice can meet itself among them (two e-mails that answer
  // each other): the chain stops short of it.
  for (std::uint32_t up = parent; up != kNoEmail && emailReferences_.size() < kMaxReferences;
       up = emails_[up].parent) {
    if (emails_[up].messageId == id) break;
    emailReferences_.push_back(emails_[up].messageId);
    if (emails_[up].parent == kNoEmail && !emails_[up].answers.empty() &&
        emailReferences_.size() < kMaxReferences)
      emailReferences_.push_back(emails_[up].answers);
  }
  if (!answers.empty()) emailReferences_.push_back(answers);
  std::reverse(emailReferences_.begin(), emailReferences_.end());
  // Parents always come before their replies in the table, so the chains
  // above have no loops.
  if (own.empty() || emails_.size() >= kNoEmail) return;
  const auto index = static_cast<std::uint32_t>(emails_.size());
  if (!emailByOwnId_.emplace(messageIdHash(own), index).second) return;
  emails_.push_back({std::string(own), id, parent, std::move(answers)});
}

void MailComposer::passed(const MessageRecord& m) {
  if (m.kind == FILE_FORUM_THREAD && m.messageId) parentOf_[*m.messageId] = m.parentId.value_or(0);
}

void MailComposer::appendReferences(const MessageRecord& m, std::string& out) const {
  if (m.kind == FILE_EMAIL) {
    if (emailReferences_.empty()) return;
    out += "In-Reply-To: ";
    out += emailReferences_.back();
    out += "\nReferences:";
    for (std::size_t i = 0; i < emailReferences_.size(); ++i) {
      out += i == 0 ? " " : "\n ";
      out += emailReferences_[i];
    }
    out += '\n';
    return;
  }
  if (!m.parentId || *m.parentId == 0 || m.parentId == m.messageId) return;
  if (m.kind != FILE_FORUM_THREAD && !hasForumIds(m)) return;
  const std::string parent = idOf(m, *m.parentId);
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
    out += idOf(m, *it);
  }
  out += '\n';
}

void MailComposer::compose(const MessageRecord& m, std::string_view id, const MailStyle& style,
                           std::string& out) {
  const std::string sender = mailAddress(senderAddress(m));
  const bool dated = m.created && isValidStamp(*m.created);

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
  out += id;
  out += '\n';
  appendReferences(m, out);
  if (!m.forum.empty()) appendUnstructuredField(out, "X-Forum", cp1252ToUtf8(m.forum));
  if (!m.section.empty()) appendUnstructuredField(out, "X-Section", cp1252ToUtf8(m.section));
  appendUnstructuredField(out, "X-Fileclerk-Source",
                          pathText(path_) + "; message " + std::to_string(m.position));
  if (m.received) {
    out += "X-Fileclerk-Received: ";
    out += isValidStamp(*m.received) ? mailDate(*m.received) : rawStampText(*m.received);
    out += '\n';
  }
  if (style.statusRead) out += "Status: RO\n";
  appendBody(m, style, out);
}

void MailComposer::appendBody(const MessageRecord& m, const MailStyle& style, std::string& out) {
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
  // A line too long for a message is flowed where the flowed form keeps the
  // text exact, else the body is quoted-printable.
  bool flowed = false;
  if (longest > kMaxLineBytes) {
    flowed_.clear();
    flowed = appendFlowed(flowed_, utf8);
  }
  const bool quoted = longest > kMaxLineBytes && !flowed;
  out += "MIME-Version: 1.0\n";
  out += flowed ? "Content-Type: text/plain; charset=utf-8; format=flowed\n"
                : "Content-Type: text/plain; charset=utf-8\n";
  out += quoted ? "Content-Transfer-Encoding: quoted-printable\n"
                : "Content-Transfer-Encoding: 8bit\n";
  out += '\n';
  const std::string_view lines = flowed ? std::string_view(flowed_) : utf8;
  // No line of the quoted-printable form starts with ">" or "F", so only the
  // 8bit form needs the mboxrd quotes.
  if (quoted) {
    char* const encoded = encoded_.reserve(quotedPrintableBound(utf8.size()));
    out.append(encoded, encodeQuotedPrintable(utf8, encoded));
  } else if (style.mboxrd) {
    appendMboxrdLines(out, lines);
  } else {
    out += lines;
  }
}

}  // namespace fileclerk
