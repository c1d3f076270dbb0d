// The mbox export (--mbox=FILE, /MBOX:FILE): every message of the run as one
// Internet message in a mailbox file of the mboxrd form, for mail clients.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "export/export.h"
#include "export/mail_message.h"
#include "report/message_record.h"
#include "report/output.h"

namespace fileclerk {

/// Options of the mailbox and the Maildir.
struct MailOptions {
  /// Every message is marked read ("Status: RO", the Maildir's "S" flag).
  bool markRead = false;
};

/// Writes one message per record into the mailbox: a "From " line with the
/// sender's address and the creation date, the header fields, the texts
/// joined as the body, and a blank line (see MailComposer for the ids).
///
/// A new mailbox is written under a temporary name in its folder and
/// renamed into place when whole, so that a run that fails leaves the file
/// that was there as it was. Appended to (/A), the mailbox must be empty or
/// begin with a "From " line, and the messages whose Message-ID it holds
/// already are left out. The name "-" is standard output.
class MboxSink final : public Export {
 public:
  /// The mailbox at path: appended to with append, else created or
  /// replaced. notices (may be null) hears why a mailbox is refused.
  MboxSink(std::string path, bool append, MailOptions options = {}, Notices* notices = nullptr)
      : path_(std::move(path)), append_(append), options_(options), notices_(notices) {}
  /// A mailbox appended to target instead (tests and fuzzers); target must
  /// outlive the sink's use.
  explicit MboxSink(std::string* target) {
    out_.toMemory(target);
    inMemory_ = true;
  }
  ~MboxSink() override;

  std::vector<std::string> targets() const override {
    return inMemory_ || toStdout() ? std::vector<std::string>{} : std::vector<std::string>{path_};
  }
  Refusal open() override;
  bool lost() const override { return !ok(); }
  int streamFd() const override { return toStdout() ? fd_ : -1; }
  /// Writes out what is buffered, closes the file and puts a new mailbox in
  /// place; the count of messages is told only of a mailbox written whole.
  ExportEnd finish() override;

  TextDemand textDemand() const override { return TextDemand::All; }
  void beginFile(const FileRecord& file) override { composer_.beginFile(file); }
  bool addMessage(const MessageRecord& message) override;
  void endFile(const FileRecord&, FileStatus) override { composer_.endFile(); }

  std::uint64_t messagesWritten() const { return messages_; }
  /// Messages left out because the mailbox appended to held their ids.
  std::uint64_t messagesHeld() const { return held_; }
  /// False once a write failed; failure() is its errno.
  bool ok() const { return !out_.failed() && failure_ == 0; }
  int failure() const { return failure_ != 0 ? failure_ : out_.failure(); }

 private:
  bool toStdout() const { return !inMemory_ && path_ == "-"; }
  bool openAppend();
  bool openReplace();
  /// Reads the mailbox that is appended to: false when it is no mailbox.
  bool readHeldIds();
  bool close();
  void refuse(const std::string& why);

  std::string path_;
  bool append_ = false;
  MailOptions options_;
  Notices* notices_ = nullptr;
  OutputSink out_;
  int fd_ = -1;
  bool inMemory_ = false;
  bool refused_ = false;  // refuse() told why it cannot be opened
  int failure_ = 0;  // the errno of a failed write, kept past the close
  std::string final_;      // where a new mailbox goes when whole
  std::string temporary_;  // its name while it is written; empty once renamed
  MailComposer composer_;
  std::string message_;
  std::unordered_set<std::uint64_t> heldIds_;
  std::uint64_t messages_ = 0;
  std::uint64_t held_ = 0;
};

}  // namespace fileclerk
