// The HTML archive (--html=DIR): a static site of the run's files that any
// browser reads without a script. index.html lists the files by kind and by
// forum; by-date.html, by-author.html and by-subject.html are the contents
// of pages that list every message by month, by author and by subject;
// every file gets a page of its own (a thread's with its reply tree), and
// style.css serves them all. Pages are made on a thread of their own as
// their files end; the run keeps only a small entry per file and per message
// for the indexes.
//
// The sink plans the folder and its names and puts every page in place; the
// catalogue (html_catalogue) keeps the entries, html_page writes the frame
// of every page, html_file_page the page of a file and html_index_pages the
// indexes.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "export/export.h"
#include "export/html_catalogue.h"
#include "export/html_file_page.h"
#include "export/html_folder.h"
#include "export/html_page.h"
#include "export/html_page_thread.h"
#include "export/html_search.h"
#include "export/run_paths.h"
#include "report/message_record.h"

namespace fileclerk {

class HtmlSink final : public Export {
 public:
  /// paths: every file the run hands on, in order; their pages are named
  /// after them, so that each page can link to the next one before it is
  /// read.
  /// notices: where it says that it waits for another run that writes the
  /// folder, and which files of the folder it will not write over.
  /// paths are seen through until the sink is done, and only from
  /// prepare() on (the run may still take files out of its list before).
  HtmlSink(std::string dir, bool force, std::unique_ptr<RunPaths> paths,
           Notices* notices = nullptr);
  HtmlSink(std::string dir, bool force, std::vector<std::string> paths,
           Notices* notices = nullptr);
  ~HtmlSink() override;

  /// Checks the folder (nothing is written yet).
  Refusal prepare() override;
  /// Creates the folder and its manifest.
  Refusal open() override;

  TextDemand textDemand() const override { return TextDemand::All; }
  /// A file's page lists what its reading noticed, and the index marks the
  /// damaged files.
  bool collectsFindings() const override { return true; }
  void beginFile(const FileRecord& file) override;
  bool addMessage(const MessageRecord& message) override;
  void endFile(const FileRecord& file, FileStatus status) override;

  /// Writes the indexes and the stylesheet, removes the pages of the last
  /// run that this one did not write, and writes the manifest. Not whole
  /// when anything of the archive could not be written.
  ExportEnd finish() override;

  unsigned long long filesWritten() const { return filesWritten_.load(); }
  unsigned long long messagesWritten() const { return catalogue_.messages().size(); }

 private:
  bool finishFolder();
  bool writeFilePage(HtmlFilePage& filePage, const HtmlPageOrder& order);
  void writePlaceholder(std::size_t index);
  void writeIndexPage(const std::string& name, std::string_view title, HtmlNeighbours neighbours,
                      const std::function<void(HtmlPage&)>& body);
  void writeStylesheet();
  void writeSearchIndex();
  void writeSearch();
  bool commit(ArchiveFolder::File& file, const std::string& name);
  std::string pageOf(std::size_t index) const;
  /// The page planned for the index-th file of paths_, named after it.
  std::string plannedPage(std::size_t index) const;
  std::string pathOf(std::size_t index) const;

  /// Every name the run plans to write, known from the paths without a
  /// list of them.
  class PlannedNames final : public NameSet {
   public:
    explicit PlannedNames(const HtmlSink& sink) : sink_(sink) {}
    bool contains(std::string_view name) const override;

   private:
    const HtmlSink& sink_;
  };

  ArchiveFolder folder_;
  std::string dir_;
  bool force_;
  std::unique_ptr<RunPaths> paths_;
  std::size_t planned_ = 0;  ///< the number of paths, from prepare() on
  PlannedNames plannedNames_{*this};
  Notices* notices_;
  /// Whether the page of each file of paths_ was written under its planned
  /// name (by the page threads, a byte each, read once they have settled).
  std::vector<char> pageWritten_;
  std::atomic<bool> ok_{true};
  int writeError_ = 0;  ///< why a page's text could not be kept, when it could not
  bool opened_ = false;
  bool searchFailed_ = false;  ///< the search's files could not be written

  HtmlCatalogue catalogue_;
  HtmlSearchIndex search_;
  std::atomic<unsigned long long> filesWritten_{0};
  /// Make the files' pages, a file each in turn; last, so that they stop
  /// before what they use goes. One: two were faster over the benchmark's
  /// 2,000 files but much slower over 100,000 small ones (twice the system
  /// time, as both create files in the one folder), and hold more memory.
  static constexpr std::size_t kPageThreads = 1;
  std::vector<std::unique_ptr<HtmlPageThread>> pages_;
  HtmlPageThread* pageThread_ = nullptr;  ///< the one of the file begun last
};

}  // namespace fileclerk
