// What the readers and views notice about a file while they read it: every
// irregularity the records let them see, each with its place in the file.
// Noting changes nothing that is read or printed. A reader that is handed no
// collector (nullptr) notes nothing and pays only for the test of the pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet/types.h"

namespace fileclerk {

/// What was noticed. The names (findingKindName) are stable: the database
/// and the exports store them.
enum class FindingKind : std::uint8_t {
  HeaderCut,       ///< "header-cut": the file ends inside a record
  TextShort,       ///< "text-short": fewer text bytes than the size in the header
  TextNul,         ///< "text-nul": a NUL byte inside a text
  TextRefused,     ///< "text-refused": a text of 65,504 bytes or more, not read
  TextLimit,       ///< "text-limit": a text area longer than the 65,503 bytes read
  TextEmpty,       ///< "text-empty": a text of 0 bytes
  MessageCount,    ///< "message-count": a thread's count disagrees with its messages
  NoHeader,        ///< "no-header": bytes after a thread's last message that form no header
  RecordPastEnd,   ///< "record-past-end": a record length that runs past the end of the file
  RecordSkips,     ///< "record-skips": a record length that skips bytes after the known fields
  RecordOverrun,   ///< "record-overrun": known fields that run past the record length
  ItemSizes,       ///< "item-sizes": an e-mail's item sizes and its text area disagree
  TrailingBytes,   ///< "trailing-bytes": bytes after the end of the last text
  BadDate,         ///< "bad-date": a date stamp that is no date of the calendar
  BadCount,        ///< "bad-count": a count that the kind of file does not allow
  ListTooLong,     ///< "list-too-long": lists longer than the program reads
  BodyLength,      ///< "body-length": a story's body length and story size disagree
};

/// Damage: the file is not as it was written (cut, overwritten, lengths that
/// cannot be right). Unusual: the records allow it, or it is beyond what the
/// program reads, but the file may well be whole.
enum class Severity : std::uint8_t { Damage, Unusual };

std::string_view findingKindName(FindingKind kind);
std::string_view severityName(Severity severity);

struct Finding {
  FindingKind kind = FindingKind::HeaderCut;
  Severity severity = Severity::Damage;
  std::uint32_t message = 0;  ///< 1 for the first message of the file; 0 for the file's own headers
  std::uint32_t item = 0;     ///< 1 for an e-mail's first contents item; 0 for none
  std::uint64_t offset = 0;   ///< byte offset in the file
  std::string text;           ///< what was expected and what was found
};

/// "1 byte", "0 bytes", "12 bytes": a count of bytes in a finding's text.
std::string bytesText(std::uint64_t count);

/// "message 3, item 2, offset 1234: text" (message and item only when set).
std::string describeFinding(const Finding& finding);

/// The findings of one file. The views set the place (message and item)
/// that the next findings belong to; readers add to it. At most kKeep
/// findings of each severity are kept, the others only counted, so that no
/// file can make the list grow without bound.
class Findings {
 public:
  static constexpr std::size_t kKeep = 50;

  void clear();
  /// The message and item that the next findings belong to.
  void at(std::uint32_t message, std::uint32_t item = 0) {
    message_ = message;
    item_ = item;
  }
  std::uint32_t message() const { return message_; }

  void add(FindingKind kind, Severity severity, std::uint64_t offset, std::string text);
  /// Whether a finding of severity would be kept. When not, it is counted
  /// as noticed here, and the caller adds nothing: a file of millions of
  /// messages need not build the texts that are dropped.
  bool keeps(Severity severity);
  void damage(FindingKind kind, std::uint64_t offset, std::string text) {
    add(kind, Severity::Damage, offset, std::move(text));
  }
  void unusual(FindingKind kind, std::uint64_t offset, std::string text) {
    add(kind, Severity::Unusual, offset, std::move(text));
  }

  /// Every finding kept, in the order noticed.
  const std::vector<Finding>& list() const { return list_; }
  /// Findings noticed but not kept.
  std::uint64_t dropped() const { return droppedDamage_ + droppedUnusual_; }
  bool damaged() const { return damageCount_ > 0; }
  /// Every finding of a severity noticed, kept or not.
  std::uint64_t damageCount() const { return damageCount_; }
  std::uint64_t unusualCount() const { return keptUnusual_ + droppedUnusual_; }
  /// A read of the file failed with an error (not merely at its end): what
  /// lies behind it is unknown. Not a finding: the file may be whole.
  void noteReadError() { readFailed_ = true; }
  bool readFailed() const { return readFailed_; }
  bool empty() const { return list_.empty() && dropped() == 0; }
  /// The damage findings, "; " between two, and "and N more" at the end when
  /// some were not kept. Empty for a file without damage.
  std::string damageSummary() const;

 private:
  std::vector<Finding> list_;
  std::uint32_t message_ = 0;
  std::uint32_t item_ = 0;
  std::size_t keptDamage_ = 0;
  std::size_t keptUnusual_ = 0;
  std::uint64_t damageCount_ = 0;
  std::uint64_t droppedDamage_ = 0;
  std::uint64_t droppedUnusual_ = 0;
  bool readFailed_ = false;
};

/// Notes a stamp that is no date of the calendar and time of the day
/// (unusual: the reports show such a date as "(undefined)" or as its bytes).
/// what names the field ("creation date").
void noteDate(Findings& findings, const DateStamp& stamp, std::uint64_t offset,
              std::string_view what);

/// Whether a stamp is a date of the calendar (1970 to 2225) and a time of
/// the day.
bool isCalendarStamp(const DateStamp& stamp);

class InputStream;

/// After a reader failed on the record that begins at start: when the file
/// ends inside it, notes the cut ("the file ends 14 bytes into the <record>").
/// A read error is noted as such; a failure for another reason (a value the
/// record cannot hold) is not a cut and is left to the reader.
void noteCut(Findings& findings, InputStream& in, std::uint64_t start, std::string_view record);

/// Reads from the stream's position to the end of the file and notes what
/// is there: nothing, padding (NUL and Ctrl-Z bytes only: unusual, as a file
/// transfer leaves it), or other bytes (damage). after names what they follow
/// ("the text").
void noteBytesAfter(Findings& findings, InputStream& in, std::string_view after);

/// Notes the irregularities of a text of asked bytes that begins at start,
/// of which got arrived in text: fewer than asked (when exact, that is when
/// the size comes from a header), and a NUL byte inside it.
void noteText(Findings& findings, std::string_view text, std::uint64_t start, std::size_t asked,
              bool exact);

}  // namespace fileclerk
