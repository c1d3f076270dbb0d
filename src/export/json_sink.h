// The JSON Lines export (--json, /JSON): one JSON object per message on one
// line of the output, for jq, scripts and loaders. All JSON escaping lives
// here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/message_record.h"

namespace fileclerk {

/// A JSON string of cabinet text (Windows-1252), quoted: UTF-8, with '"',
/// '\' and the control characters escaped. Appends to out.
void appendJsonCabinetString(std::string& out, std::string_view bytes);

/// A JSON string of UTF-8 text, quoted: as appendJsonCabinetString, and
/// U+2028 and U+2029 escaped; a byte that is not part of valid UTF-8 becomes
/// U+FFFD. Appends to out.
void appendJsonUtf8String(std::string& out, std::string_view utf8);

/// Whether bytes are valid UTF-8.
bool isValidUtf8(std::string_view bytes);

/// Writes one line per message to g_out. A file's objects carry its status,
/// which is known only at its end, so they wait in memory until then: about
/// as many bytes as the file's texts take, a few times at most.
class JsonSink final : public RecordSink {
 public:
  /// withTexts: the body is read and written (not with /NOM, then null).
  explicit JsonSink(bool withTexts) : withTexts_(withTexts) {}

  TextDemand textDemand() const override {
    return withTexts_ ? TextDemand::All : TextDemand::None;
  }
  void beginFile(const FileRecord& file) override;
  bool addMessage(const MessageRecord& message) override;
  void endFile(const FileRecord& file, FileStatus status) override;

  std::uint64_t messagesWritten() const { return messages_; }

 private:
  bool withTexts_;
  std::string pending_;              // the members of the file's objects after "file"
  std::vector<std::size_t> starts_;  // where each object's members start in pending_
  std::string fileMember_;
  std::string body_;
  std::uint64_t messages_ = 0;
};

}  // namespace fileclerk
