// Writing the pages of the HTML archive. Every text from a file or a path
// goes through html_text's escaping; the markup around it, the page names
// and every link are made here from numbers and fixed words only.
#include "export/html_sink.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <utility>

#include "export/html_text.h"
#include "report/date_format.h"

namespace fileclerk {

namespace {

constexpr std::string_view kIndexPage = "index.html";
constexpr std::string_view kByDatePage = "by-date.html";
constexpr std::string_view kByAuthorPage = "by-author.html";
constexpr std::string_view kStylesheet = "style.css";

// The indexes keep this much of a name, a subject or a forum.
constexpr std::size_t kAuthorKept = 60;
constexpr std::size_t kSubjectKept = 120;
constexpr std::size_t kForumKept = 80;
// The messages of a page wait in memory up to this size, then in a scratch file.
constexpr std::size_t kBodyInMemory = 1u << 20;
// What a thread's reply tree holds. Every message of the file (the page
// holds them all anyway) and every name whole: the map's limits come from
// the lines of a report, not from a page. The depth is bounded to keep the
// nesting safe to render: each level is a list and an item inside the
// four elements around the tree, and browsers stop nesting at some depth
// (Chromium's parser at 512 elements, beyond which it lays a deeper tree
// out flat; engines differ in how deep their layout goes). 90 levels are
// 185 elements deep, and at 1.5em a level 135em wide, scrolled in the
// tree's own box; deeper replies are counted below the tree and shown on
// the page.
constexpr ReplyTreeLimits kTreeLimits{std::numeric_limits<std::size_t>::max(), 90,
                                      std::numeric_limits<std::size_t>::max()};

// A valid date as the number YYYYMMDDhhmmss, which sorts as the dates do;
// 0 for none.
std::uint64_t dateKey(const std::optional<DateStamp>& stamp) {
  if (!stamp || !isValidStamp(*stamp)) return 0;
  const DateStamp& s = *stamp;
  std::uint64_t key = 1970u + s.year;
  key = key * 100 + s.month;
  key = key * 100 + s.day;
  key = key * 100 + s.hour;
  key = key * 100 + s.minute;
  key = key * 100 + s.second;
  return key;
}

// "YYYY-MM-DD HH:MM:SS" of a date key; "YYYY-MM-DD" with dayOnly. Made by
// hand: three of them go into the pages for every message.
std::string dateText(std::uint64_t key, bool dayOnly = false) {
  if (key == 0) return "no date";
  char text[] = "0000-00-00 00:00:00";
  // The digits of the key from the last, skipping the separators.
  for (std::size_t at = sizeof text - 1; at-- > 0;) {
    if (text[at] != '0') continue;
    text[at] = static_cast<char>('0' + key % 10);
    key /= 10;
  }
  return std::string(text, dayOnly ? 10 : sizeof text - 1);
}

std::string number(unsigned long long value) { return std::to_string(value); }

std::string_view lastPart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view kindTitle(FileType kind) {
  const std::string_view name = kindName(kind);
  return name.empty() ? std::string_view("Not a filing-cabinet file") : name;
}

bool isCabinet(FileType kind) { return !kindName(kind).empty(); }

// Damaged by its status or by what its reading noticed: a file can be read
// with status OK and still be cut or overwritten.
bool isDamaged(const HtmlSink::FileEntry& file) {
  return file.read && isCabinet(file.kind) &&
         (file.status != STATUS_OK || file.damageFindings != 0 || file.readFailed);
}

// "1 finding", "3 findings".
std::string findingsCount(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " finding" : " findings");
}

// The beginning of a page, up to the opening of its main part.
void pageStart(std::string& out, std::string_view title) {
  out.append(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  out.append(title);
  out.append(
      "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n");
}

void pageEnd(std::string& out) {
  out.append("<footer><p>Written by fileclerk.</p></footer>\n</body>\n</html>\n");
}

// The links to the indexes, and to the pages before and after (names made
// by fileclerk, empty for none).
void navigation(std::string& out, std::string_view previous, std::string_view next) {
  out.append("<nav><ul>\n<li><a href=\"index.html\">Files</a></li>\n"
             "<li><a href=\"by-date.html\">Messages by date</a></li>\n"
             "<li><a href=\"by-author.html\">Messages by author</a></li>\n");
  if (!previous.empty()) {
    out.append("<li><a rel=\"prev\" href=\"").append(previous).append("\">Previous file</a></li>\n");
  }
  if (!next.empty()) {
    out.append("<li><a rel=\"next\" href=\"").append(next).append("\">Next file</a></li>\n");
  }
  out.append("</ul></nav>\n");
}

// One "<dt>label</dt><dd>text</dd>" line of a header list; nothing for an
// empty text.
void headLine(std::string& out, std::string_view label, std::string_view cabinetText) {
  if (cabinetText.empty()) return;
  out.append("<dt>").append(label).append("</dt><dd>");
  appendHtmlCabinetText(out, cabinetText);
  out.append("</dd>\n");
}

void plainHeadLine(std::string& out, std::string_view label, std::string_view safeText) {
  out.append("<dt>").append(label).append("</dt><dd>").append(safeText).append("</dd>\n");
}

// "Name (address)" as text: an address is never a link.
void party(std::string& out, std::string_view name, std::string_view address) {
  appendHtmlCabinetText(out, name);
  if (!address.empty()) {
    out.append(name.empty() ? "(" : " (");
    appendHtmlCabinetText(out, address);
    out.push_back(')');
  }
}

void partyLine(std::string& out, std::string_view label, std::string_view name,
               std::string_view address) {
  if (name.empty() && address.empty()) return;
  out.append("<dt>").append(label).append("</dt><dd>");
  party(out, name, address);
  out.append("</dd>\n");
}

void dateLine(std::string& out, std::string_view label, const std::optional<DateStamp>& stamp) {
  if (!stamp) return;
  const std::uint64_t key = dateKey(stamp);
  plainHeadLine(out, label, key != 0 ? dateText(key) : "no valid date");
}

// The text of a message in a block that keeps its line breaks. The line
// feed after <pre> is dropped by every HTML parser, so that a text that
// starts with a blank line keeps it.
void textBlock(std::string& out, std::string_view text) {
  out.append("<pre class=\"text\">\n");
  appendHtmlCabinetText(out, text);
  out.append("</pre>\n");
}

// One finding as a list item: its place in the file, then its text.
void findingItem(std::string& out, const Finding& f) {
  out.append("<li><span class=\"place\">");
  if (f.message != 0) out.append("message ").append(number(f.message)).append(", ");
  if (f.item != 0) out.append("item ").append(number(f.item)).append(", ");
  out.append("byte offset ").append(number(f.offset)).append("</span>: ");
  appendHtmlEscaped(out, f.text);
  out.append("</li>\n");
}

// The findings of one severity as a list; "and N more" for those not kept.
void findingList(std::string& out, const Findings& findings, Severity severity,
                 std::uint64_t noticed) {
  out.append("<ul class=\"findings\">\n");
  std::uint64_t listed = 0;
  for (const Finding& f : findings.list()) {
    if (f.severity != severity) continue;
    findingItem(out, f);
    ++listed;
  }
  if (noticed > listed) out.append("<li>and ").append(number(noticed - listed)).append(" more</li>\n");
  out.append("</ul>\n");
}

// What a damaged file's page says about what could be read and what not.
void damageNotice(std::string& out, const HtmlSink::FileEntry& file, const Findings* findings) {
  out.append("<section class=\"damage\">\n<h2>This file is damaged</h2>\n<p>Status: ");
  out.append(fileStatusMessage(file.status));
  out.append("</p>\n<p>What could be read: ");
  if (file.messages == 0)
    out.append("no message.");
  else
    out.append(number(file.messages)).append(file.messages == 1 ? " message, shown below." : " messages, shown below.");
  out.append("</p>\n<p>What is missing: ");
  switch (file.status) {
    case STATUS_HEADER_ERROR:
      out.append("the file's header could not be read, so nothing behind it could be either.");
      break;
    case STATUS_BODY_ERROR:
      out.append("the text of message ");
      out.append(number(file.messages + 1u));
      out.append(" could not be read; that message and everything after it in the file are not shown.");
      break;
    case STATUS_OPEN_ERROR:
    case STATUS_NOT_FOUND: out.append("the file could not be opened; nothing of it is shown."); break;
    default:
      if (file.damageFindings != 0)
        out.append("what the damage below names; everything the file still holds is shown.");
      else
        out.append("what follows the last message shown.");
      break;
  }
  if (file.readFailed)
    out.append(" A read error kept the rest of the file from being read; it may be whole.");
  out.append("</p>\n");
  if (findings != nullptr && file.damageFindings != 0) {
    out.append("<h3>Damage (").append(findingsCount(file.damageFindings)).append(")</h3>\n");
    findingList(out, *findings, Severity::Damage, file.damageFindings);
  }
  out.append("</section>\n");
}

// What is unusual about a file (damaged or not): less prominent than damage,
// as such files may well be whole.
void unusualNotice(std::string& out, const HtmlSink::FileEntry& file, const Findings& findings) {
  out.append("<section class=\"unusual\">\n<h2>Unusual (");
  out.append(findingsCount(file.unusualFindings));
  out.append(")</h2>\n<p>What the records allow but is out of the ordinary, or beyond what is "
             "read; the file may be whole.</p>\n");
  findingList(out, findings, Severity::Unusual, file.unusualFindings);
  out.append("</section>\n");
}

// The reply tree of a thread as nested lists, from the tree's walk: the
// levels are entered one at a time and left any number at once. The page is
// written as the walk goes, as a tree holds every message of its thread.
class TreeWriter final : public ReplyTreeVisitor {
 public:
  TreeWriter(const ReplyTree& tree, const std::vector<std::uint64_t>& dates,
             ArchiveFolder::File& page)
      : tree_(tree), dates_(dates), page_(page), out_(page.text()) {}

  void node(std::size_t index, int depth, bool) override {
    if (depth > depth_) {
      out_.append(depth_ == 0 ? "<ul class=\"tree\">\n" : "\n<ul>\n");
      depth_ = depth;
    } else {
      out_.append("</li>\n");
      for (; depth_ > depth; --depth_) out_.append("</ul></li>\n");
    }
    ++visited_;
    out_.append("<li><a href=\"#m").append(number(index + 1)).append("\">");
    const std::string_view name = tree_.name(index);
    if (name.empty())
      out_.append("(no name)");
    else
      appendHtmlCabinetText(out_, name);
    out_.append("</a> <span class=\"date\">");
    out_.append(dateText(index < dates_.size() ? dates_[index] : 0, true));
    out_.append("</span>");
    page_.flush();
  }

  void close() {
    for (; depth_ > 0; --depth_) out_.append("</li>\n</ul>\n");
  }
  std::size_t visited() const { return visited_; }

 private:
  const ReplyTree& tree_;
  const std::vector<std::uint64_t>& dates_;
  ArchiveFolder::File& page_;
  std::string& out_;
  int depth_ = 0;
  std::size_t visited_ = 0;
};

void writeTree(ArchiveFolder::File& page, const ReplyTree& tree,
               const std::vector<std::uint64_t>& dates, std::uint32_t messages) {
  std::string& out = page.text();
  out.append("<section class=\"tree\">\n<h2>Reply tree</h2>\n<p>");
  out.append(number(tree.size())).append(" messages in the tree.</p>\n");
  TreeWriter writer(tree, dates, page);
  tree.walk(writer);
  writer.close();
  const std::size_t left = messages - writer.visited();
  if (left != 0) {
    out.append("<p class=\"note\">").append(number(left));
    out.append(left == 1 ? " message is" : " messages are");
    out.append(" not in the tree: it replies in a loop of replies, or lies deeper than the ");
    out.append(number(static_cast<unsigned long long>(tree.limits().depth)));
    out.append(" levels drawn. All messages are below.</p>\n");
  }
  out.append("</section>\n");
}

}  // namespace

HtmlSink::HtmlSink(std::string dir, bool force, std::vector<std::string> paths)
    : dir_(std::move(dir)), force_(force), paths_(std::move(paths)), tree_(kTreeLimits) {
  planned_.reserve(paths_.size() + 5);
  for (std::size_t i = 0; i < paths_.size(); ++i) planned_.push_back(htmlPageName(i + 1, paths_[i]));
  for (std::string_view name : {kIndexPage, kByDatePage, kByAuthorPage, kStylesheet})
    planned_.emplace_back(name);
}

HtmlSink::~HtmlSink() {
  if (spillFd_ >= 0) ::close(spillFd_);
}

FolderCheck HtmlSink::check() {
  return folder_.check(dir_, force_, planned_, paths_);
}

bool HtmlSink::open() {
  opened_ = folder_.open(planned_);
  return opened_;
}

std::string HtmlSink::pageOf(std::size_t index) const {
  if (index < files_.size()) return files_[index].page;
  if (index < paths_.size()) return planned_[index];
  return {};
}

std::string_view HtmlSink::arenaText(std::uint32_t at, std::uint16_t length) const {
  return std::string_view(arena_).substr(at, length);
}

bool HtmlSink::commit(ArchiveFolder::File& file, const std::string& name) {
  if (!folder_.commit(file, name)) {
    ok_ = false;
    return false;
  }
  written_.insert(name);
  return true;
}

void HtmlSink::beginFile(const FileRecord& file) {
  FileEntry entry;
  const std::size_t index = files_.size();
  // The page named in the plan, when the file is the one planned there; the
  // planned page is then written as a placeholder, so that no link to it
  // breaks.
  entry.page = index < paths_.size() && paths_[index] == file.path
                   ? planned_[index]
                   : htmlPageName(index + 1, file.path);
  entry.path = std::string(file.path);
  entry.kind = file.kind;
  entry.read = true;
  files_.push_back(std::move(entry));
  tree_.clear();
  treeDates_.clear();
  body_.clear();
  spilled_ = 0;
  if (spillFd_ >= 0) {
    ::close(spillFd_);
    spillFd_ = -1;
  }
}

void HtmlSink::spillBody() {
  if (spillFd_ < 0) spillFd_ = folder_.scratch();
  std::string_view rest = body_;
  while (spillFd_ >= 0 && !rest.empty()) {
    const ssize_t n = ::write(spillFd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok_ = false;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
    spilled_ += static_cast<std::uint64_t>(n);
  }
  if (spillFd_ < 0) ok_ = false;
  body_.clear();
}

bool HtmlSink::addMessage(const MessageRecord& m) {
  if (files_.empty() || !ok_) return false;
  FileEntry& file = files_.back();
  const std::uint64_t date = dateKey(m.created);
  if (file.messages == 0) {
    file.forum = std::string(m.forum.substr(0, kForumKept));
    file.section = std::string(m.section.substr(0, kForumKept));
    file.subject = std::string(m.subject.substr(0, kSubjectKept));
  }
  ++file.messages;
  if (date != 0) {
    if (file.firstDate == 0 || date < file.firstDate) file.firstDate = date;
    file.lastDate = std::max(file.lastDate, date);
  }

  MessageEntry entry;
  entry.date = date;
  entry.file = static_cast<std::uint32_t>(files_.size() - 1);
  entry.position = m.position;
  const std::string_view author = m.fromName.substr(0, kAuthorKept);
  const std::string_view subject = m.subject.substr(0, kSubjectKept);
  // A thread's messages share its subject: kept once.
  if (!messageEntries_.empty() && messageEntries_.back().file == entry.file &&
      arenaText(messageEntries_.back().subject, messageEntries_.back().subjectLength) == subject) {
    entry.subject = messageEntries_.back().subject;
  } else {
    entry.subject = static_cast<std::uint32_t>(arena_.size());
    arena_.append(subject);
  }
  entry.subjectLength = static_cast<std::uint16_t>(subject.size());
  entry.author = static_cast<std::uint32_t>(arena_.size());
  entry.authorLength = static_cast<std::uint16_t>(author.size());
  arena_.append(author);
  messageEntries_.push_back(entry);

  if (m.kind == FILE_FORUM_THREAD && m.messageId) {
    // A message that does not fit is left out of the tree, not out of the
    // page. (The view hands on each id once, so every message added is a
    // new entry; the dates follow the entries all the same.)
    if (tree_.add(*m.messageId, m.parentId.value_or(0), m.fromName) &&
        treeDates_.size() < tree_.size())
      treeDates_.push_back(date);
  }
  appendMessage(m);
  if (body_.size() >= kBodyInMemory) spillBody();
  return ok_;
}

void HtmlSink::appendMessage(const MessageRecord& m) {
  std::string& out = body_;
  std::string anchor(1, 'm');
  anchor += number(m.position);
  out.append("<article class=\"message\" id=\"").append(anchor).append("\">\n<h2>");
  if (m.kind == FILE_FORUM_THREAD) {
    out.append("<a href=\"#").append(anchor).append("\">Message ").append(number(m.position));
    out.append("</a>");
    if (!m.fromName.empty()) {
      out.append(": ");
      appendHtmlCabinetText(out, m.fromName);
    }
  } else if (m.subject.empty()) {
    out.append("(no subject)");
  } else {
    appendHtmlCabinetText(out, m.subject);
  }
  out.append("</h2>\n<dl class=\"head\">\n");
  if (m.kind != FILE_FORUM_THREAD) headLine(out, "Subject", m.subject);
  if (m.kind == FILE_FORUM_MESSAGE) {
    headLine(out, "Forum", m.forum);
    headLine(out, "Section", m.section);
  }
  partyLine(out, "From", m.fromName, m.fromAddress);
  for (const RecipientRecord& r : m.recipients) {
    const std::string_view label = r.kind == RecipientKind::Cc    ? "Cc"
                                   : r.kind == RecipientKind::Bcc ? "Bcc"
                                                                  : "To";
    partyLine(out, label, r.name, r.address);
  }
  dateLine(out, "Created", m.created);
  dateLine(out, "Received", m.received);
  if (m.replyCount) plainHeadLine(out, "Replies", number(static_cast<unsigned long long>(std::max(0, *m.replyCount))));
  if (m.kind == FILE_FORUM_THREAD) {
    if (m.messageId) plainHeadLine(out, "Message id", number(*m.messageId));
    if (m.parentId && *m.parentId != 0) plainHeadLine(out, "Reply to id", number(*m.parentId));
  }
  for (const ItemRecord& item : m.items) {
    out.append("<dt>Item</dt><dd>");
    appendHtmlCabinetText(out, item.typeName);
    if (!item.subject.empty()) {
      out.append(": ");
      appendHtmlCabinetText(out, item.subject);
    }
    if (!item.fileName.empty()) {
      out.append(", file ");
      appendHtmlCabinetText(out, item.fileName);
    }
    out.append(", ").append(number(item.size)).append(" bytes</dd>\n");
  }
  out.append("</dl>\n");
  if (m.textsRead) {
    if (m.kind == FILE_EMAIL) {
      scratch_.clear();
      joinTexts(m, scratch_);
      textBlock(out, scratch_);
    } else if (!m.texts.empty()) {
      textBlock(out, m.texts.front());
    }
  }
  out.append("</article>\n");
}

void HtmlSink::endFile(const FileRecord& record, FileStatus status) {
  if (files_.empty()) return;
  FileEntry& file = files_.back();
  file.status = status;
  if (record.findings != nullptr) {
    file.damageFindings = record.findings->damageCount();
    file.unusualFindings = record.findings->unusualCount();
    file.readFailed = record.findings->readFailed();
  }
  tree_.link();
  writeFilePage(file, files_.size() - 1, record.findings);
  if (spillFd_ >= 0) {
    ::close(spillFd_);
    spillFd_ = -1;
  }
  body_.clear();
  tree_.clear();
  treeDates_.clear();
}

void HtmlSink::writeFilePage(const FileEntry& entry, std::size_t index,
                             const Findings* findings) {
  if (!ok_) return;
  ArchiveFolder::File page;
  if (!folder_.create(page)) {
    ok_ = false;
    return;
  }
  std::string& out = page.text();
  std::string title = number(index + 1) + ". ";
  appendHtmlEscaped(title, lastPart(entry.path));
  pageStart(out, title);
  const std::string previous = index > 0 ? pageOf(index - 1) : std::string();
  const std::string next = pageOf(index + 1);
  navigation(out, previous, next);
  out.append("<main>\n<h1>").append(title).append("</h1>\n<dl class=\"file\">\n");
  std::string path;
  appendHtmlEscaped(path, entry.path);
  plainHeadLine(out, "File", path);
  plainHeadLine(out, "Kind", kindTitle(entry.kind));
  if (entry.kind == FILE_FORUM_THREAD) {
    headLine(out, "Forum", entry.forum);
    headLine(out, "Section", entry.section);
    headLine(out, "Subject", entry.subject);
  }
  if (isCabinet(entry.kind)) {
    plainHeadLine(out, "Messages", number(entry.messages));
    if (entry.firstDate != 0) {
      std::string dates = dateText(entry.firstDate);
      if (entry.lastDate != entry.firstDate) dates.append(" to ").append(dateText(entry.lastDate));
      plainHeadLine(out, "Dates", dates);
    }
  }
  plainHeadLine(out, "Status", fileStatusMessage(entry.status));
  out.append("</dl>\n");
  if (!isCabinet(entry.kind)) {
    out.append(entry.kind == FILE_CANNOT_OPEN
                   ? "<p class=\"notice\">The file could not be opened; nothing of it is shown.</p>\n"
                   : "<p class=\"notice\">This is no filing-cabinet file; nothing of it is shown.</p>\n");
  } else {
    if (isDamaged(entry)) damageNotice(out, entry, findings);
    if (findings != nullptr && entry.unusualFindings != 0) unusualNotice(out, entry, *findings);
  }
  if (entry.kind == FILE_FORUM_THREAD && entry.messages != 0)
    writeTree(page, tree_, treeDates_, entry.messages);
  page.flush();
  // The messages: what waited in the scratch file, then what is in memory.
  if (spillFd_ >= 0) {
    page.flush(true);
    std::uint64_t at = 0;
    std::string& block = page.text();
    while (at < spilled_ && page.ok()) {
      block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(spilled_ - at, 256 * 1024)));
      const ssize_t n = ::pread(spillFd_, block.data(), block.size(), static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok_ = false;
        break;
      }
      block.resize(static_cast<std::size_t>(n));
      at += static_cast<std::uint64_t>(n);
      page.flush(true);
    }
  }
  out.append(body_);
  out.append("</main>\n");
  navigation(out, previous, next);
  pageEnd(out);
  if (commit(page, entry.page)) ++filesWritten_;
}

void HtmlSink::writePlaceholder(std::size_t index) {
  ArchiveFolder::File page;
  if (!folder_.create(page)) {
    ok_ = false;
    return;
  }
  std::string& out = page.text();
  std::string title = number(index + 1) + ". ";
  appendHtmlEscaped(title, lastPart(paths_[index]));
  pageStart(out, title);
  const std::string previous = index > 0 ? planned_[index - 1] : std::string();
  const std::string next = index + 1 < paths_.size() ? planned_[index + 1] : std::string();
  navigation(out, previous, next);
  out.append("<main>\n<h1>").append(title).append("</h1>\n");
  out.append("<p class=\"notice\">The run stopped before this file was read.</p>\n</main>\n");
  navigation(out, previous, next);
  pageEnd(out);
  commit(page, planned_[index]);
}

void HtmlSink::writeIndex() {
  ArchiveFolder::File page;
  if (!folder_.create(page)) {
    ok_ = false;
    return;
  }
  std::string& out = page.text();
  pageStart(out, "Archive");
  navigation(out, {}, {});
  std::size_t damaged = 0;
  for (const FileEntry& file : files_) damaged += isDamaged(file) ? 1u : 0u;
  out.append("<main>\n<h1>Archive</h1>\n<p>").append(number(files_.size()));
  out.append(files_.size() == 1 ? " file, " : " files, ");
  out.append(number(messageEntries_.size()));
  out.append(messageEntries_.size() == 1 ? " message" : " messages");
  if (damaged != 0) out.append(", ").append(number(damaged)).append(" damaged");
  out.append(".</p>\n");
  std::uint64_t damage = 0;
  std::uint64_t unusual = 0;
  for (const FileEntry& file : files_) {
    damage += file.damageFindings;
    unusual += file.unusualFindings;
  }
  if (damage + unusual != 0) {
    out.append("<p>Findings: ").append(number(damage)).append(" of damage, ");
    out.append(number(unusual)).append(" unusual; the page of each file lists its own.</p>\n");
  }

  // By kind in a fixed order, then by forum, then in the order of the run.
  auto kindOrder = [](FileType kind) {
    switch (kind) {
      case FILE_EMAIL: return 0;
      case FILE_FORUM_MESSAGE: return 1;
      case FILE_FORUM_THREAD: return 2;
      case FILE_DISPLAY_ARTICLE: return 3;
      case FILE_NEWS_STORY: return 4;
      case FILE_NOT_CABINET:
      case FILE_CANNOT_OPEN: break;
    }
    return 5;
  };
  std::vector<std::uint32_t> order(files_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const FileEntry& x = files_[a];
    const FileEntry& y = files_[b];
    if (kindOrder(x.kind) != kindOrder(y.kind)) return kindOrder(x.kind) < kindOrder(y.kind);
    // A forum before no forum.
    if (x.forum.empty() != y.forum.empty()) return !x.forum.empty();
    return x.forum < y.forum;
  });
  std::size_t at = 0;
  while (at < order.size()) {
    const int kind = kindOrder(files_[order[at]].kind);
    std::size_t kindEnd = at;
    while (kindEnd < order.size() && kindOrder(files_[order[kindEnd]].kind) == kind) ++kindEnd;
    out.append("<section class=\"kind\">\n<h2>").append(kindTitle(files_[order[at]].kind));
    out.append(" (").append(number(kindEnd - at)).append(")</h2>\n");
    // Forums first, no forum last: a kind of file that names none gets no
    // headings for them.
    const bool forums = !files_[order[at]].forum.empty();
    while (at < kindEnd) {
      const std::string& forum = files_[order[at]].forum;
      std::size_t forumEnd = at;
      while (forumEnd < kindEnd && files_[order[forumEnd]].forum == forum) ++forumEnd;
      if (forums) {
        out.append("<h3>");
        if (forum.empty())
          out.append("No forum");
        else
          appendHtmlCabinetText(out, forum);
        out.append(" (").append(number(forumEnd - at));
        out.append(forumEnd - at == 1 ? " file)</h3>\n" : " files)</h3>\n");
      }
      out.append("<table>\n<thead><tr><th>No.</th><th>File</th><th>Subject</th>"
                 "<th>Messages</th><th>Dates</th><th>Status</th><th>Findings</th></tr>"
                 "</thead>\n<tbody>\n");
      for (; at < forumEnd; ++at) {
        const std::size_t i = order[at];
        const FileEntry& file = files_[i];
        out.append(isDamaged(file) ? "<tr class=\"damaged\">" : "<tr>");
        out.append("<td>").append(number(i + 1)).append("</td><td><a href=\"").append(file.page);
        out.append("\">");
        appendHtmlEscaped(out, lastPart(file.path));
        out.append("</a></td><td>");
        appendHtmlCabinetText(out, file.subject);
        out.append("</td><td>").append(number(file.messages)).append("</td><td class=\"date\">");
        if (file.firstDate != 0) {
          out.append(dateText(file.firstDate, true));
          if (dateText(file.lastDate, true) != dateText(file.firstDate, true))
            out.append(" to ").append(dateText(file.lastDate, true));
        }
        out.append("</td><td>");
        // A file can be damaged and still be read with status OK.
        if (isDamaged(file))
          out.append(file.status == STATUS_OK ? "<strong>damaged</strong>; status "
                                              : "<strong>damaged</strong>: ");
        out.append(fileStatusMessage(file.status)).append("</td><td>");
        if (file.damageFindings != 0) {
          out.append("<strong>").append(number(file.damageFindings)).append(" damage</strong>");
          if (file.unusualFindings != 0) out.append(", ");
        }
        if (file.unusualFindings != 0) out.append(number(file.unusualFindings)).append(" unusual");
        out.append("</td></tr>\n");
        page.flush();
      }
      out.append("</tbody>\n</table>\n");
    }
    out.append("</section>\n");
  }
  out.append("</main>\n");
  navigation(out, {}, {});
  pageEnd(out);
  commit(page, std::string(kIndexPage));
}

namespace {

// A message of an index: "<td>date</td><td>author</td><td>subject link</td>".
void messageRow(std::string& out, const HtmlSink::MessageEntry& m, const HtmlSink::FileEntry& file,
                std::string_view author, std::string_view subject, bool withAuthor) {
  out.append("<tr><td class=\"date\">").append(dateText(m.date)).append("</td>");
  if (withAuthor) {
    out.append("<td>");
    appendHtmlCabinetText(out, author);
    out.append("</td>");
  }
  out.append("<td><a href=\"").append(file.page).append("#m").append(number(m.position));
  out.append("\">");
  if (subject.empty())
    out.append("(no subject)");
  else
    appendHtmlCabinetText(out, subject);
  out.append("</a></td><td>").append(number(m.file + 1u)).append("</td></tr>\n");
}

}  // namespace

void HtmlSink::writeByDate() {
  ArchiveFolder::File page;
  if (!folder_.create(page)) {
    ok_ = false;
    return;
  }
  std::string& out = page.text();
  pageStart(out, "Messages by date");
  navigation(out, {}, {});
  out.append("<main>\n<h1>Messages by date</h1>\n");
  std::vector<std::uint32_t> order(messageEntries_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  // Undated messages last, everything else in the order of the run.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const std::uint64_t x = messageEntries_[a].date;
    const std::uint64_t y = messageEntries_[b].date;
    if ((x == 0) != (y == 0)) return y == 0;
    return x < y;
  });
  std::size_t at = 0;
  while (at < order.size()) {
    // One table per month.
    const std::uint64_t month = messageEntries_[order[at]].date / 100000000u;
    std::size_t end = at;
    while (end < order.size() && messageEntries_[order[end]].date / 100000000u == month) ++end;
    out.append("<h2>");
    if (month == 0) {
      out.append("No date");
    } else {
      std::array<char, 16> text{};
      std::snprintf(text.data(), text.size(), "%04u-%02u", static_cast<unsigned>(month / 100),
                    static_cast<unsigned>(month % 100));
      out.append(text.data());
    }
    out.append(" (").append(number(end - at)).append(")</h2>\n<table>\n<thead><tr><th>Date</th>"
                                                     "<th>From</th><th>Subject</th><th>File</th>"
                                                     "</tr></thead>\n<tbody>\n");
    for (; at < end; ++at) {
      const MessageEntry& m = messageEntries_[order[at]];
      messageRow(out, m, files_[m.file], arenaText(m.author, m.authorLength),
                 arenaText(m.subject, m.subjectLength), true);
      page.flush();
    }
    out.append("</tbody>\n</table>\n");
  }
  if (order.empty()) out.append("<p>No messages.</p>\n");
  out.append("</main>\n");
  navigation(out, {}, {});
  pageEnd(out);
  commit(page, std::string(kByDatePage));
}

void HtmlSink::writeByAuthor() {
  ArchiveFolder::File page;
  if (!folder_.create(page)) {
    ok_ = false;
    return;
  }
  std::string& out = page.text();
  pageStart(out, "Messages by author");
  navigation(out, {}, {});
  out.append("<main>\n<h1>Messages by author</h1>\n");
  auto folded = [](std::string_view text) {
    std::string key(text);
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
  };
  std::vector<std::pair<std::string, std::uint32_t>> order;
  order.reserve(messageEntries_.size());
  for (std::size_t i = 0; i < messageEntries_.size(); ++i) {
    const MessageEntry& m = messageEntries_[i];
    order.emplace_back(folded(arenaText(m.author, m.authorLength)), static_cast<std::uint32_t>(i));
  }
  // By name without regard to case, the same name together, then by date.
  std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const MessageEntry& x = messageEntries_[a.second];
    const MessageEntry& y = messageEntries_[b.second];
    const std::string_view xn = arenaText(x.author, x.authorLength);
    const std::string_view yn = arenaText(y.author, y.authorLength);
    if (xn != yn) return xn < yn;
    if ((x.date == 0) != (y.date == 0)) return y.date == 0;
    return x.date < y.date;
  });
  // The list of authors first, each a link to its part of the page.
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  for (std::size_t at = 0; at < order.size();) {
    const MessageEntry& first = messageEntries_[order[at].second];
    const std::string_view name = arenaText(first.author, first.authorLength);
    std::size_t end = at;
    while (end < order.size()) {
      const MessageEntry& m = messageEntries_[order[end].second];
      if (arenaText(m.author, m.authorLength) != name) break;
      ++end;
    }
    groups.emplace_back(at, end);
    at = end;
  }
  auto authorName = [&](std::size_t at) {
    const MessageEntry& m = messageEntries_[order[at].second];
    return arenaText(m.author, m.authorLength);
  };
  if (groups.empty()) out.append("<p>No messages.</p>\n");
  if (!groups.empty()) {
    out.append("<ul class=\"authors\">\n");
    for (std::size_t g = 0; g < groups.size(); ++g) {
      out.append("<li><a href=\"#a").append(number(g + 1)).append("\">");
      const std::string_view name = authorName(groups[g].first);
      if (name.empty())
        out.append("(no name)");
      else
        appendHtmlCabinetText(out, name);
      out.append("</a> (").append(number(groups[g].second - groups[g].first)).append(")</li>\n");
      page.flush();
    }
    out.append("</ul>\n");
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    out.append("<h2 id=\"a").append(number(g + 1)).append("\">");
    const std::string_view name = authorName(groups[g].first);
    if (name.empty())
      out.append("(no name)");
    else
      appendHtmlCabinetText(out, name);
    out.append("</h2>\n<table>\n<thead><tr><th>Date</th><th>Subject</th><th>File</th></tr>"
               "</thead>\n<tbody>\n");
    for (std::size_t at = groups[g].first; at < groups[g].second; ++at) {
      const MessageEntry& m = messageEntries_[order[at].second];
      messageRow(out, m, files_[m.file], {}, arenaText(m.subject, m.subjectLength), false);
      page.flush();
    }
    out.append("</tbody>\n</table>\n");
  }
  out.append("</main>\n");
  navigation(out, {}, {});
  pageEnd(out);
  commit(page, std::string(kByAuthorPage));
}

void HtmlSink::writeStylesheet() {
  ArchiveFolder::File sheet;
  if (!folder_.create(sheet)) {
    ok_ = false;
    return;
  }
  sheet.text().append(
      "/* The archive's one stylesheet: a column of text that fits a phone, wide\n"
      "   tables that scroll, and print without the navigation. */\n"
      "html { font-family: system-ui, sans-serif; line-height: 1.45; }\n"
      "body { margin: 0 auto; max-width: 50em; padding: 0 1em; color: #111; background: #fff; }\n"
      "nav ul { list-style: none; margin: 0.5em 0; padding: 0; display: flex; flex-wrap: wrap;"
      " gap: 0.3em 1.2em; }\n"
      "nav { border-bottom: 1px solid #ccc; }\n"
      "nav:last-of-type { border-bottom: 0; border-top: 1px solid #ccc; }\n"
      "h1 { font-size: 1.5em; overflow-wrap: anywhere; }\n"
      "h2 { font-size: 1.2em; overflow-wrap: anywhere; }\n"
      "h3 { font-size: 1.05em; }\n"
      "dl.head, dl.file { display: grid; grid-template-columns: max-content 1fr; gap: 0 1em;"
      " margin: 0.5em 0; }\n"
      "dt { font-weight: bold; }\n"
      "dd { margin: 0; overflow-wrap: anywhere; }\n"
      "pre.text { white-space: pre-wrap; overflow-wrap: anywhere; font-family: ui-monospace,"
      " monospace; font-size: 0.95em; background: #f6f6f6; padding: 0.6em; margin: 0.5em 0 1.5em; }\n"
      "article.message { border-top: 1px solid #ddd; padding-top: 0.3em; }\n"
      "ul.tree, ul.tree ul { list-style: none; margin: 0; padding-left: 1em; }\n"
      "ul.tree { padding-left: 0; overflow-x: auto; }\n"
      "ul.tree li { border-left: 1px solid #bbb; padding-left: 0.5em; white-space: nowrap; }\n"
      ".date { color: #555; font-size: 0.9em; }\n"
      "td.date { white-space: nowrap; }\n"
      "table { border-collapse: collapse; width: 100%; display: block; overflow-x: auto; }\n"
      "th, td { text-align: left; vertical-align: top; padding: 0.2em 0.6em 0.2em 0; }\n"
      "tbody tr:nth-child(odd) { background: #f4f4f4; }\n"
      "tr.damaged td { color: #900; }\n"
      "section.damage { border: 2px solid #900; padding: 0 1em; margin: 1em 0; }\n"
      "section.unusual { color: #555; font-size: 0.9em; margin: 1em 0; }\n"
      "section.unusual h2 { font-size: 1em; }\n"
      "ul.findings { padding-left: 1.2em; }\n"
      "ul.findings li { overflow-wrap: anywhere; }\n"
      ".place { font-weight: bold; }\n"
      ".notice, .note { font-style: italic; }\n"
      "@media (max-width: 30em) {\n"
      "  body { padding: 0 0.5em; }\n"
      "  dl.head, dl.file { grid-template-columns: 1fr; }\n"
      "  dd { margin-left: 1em; }\n"
      "}\n"
      "@media print {\n"
      "  nav, footer { display: none; }\n"
      "  body { max-width: none; }\n"
      "  a { color: inherit; text-decoration: none; }\n"
      "  pre.text { background: none; padding: 0; }\n"
      "  article.message { break-inside: avoid-page; }\n"
      "  table { display: table; }\n"
      "}\n");
  commit(sheet, std::string(kStylesheet));
}

bool HtmlSink::finish() {
  if (!opened_) return false;
  // The planned pages of files the run stopped before (or handed on under
  // another name) keep the links of their neighbours working.
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    if (written_.count(planned_[i]) == 0) writePlaceholder(i);
  }
  writeIndex();
  writeByDate();
  writeByAuthor();
  writeStylesheet();
  // The stale pages go only when the new ones are all in place; until then
  // the manifest lists what both runs wrote.
  if (!ok_) return false;
  return folder_.finish(written_);
}

}  // namespace fileclerk
