// The HTML archive (--html=DIR): a static site of the run's files that any
// browser reads without a script. index.html lists the files by kind and by
// forum; by-date.html and by-author.html list every message; every file gets
// a page of its own (a thread's with its reply tree), and style.css serves
// them all. Pages are written as their files end; the run keeps only a small
// entry per file and per message for the indexes.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "export/html_folder.h"
#include "report/message_record.h"
#include "report/reply_tree.h"

namespace fileclerk {

class HtmlSink final : public RecordSink {
 public:
  /// paths: every file the run hands on, in order; their pages are named
  /// after them, so that each page can link to the next one before it is
  /// read.
  HtmlSink(std::string dir, bool force, std::vector<std::string> paths);
  ~HtmlSink() override;

  /// Checks the folder (nothing is written yet).
  FolderCheck check();
  /// Creates the folder and its manifest; false when it cannot.
  bool open();

  TextDemand textDemand() const override { return TextDemand::All; }
  /// A file's page lists what its reading noticed, and the index marks the
  /// damaged files.
  bool collectsFindings() const override { return true; }
  void beginFile(const FileRecord& file) override;
  bool addMessage(const MessageRecord& message) override;
  void endFile(const FileRecord& file, FileStatus status) override;

  /// Writes the indexes and the stylesheet, removes the pages of the last
  /// run that this one did not write, and writes the manifest. False when
  /// anything of the archive could not be written.
  bool finish();

  unsigned long long filesWritten() const { return filesWritten_; }
  unsigned long long messagesWritten() const { return messageEntries_.size(); }

  /// What the indexes keep of one file.
  struct FileEntry {
    std::string page;
    std::string path;  ///< as found: a platform string
    FileType kind = FILE_NOT_CABINET;
    std::string forum;    ///< cabinet text, cut short
    std::string section;  ///< cabinet text, cut short
    std::string subject;  ///< cabinet text, cut short
    std::uint32_t messages = 0;
    std::uint64_t firstDate = 0;  ///< sort keys of the valid dates, 0 for none
    std::uint64_t lastDate = 0;
    FileStatus status = STATUS_OK;
    bool read = false;  ///< false for a file the run stopped before
    std::uint64_t damageFindings = 0;   ///< noticed, kept or not
    std::uint64_t unusualFindings = 0;  ///< noticed, kept or not
    bool readFailed = false;  ///< a read error kept the rest of the file from being read
  };
  /// What the indexes keep of one message: its texts in arena_.
  struct MessageEntry {
    std::uint64_t date = 0;
    std::uint32_t file = 0;
    std::uint32_t position = 0;
    std::uint32_t author = 0;
    std::uint32_t subject = 0;
    std::uint16_t authorLength = 0;
    std::uint16_t subjectLength = 0;
  };

 private:
  void appendMessage(const MessageRecord& m);
  void spillBody();
  void writeFilePage(const FileEntry& entry, std::size_t index, const Findings* findings);
  void writePlaceholder(std::size_t index);
  void writeIndex();
  void writeByDate();
  void writeByAuthor();
  void writeStylesheet();
  bool commit(ArchiveFolder::File& file, const std::string& name);
  std::string_view arenaText(std::uint32_t at, std::uint16_t length) const;
  std::string pageOf(std::size_t index) const;

  ArchiveFolder folder_;
  std::string dir_;
  bool force_;
  std::vector<std::string> paths_;
  std::vector<std::string> planned_;  ///< every name the run writes
  std::set<std::string> written_;
  bool ok_ = true;
  bool opened_ = false;

  std::vector<FileEntry> files_;
  std::vector<MessageEntry> messageEntries_;
  std::string arena_;
  unsigned long long filesWritten_ = 0;

  // The file being read.
  ReplyTree tree_;
  std::vector<std::uint64_t> treeDates_;  ///< the date key of each entry of the tree
  std::string body_;   ///< the messages' part of the page not yet spilled
  int spillFd_ = -1;   ///< where the rest of it waits, or -1
  std::uint64_t spilled_ = 0;
  std::string scratch_;
};

}  // namespace fileclerk
