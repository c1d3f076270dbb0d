// Writing records as JSON Lines.
#include "export/json_sink.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cabinet/findings.h"
#include "export/output_file.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "report/base64.h"
#include "report/charset.h"
#include "report/date_format.h"
#include "report/output.h"

namespace fileclerk {

namespace {

constexpr std::string_view kHex = "0123456789abcdef";

// The escape of an ASCII byte, or nothing when it stands as it is.
bool appendAsciiEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return true;
    case '\\': out += "\\\\"; return true;
    case '\b': out += "\\b"; return true;
    case '\f': out += "\\f"; return true;
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\t': out += "\\t"; return true;
    default: break;
  }
  if (c >= 0x20) return false;
  out += "\\u00";
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
  return true;
}

void appendNumber(std::string& out, std::uint64_t value) { out += std::to_string(value); }

void appendOptionalId(std::string& out, std::string_view name, std::optional<std::uint32_t> id) {
  out += ",\"";
  out += name;
  out += "\":";
  if (id) {
    appendNumber(out, *id);
  } else {
    out += "null";
  }
}

void appendStamp(std::string& out, std::string_view name, const std::optional<DateStamp>& stamp) {
  out += ",\"";
  out += name;
  out += "\":";
  std::optional<std::string> iso = stamp ? isoDateTime(*stamp) : std::nullopt;
  if (!iso) {
    out += "null";
    return;
  }
  // ISO 8601: the date and the time joined by a "T"; the files keep no zone.
  if (iso->size() > 10) (*iso)[10] = 'T';
  out += '"';
  out += *iso;
  out += '"';
}

void appendParty(std::string& out, std::string_view name, std::string_view address) {
  out += "{\"name\":";
  appendJsonCabinetString(out, name);
  out += ",\"address\":";
  appendJsonCabinetString(out, address);
  out += '}';
}

bool hasPlace(FileType kind) { return kind == FILE_FORUM_THREAD || kind == FILE_FORUM_MESSAGE; }

// The bytes that a JSON string of cabinet text cannot take as they are.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < 256; ++c) table[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
  return table;
}();

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// The number of bytes from the start of text that need no escape, looked at
// eight at a time: a word is plain when no byte has its high bit, is below
// 0x20, or is '"' or '\\'.
std::size_t plainPrefix(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, sizeof w);
    const std::uint64_t quote = w ^ (kOnes * '"');
    const std::uint64_t backslash = w ^ (kOnes * '\\');
    const std::uint64_t escapes = (w | ((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) |
                                   ((backslash - kOnes) & ~backslash)) &
                                  kHighBits;
    if (escapes != 0) break;
  }
  while (i < text.size() && !kNeedsEscape[static_cast<unsigned char>(text[i])]) ++i;
  return i;
}

}  // namespace

void appendJsonCabinetString(std::string& out, std::string_view bytes) {
  out += '"';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t run = plainPrefix(bytes.substr(i));
    if (run > 0) {
      out.append(bytes.data() + i, run);
      i += run;
      if (i == bytes.size()) break;
    }
    const char ch = bytes[i];
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      const Utf8Form& form = CP1252_UTF8[c - 0x80];
      out.append(form.bytes.data(), form.size);
    } else if (!appendAsciiEscape(out, c)) {
      out += ch;
    }
  }
  out += '"';
}

void appendJsonUtf8String(std::string& out, std::string_view utf8) {
  out += '"';
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      if (!appendAsciiEscape(out, c)) out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t length = utf8SequenceLength(utf8, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    // The line and paragraph separators end a line for JavaScript.
    const std::string_view sequence = utf8.substr(i, length);
    if (sequence == "\xE2\x80\xA8") {
      out += "\\u2028";
    } else if (sequence == "\xE2\x80\xA9") {
      out += "\\u2029";
    } else {
      out += sequence;
    }
    i += length;
  }
  out += '"';
}

JsonSink::~JsonSink() {
  if (spillFd_ >= 0) platform::closeFile(spillFd_);
}

void JsonSink::beginFile(const FileRecord&) {
  pending_.clear();
  spillSize_ = 0;
  held_ = 0;
}

// The temporary file, made in $TMPDIR (or /tmp) and removed from its folder
// at once: it goes with the run whatever happens. False, with the reason
// kept, when it cannot be made.
bool JsonSink::makeSpill() {
  spillName_ = platform::temporaryFolder();
  if (!isPathSeparator(spillName_.back())) spillName_ += preferredSeparator();
  spillName_ += "fileclerk-json-";
  spillFd_ = platform::createScratch(spillName_);
  if (spillFd_ < 0) {
    spillError_ = errno;
    return false;
  }
  return true;
}

// Moves the objects held in memory into the temporary file. When it cannot
// be made or cannot take them, they stay in memory, and so does everything
// after them in this file: the file's objects are written whole and once,
// and the run stops behind it. spillSize_ counts only what was written
// whole, so bytes of a write that failed half-way are never read back.
void JsonSink::hold() {
  if (!ok_) return;
  if (spillFd_ < 0 && !makeSpill()) {
    ok_ = false;
    return;
  }
  std::size_t done = 0;
  while (done < pending_.size()) {
    const std::int64_t n =
        platform::writeAt(spillFd_, pending_.data() + done, pending_.size() - done, spillSize_ + done);
    if (n <= 0) {
      spillError_ = n < 0 ? errno : ENOSPC;
      ok_ = false;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
  spillSize_ += done;
  pending_.clear();
}

// Writes whole lines of held objects, each behind the file member; a line
// cut at the end of lines waits in carry for the rest.
void JsonSink::writeHeld(std::string_view lines, std::string& carry) {
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    if (end == std::string_view::npos) {
      carry.append(lines);
      return;
    }
    out_.raw(fileMember_);
    if (!carry.empty()) {
      out_.raw(carry);
      carry.clear();
    }
    out_.raw(lines.substr(0, end + 1));
    lines.remove_prefix(end + 1);
  }
}

// The file member's "damaged", "findings" and "findings_dropped". A file
// whose findings were not collected is taken as one in which none were seen.
void JsonSink::appendFindings(const Findings* findings) {
  std::string& out = fileMember_;
  out += findings != nullptr && findings->damaged() ? ",\"damaged\":true" : ",\"damaged\":false";
  out += ",\"findings\":[";
  if (findings != nullptr) {
    bool first = true;
    for (const Finding& f : findings->list()) {
      out += first ? "{\"kind\":\"" : ",{\"kind\":\"";
      first = false;
      out += findingKindName(f.kind);
      out += "\",\"severity\":\"";
      out += severityName(f.severity);
      // The file's own headers belong to no message, most findings to no
      // item: null then.
      out += "\",\"message\":";
      if (f.message != 0) {
        appendNumber(out, f.message);
      } else {
        out += "null";
      }
      out += ",\"item\":";
      if (f.item != 0) {
        appendNumber(out, f.item);
      } else {
        out += "null";
      }
      out += ",\"offset\":";
      appendNumber(out, f.offset);
      out += ",\"text\":";
      // The program's own text, not cabinet text.
      appendJsonUtf8String(out, f.text);
      out += '}';
    }
  }
  out += "],\"findings_dropped\":";
  appendNumber(out, findings != nullptr ? findings->dropped() : 0);
}

bool JsonSink::addMessage(const MessageRecord& m) {
  std::string& out = pending_;
  ++held_;
  out += "\"position\":";
  appendNumber(out, m.position);
  out += ",\"forum\":";
  if (hasPlace(m.kind)) {
    appendJsonCabinetString(out, m.forum);
  } else {
    out += "null";
  }
  out += ",\"section\":";
  if (hasPlace(m.kind)) {
    appendJsonCabinetString(out, m.section);
  } else {
    out += "null";
  }
  appendOptionalId(out, "message_id", m.messageId);
  appendOptionalId(out, "parent_id", m.parentId);
  appendOptionalId(out, "thread_id", m.threadId);
  out += ",\"subject\":";
  appendJsonCabinetString(out, m.subject);
  out += ",\"author\":";
  appendParty(out, m.fromName, m.fromAddress);
  out += ",\"creator\":";
  if (m.kind == FILE_DISPLAY_ARTICLE || m.kind == FILE_NEWS_STORY) {
    appendParty(out, m.creatorName, m.creatorAddress);
  } else {
    out += "null";
  }
  out += ",\"recipients\":[";
  for (std::size_t i = 0; i < m.recipients.size(); ++i) {
    const RecipientRecord& r = m.recipients[i];
    if (i > 0) out += ',';
    out += "{\"kind\":\"";
    out += recipientKindName(r.kind);
    out += "\",\"name\":";
    appendJsonCabinetString(out, r.name);
    out += ",\"address\":";
    appendJsonCabinetString(out, r.address);
    out += r.secondList ? ",\"second_list\":true}" : ",\"second_list\":false}";
  }
  out += ']';
  appendStamp(out, "created", m.created);
  appendStamp(out, "received", m.received);
  out += ",\"reply_count\":";
  if (m.replyCount) {
    out += std::to_string(*m.replyCount);
  } else {
    out += "null";
  }
  out += ",\"items\":[";
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    const ItemRecord& item = m.items[i];
    if (i > 0) out += ',';
    out += "{\"type\":";
    appendNumber(out, item.itemType);
    out += ",\"type_name\":";
    appendJsonCabinetString(out, item.typeName);
    out += ",\"subject\":";
    appendJsonCabinetString(out, item.subject);
    out += ",\"file_name\":";
    appendJsonCabinetString(out, item.fileName);
    out += ",\"path_name\":";
    appendJsonCabinetString(out, item.pathName);
    out += ",\"size\":";
    appendNumber(out, item.size);
    out += '}';
  }
  out += "],\"body\":";
  if (withTexts_ && m.textsRead) {
    body_.clear();
    joinTexts(m, body_);
    appendJsonCabinetString(out, body_);
  } else {
    out += "null";
  }
  out += "}\n";
  if (pending_.size() >= kHeldBytes) hold();
  return true;
}

void JsonSink::endFile(const FileRecord& file, FileStatus status) {
  if (held_ == 0) return;
  fileMember_.assign("{\"file\":{\"path\":");
  appendJsonUtf8String(fileMember_, file.path);
  if (!isValidUtf8(file.path)) {
    // The exact bytes of a path that is no UTF-8; "path" shows it with
    // U+FFFD for each byte that is not.
    fileMember_ += ",\"path_base64\":\"";
    appendBase64(fileMember_, file.path);
    fileMember_ += '"';
  }
  fileMember_ += ",\"kind\":";
  appendJsonCabinetString(fileMember_, kindName(file.kind));
  fileMember_ += ",\"status\":";
  fileMember_ += std::to_string(status);
  fileMember_ += ",\"status_text\":";
  appendJsonCabinetString(fileMember_, fileStatusMessage(status));
  appendFindings(file.findings);
  fileMember_ += "},";
  std::string carry;
  // The objects in the temporary file come first, then those in memory.
  std::vector<char> block(spillSize_ > 0 ? 64 * 1024 : 0);
  for (std::uint64_t at = 0; at < spillSize_;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), spillSize_ - at));
    const std::int64_t got = platform::readAt(spillFd_, block.data(), want, at);
    if (got <= 0) {
      // What was read back is written; the rest of the file's objects are
      // not, and the run says so.
      spillError_ = got < 0 ? errno : EIO;
      readBackFailed_ = true;
      ok_ = false;
      carry.clear();
      pending_.clear();
      break;
    }
    writeHeld(std::string_view(block.data(), static_cast<std::size_t>(got)), carry);
    at += static_cast<std::uint64_t>(got);
  }
  writeHeld(pending_, carry);
  messages_ += held_;
  pending_.clear();
  spillSize_ = 0;
  held_ = 0;
}

ExportEnd JsonSink::finish() {
  ExportEnd end;
  if (ok_) return end;
  // The temporary file that holds the objects of a long file could not be
  // made, written or read back: the message names it and the reason. The
  // objects of that file were written all the same (unless it was the
  // reading back that failed), and no file after it was read.
  end.whole = false;
  std::string name = "temporary file ";
  name += spillName_;
  if (readBackFailed_) name += ", read back";
  end.failure = writeErrorMessage(name, std::strerror(spillError_));
  return end;
}

}  // namespace fileclerk
