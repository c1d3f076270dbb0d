// The findings of a file and the checks that several readers share.
#include "cabinet/findings.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "cabinet/input_stream.h"

namespace fileclerk {

// Gathers what readers notice about one file into a list bounded per severity, and turns it into
// text. The note functions each check one thing (a date, a cut record, bytes behind the text, the
// text itself) and report through damage or unusual, which both end in add. There keeps decides
// between storing and merely counting, and a stored finding takes the message and item set last. A
// failed read sets a flag instead of adding a finding, so noteCut and noteBytesAfter test the
// stream for an error before they judge what they saw.
std::string_view findingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::HeaderCut: return "header-cut";
    case FindingKind::TextShort: return "text-short";
    case FindingKind::TextNul: return "text-nul";
    case FindingKind::TextRefused: return "text-refused";
    case FindingKind::TextLimit: return "text-limit";
    case FindingKind::TextEmpty: return "text-empty";
    case FindingKind::MessageCount: return "message-count";
    case FindingKind::NoHeader: return "no-header";
    case FindingKind::RecordPastEnd: return "record-past-end";
    case FindingKind::RecordSkips: return "record-skips";
    case FindingKind::RecordOverrun: return "record-overrun";
    case FindingKind::ItemSizes: return "item-sizes";
    case FindingKind::TrailingBytes: return "trailing-bytes";
    case FindingKind::BadDate: return "bad-date";
    case FindingKind::BadCount: return "bad-count";
    case FindingKind::ListTooLong: return "list-too-long";
    case FindingKind::BodyLength: return "body-length";
  }
  // The switch has no default, so a compiler can warn about an enumerator without a name; only a
  // value outside the enumeration gets here.
  return "unknown";
}

std::string_view severityName(Severity severity) {
  return severity == Severity::Damage ? "damage" : "unusual";
}

std::string bytesText(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string describeFinding(const Finding& f) {
  std::string out;
  if (f.message != 0) out += "message " + std::to_string(f.message) + ", ";
  if (f.item != 0) out += "item " + std::to_string(f.item) + ", ";
  out += "offset " + std::to_string(f.offset) + ": ";
  out += f.text;
  return out;
}

// The place is reset too: findings noted before the next at() carry message 0 and count as the
// file's own.
void Findings::clear() {
  list_.clear();
  message_ = item_ = 0;
  keptDamage_ = keptUnusual_ = 0;
  damageCount_ = droppedDamage_ = droppedUnusual_ = 0;
  readFailed_ = false;
}

// A false result has already counted the finding, so calling add afterwards would count it twice.
// A true result changes nothing and may be asked for again. With 50 damage findings kept, the 51st
// raises damageCount_ and droppedDamage_ and is not stored.
bool Findings::keeps(Severity severity) {
  const bool damage = severity == Severity::Damage;
  if ((damage ? keptDamage_ : keptUnusual_) < kKeep) return true;
  if (damage) ++damageCount_;
  ++(damage ? droppedDamage_ : droppedUnusual_);
  return false;
}

void Findings::add(FindingKind kind, Severity severity, std::uint64_t offset, std::string text) {
  if (!keeps(severity)) return;
  const bool damage = severity == Severity::Damage;
  // Refused damage was counted in keeps, kept damage is counted here, so damageCount_ covers both
  // without overlap.
  if (damage) ++damageCount_;
  ++(damage ? keptDamage_ : keptUnusual_);
  list_.push_back(Finding{kind, severity, message_, item_, offset, std::move(text)});
}

std::string Findings::damageSummary() const {
  std::string out;
  for (const Finding& f : list_) {
    if (f.severity != Severity::Damage) continue;
    if (!out.empty()) out += "; ";
    out += describeFinding(f);
  }
  // Damage is dropped only once kKeep findings of it are in the list, so out is not empty and the
  // leading separator is right. 52 damage findings give 50 texts and "; and 2 more".
  if (droppedDamage_ > 0) out += "; and " + std::to_string(droppedDamage_) + " more";
  return out;
}

bool isCalendarStamp(const DateStamp& s) {
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays.
  if (s.month < 1 || s.month > 12 || s.day < 1) return false;
  // The stored year counts from 1970: 130 means 2100, which divides by 100 but not by 400, so its
  // February has 28 days.
  const int year = 1970 + s.year;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int days = kDays[s.month - 1u];
  if (s.month == 2 && !leap) days = 28;
  return s.day <= days && s.hour < 24 && s.minute < 60 && s.second < 60;
}

void noteDate(Findings& findings, const DateStamp& s, std::uint64_t offset,
              std::string_view what) {
  // Asked before the text is formatted; the same question inside add then still gets true.
  if (isCalendarStamp(s) || !findings.keeps(Severity::Unusual)) return;
  std::array<char, 96> buf{};
  // The bytes as they are, in the order of a date: year, month, day, time.
  std::snprintf(buf.data(), buf.size(), " is no valid date (%04u-%02u-%02u %02u:%02u:%02u)",
                1970u + s.year, static_cast<unsigned>(s.month), static_cast<unsigned>(s.day),
                static_cast<unsigned>(s.hour), static_cast<unsigned>(s.minute),
                static_cast<unsigned>(s.second));
  findings.unusual(FindingKind::BadDate, offset, std::string(what) + buf.data());
}

void noteCut(Findings& findings, InputStream& in, std::uint64_t start, std::string_view record) {
  if (in.error()) {
    findings.noteReadError();
    return;
  }
  const std::uint64_t size = in.size();
  if (in.position() < size) return;
  // A start behind the end gives 0 instead of wrapping around. A record at 100 in a file of 114
  // bytes was cut 14 bytes in.
  const std::uint64_t into = size > start ? size - start : 0;
  findings.damage(FindingKind::HeaderCut, start,
                  "the file ends " + bytesText(into) + " into the " +
                      std::string(record));
}

void noteBytesAfter(Findings& findings, InputStream& in, std::string_view after) {
  const std::uint64_t start = in.position();
  const std::uint64_t size = in.size();
  if (start >= size) return;
  // Read to the end in pieces: a file may hold any amount behind its text.
  std::array<char, 4096> chunk{};
  bool padding = true;
  for (;;) {
    const std::size_t got = in.read(chunk.data(), chunk.size());
    if (got == 0) break;
    // The first byte that is not padding ends the scan, but the outer loop reads on, so a later
    // read error still shows.
    for (std::size_t i = 0; i < got && padding; ++i)
      if (chunk[i] != '\0' && chunk[i] != '\x1A') padding = false;
  }
  if (in.error()) {
    findings.noteReadError();
    return;
  }
  const std::uint64_t count = size - start;
  if (padding) {
    findings.unusual(FindingKind::TrailingBytes, start,
                     bytesText(count) + " of padding (NUL or Ctrl-Z) after " +
                         std::string(after));
  } else {
    findings.damage(FindingKind::TrailingBytes, start,
                    bytesText(count) + " after " + std::string(after) +
                        " that belong to no record");
  }
}

void noteText(Findings& findings, std::string_view text, std::uint64_t start, std::size_t asked,
              bool exact) {
  if (asked == 0) {
    if (findings.keeps(Severity::Unusual))
      findings.unusual(FindingKind::TextEmpty, start, "a text of 0 bytes");
    return;
  }
  // No return follows, so a short text can also get a NUL finding.
  if (exact && text.size() < asked) {
    findings.damage(FindingKind::TextShort, start,
                    "the text is cut short (" + std::to_string(text.size()) + " of its " +
                        bytesText(asked) + ")");
  }
  const void* nulAt = std::memchr(text.data(), '\0', text.size());
  if (nulAt == nullptr) return;
  const auto nul = static_cast<std::size_t>(static_cast<const char*>(nulAt) - text.data());
  // Everything from the first NUL on decides the severity. For a text at 200, "abc" and two NULs
  // is unusual at offset 203; with a letter behind the NUL instead, it is damage "after 3 of its 5
  // bytes".
  const std::string_view behind = text.substr(nul);
  if (behind.find_first_not_of('\0') == std::string_view::npos) {
    findings.unusual(FindingKind::TextNul, start + nul,
                     "the text ends in " + std::to_string(behind.size()) + " NUL bytes");
  } else {
    findings.damage(FindingKind::TextNul, start + nul,
                    "a NUL byte ends the text after " + std::to_string(nul) + " of its " +
                        bytesText(text.size()));
  }
}

}  // namespace fileclerk
