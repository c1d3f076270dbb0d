// The JSON Lines export (--json, /JSON): one JSON object per message on one
// line of the output, for jq, scripts and loaders. All JSON escaping lives
// here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "export/export.h"
#include "report/charset.h"
#include "report/message_record.h"

namespace fileclerk {

class OutputSink;

/// A JSON string of cabinet text (Windows-1252), quoted: UTF-8, with '"',
/// '\' and the control characters escaped. Appends to out.
void appendJsonCabinetString(std::string& out, std::string_view bytes);

/// A JSON string of UTF-8 text, quoted: as appendJsonCabinetString, and
/// U+2028 and U+2029 escaped; a byte that is not part of valid UTF-8 becomes
/// U+FFFD. Appends to out.
void appendJsonUtf8String(std::string& out, std::string_view utf8);

/// Writes one line per message to the output it is given. A file's objects
/// carry its status and what its reading noticed (whether it is damaged, and
/// its findings), which are known only at its end, so they wait until then:
/// in memory, and past kHeldBytes in a temporary file in $TMPDIR (or /tmp,
/// removed from its folder as it is made), so that memory stays bounded
/// whatever the number of messages in one file. When that file cannot be
/// made or written, the objects stay in memory instead: the file's objects
/// are written whole and once, and the run stops behind it with a message
/// that names the temporary file and the reason. The
/// findings of a file are as many as Findings keeps; those noticed beyond
/// are counted.
class JsonSink final : public Export {
 public:
  /// The bytes of held objects kept in memory.
  static constexpr std::size_t kHeldBytes = 8u << 20;

  /// Writes into output, which outlives the sink. withTexts: the body is
  /// read and written (not with /NOM, then null).
  JsonSink(RunOutput& output, bool withTexts)
      : out_(output.sink), withTexts_(withTexts) {}
  ~JsonSink() override;
  JsonSink(const JsonSink&) = delete;
  JsonSink& operator=(const JsonSink&) = delete;

  TextDemand textDemand() const override {
    return withTexts_ ? TextDemand::All : TextDemand::None;
  }
  bool collectsFindings() const override { return true; }
  void beginFile(const FileRecord& file) override;
  bool addMessage(const MessageRecord& message) override;
  void endFile(const FileRecord& file, FileStatus status) override;

  std::uint64_t messagesWritten() const { return messages_; }
  /// False once held objects could not be kept in the temporary file (the
  /// output then lacks the files after them) or read back from it (it lacks
  /// the rest of that file's objects too).
  bool ok() const { return ok_; }

  Refusal open() override { return Refusal::None; }
  /// The objects held for a file could not be kept.
  bool lost() const override { return !ok_; }
  ExportEnd finish() override;

 private:
  void hold();
  bool makeSpill();
  void writeHeld(std::string_view lines, std::string& carry);
  void appendFindings(const Findings* findings);

  OutputSink& out_;
  bool withTexts_;
  // The members of the file's objects after "file", each object ending in
  // its line end (the only LF in it).
  std::string pending_;
  // Objects of the file held beyond kHeldBytes, in a temporary file:
  // spillSize_ bytes of it, whole objects only.
  int spillFd_ = -1;
  std::string spillName_;
  std::uint64_t spillSize_ = 0;
  int spillError_ = 0;          // why it failed, when it did
  bool readBackFailed_ = false;
  std::uint64_t held_ = 0;      // the objects of the file
  std::string fileMember_;
  bool ok_ = true;
  std::string body_;
  std::uint64_t messages_ = 0;
};

}  // namespace fileclerk
