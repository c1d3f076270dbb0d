// The frame of every page of the HTML archive: the head with its title and
// the stylesheet, the navigation above and below the main part, the main
// part's heading, and the footer. What goes inside the main part is the
// business of each kind of page.
#pragma once

#include <string>
#include <string_view>

#include "export/html_folder.h"

namespace fileclerk {

/// The names of the archive's files that are not a file's page.
inline constexpr std::string_view kIndexPage = "index.html";
inline constexpr std::string_view kByDatePage = "by-date.html";
inline constexpr std::string_view kByAuthorPage = "by-author.html";
inline constexpr std::string_view kBySubjectPage = "by-subject.html";
inline constexpr std::string_view kStylesheet = "style.css";
inline constexpr std::string_view kSearchPageName = "search.html";

/// A number as the pages write it.
inline std::string htmlNumber(unsigned long long value) { return std::to_string(value); }

/// The pages a page links to besides the indexes: the one before and after
/// it (names made by fileclerk, empty for none) with the words of their
/// links, and the contents page it belongs to.
struct HtmlNeighbours {
  std::string previous;
  std::string next;
  std::string previousLabel = "Previous file";
  std::string nextLabel = "Next file";
  std::string up;  ///< a contents page, empty for none
  std::string upLabel;
};

/// One page being written into a new file of the folder.
class HtmlPage {
 public:
  /// Starts a page in folder: its head and navigation, then its main part
  /// up to and with its heading. title is HTML already (escaped); previous
  /// and next name the pages of the files before and after, empty for none.
  /// False when no file can be created.
  bool start(ArchiveFolder& folder, std::string_view title, std::string_view previous = {},
             std::string_view next = {});
  /// The same with the neighbours of a page of an index. script names the
  /// one script of the page (a file of the archive), empty for none: the
  /// page's policy then lets it and the archive's other scripts run.
  /// heading is the main heading when it is longer than the title.
  bool start(ArchiveFolder& folder, std::string_view title, HtmlNeighbours neighbours,
             std::string_view script = {}, std::string_view heading = {});
  /// The text of the main part not yet written: append to it, then flush().
  std::string& text() { return file_.text(); }
  /// Writes the text once it holds a good amount (or always, with force).
  void flush(bool force = false) { file_.flush(force); }
  bool ok() const { return file_.ok(); }
  /// Closes the main part and writes the navigation again and the footer;
  /// the file is then whole, to be committed under its name.
  ArchiveFolder::File& end();

 private:
  ArchiveFolder::File file_;
  HtmlNeighbours neighbours_;
};

}  // namespace fileclerk
