// The neutral record of one message as every export consumes it, and the
// sink interface through which the views hand records on. A view reads its
// file and fills one MessageRecord per message; it never knows which exports
// the run writes. Every text and string of a record is a view into the
// reader's structures or the view's buffers: valid only during the call that
// receives it, and made of cabinet bytes (Windows-1252 unless the run
// translates).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "cabinet/findings.h"
#include "cabinet/types.h"

namespace fileclerk {

/// Which list of an e-mail a recipient came from.
enum class RecipientKind : std::uint8_t { To, Cc, Bcc };

/// "to", "cc" or "bcc".
std::string_view recipientKindName(RecipientKind kind);

struct RecipientRecord {
  RecipientKind kind = RecipientKind::To;
  std::string_view name;
  std::string_view address;
  /// From the second list of its kind: an e-mail keeps two lists of each.
  bool secondList = false;
};

/// One contents item of an e-mail.
struct ItemRecord {
  std::uint8_t itemType = 0;
  std::string_view typeName;  ///< a literal, e.g. "Text message"
  std::string_view subject;
  std::string_view fileName;
  std::string_view pathName;
  std::uint32_t size = 0;
};

/// How much of the message texts a sink reads. For every kind but the
/// e-mail, First and All are the same: the one text of the message.
enum class TextDemand : std::uint8_t {
  None,   ///< no text is read at all
  First,  ///< an e-mail's first item only
  All,    ///< every text
};

/// One message of a file.
struct MessageRecord {
  FileType kind = FILE_NOT_CABINET;
  std::uint32_t position = 0;  ///< 1 for the first message handed on from the file, and so on
  std::string_view forum;      ///< the forum, or the place a forum message names instead
  std::string_view section;
  /// The ids the file keeps: a thread's messages and a forum message carry
  /// them (the CSV and the database keep only a thread's).
  std::optional<std::uint32_t> messageId;
  std::optional<std::uint32_t> parentId;
  std::optional<std::uint32_t> threadId;
  /// An e-mail's own message id and the message id of the e-mail it
  /// answers, as its file keeps them; empty where the file holds none and
  /// for every other kind. Only the mail exports use them (for threading).
  std::string_view emailMessageId;
  std::string_view emailInReplyTo;
  std::string_view subject;
  std::string_view fromName;
  std::string_view fromAddress;
  /// Who made a display article or a news story (its common header's
  /// creator); empty for every other kind.
  std::string_view creatorName;
  std::string_view creatorAddress;
  std::vector<RecipientRecord> recipients;  ///< every list of every kind, in file order
  std::optional<DateStamp> created;
  std::optional<DateStamp> received;
  std::optional<int> replyCount;
  std::vector<ItemRecord> items;
  /// The texts that were read, cleaned up and with the lines of their
  /// paragraphs joined where the item's kind joins them, neither wrapped nor
  /// quoted: an e-mail's in item order (file items as their one-line texts),
  /// one for every other kind. Empty when the sinks asked for none.
  std::vector<std::string_view> texts;
  /// False when the sinks asked for no text (TextDemand::None).
  bool textsRead = false;
};

/// One file of the run, as found, whatever it holds.
struct FileRecord {
  std::string_view path;            ///< the path as found: a platform string
  FileType kind = FILE_NOT_CABINET;  ///< FILE_NOT_CABINET or FILE_CANNOT_OPEN when it holds none
  /// What the reading of the file noticed, complete at endFile (empty before);
  /// nullptr when no sink of the run collects findings.
  const Findings* findings = nullptr;
};

/// The export name of a kind of file ("E-Mail", "Forum message", ...), or
/// an empty view for a file that is no filing-cabinet file.
std::string_view kindName(FileType kind);

/// The message of a file status ("OK.", "Error: File not found", ...), as
/// the status lines and the exports give it.
const char* fileStatusMessage(int status);

/// The texts of a message as one body: the texts in order, one blank line
/// between two (whatever line ends the first had). Appends to body.
void joinTexts(const MessageRecord& message, std::string& body);

/// What consumes the records of a run: the CSV export, the database, and
/// every later export. Each file of the run gets beginFile, its messages in
/// file order, then endFile with its status; a file of no known kind gets no
/// messages.
class RecordSink {
 public:
  RecordSink() = default;
  RecordSink(const RecordSink&) = delete;
  RecordSink& operator=(const RecordSink&) = delete;
  virtual ~RecordSink() = default;

  /// The texts this sink reads.
  virtual TextDemand textDemand() const = 0;
  /// The status of the file when the sink holds it already, unchanged since
  /// it was written: the file then needs no reading, and gets neither
  /// beginFile nor endFile. Nothing when the sink wants the file.
  virtual std::optional<FileStatus> unchangedStatus(const FileRecord& file) {
    (void)file;
    return std::nullopt;
  }
  virtual void beginFile(const FileRecord& file) = 0;
  /// False when the sink can take no more of this file (its output failed):
  /// the view then stops reading the file.
  virtual bool addMessage(const MessageRecord& message) = 0;
  /// The file's findings are in file.findings here, when any sink of the run
  /// collects them.
  virtual void endFile(const FileRecord& file, FileStatus status) = 0;
  /// Whether this sink uses the findings. When one does, the views read
  /// every file whole (all texts, also those no sink asked for); what they
  /// hand on and the status stay the same.
  virtual bool collectsFindings() const { return false; }
};

/// What a view needs to fill records.
struct RecordSettings {
  bool translate = false;  ///< the readers translate to code page 437
  TextDemand demand = TextDemand::All;
  /// Where the readers and the view note what they see; nullptr notes nothing.
  Findings* findings = nullptr;
};

}  // namespace fileclerk
