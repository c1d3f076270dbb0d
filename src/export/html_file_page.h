// The page of one file of the HTML archive: its header lines, what its
// reading noticed, a thread's reply tree, and every message with its header
// lines and text. The messages come in as the file is read; the page is
// written when the file ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cabinet/findings.h"
#include "export/html_catalogue.h"
#include "export/html_folder.h"
#include "export/html_page.h"
#include "report/message_record.h"
#include "report/reply_tree.h"

namespace fileclerk {

/// The title of the page of the index-th file (from 0) at path, as HTML:
/// "3. THREAD.THR"; the title of a page for a file the run did not read.
std::string htmlFileTitle(std::size_t index, std::string_view path);
/// The heading of the page of a file that was read, as HTML: its subject
/// and its name ("Sleeper cabins &#8212; SHAPES.THR"), its name alone when
/// it is no filing-cabinet file; with short, the title of the page, in at
/// most 70 characters.
std::string htmlFilePageTitle(const HtmlFileEntry& entry, bool short_ = false);

/// The page of the file being read. Its messages wait in memory up to a
/// size, then in a scratch file of the folder; a thread's reply tree is
/// built as they come.
class HtmlFilePage {
 public:
  explicit HtmlFilePage(ArchiveFolder& folder);
  ~HtmlFilePage();
  HtmlFilePage(const HtmlFilePage&) = delete;
  HtmlFilePage& operator=(const HtmlFilePage&) = delete;

  /// Forgets the messages of the last file, for the next one.
  void clear();
  /// Adds a message of the file; date is its date key. False when what
  /// waits for the page cannot be written to the scratch file.
  bool add(const MessageRecord& m, std::uint64_t date);
  /// Writes the main part of the file's page into page, which is started:
  /// the header lines of entry, the notices of findings (may be null), the
  /// tree, and the messages. False when the messages that waited in the
  /// scratch file cannot be read back.
  bool write(HtmlPage& page, const HtmlFileEntry& entry, const Findings* findings);

 private:
  bool spill();
  bool copyBody(HtmlPage& page, std::uint64_t from, std::uint64_t to);

  /// Where the links of a message of the tree go into the page.
  struct Slot {
    std::uint64_t at = 0;  ///< in the messages' part of the page
    std::uint32_t entry = 0;
  };

  ArchiveFolder& folder_;
  ReplyTree tree_;
  std::vector<std::uint64_t> treeDates_;  ///< the date key of each entry of the tree
  std::vector<std::uint32_t> treePositions_;  ///< the position in the file of each entry
  std::vector<std::uint32_t> subjectAt_;  ///< where each entry's subject starts in subjects_
  std::string subjects_;
  std::vector<Slot> slots_;
  std::string firstSubject_;  ///< a thread's subject
  std::uint32_t messages_ = 0;
  std::string body_;   ///< the messages' part of the page not yet spilled
  int spillFd_ = -1;   ///< where the rest of it waits, or -1
  std::uint64_t spilled_ = 0;
  std::string scratch_;
};

/// Writes the main part of the page of a file that the run stopped before.
void writePlaceholderPage(HtmlPage& page);

}  // namespace fileclerk
