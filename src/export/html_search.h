// The search of the HTML archive: search.html, its one script (search.js,
// src/export/archive_search.js built into the program) and the index it
// reads, as script files of the archive that the page loads with <script
// src>, since a browser does not fetch files from a disk. The index is split
// so that a search loads only what it needs: the words by their first two
// letters (search-w-tr.js holds every word that starts with "tr" and the
// messages that hold it), the messages in slices of kSearchSlice
// (search-m-3.js: the link, date, author and subject of each).
//
// The words of each message (its subject, author and texts) are found as it
// is read and wait in scratch files of the folder, one per first letter;
// only the list of one letter is in memory at the end of the run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/html_catalogue.h"
#include "export/html_folder.h"
#include "export/html_page.h"
#include "report/message_record.h"

namespace fileclerk {

inline constexpr std::string_view kSearchScript = "search.js";
/// The messages of a slice of the index.
inline constexpr std::size_t kSearchSlice = 2000;

/// The words of a text as the search finds them, in order, repeats and all:
/// runs of ASCII letters and digits and of the letters of Windows-1252 from
/// U+00C0 up, in lower case and in UTF-8, of 2 to kSearchWordMost
/// characters (a longer run is no word).
inline constexpr std::size_t kSearchWordMost = 32;
void searchWords(std::string_view cp1252, std::string& buffer,
                 const std::function<void(std::string_view)>& word);

/// Where a word lies in the buffer of the words of a message.
struct HtmlSearchSpan {
  std::uint32_t at = 0;
  std::uint32_t length = 0;
  std::uint32_t hash = 0;
};

class HtmlSearchIndex {
 public:
  explicit HtmlSearchIndex(ArchiveFolder& folder);
  ~HtmlSearchIndex();
  HtmlSearchIndex(const HtmlSearchIndex&) = delete;
  HtmlSearchIndex& operator=(const HtmlSearchIndex&) = delete;

  /// Notes the words of the number-th message of the run (from 0). False
  /// when they cannot be written to their scratch file.
  bool add(std::uint32_t number, const MessageRecord& m);

  /// The names of the index's files, known once every message is added.
  std::vector<std::string> names(std::size_t messages) const;

  /// Makes every file of the index and hands each to commit with its name;
  /// false when the words cannot be read back.
  using Commit = std::function<void(ArchiveFolder::File&, const std::string&)>;
  bool write(const HtmlCatalogue& catalogue, const Commit& commit);

 private:
  struct Letter {
    int fd = -1;
    std::string waiting;
    std::uint64_t size = 0;
  };
  bool flush(Letter& letter);

  bool writeLetter(Letter& letter, const Commit& commit);

  ArchiveFolder& folder_;
  std::vector<Letter> letters_;  ///< a-z, then 0-9
  std::string buffer_;
  std::vector<HtmlSearchSpan> spans_;
  std::vector<std::uint32_t> slots_;
  std::vector<bool> shardsSeen_;  ///< by the places of their two characters among a-z, 0-9
  bool ok_ = true;
};

/// The main part of search.html (kSearchPageName): the form, shown by the
/// script, and where the results go.
std::string htmlSearchPage();

/// The shard of a word: its first two characters, each an ASCII letter or
/// digit or "x" for any other.
std::string searchShard(std::string_view word);

}  // namespace fileclerk
