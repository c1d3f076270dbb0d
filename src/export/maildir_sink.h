// The Maildir export (--maildir=DIR): every message of the run as a file of
// its own in a Maildir, the folder form that mail servers and many clients
// keep their mail in.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "export/export.h"
#include "export/folder_lock.h"
#include "export/mail_message.h"
#include "export/mbox_sink.h"
#include "platform/platform.h"
#include "report/message_record.h"

namespace fileclerk {

/// The folder of a Maildir: its cur/, new/ and tmp/ folders, the names of
/// the messages it holds, and the delivery of a new message (written in
/// tmp/, then linked under its name in cur/ or new/, which never replaces a
/// file).
class MaildirFolder {
 public:
  /// How the folder looks before anything is written.
  enum class Check : std::uint8_t {
    Usable,    ///< missing, empty, or a Maildir (it holds cur/, new/ and tmp/)
    Unusable,  ///< it cannot be read, or is no folder
    Foreign,   ///< it holds other files: written into only with force
  };

  MaildirFolder() = default;
  ~MaildirFolder();
  MaildirFolder(const MaildirFolder&) = delete;
  MaildirFolder& operator=(const MaildirFolder&) = delete;

  /// How open() ended.
  enum class Opened : std::uint8_t {
    Ok,
    Busy,    ///< another run held the folder for the whole wait
    Failed,  ///< a folder cannot be made or read (errno tells why)
  };

  Check check(const std::string& dir, bool force) const;
  /// Makes the folders that are missing, takes the folder for this run
  /// (waiting up to lockWaitMs for another run that holds it, with a notice
  /// to notices), removes what a broken run of ours left in tmp/, and reads
  /// the names of the messages in cur/ and new/.
  Opened open(const std::string& dir, Notices* notices = nullptr,
              int lockWaitMs = kFolderLockWaitMs);
  /// Whether a message of that name (without the flags after ":", or "!"
  /// on Windows) is held.
  bool holds(const std::string& name) const { return names_.contains(name); }
  /// Writes a message under name: in cur/ with the flags "2,S" (seen), else
  /// in new/. False, with errno, when it cannot be written.
  bool deliver(const std::string& name, std::string_view bytes, bool seen);

 private:
  std::string dir_;
  platform::Folder lock_;  // the folder itself, locked while it is open
  platform::Folder tmp_;
  platform::Folder new_;
  platform::Folder cur_;
  std::string suffix_;  // of the names in tmp/: the process id
  std::unordered_set<std::string> names_;
};

/// Writes one file per message into the Maildir. A message's file is named
/// after its Message-ID ("fileclerk-" and 32 hex digits), so that a second
/// run of the same files finds the messages it wrote (also where a client
/// moved them from new/ to cur/ and changed their flags) and adds nothing.
class MaildirSink final : public Export {
 public:
  /// notices (may be null) hears why a folder is refused.
  MaildirSink(std::string dir, bool force, MailOptions options, Notices* notices = nullptr)
      : dir_(std::move(dir)), force_(force), options_(options), notices_(notices) {}

  Refusal prepare() override;
  Refusal open() override;
  bool lost() const override { return failure_ != 0; }
  ExportEnd finish() override;

  TextDemand textDemand() const override { return TextDemand::All; }
  void beginFile(const FileRecord& file) override { composer_.beginFile(file); }
  bool addMessage(const MessageRecord& message) override;
  void endFile(const FileRecord&, FileStatus) override { composer_.endFile(); }

 private:
  Refusal refuse(const std::string& why);

  std::string dir_;
  bool force_ = false;
  MailOptions options_;
  Notices* notices_ = nullptr;
  MaildirFolder folder_;
  MailComposer composer_;
  std::string message_;
  int failure_ = 0;
  std::uint64_t messages_ = 0;
  std::uint64_t held_ = 0;
};

}  // namespace fileclerk
