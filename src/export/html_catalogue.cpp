// The entries of the HTML archive's indexes, and the small facts of them
// that every page writes.
#include "export/html_catalogue.h"

#include <algorithm>
#include <cstdio>

#include "platform/paths.h"
#include "report/date_format.h"

namespace fileclerk {

namespace {

// The indexes keep this much of a name, a subject or a forum.
constexpr std::size_t kAuthorKept = 60;
// This limit and kForumKept must stay at or below 255, as FileSlot holds the cut lengths in 8
// bits.
constexpr std::size_t kSubjectKept = 120;
constexpr std::size_t kForumKept = 80;

}  // namespace

std::uint64_t htmlDateKey(const std::optional<DateStamp>& stamp) {
  if (!stamp || !isValidStamp(*stamp)) return 0;
  const DateStamp& s = *stamp;
  // The stamp counts its years from 1970, and each step makes room for two more digits: year 26,
  // March 5, 14:07:09 becomes 19960305140709.
  std::uint64_t key = 1970u + s.year;
  key = key * 100 + s.month;
  key = key * 100 + s.day;
  key = key * 100 + s.hour;
  key = key * 100 + s.minute;
  key = key * 100 + s.second;
  return key;
}

// Made by hand: three of them go into the pages for every message.
std::string htmlDateText(std::uint64_t key, bool dayOnly) {
  if (key == 0) return "no date";
  char text[] = "0000-00-00 00:00:00";
  // The digits of the key from the last, skipping the separators.
  for (std::size_t at = sizeof text - 1; at-- > 0;) {
    // Going backwards, each '0' of the pattern is met once and takes the key's last digit, so a
    // digit already written is not visited again.
    if (text[at] != '0') continue;
    text[at] = static_cast<char>('0' + key % 10);
    key /= 10;
  }
  return std::string(text, dayOnly ? 10 : sizeof text - 1);
}

std::string htmlThreadPageName(std::string_view forum, std::uint32_t threadId) {
  // The forum (cut as the catalogue keeps it) by its FNV-1a hash.
  std::uint64_t hash = 14695981039346656037ull;
  // Cut to the catalogue's length so that a whole forum name and the cut one from a file's entry
  // give the same page name; otherwise links would miss the page.
  for (const char c : forum.substr(0, kForumKept))
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char text[48];
  // The upper half of the hash gives 8 hex digits and the id at most 10 decimal ones, so the name
  // is at most 31 characters long and fits.
  std::snprintf(text, sizeof text, "thread-%08x-%u.html", static_cast<unsigned>(hash >> 32),
                static_cast<unsigned>(threadId));
  return text;
}

std::string_view htmlKindTitle(FileType kind) {
  const std::string_view name = kindName(kind);
  return name.empty() ? std::string_view("Not a filing-cabinet file") : name;
}

bool isCabinetKind(FileType kind) { return !kindName(kind).empty(); }

namespace {

template <typename Entry>
bool damaged(const Entry& file) {
  // A file that was not read, or is of no cabinet kind, does not count as damaged, whatever its
  // status says.
  return file.read && isCabinetKind(file.kind) &&
         (file.status != STATUS_OK || file.damageFindings != 0 || file.readFailed);
}

}  // namespace

bool isDamaged(const HtmlFileEntry& file) { return damaged(file); }
bool isDamaged(const HtmlFileView& file) { return damaged(file); }

std::string_view lastPathPart(std::string_view path) {
  return pathNamePart(path);
}

std::string_view HtmlCatalogue::author(const HtmlMessageEntry& m) const {
  return texts_.text(m.author, m.authorLength);
}

std::string_view HtmlCatalogue::subject(const HtmlMessageEntry& m) const {
  return texts_.text(m.subject, m.subjectLength);
}

HtmlFileView HtmlCatalogue::file(std::size_t index) const {
  const FileSlot& slot = files_[index];
  HtmlFileView view;
  view.page = texts_.text(slot.page, slot.pageLength);
  // beginFile stores the page's name and the file's name as one text, so the second starts where
  // the first ends.
  view.name = texts_.text(slot.page + slot.pageLength, slot.nameLength);
  view.kind = slot.kind;
  view.forum = texts_.text(slot.forum, slot.forumLength);
  view.section = texts_.text(slot.section, slot.sectionLength);
  view.subject = texts_.text(slot.subject, slot.subjectLength);
  view.messages = slot.messages;
  view.firstDate = slot.firstDate;
  view.lastDate = slot.lastDate;
  view.status = slot.status;
  view.read = slot.read;
  // findings_ is sorted by file index, as endFile appends in the order of the files, which the
  // binary search relies on. A file without an element there keeps the view's counts of 0.
  const auto found = std::lower_bound(
      findings_.begin(), findings_.end(), index,
      [](const FileFindings& f, std::size_t i) { return f.file < i; });
  if (found != findings_.end() && found->file == index) {
    view.damageFindings = found->damage;
    view.unusualFindings = found->unusual;
  }
  view.readFailed = slot.readFailed;
  view.threadId = slot.threadId;
  return view;
}

HtmlFileEntry HtmlCatalogue::entry(std::size_t index) const {
  const HtmlFileView view = file(index);
  HtmlFileEntry entry;
  entry.page = std::string(view.page);
  entry.path = std::string(view.name);
  entry.kind = view.kind;
  entry.forum = std::string(view.forum);
  entry.section = std::string(view.section);
  entry.subject = std::string(view.subject);
  entry.messages = view.messages;
  entry.firstDate = view.firstDate;
  entry.lastDate = view.lastDate;
  entry.status = view.status;
  entry.read = view.read;
  entry.damageFindings = view.damageFindings;
  entry.unusualFindings = view.unusualFindings;
  entry.readFailed = view.readFailed;
  entry.threadId = view.threadId;
  return entry;
}

void HtmlCatalogue::beginFile(std::string page, std::string_view path, FileType kind) {
  FileSlot slot;
  const std::string_view name = lastPathPart(path);
  // Both lengths are taken before the name is appended; afterwards page.size() would cover the two
  // together.
  slot.pageLength = static_cast<std::uint16_t>(page.size());
  slot.nameLength = static_cast<std::uint32_t>(name.size());
  page.append(name);
  slot.page = texts_.add(page);
  slot.kind = kind;
  slot.read = true;
  files_.push_back(slot);
}

std::uint32_t HtmlCatalogue::addShared(std::string_view text) {
  // FNV-1a.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  // Each slot remembers one text. A newcomer with the same slot number replaces the remembered
  // place, but the older text stays in the store and the entries that point to it stay valid; at
  // worst a text is stored twice.
  Shared& slot = shared_[static_cast<std::size_t>(hash >> 32) % kSharedSlots];
  // The texts themselves are compared, because different texts can fall into the same slot. An
  // unused slot has length 0, and an empty text is kept from matching it.
  if (slot.length == text.size() && !text.empty() && texts_.text(slot.at, slot.length) == text)
    return slot.at;
  const std::uint32_t at = texts_.add(text);
  slot = Shared{at, static_cast<std::uint32_t>(text.size())};
  return at;
}

std::uint64_t HtmlCatalogue::addMessage(const MessageRecord& m) {
  // Needs a beginFile before it: with no file begun, back() has no element to refer to.
  FileSlot& file = files_.back();
  const std::uint64_t date = htmlDateKey(m.created);
  // Forum, section, subject and thread come from the file's first message alone; later messages do
  // not change them.
  if (file.messages == 0) {
    const std::string_view forum = m.forum.substr(0, kForumKept);
    const std::string_view section = m.section.substr(0, kForumKept);
    const std::string_view subject = m.subject.substr(0, kSubjectKept);
    file.forum = addShared(forum);
    file.forumLength = static_cast<std::uint8_t>(forum.size());
    file.section = addShared(section);
    file.sectionLength = static_cast<std::uint8_t>(section.size());
    file.subject = texts_.add(subject);
    file.subjectLength = static_cast<std::uint8_t>(subject.size());
    file.threadId = m.threadId.value_or(0);
  }
  ++file.messages;
  if (date != 0) {
    // 0 stands for no date and would win every comparison for the earliest, so the first valid
    // date is taken as it is. For the latest, max does without this, as 0 is below every valid
    // key. Messages need not come in date order.
    if (file.firstDate == 0 || date < file.firstDate) file.firstDate = date;
    file.lastDate = std::max(file.lastDate, date);
  }

  HtmlMessageEntry entry;
  entry.date = date;
  entry.file = static_cast<std::uint32_t>(files_.size() - 1);
  entry.position = m.position;
  entry.threadId = m.threadId.value_or(0);
  entry.messageId = m.messageId.value_or(0);
  entry.parentId = m.parentId.value_or(0);
  const std::string_view author = m.fromName.substr(0, kAuthorKept);
  const std::string_view subject = m.subject.substr(0, kSubjectKept);
  // A thread's messages share its subject, and the file's first message
  // has the file's: kept once.
  if (file.messages == 1) {
    // The file's subject was cut to the same length from this very message, so its place serves
    // here too, and only the length is set below.
    entry.subject = file.subject;
  } else if (!messages_.empty() && messages_.back().file == entry.file &&
             this->subject(messages_.back()) == subject) {
    // Only the message just before is compared, and only within the same file. A subject that
    // returns after a different one is stored anew.
    entry.subject = messages_.back().subject;
  } else {
    entry.subject = texts_.add(subject);
  }
  entry.subjectLength = static_cast<std::uint16_t>(subject.size());
  // Authors go through addShared, as the same name tends to return across messages and files, not
  // just in the one before.
  entry.author = addShared(author);
  entry.authorLength = static_cast<std::uint16_t>(author.size());
  messages_.push_back(entry);
  return date;
}

void HtmlCatalogue::endFile(FileStatus status, const Findings* findings) {
  FileSlot& file = files_.back();
  file.status = status;
  if (findings != nullptr) {
    file.readFailed = findings->readFailed();
    const auto index = static_cast<std::uint32_t>(files_.size() - 1);
    // A second call for the same file replaces its counts instead of adding an element, so that
    // findings_ holds at most one per file, in rising order, as file() needs. If the new counts
    // are both 0, the old element is gone and nothing takes its place.
    if (!findings_.empty() && findings_.back().file == index) findings_.pop_back();
    if (findings->damageCount() != 0 || findings->unusualCount() != 0)
      findings_.push_back(FileFindings{index, findings->damageCount(), findings->unusualCount()});
  }
}

}  // namespace fileclerk
