// The indexes of the HTML archive, each the main part of a page in its
// frame. index.html lists the files; the messages are listed by date (a
// page per month), by author (a page per author, or per initial for the
// authors of a few messages) and by subject (a page per initial), each
// under a contents page. A forum thread whose messages lie in forum
// message files gets a page that joins them (and those of thread files of
// the same thread) by their forum ids, in a reply tree. A page holds at most kIndexRowsPerPage rows, the
// rest go on pages of their own ("part 2"), so that no page of an index
// grows with the archive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/html_catalogue.h"
#include "export/html_page.h"

namespace fileclerk {

/// The most rows of a table that one page of an index holds.
inline constexpr std::size_t kIndexRowsPerPage = 2000;
/// An author with at least this many messages gets a page of their own;
/// the others share the page of their initial.
inline constexpr std::size_t kAuthorOwnPage = 20;

/// index.html: the count of files, messages, damaged files and findings,
/// then the files by kind in a fixed order, by forum, in the order of the
/// run.
void writeFileIndex(HtmlPage& page, const HtmlCatalogue& catalogue);

/// The pages of the message indexes, planned from the whole catalogue at
/// the end of the run: their names are known before any is written.
class HtmlMessageIndexes {
 public:
  explicit HtmlMessageIndexes(const HtmlCatalogue& catalogue);

  /// Every page the indexes write, the contents pages among them.
  std::vector<std::string> names() const;

  /// Starts a page of the given name and title (HTML) with its neighbours,
  /// has body write its main part, and puts it in place.
  using PageWriter = std::function<void(const std::string& name, std::string_view title,
                                        HtmlNeighbours neighbours,
                                        const std::function<void(HtmlPage&)>& body)>;
  void write(const PageWriter& writer) const;
  /// The indexes apart, so that each can be written on a thread of its own:
  /// index 0 to kIndexes - 1 (by date, by author, by subject, the threads
  /// across files).
  static constexpr std::size_t kIndexes = 4;
  void write(std::size_t index, const PageWriter& writer) const;

 private:
  /// One page of a list: a run of an order's rows, or of a list of groups.
  struct Part {
    std::string name;
    std::string title;  ///< HTML
    std::string contents;  ///< how the contents page names it (HTML)
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t group = static_cast<std::size_t>(-1);  ///< the one author of the page, if any
    std::size_t messages = 0;
    std::size_t part = 0;  ///< of the pages of one month, from 0
  };
  /// Messages of one author, or of one subject: a run of an order.
  struct Group {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string page;  ///< the page that lists the group
  };

  /// Messages of one subject: a run of bySubject_ (whose places fit 32
  /// bits, as the catalogue numbers its messages in them).
  struct Span {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };

  void planDates();
  void planAuthors();
  void planSubjects();
  void planThreads();
  void writeDates(const PageWriter& writer) const;
  void writeAuthors(const PageWriter& writer) const;
  void writeSubjects(const PageWriter& writer) const;
  void writeThreads(const PageWriter& writer) const;

  const HtmlCatalogue& catalogue_;
  std::vector<std::uint32_t> byDate_;
  std::vector<Part> months_;
  std::vector<std::uint32_t> byAuthor_;
  std::vector<Group> authors_;
  std::vector<std::size_t> authorItems_;  ///< authors_ by the page that lists them
  std::vector<Part> authorPages_;  ///< a page of one author: a run of byAuthor_; else of authorItems_
  std::vector<std::uint32_t> bySubject_;
  std::vector<Span> subjects_;
  std::vector<std::uint32_t> subjectItems_;  ///< subjects_ by the page that lists them
  std::vector<Part> subjectPages_;  ///< a run of subjectItems_
  std::vector<std::uint32_t> byThread_;  ///< messages of forum threads, a thread's together
  std::vector<Part> threads_;  ///< a run of byThread_ each
};

/// The key a subject is sorted and grouped by: without the "Re:" of a
/// reply, the spaces around it and the case of its ASCII letters.
std::string htmlSubjectKey(std::string_view subject);

}  // namespace fileclerk
