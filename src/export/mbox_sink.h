// The mbox export (--mbox=FILE, /MBOX:FILE): every message of the run as one
// Internet message in a mailbox file of the mboxrd form, for mail clients.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/export.h"
#include "export/file_digest.h"
#include "report/message_record.h"
#include "report/output.h"

namespace fileclerk {

/// Writes one message per record into the mailbox: a "From " line with the
/// sender's address and the creation date, the header fields, the texts
/// joined as the body, and a blank line. Message-IDs are stable: they come
/// from the SHA-256 of the file's bytes (or of a forum message's own ids), so
/// the same files give the same ids in every run, and the replies of a
/// thread or a forum name their parents in In-Reply-To and References.
class MboxSink final : public Export {
 public:
  /// The mailbox at path: appended to with append, else created or
  /// replaced.
  MboxSink(std::string path, bool append) : path_(std::move(path)), append_(append) {}
  /// A mailbox appended to target instead (tests and fuzzers); target must
  /// outlive the sink's use.
  explicit MboxSink(std::string* target) {
    out_.toMemory(target);
    inMemory_ = true;
  }
  ~MboxSink() override;

  std::vector<std::string> targets() const override {
    return inMemory_ ? std::vector<std::string>{} : std::vector<std::string>{path_};
  }
  Refusal open() override;
  bool lost() const override { return !ok(); }
  /// Writes out what is buffered and closes the file; the count of messages
  /// is told only of a mailbox that was written whole.
  ExportEnd finish() override;

  TextDemand textDemand() const override { return TextDemand::All; }
  void beginFile(const FileRecord& file) override;
  bool addMessage(const MessageRecord& message) override;
  void endFile(const FileRecord&, FileStatus) override { parentOf_.clear(); }

  std::uint64_t messagesWritten() const { return messages_; }
  /// False once a write failed; failure() is its errno.
  bool ok() const { return !out_.failed() && failure_ == 0; }
  int failure() const { return failure_ != 0 ? failure_ : out_.failure(); }

 private:
  /// A buffer that only grows, for the passes over a body.
  class Scratch {
   public:
    /// Room for size bytes; what it held before is gone.
    char* reserve(std::size_t size) {
      if (size > capacity_) {
        data_ = std::make_unique<char[]>(size);
        capacity_ = size;
      }
      return data_.get();
    }

   private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
  };

  /// Writes the message of one record as the mailbox holds it, from the
  /// "From " line to the blank line after the body: what is not written yet
  /// is left in out.
  bool openFile();
  bool close();
  void writeMessage(const MessageRecord& message, std::string& out);

  std::string messageIdOf(const MessageRecord& message, std::uint32_t id) const;
  void appendReferences(const MessageRecord& message, std::string& out) const;

  std::string path_;
  bool append_ = false;
  OutputSink out_;
  int fd_ = -1;
  bool inMemory_ = false;
  int failure_ = 0;  // the errno of a failed write, kept past the close
  std::string fileTag_;
  std::string message_;
  std::string body_;
  Scratch utf8_;
  Scratch encoded_;
  // A thread's messages so far: the parent of each id, for References.
  std::unordered_map<std::uint32_t, std::uint32_t> parentOf_;
  std::uint64_t messages_ = 0;
};

}  // namespace fileclerk
