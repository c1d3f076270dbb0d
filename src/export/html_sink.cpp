// The HTML archive's run: the plan of its names, a page per file as the
// file ends, the indexes and the stylesheet at the end, each page put in
// place under its name.
#include "export/html_sink.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "export/archive_css.h"
#include "export/archive_search_js.h"
#include "export/html_index_pages.h"
#include "export/html_text.h"
#include "export/output_file.h"
#include "report/line_name.h"

namespace fileclerk {

HtmlSink::HtmlSink(std::string dir, bool force, std::vector<std::string> paths, Notices* notices)
    : HtmlSink(std::move(dir), force, std::make_unique<PathVector>(std::move(paths)), notices) {}

HtmlSink::HtmlSink(std::string dir, bool force, std::unique_ptr<RunPaths> paths, Notices* notices)
    : dir_(std::move(dir)),
      force_(force),
      paths_(std::move(paths)),
      notices_(notices),
      search_(folder_) {
  // The pages are made on threads of their own, a file each in turn.
  for (std::size_t i = 0; i < kPageThreads; ++i) {
    pages_.push_back(std::make_unique<HtmlPageThread>(
        folder_, [this](HtmlFilePage& filePage, const HtmlPageOrder& order) {
          return writeFilePage(filePage, order);
        }));
  }
}

std::string HtmlSink::pathOf(std::size_t index) const {
  std::string path;
  paths_->pathOf(index, path);
  return path;
}

std::string HtmlSink::plannedPage(std::size_t index) const {
  return htmlPageName(index + 1, pathOf(index));
}

bool HtmlSink::PlannedNames::contains(std::string_view name) const {
  for (std::string_view fixed : {kIndexPage, kByDatePage, kByAuthorPage, kBySubjectPage,
                                 kSearchPageName, kSearchScript, kStylesheet})
    if (name == fixed) return true;
  // A file's page: its number in the run, from 1, then a dash; it is the
  // page planned for that file or none.
  std::size_t digits = 0;
  std::uint64_t number = 0;
  while (digits < name.size() && digits < 19 && name[digits] >= '0' && name[digits] <= '9')
    number = number * 10 + static_cast<std::uint64_t>(name[digits++] - '0');
  if (digits < 4 || digits >= name.size() || name[digits] != '-') return false;
  if (number == 0 || number > sink_.planned_) return false;
  return sink_.plannedPage(static_cast<std::size_t>(number - 1)) == name;
}

HtmlSink::~HtmlSink() = default;

Refusal HtmlSink::prepare() {
  planned_ = paths_->size();
  pageWritten_.assign(planned_, 0);
  catalogue_.reserve(planned_);
  switch (folder_.check(dir_, force_, plannedNames_, *paths_, notices_)) {
    case FolderCheck::Ok: break;
    case FolderCheck::Unusable: return Refusal::FolderUnusable;
    case FolderCheck::Foreign: return Refusal::FolderForeign;
    case FolderCheck::HoldsInput: return Refusal::IsInput;
    case FolderCheck::Claimed:
      if (notices_ != nullptr) {
        for (const std::string& name : folder_.claimed())
          notices_->tell("Not written by fileclerk: " + dir_ + "/" + lineName(name) + "\n");
      }
      return Refusal::FolderClaimed;
    case FolderCheck::Busy:
      if (notices_ != nullptr)
        notices_->tell("Error: Another run still writes the archive folder " + dir_ + ".\n");
      return Refusal::FolderUnusable;
  }
  return Refusal::None;
}

Refusal HtmlSink::open() {
  opened_ = folder_.open(plannedNames_);
  return opened_ ? Refusal::None : Refusal::FolderUnusable;
}

std::string HtmlSink::pageOf(std::size_t index) const {
  if (index < catalogue_.files().size()) return std::string(catalogue_.file(index).page);
  if (index < planned_) return plannedPage(index);
  return {};
}

bool HtmlSink::commit(ArchiveFolder::File& file, const std::string& name) {
  if (!folder_.commit(file, name)) {
    ok_ = false;
    return false;
  }
  return true;
}

void HtmlSink::beginFile(const FileRecord& file) {
  const std::size_t index = catalogue_.files().size();
  // The page named in the plan, when the file is the one planned there; the
  // planned page is then written as a placeholder, so that no link to it
  // breaks.
  catalogue_.beginFile(index < planned_ && pathOf(index) == file.path
                           ? plannedPage(index)
                           : htmlPageName(index + 1, file.path),
                       file.path, file.kind);
  pageThread_ = pages_[index % pages_.size()].get();
  pageThread_->begin();
}

bool HtmlSink::addMessage(const MessageRecord& m) {
  if (catalogue_.files().empty() || !ok_) return false;
  const std::uint64_t date = catalogue_.addMessage(m);
  pageThread_->add(m, date);
  if (!pageThread_->ok()) {
    ok_ = false;
    if (writeError_ == 0) writeError_ = pageThread_->error();
  }
  if (!search_.add(static_cast<std::uint32_t>(catalogue_.messages().size() - 1), m)) {
    ok_ = false;
    if (writeError_ == 0) writeError_ = errno;
  }
  return ok_;
}

void HtmlSink::endFile(const FileRecord& record, FileStatus status) {
  if (catalogue_.files().empty()) return;
  catalogue_.endFile(status, record.findings);
  const std::size_t index = catalogue_.files().size() - 1;
  HtmlPageOrder order;
  order.index = index;
  order.entry = catalogue_.entry(index);
  order.entry.path = record.path;
  if (record.findings != nullptr) order.findings = *record.findings;
  if (index > 0) order.neighbours.previous = pageOf(index - 1);
  order.neighbours.next = pageOf(index + 1);
  pageThread_->end(std::move(order));
}

// On the page thread.
bool HtmlSink::writeFilePage(HtmlFilePage& filePage, const HtmlPageOrder& order) {
  if (!ok_) return false;
  const HtmlFileEntry& entry = order.entry;
  HtmlPage page;
  if (!page.start(folder_, htmlFilePageTitle(entry, true), order.neighbours, {},
                  htmlFilePageTitle(entry))) {
    ok_ = false;
    return false;
  }
  if (!filePage.write(page, entry, order.findings ? &*order.findings : nullptr)) ok_ = false;
  if (commit(page.end(), entry.page)) {
    ++filesWritten_;
    if (order.index < planned_ && entry.page == plannedPage(order.index))
      pageWritten_[order.index] = 1;
  }
  return ok_;
}

void HtmlSink::writePlaceholder(std::size_t index) {
  HtmlPage page;
  if (!page.start(folder_, htmlFileTitle(index, pathOf(index)),
                  index > 0 ? plannedPage(index - 1) : std::string(),
                  index + 1 < planned_ ? plannedPage(index + 1) : std::string())) {
    ok_ = false;
    return;
  }
  writePlaceholderPage(page);
  commit(page.end(), plannedPage(index));
}

void HtmlSink::writeIndexPage(const std::string& name, std::string_view title,
                              HtmlNeighbours neighbours,
                              const std::function<void(HtmlPage&)>& body) {
  if (!ok_) return;
  HtmlPage page;
  if (!page.start(folder_, title, std::move(neighbours))) {
    ok_ = false;
    return;
  }
  body(page);
  commit(page.end(), name);
}

void HtmlSink::writeStylesheet() {
  ArchiveFolder::File sheet;
  if (!folder_.create(sheet)) {
    ok_ = false;
    return;
  }
  sheet.text().append(archiveStylesheet());
  commit(sheet, std::string(kStylesheet));
}

void HtmlSink::writeSearchIndex() {
  if (!ok_) return;
  searchFailed_ = !search_.write(catalogue_, [&](ArchiveFolder::File& file, const std::string& name) {
    commit(file, name);
  });
}

void HtmlSink::writeSearch() {
  if (!ok_) return;
  if (searchFailed_) {
    ok_ = false;
    if (writeError_ == 0) writeError_ = search_.error();
  }
  HtmlPage page;
  if (!page.start(folder_, "Search", HtmlNeighbours{}, kSearchScript)) {
    ok_ = false;
    return;
  }
  page.text().append(htmlSearchPage());
  commit(page.end(), std::string(kSearchPageName));
  ArchiveFolder::File script;
  if (!folder_.create(script)) {
    ok_ = false;
    return;
  }
  script.text().append(archiveSearchScript());
  commit(script, std::string(kSearchScript));
}

ExportEnd HtmlSink::finish() {
  ExportEnd end;
  if (!finishFolder()) {
    // The system's reason, where one was had (a full disk, no permission).
    int error = folder_.firstError();
    if (error == 0) error = writeError_;
    end.whole = false;
    end.failure =
        writeErrorMessage(dir_, error != 0 ? std::strerror(error) : "the archive could not be written");
    // No line that counts what was written into an archive that is not
    // whole: the failure says what it is.
    return end;
  }
  end.summary = countOf(filesWritten_, "file") + " and " +
                countOf(messagesWritten(), "message") + " written to the archive.\n";
  return end;
}

bool HtmlSink::finishFolder() {
  // Every page of a file that ended is written first.
  for (const std::unique_ptr<HtmlPageThread>& pages : pages_) {
    if (!pages->settle()) {
      ok_ = false;
      if (writeError_ == 0) writeError_ = pages->error();
    }
  }
  if (!opened_) return false;
  // The planned pages of files the run stopped before (or handed on under
  // another name) keep the links of their neighbours working.
  for (std::size_t i = 0; i < planned_; ++i) {
    if (!pageWritten_[i]) writePlaceholder(i);
  }
  writeIndexPage(std::string(kIndexPage), "Archive", {},
                 [&](HtmlPage& page) { writeFileIndex(page, catalogue_); });
  {
    // The pages of the message indexes are named from what the run read:
    // none is written over a file of the folder that is not fileclerk's.
    const HtmlMessageIndexes indexes(catalogue_);
    std::vector<std::string> names = indexes.names();
    for (std::string& name : search_.names(catalogue_.messages().size()))
      names.push_back(std::move(name));
    if (!folder_.plan(names, *paths_)) {
      ok_ = false;
      if (notices_ != nullptr) {
        for (const std::string& name : folder_.claimed())
          notices_->tell("Not written by fileclerk: " + dir_ + "/" + lineName(name) + "\n");
      }
      return false;
    }
    // The four indexes and the search's files each on a thread of their
    // own: they only read the catalogue, and each writes files of its own.
    const HtmlMessageIndexes::PageWriter writer =
        [&](const std::string& name, std::string_view title, HtmlNeighbours neighbours,
            const std::function<void(HtmlPage&)>& body) {
          writeIndexPage(name, title, std::move(neighbours), body);
        };
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < HtmlMessageIndexes::kIndexes; ++i)
      tasks.emplace_back([&, i] { indexes.write(i, writer); });
    tasks.emplace_back([&] { writeSearchIndex(); });
    runTogether(tasks);
  }
  writeSearch();
  writeStylesheet();
  // The stale pages go only when the new ones are all in place; until then
  // the manifest lists what both runs wrote.
  if (!ok_) return false;
  return folder_.finish();
}

}  // namespace fileclerk
