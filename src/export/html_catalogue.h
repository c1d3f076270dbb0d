// What the HTML archive keeps of the run for its indexes: a small entry per
// file and per message, the texts of the messages in one string. The pages
// themselves are written as their files end; only this stays until the run
// is over.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet/findings.h"
#include "cabinet/types.h"
#include "export/text_store.h"
#include "report/message_record.h"

namespace fileclerk {

/// What the indexes keep of one file.
struct HtmlFileEntry {
  std::string page;
  std::string path;  ///< as found: a platform string
  FileType kind = FILE_NOT_CABINET;
  std::string forum;    ///< cabinet text, cut short
  std::string section;  ///< cabinet text, cut short
  std::string subject;  ///< cabinet text, cut short
  std::uint32_t messages = 0;
  std::uint64_t firstDate = 0;  ///< date keys of the valid dates, 0 for none
  std::uint64_t lastDate = 0;
  FileStatus status = STATUS_OK;
  bool read = false;  ///< false for a file the run stopped before
  std::uint64_t damageFindings = 0;   ///< noticed, kept or not
  std::uint64_t unusualFindings = 0;  ///< noticed, kept or not
  bool readFailed = false;  ///< a read error kept the rest of the file from being read
  std::uint32_t threadId = 0;  ///< the forum thread of its first message, 0 for none
};

/// The same as the catalogue keeps it, its texts seen in the catalogue's
/// store: valid while the catalogue is and takes no more texts.
struct HtmlFileView {
  std::string_view page;
  std::string_view name;  ///< the last part of its path, all that the indexes show
  FileType kind = FILE_NOT_CABINET;
  std::string_view forum;
  std::string_view section;
  std::string_view subject;
  std::uint32_t messages = 0;
  std::uint64_t firstDate = 0;
  std::uint64_t lastDate = 0;
  FileStatus status = STATUS_OK;
  bool read = false;
  std::uint64_t damageFindings = 0;
  std::uint64_t unusualFindings = 0;
  bool readFailed = false;
  std::uint32_t threadId = 0;
};

/// What the indexes keep of one message: its texts in the catalogue's
/// store.
struct HtmlMessageEntry {
  std::uint64_t date = 0;  ///< date key, 0 for none
  std::uint32_t file = 0;  ///< index of its file's entry
  std::uint32_t position = 0;
  std::uint32_t author = 0;
  std::uint32_t subject = 0;
  std::uint16_t authorLength = 0;
  std::uint16_t subjectLength = 0;
  std::uint32_t threadId = 0;  ///< its forum thread, 0 for none
  std::uint32_t messageId = 0;  ///< its id in the forum, 0 for none
  std::uint32_t parentId = 0;  ///< the id it replies to, 0 for none
};

class HtmlCatalogue {
  struct FileSlot;

 public:
  /// The entries of the files, by their number in the run from 0.
  class FileList {
   public:
    std::size_t size() const { return catalogue_->files_.size(); }
    bool empty() const { return catalogue_->files_.empty(); }
    HtmlFileView operator[](std::size_t index) const { return catalogue_->file(index); }

   private:
    friend class HtmlCatalogue;
    explicit FileList(const HtmlCatalogue* catalogue) : catalogue_(catalogue) {}
    const HtmlCatalogue* catalogue_;
  };

  /// Room for the entries of so many files, made at once: the vector
  /// would otherwise hold one and a half times as many while it grows.
  void reserve(std::size_t files) { files_.reserve(files); }
  /// Starts the entry of the next file, read into the page named page (of
  /// its path, the last part is kept).
  void beginFile(std::string page, std::string_view path, FileType kind);
  /// Adds a message of the file begun last; returns its date key.
  std::uint64_t addMessage(const MessageRecord& m);
  /// The status of the file begun last, and the counts of what its reading
  /// noticed (findings may be null).
  void endFile(FileStatus status, const Findings* findings);

  FileList files() const { return FileList(this); }
  HtmlFileView file(std::size_t index) const;
  /// A copy of a file's entry that owns its texts (for another thread); its
  /// path is the last part only, as the catalogue keeps no more.
  HtmlFileEntry entry(std::size_t index) const;
  /// A deque: its entries are never copied as it grows.
  const std::deque<HtmlMessageEntry>& messages() const { return messages_; }
  std::string_view author(const HtmlMessageEntry& m) const;
  std::string_view subject(const HtmlMessageEntry& m) const;

 private:
  /// An entry of a file, its texts in the store; what its reading noticed
  /// apart, as most files have nothing.
  struct FileSlot {
    std::uint32_t page = 0;  ///< its page's name, then the last part of its path
    std::uint32_t forum = 0;
    std::uint32_t section = 0;
    std::uint32_t subject = 0;
    std::uint32_t nameLength = 0;
    std::uint16_t pageLength = 0;
    std::uint8_t forumLength = 0;    ///< at most kForumKept
    std::uint8_t sectionLength = 0;  ///< at most kForumKept
    std::uint8_t subjectLength = 0;  ///< at most kSubjectKept
    FileType kind = FILE_NOT_CABINET;
    bool read = false;
    bool readFailed = false;
    FileStatus status = STATUS_OK;
    std::uint32_t messages = 0;
    std::uint32_t threadId = 0;
    std::uint64_t firstDate = 0;
    std::uint64_t lastDate = 0;
  };
  /// The counts of findings of a file that has any.
  struct FileFindings {
    std::uint32_t file = 0;
    std::uint64_t damage = 0;
    std::uint64_t unusual = 0;
  };

  /// Adds text to the store, or finds it there when it was added lately
  /// (an author's name, a forum's, comes again and again): where it starts.
  std::uint32_t addShared(std::string_view text);

  std::vector<FileSlot> files_;
  std::vector<FileFindings> findings_;  ///< by file
  std::deque<HtmlMessageEntry> messages_;
  TextStore texts_;
  /// Texts added lately, by their hash: where each starts and its length.
  struct Shared {
    std::uint32_t at = 0;
    std::uint32_t length = 0;
  };
  static constexpr std::size_t kSharedSlots = 1024;
  std::vector<Shared> shared_ = std::vector<Shared>(kSharedSlots);
};

/// The date key of a valid date: the number YYYYMMDDhhmmss, which sorts as
/// the dates do; 0 for none.
std::uint64_t htmlDateKey(const std::optional<DateStamp>& stamp);
/// "YYYY-MM-DD HH:MM:SS" of a date key, "YYYY-MM-DD" with dayOnly; "no
/// date" for 0.
std::string htmlDateText(std::uint64_t key, bool dayOnly = false);

/// The name of the page of a forum thread across files: from the forum's
/// name and the thread's id, so that a file's page can link to it before
/// the page is written ("thread-3f2a9c1d-1000.html").
std::string htmlThreadPageName(std::string_view forum, std::uint32_t threadId);

/// The name of a kind of file as the pages title it.
std::string_view htmlKindTitle(FileType kind);
/// Whether kind is one of the filing-cabinet files.
bool isCabinetKind(FileType kind);
/// Damaged by its status or by what its reading noticed: a file can be read
/// with status OK and still be cut or overwritten.
bool isDamaged(const HtmlFileEntry& file);
bool isDamaged(const HtmlFileView& file);
/// The part of a path after its last slash.
std::string_view lastPathPart(std::string_view path);

}  // namespace fileclerk
