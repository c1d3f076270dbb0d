// Writing the indexes of the HTML archive: index.html (the files by kind
// and by forum), and the messages by date, by author and by subject, each a
// contents page and pages of at most kIndexRowsPerPage rows, from the
// catalogue of the run.
#include "export/html_index_pages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "export/html_page_thread.h"
#include "export/html_text.h"
#include "report/reply_tree.h"

namespace fileclerk {

// The totals are counted over the whole run first. A list of file indexes is then sorted by kind
// and forum and walked once in nested runs: a section for each kind, a table for each forum in it,
// a row for each file. The catalogue itself stays in its own order.
void writeFileIndex(HtmlPage& page, const HtmlCatalogue& catalogue) {
  const HtmlCatalogue::FileList files = catalogue.files();
  const std::deque<HtmlMessageEntry>& messages = catalogue.messages();
  std::string& out = page.text();
  std::size_t damaged = 0;
  // This counts files, while the sums further down count findings, so one damaged file may add
  // many there and one here.
  for (std::size_t i = 0; i < files.size(); ++i) damaged += isDamaged(files[i]) ? 1u : 0u;
  out.append("<p>").append(htmlNumber(files.size()));
  out.append(files.size() == 1 ? " file, " : " files, ");
  out.append(htmlNumber(messages.size()));
  out.append(messages.size() == 1 ? " message" : " messages");
  if (damaged != 0) out.append(", ").append(htmlNumber(damaged)).append(" damaged");
  out.append(".</p>\n");
  std::uint64_t damage = 0;
  std::uint64_t unusual = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const HtmlFileView file = files[i];
    damage += file.damageFindings;
    unusual += file.unusualFindings;
  }
  if (damage + unusual != 0) {
    out.append("<p>Findings: ").append(htmlNumber(damage)).append(" of damage, ");
    out.append(htmlNumber(unusual)).append(" unusual; the page of each file lists its own.</p>\n");
  }

  // By kind in a fixed order, then by forum, then in the order of the run.
  auto kindOrder = [](FileType kind) {
    // The last two kinds share the number 5 with any value not listed. Sections are cut where this
    // number changes, so both kinds end up in one section, the last.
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
  // Indexes are sorted instead of the files, so that a file's place in the run is still known when
  // its row is written.
  std::vector<std::uint32_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  // The sort must be stable: files of the same kind and forum compare equal and keep their order
  // from the run, because the indexes start out ascending.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const HtmlFileView x = files[a];
    const HtmlFileView y = files[b];
    if (kindOrder(x.kind) != kindOrder(y.kind)) return kindOrder(x.kind) < kindOrder(y.kind);
    // A forum before no forum.
    if (x.forum.empty() != y.forum.empty()) return !x.forum.empty();
    return x.forum < y.forum;
  });
  std::size_t at = 0;
  while (at < order.size()) {
    const int kind = kindOrder(files[order[at]].kind);
    // The sort has put equal kinds side by side, so the section ends at the first file of another
    // kind. It holds at least the file at the cursor.
    std::size_t kindEnd = at;
    while (kindEnd < order.size() && kindOrder(files[order[kindEnd]].kind) == kind) ++kindEnd;
    out.append("<section class=\"kind\">\n<h2>").append(htmlKindTitle(files[order[at]].kind));
    out.append(" (").append(htmlNumber(kindEnd - at)).append(")</h2>\n");
    // Forums first, no forum last: a kind of file that names none gets no
    // headings for them.
    const bool forums = !files[order[at]].forum.empty();
    // Only the row loop inside moves the cursor on. A forum's run holds at least one file, so each
    // pass gets further and the loop ends at the end of the kind.
    while (at < kindEnd) {
      const std::string_view forum = files[order[at]].forum;
      std::size_t forumEnd = at;
      while (forumEnd < kindEnd && files[order[forumEnd]].forum == forum) ++forumEnd;
      if (forums) {
        out.append("<h3>");
        if (forum.empty())
          out.append("No forum");
        else
          appendHtmlCabinetLine(out, forum);
        out.append(" (").append(htmlNumber(forumEnd - at));
        out.append(forumEnd - at == 1 ? " file)</h3>\n" : " files)</h3>\n");
      }
      out.append("<table class=\"files\">\n<thead><tr><th class=\"minor\">No.</th><th>File</th>"
                 "<th>Subject</th><th class=\"minor\">Messages</th><th>Dates</th><th>Status</th>"
                 "<th class=\"minor\">Findings</th></tr></thead>\n<tbody>\n");
      for (; at < forumEnd; ++at) {
        // The number shown is the file's place in the run plus one, not its row in this table. The
        // File column that messageRow() writes uses the same number, so a reader can go from one
        // to the other.
        const std::size_t i = order[at];
        const HtmlFileView file = files[i];
        out.append(isDamaged(file) ? "<tr class=\"damaged\">" : "<tr>");
        // The subject is what a reader looks for: it is the link, the file
        // name stands beside it.
        out.append("<td class=\"minor\">").append(htmlNumber(i + 1)).append("</td><td>");
        appendHtmlEscaped(out, file.name);
        out.append("</td><td><a href=\"").append(file.page).append("\">");
        if (file.subject.empty())
          out.append(isCabinetKind(file.kind) ? "(no subject)" : "(nothing read)");
        else
          appendHtmlCabinetLine(out, file.subject);
        out.append("</a></td><td class=\"minor\">").append(htmlNumber(file.messages));
        out.append("</td><td class=\"date\">");
        // A first date of 0 means no date, and the cell stays empty. The two dates are compared as
        // the texts shown, so dates that differ only in what the text leaves out are not written
        // as a range.
        if (file.firstDate != 0) {
          out.append(htmlDateText(file.firstDate, true));
          if (htmlDateText(file.lastDate, true) != htmlDateText(file.firstDate, true))
            out.append(" to ").append(htmlDateText(file.lastDate, true));
        }
        out.append("</td><td>");
        // A file can be damaged and still be read with status OK.
        if (isDamaged(file))
          out.append(file.status == STATUS_OK ? "<strong>damaged</strong>; status "
                                              : "<strong>damaged</strong>: ");
        out.append(fileStatusMessage(file.status)).append("</td><td class=\"minor\">");
        if (file.damageFindings != 0) {
          out.append("<strong>").append(htmlNumber(file.damageFindings)).append(" damage</strong>");
          if (file.unusualFindings != 0) out.append(", ");
        }
        if (file.unusualFindings != 0) out.append(htmlNumber(file.unusualFindings)).append(" unusual");
        out.append("</td></tr>\n");
        // Flushing comes after a whole row, so that the text of a long table need not gather in
        // the page until its end.
        page.flush();
      }
      out.append("</tbody>\n</table>\n");
    }
    out.append("</section>\n");
  }
}

namespace {

// The largest size_t, which no index of an author reaches. planAuthors() leaves the group of the
// pages by initial untouched and writeAuthors() tests it against this value, so a new Part has to
// start out with it.
constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);

// ASCII letters folded to lower case: the key of names and subjects.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Gives -1, 0 or 1. Where one text begins the other, the shorter comes first: "Ann" against "anna"
// gives -1. Texts that differ only in the case of ASCII letters give 0, so a caller that must keep
// them apart needs a second test.
int compareFolded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so that bytes above 127 come after the ASCII letters whether or
    // not char is signed on the platform.
    const auto x = static_cast<unsigned char>(folded(a[i]));
    const auto y = static_cast<unsigned char>(folded(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Undated last, then by date.
bool earlier(std::uint64_t x, std::uint64_t y) {
  // Reached when exactly one date is 0: the dated one goes first. For x = 5 and y = 0 this is
  // true, the other way round false. Two undated messages fall through to 0 < 0, which is false,
  // so they count as equal and a stable sort keeps their order.
  if ((x == 0) != (y == 0)) return y == 0;
  return x < y;
}

// The shelf a name or a subject is filed under: its first letter, "0-9" for
// a digit, "other" for anything else (the names of pages and their titles).
std::string_view shelfOf(std::string_view key) {
  // The views returned point at string literals, so they outlast the key they were made from.
  static const char* const kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                         "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                         "s", "t", "u", "v", "w", "x", "y", "z"};
  // An empty key has no first character to look at. Missing names and subjects that were nothing
  // but "Re:" come here.
  if (key.empty()) return "other";
  const char c = folded(key.front());
  // Only ASCII letters have a shelf; an accented first letter falls through to "other". A "C" is
  // folded to "c" and takes entry 2 of the table.
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= '0' && c <= '9') return "0-9";
  return "other";
}

// Expects one of the names that shelfOf() gives: whatever is not "other" or "0-9" is taken for a
// single lower-case letter.
std::string shelfTitle(std::string_view shelf) {
  if (shelf == "other") return "Other";
  // The dash is written as an HTML reference, so titles built from this are markup already;
  // escaping them again would show the reference itself.
  if (shelf == "0-9") return "0&#8211;9";
  return std::string(1, static_cast<char>(shelf.front() - 'a' + 'A'));
}

// The month is one number, year times 100 plus month: 199703 becomes "1997-03". The zero padding
// makes the text fit both for page names and for reading.
std::string monthText(std::uint64_t month) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%04u-%02u", static_cast<unsigned>(month / 100),
                static_cast<unsigned>(month % 100));
  return text.data();
}

// " (part 2 of 3)" for a page of a list that takes more than one, else "".
std::string partOf(std::size_t part, std::size_t parts) {
  // The part is counted from 0 here and shown from 1. A list of a single page gets no addition to
  // its title.
  if (parts <= 1) return {};
  return " (part " + htmlNumber(part + 1) + " of " + htmlNumber(parts) + ")";
}

// The name of the part-th page of a list whose first page is base.html.
std::string partName(std::string_view base, std::size_t part) {
  // The first page bears the plain name and later ones count from 2: "author-7" gives
  // author-7.html, then author-7-2.html. Links to a list can thus name its first page without
  // knowing how many parts it has.
  std::string name(base);
  if (part > 0) name.append("-").append(htmlNumber(part + 1));
  return name.append(".html");
}

// The text often stands inside a link, which would have nothing to click on if an empty name were
// written as it is.
void nameOrNone(std::string& out, std::string_view name) {
  if (name.empty())
    out.append("(no name)");
  else
    appendHtmlCabinetLine(out, name);
}

void subjectOrNone(std::string& out, std::string_view subject) {
  if (subject.empty())
    out.append("(no subject)");
  else
    appendHtmlCabinetLine(out, subject);
}

// A message of an index: its date, its author (withAuthor), its subject as
// the link to it, and the number of its file.
void messageRow(std::string& out, const HtmlCatalogue& catalogue, const HtmlMessageEntry& m,
                bool withAuthor) {
  // The message knows its file only by index; page name and file number both come from that.
  const HtmlFileView file = catalogue.file(m.file);
  out.append("<tr><td class=\"date\">").append(htmlDateText(m.date)).append("</td>");
  if (withAuthor) {
    out.append("<td>");
    nameOrNone(out, catalogue.author(m));
    out.append("</td>");
  }
  // The link relies on the file's page giving the message an id of "m" and its position.
  out.append("<td><a href=\"").append(file.page).append("#m").append(htmlNumber(m.position));
  out.append("\">");
  subjectOrNone(out, catalogue.subject(m));
  out.append("</a></td><td class=\"minor\">").append(htmlNumber(m.file + 1u)).append("</td></tr>\n");
}

// Leaves the table and its body open for the rows; the caller closes both. withAuthor must be the
// same here and in messageRow(), or the cells would not stand under their headings.
void messageTableHead(std::string& out, bool withAuthor) {
  out.append("<table class=\"messages\">\n<thead><tr><th>Date</th>");
  if (withAuthor) out.append("<th>From</th>");
  out.append("<th>Subject</th><th class=\"minor\">File</th></tr></thead>\n<tbody>\n");
}

// The neighbours of the at-th page of a list of pages.
template <typename PartList>
HtmlNeighbours neighboursIn(const PartList& parts, std::size_t at, std::string_view up,
                            std::string_view upLabel, std::string_view previousLabel,
                            std::string_view nextLabel) {
  HtmlNeighbours n;
  // The names stay empty at either end of the list, which stands for no neighbour. The labels are
  // set in any case.
  if (at > 0) n.previous = parts[at - 1].name;
  if (at + 1 < parts.size()) n.next = parts[at + 1].name;
  n.previousLabel = std::string(previousLabel);
  n.nextLabel = std::string(nextLabel);
  n.up = std::string(up);
  n.upLabel = std::string(upLabel);
  return n;
}

}  // namespace

// Gives the key under which a subject and its replies are grouped: without leading "Re:" marks and
// outer blanks, ASCII letters in lower case. It serves sorting and comparing; the pages show the
// subject as it was. A subject of nothing but "Re:" gives an empty key.
std::string htmlSubjectKey(std::string_view subject) {
  // "Re: Re[2]: RE: subject" is a reply to "subject".
  for (;;) {
    while (!subject.empty() && (subject.front() == ' ' || subject.front() == '\t'))
      subject.remove_prefix(1);
    if (subject.size() >= 3 && folded(subject[0]) == 'r' && folded(subject[1]) == 'e') {
      std::size_t at = 2;
      // A count as in "Re[2]:" is passed over, whatever the brackets hold. If the bracket is never
      // closed, the position runs to the end, no colon is found there and the subject is kept as
      // it stands.
      if (at < subject.size() && subject[at] == '[') {
        while (at < subject.size() && subject[at] != ']') ++at;
        if (at < subject.size()) ++at;
      }
      if (at < subject.size() && subject[at] == ':') {
        // Everything up to and including the colon goes, and the loop looks for another mark. At
        // least three bytes are lost each time, so it ends. "Regards" is left alone, since no
        // colon follows its "Re".
        subject.remove_prefix(at + 1);
        continue;
      }
    }
    break;
  }
  while (!subject.empty() && (subject.back() == ' ' || subject.back() == '\t'))
    subject.remove_suffix(1);
  // The view points at text owned elsewhere, so folding needs a copy.
  std::string key(subject);
  for (char& c : key) c = folded(c);
  return key;
}

// All pages are planned here, names and row ranges alike, before any is written. The plans hold
// indexes into the messages of the catalogue, so it must be complete by now and keep its order
// afterwards.
HtmlMessageIndexes::HtmlMessageIndexes(const HtmlCatalogue& catalogue) : catalogue_(catalogue) {
  // Each plan sorts the messages its own way into members of its own.
  runTogether({[this] { planDates(); }, [this] { planAuthors(); }, [this] { planSubjects(); },
               [this] { planThreads(); }});
}

// Sorts the messages by date, cuts the sorted list into months and each month into pages. A page
// keeps only its range in byDate_; writeDates() reads the messages through it.
void HtmlMessageIndexes::planDates() {
  const std::deque<HtmlMessageEntry>& messages = catalogue_.messages();
  byDate_.resize(messages.size());
  for (std::size_t i = 0; i < byDate_.size(); ++i) byDate_[i] = static_cast<std::uint32_t>(i);
  // Undated messages last, everything else in the order of the run.
  std::stable_sort(byDate_.begin(), byDate_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return earlier(messages[a].date, messages[b].date);
  });
  for (std::size_t at = 0; at < byDate_.size();) {
    // Dates are decimal numbers of the form year, month, day, time, and the division drops the
    // last eight digits: 19970315123000 becomes 199703. An undated message has 0 and so makes a
    // month 0 of its own, at the end.
    const std::uint64_t month = messages[byDate_[at]].date / 100000000u;
    std::size_t end = at;
    while (end < byDate_.size() && messages[byDate_[end]].date / 100000000u == month) ++end;
    // Rounds up, so that a remainder gets a page too. If a page held 500 rows, 1201 messages would
    // give (1201 + 499) / 500 = 3 parts. The run is never empty, so there is at least one.
    const std::size_t parts = (end - at + kIndexRowsPerPage - 1) / kIndexRowsPerPage;
    const std::string text = month == 0 ? "No date" : monthText(month);
    const std::string base = month == 0 ? "date-none" : "date-" + monthText(month);
    for (std::size_t p = 0; p < parts; ++p) {
      Part part;
      part.name = partName(base, p);
      part.title = (month == 0 ? std::string("Messages with no date") : "Messages of " + text) +
                   partOf(p, parts);
      // The same for all parts of a month and without a part number: writeDates() tells by this
      // text whether two neighbouring pages belong to one month.
      part.contents = text;
      part.begin = at + p * kIndexRowsPerPage;
      part.end = std::min(end, part.begin + kIndexRowsPerPage);
      part.part = p;
      // The count of the whole month, repeated in each of its parts. Whoever adds up months must
      // count just one part of each.
      part.messages = end - at;
      months_.push_back(std::move(part));
    }
    at = end;
  }
}

// Groups the messages by author, then lays out two kinds of pages in authorPages_: first those of
// authors with many messages, then those by initial that gather the rest. The group of a page
// tells the two apart.
void HtmlMessageIndexes::planAuthors() {
  const std::deque<HtmlMessageEntry>& messages = catalogue_.messages();
  byAuthor_.resize(messages.size());
  for (std::size_t i = 0; i < byAuthor_.size(); ++i) byAuthor_[i] = static_cast<std::uint32_t>(i);
  // By name without regard to case, the same name together, then by date:
  // each name once sorted, then the messages by the place of their name.
  std::unordered_map<std::string_view, std::uint32_t> known;
  // The different names in the order they first appear. Their index is the number that nameOf
  // gives each message.
  std::vector<std::string_view> names;
  std::vector<std::uint32_t> nameOf(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const std::string_view name = catalogue_.author(messages[i]);
    // The number offered is taken only if the name is new; otherwise the entry found keeps its
    // own. The authors Ann, Bob, Ann thus get the numbers 0, 1, 0.
    const auto [place, fresh] = known.try_emplace(name, static_cast<std::uint32_t>(names.size()));
    if (fresh) names.push_back(name);
    nameOf[i] = place->second;
  }
  known.clear();
  std::vector<std::uint32_t> byName(names.size());
  for (std::size_t i = 0; i < byName.size(); ++i) byName[i] = static_cast<std::uint32_t>(i);
  // No two names here are equal, and those that differ only in case are told apart by their bytes,
  // so the order is complete and needs no stable sort. "ANN" comes before "Ann", and both stand
  // together.
  std::sort(byName.begin(), byName.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int order = compareFolded(names[a], names[b]);
    if (order != 0) return order < 0;
    return names[a] < names[b];
  });
  // The inverse of byName: if byName is 2, 0, 1, then name 2 has rank 0, name 0 rank 1 and name 1
  // rank 2. The sort of the messages then compares numbers instead of texts.
  std::vector<std::uint32_t> rank(names.size());
  for (std::size_t i = 0; i < byName.size(); ++i) rank[byName[i]] = static_cast<std::uint32_t>(i);
  std::stable_sort(byAuthor_.begin(), byAuthor_.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (rank[nameOf[a]] != rank[nameOf[b]]) return rank[nameOf[a]] < rank[nameOf[b]];
    return earlier(messages[a].date, messages[b].date);
  });
  // A group is a run of exactly the same name, so "Ann" and "ann" are two authors, next to each
  // other.
  for (std::size_t at = 0; at < byAuthor_.size();) {
    const std::string_view name = catalogue_.author(messages[byAuthor_[at]]);
    std::size_t end = at;
    while (end < byAuthor_.size() && catalogue_.author(messages[byAuthor_[end]]) == name) ++end;
    // The page stays empty until the author is placed; the loop over the initials takes an empty
    // one to mean that the author still needs a page.
    authors_.push_back(Group{at, end, {}});
    at = end;
  }
  // The authors of many messages each on pages of their own, in the order
  // of the names.
  for (std::size_t g = 0; g < authors_.size(); ++g) {
    Group& group = authors_[g];
    const std::size_t count = group.end - group.begin;
    // An author with exactly kAuthorOwnPage messages gets a page of their own, as the text on the
    // contents page says.
    if (count < kAuthorOwnPage) continue;
    const std::size_t parts = (count + kIndexRowsPerPage - 1) / kIndexRowsPerPage;
    std::string title;
    const std::string_view author = catalogue_.author(messages[byAuthor_[group.begin]]);
    if (author.empty())
      title = "(no name)";
    else
      appendHtmlLineCut(title, author, 40, HtmlSource::Cp1252);
    // The page is named by the author's place in the order of names, because a name may hold
    // characters a file name cannot. The number holds for this run only: another author earlier in
    // the order shifts it.
    const std::string base = "author-" + htmlNumber(g + 1);
    // Setting the page also keeps the author out of the pages by initial below.
    group.page = partName(base, 0);
    for (std::size_t p = 0; p < parts; ++p) {
      Part part;
      part.name = partName(base, p);
      part.title = "Messages from " + title + partOf(p, parts);
      part.contents = title;
      // For these pages the range counts messages in byAuthor_, while for the pages by initial it
      // counts entries of authorItems_. Look at the group before using it.
      part.begin = group.begin + p * kIndexRowsPerPage;
      part.end = std::min(group.end, part.begin + kIndexRowsPerPage);
      part.group = g;
      part.messages = count;
      authorPages_.push_back(std::move(part));
    }
  }
  // The others on the page of their initial, a page holding whole authors.
  for (std::string_view shelf : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                 "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
                                 "0-9", "other"}) {
    // Where this initial begins in authorItems_, which holds the authors of all initials one after
    // the other.
    const std::size_t first = authorItems_.size();
    for (std::size_t g = 0; g < authors_.size(); ++g) {
      if (!authors_[g].page.empty()) continue;
      // shelfOf() gives no name that the list above lacks, so every author left is placed exactly
      // once. A new shelf has to be added in both places and in the list of planSubjects(), or its
      // authors and subjects would appear on no page.
      if (shelfOf(catalogue_.author(messages[byAuthor_[authors_[g].begin]])) != shelf) continue;
      authorItems_.push_back(g);
    }
    // An initial without authors gets no page and no line in the contents.
    if (authorItems_.size() == first) continue;
    std::vector<Part> pages;
    std::size_t rows = 0;
    for (std::size_t at = first; at < authorItems_.size(); ++at) {
      const Group& group = authors_[authorItems_[at]];
      // A new page begins when the author would take the current one past the limit, so no author
      // is split. With a limit of 500, authors of 300, 150 and 100 messages give a page of 450 and
      // one of 100. The first author always goes in, whatever the size.
      if (pages.empty() || rows + (group.end - group.begin) > kIndexRowsPerPage) {
        // The end of a page is known only when the next one begins; the last page is closed after
        // the loop.
        if (!pages.empty()) pages.back().end = at;
        pages.emplace_back();
        pages.back().begin = at;
        rows = 0;
      }
      rows += group.end - group.begin;
      pages.back().messages += group.end - group.begin;
    }
    pages.back().end = authorItems_.size();
    const std::string base = "authors-" + std::string(shelf);
    // Names and titles wait until now, because "part 2 of 3" needs the number of pages.
    for (std::size_t p = 0; p < pages.size(); ++p) {
      Part& part = pages[p];
      part.name = partName(base, p);
      part.title = "Authors: " + shelfTitle(shelf) + partOf(p, pages.size());
      part.contents = shelfTitle(shelf) + partOf(p, pages.size());
      // This must come before the part is moved into authorPages_, which takes its name and range
      // along.
      for (std::size_t at = part.begin; at < part.end; ++at) authors_[authorItems_[at]].page = part.name;
      authorPages_.push_back(std::move(part));
    }
  }
}

// Like the authors, the messages are sorted into groups and the groups put under their initial,
// but a subject takes one row however many messages it has, so pages are cut by the number of
// subjects.
void HtmlMessageIndexes::planSubjects() {
  const std::deque<HtmlMessageEntry>& messages = catalogue_.messages();
  // The key of each subject once: a thread's messages share theirs. The
  // keys one after the other in one string, each known by where it starts
  // and ends: a string each would take several times their bytes.
  std::string keyText;
  std::vector<std::uint32_t> keyEnds;
  std::vector<std::uint32_t> keyOf(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // Compares where the subject is kept and its length, not its text, and only with the message
    // before. A subject that turns up again later gets a second key with the same text; that does
    // no harm, since sorting and grouping compare the texts.
    if (i > 0 && messages[i].subject == messages[i - 1].subject &&
        messages[i].subjectLength == messages[i - 1].subjectLength) {
      keyOf[i] = keyOf[i - 1];
      continue;
    }
    keyOf[i] = static_cast<std::uint32_t>(keyEnds.size());
    keyText.append(htmlSubjectKey(catalogue_.subject(messages[i])));
    keyEnds.push_back(static_cast<std::uint32_t>(keyText.size()));
  }
  std::vector<std::uint32_t>(keyEnds).swap(keyEnds);  // no room to grow kept
  // A key runs from the end of the one before it to its own end. For the keys "ab" and "c" the
  // text is "abc" and the ends are 2 and 3, so key 1 is the one byte from 2. The views point into
  // keyText, which must not change from here on.
  const auto keyAt = [&](std::uint32_t message) {
    const std::uint32_t k = keyOf[message];
    const std::uint32_t begin = k == 0 ? 0 : keyEnds[k - 1];
    return std::string_view(keyText).substr(begin, keyEnds[k] - begin);
  };
  bySubject_.resize(messages.size());
  for (std::size_t i = 0; i < bySubject_.size(); ++i) bySubject_[i] = static_cast<std::uint32_t>(i);
  // By subject, then in the order of the run (a file's messages together).
  std::stable_sort(bySubject_.begin(), bySubject_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return keyAt(a) < keyAt(b);
  });
  for (std::size_t at = 0; at < bySubject_.size();) {
    const std::string_view key = keyAt(bySubject_[at]);
    std::size_t end = at;
    while (end < bySubject_.size() && keyAt(bySubject_[end]) == key) ++end;
    subjects_.push_back(Span{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end)});
    at = end;
  }
  for (std::string_view shelf : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                 "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
                                 "0-9", "other"}) {
    // The subjects are gone through in sorted order, so the entries from here on are sorted within
    // the initial as well.
    const std::size_t first = subjectItems_.size();
    for (std::size_t s = 0; s < subjects_.size(); ++s) {
      if (shelfOf(keyAt(bySubject_[subjects_[s].begin])) == shelf)
        subjectItems_.push_back(static_cast<std::uint32_t>(s));
    }
    if (subjectItems_.size() == first) continue;
    // A page holds at most so many subjects, each a row.
    const std::size_t count = subjectItems_.size() - first;
    const std::size_t parts = (count + kIndexRowsPerPage - 1) / kIndexRowsPerPage;
    const std::string base = "subjects-" + std::string(shelf);
    for (std::size_t p = 0; p < parts; ++p) {
      Part part;
      part.name = partName(base, p);
      part.title = "Subjects: " + shelfTitle(shelf) + partOf(p, parts);
      part.contents = shelfTitle(shelf) + partOf(p, parts);
      // The range counts entries of subjectItems_, which lead to subjects_, and from there to the
      // messages in bySubject_.
      part.begin = first + p * kIndexRowsPerPage;
      part.end = std::min(subjectItems_.size(), part.begin + kIndexRowsPerPage);
      for (std::size_t at = part.begin; at < part.end; ++at) {
        const Span& group = subjects_[subjectItems_[at]];
        // Here the count is of this page alone, unlike the months and single authors, whose parts
        // all bear the total.
        part.messages += group.end - group.begin;
      }
      subjectPages_.push_back(std::move(part));
    }
  }
}

// Lists every page that write() will make, so that the folder can look at the names before the
// first is written. A page added to one of the write methods has to appear here too.
std::vector<std::string> HtmlMessageIndexes::names() const {
  std::vector<std::string> names{std::string(kByDatePage), std::string(kByAuthorPage),
                                 std::string(kBySubjectPage)};
  // The threads have pages but no contents page, so nothing is added for them above.
  for (const auto* parts : {&months_, &authorPages_, &subjectPages_, &threads_})
    for (const Part& part : *parts) names.push_back(part.name);
  return names;
}

void HtmlMessageIndexes::write(const PageWriter& writer) const {
  for (std::size_t index = 0; index < kIndexes; ++index) write(index, writer);
}

// The four indexes can be written one by one, since each works from its own plan and changes
// nothing in it. A number past the last does nothing.
void HtmlMessageIndexes::write(std::size_t index, const PageWriter& writer) const {
  switch (index) {
    case 0: writeDates(writer); break;
    case 1: writeAuthors(writer); break;
    case 2: writeSubjects(writer); break;
    case 3: writeThreads(writer); break;
    default: break;
  }
}

// Joins the messages of a thread that are spread over several files. Messages are told to belong
// together by thread number and the forum of their file, as the number alone may occur in two
// forums.
void HtmlMessageIndexes::planThreads() {
  const std::deque<HtmlMessageEntry>& messages = catalogue_.messages();
  const HtmlCatalogue::FileList files = catalogue_.files();
  for (std::size_t i = 0; i < messages.size(); ++i)
    if (messages[i].threadId != 0) byThread_.push_back(static_cast<std::uint32_t>(i));
  // By forum and thread, then by date.
  std::stable_sort(byThread_.begin(), byThread_.end(), [&](std::uint32_t a, std::uint32_t b) {
    const HtmlMessageEntry& x = messages[a];
    const HtmlMessageEntry& y = messages[b];
    // The number is compared first because it is the cheaper test; the forum is looked up just for
    // messages that share it. The pages therefore come in the order of the thread numbers.
    if (x.threadId != y.threadId) return x.threadId < y.threadId;
    const std::string_view xf = files[x.file].forum;
    const std::string_view yf = files[y.file].forum;
    if (xf != yf) return xf < yf;
    return earlier(x.date, y.date);
  });
  for (std::size_t at = 0; at < byThread_.size();) {
    const HtmlMessageEntry& first = messages[byThread_[at]];
    const std::string_view forum = files[first.file].forum;
    std::size_t end = at;
    bool forumMessage = false;
    while (end < byThread_.size() && messages[byThread_[end]].threadId == first.threadId &&
           files[messages[byThread_[end]].file].forum == forum) {
      // One message from a forum message file is enough to give the whole thread a page.
      forumMessage = forumMessage || files[messages[byThread_[end]].file].kind == FILE_FORUM_MESSAGE;
      ++end;
    }
    // A thread whose messages are all in thread files has those files'
    // pages; one with a forum message file gets a page of its own, which
    // that file's page links to.
    // A thread of many messages takes pages of kIndexRowsPerPage rows.
    if (forumMessage) {
      std::string base = htmlThreadPageName(forum, first.threadId);
      // Takes the ending off because partName() puts it back on. The first part so gets exactly
      // the name that htmlThreadPageName() gives, which is how other pages can link to it.
      base.resize(base.size() - 5);  // ".html"
      const std::size_t parts = (end - at + kIndexRowsPerPage - 1) / kIndexRowsPerPage;
      for (std::size_t p = 0; p < parts; ++p) {
        Part part;
        part.name = partName(base, p);
        // Just the part number, or nothing; writeThreads() puts the subject in front of it.
        part.title = partOf(p, parts);
        part.begin = at + p * kIndexRowsPerPage;
        part.end = std::min(end, part.begin + kIndexRowsPerPage);
        // A row in byThread_, not the number of a group as in the author pages. All parts bear the
        // same one, since the tree needs the thread from its start.
        part.group = at;  // the thread's first row
        part.messages = end - at;
        part.part = p;
        threads_.push_back(std::move(part));
      }
    }
    at = end;
  }
}

namespace {

// The reply tree of a thread across files: each entry a link to the row of
// its message on the same page.
class ThreadTreeWriter final : public ReplyTreeVisitor {
 public:
  // Keeps references to the tree, the dates and the text, so all three must last until close().
  // There must be a date for every entry of the tree, in the same order.
  ThreadTreeWriter(const ReplyTree& tree, const std::vector<std::uint64_t>& dates,
                   std::string& out)
      : tree_(tree), dates_(dates), out_(out) {}
  // An item is left open when written, because only the next entry shows whether replies go inside
  // it. For the depths 1, 2, 2, 1 a list is opened at the first two, the item closed at the third,
  // and at the last both the inner list and the item around it. Depth may grow by one step at a
  // time, as one list is opened for it.
  void node(std::size_t index, int depth, bool) override {
    if (depth > depth_) {
      out_.append(depth_ == 0 ? "<ul class=\"tree\">\n" : "\n<ul>\n");
      depth_ = depth;
    } else {
      out_.append("</li>\n");
      for (; depth_ > depth; --depth_) out_.append("</ul></li>\n");
    }
    // The entry has the id "t" and its number and links to "c" and the same number, the id that
    // writeThreads() gives to the row of the message.
    out_.append("<li id=\"t").append(htmlNumber(index + 1)).append("\"><a href=\"#c");
    out_.append(htmlNumber(index + 1)).append("\">");
    nameOrNone(out_, tree_.name(index));
    out_.append("</a> <span class=\"date\">").append(htmlDateText(dates_[index], true));
    out_.append("</span>");
    if (depth > 6)
      out_.append(" <span class=\"depth\">level ").append(htmlNumber(static_cast<unsigned>(depth))).append("</span>");
  }
  // Ends what the last entry left open, an item and its list for each level. Without any entry it
  // writes nothing.
  void close() {
    for (; depth_ > 0; --depth_) out_.append("</li>\n</ul>\n");
  }

 private:
  const ReplyTree& tree_;
  const std::vector<std::uint64_t>& dates_;
  std::string& out_;
  // The number of lists now open; 0 before the first entry and after close().
  int depth_ = 0;
};

}  // namespace

// The pages of a thread stand one after the other in threads_. Tree and row tables are filled at a
// thread's first part and used again by the others, so the parts have to be written in this order.
void HtmlMessageIndexes::writeThreads(const PageWriter& writer) const {
  const std::deque<HtmlMessageEntry>& messages = catalogue_.messages();
  const HtmlCatalogue::FileList files = catalogue_.files();
  // The first and third limit are the largest size_t and in effect no limit; the middle one is the
  // only real bound.
  constexpr ReplyTreeLimits kLimits{static_cast<std::size_t>(-1), 90, static_cast<std::size_t>(-1)};
  ReplyTree tree(kLimits);
  std::vector<std::uint64_t> dates;
  std::vector<std::size_t> rowOf;  // the row of each entry of the tree
  // The entry of each row, or npos. It has one element for every message of the thread, while
  // rowOf and dates have one for every entry.
  std::vector<std::size_t> entryOf;
  for (std::size_t p = 0; p < threads_.size(); ++p) {
    const Part& part = threads_[p];
    const std::size_t threadBegin = part.group;
    const std::size_t threadEnd = part.group + part.messages;
    // The parts of a thread are neighbours and numbered from 0, so going back by the part number
    // leads to the first.
    const std::size_t firstPart = p - part.part;
    const bool parted = part.messages > kIndexRowsPerPage;
    // The messages are sorted by date, so this is the earliest one, and its subject names the
    // thread.
    const HtmlMessageEntry& first = messages[byThread_[threadBegin]];
    std::string shortTitle = "Thread: ";
    appendHtmlLineCut(shortTitle, catalogue_.subject(first), 40, HtmlSource::Cp1252);
    shortTitle.append(part.title);
    if (part.part == 0) {
      tree.clear();
      dates.clear();
      rowOf.clear();
      entryOf.clear();
      // The rows of the messages, each with the entry of the tree it is
      // (a message that comes twice, in a thread file and a message file,
      // is one entry).
      for (std::size_t at = threadBegin; at < threadEnd; ++at) {
        const HtmlMessageEntry& m = messages[byThread_[at]];
        // A new entry gets the old size as its index. If the size has not grown, the message was
        // there already or was not taken. The ids 5, 7, 5 give rowOf 0, 1 and entryOf 0, 1, 0.
        const std::size_t before = tree.size();
        if (m.messageId != 0 && tree.add(m.messageId, m.parentId, catalogue_.author(m)) &&
            tree.size() > before) {
          dates.push_back(m.date);
          rowOf.push_back(at - threadBegin);
          entryOf.push_back(before);
        } else {
          entryOf.push_back(m.messageId != 0 ? tree.find(m.messageId) : ReplyTree::npos);
        }
      }
      // Done once all messages are in, because a reply can come before the message it answers: an
      // undated parent, for one, is sorted last.
      tree.link();
    }
    // The page that holds the row of an entry.
    auto pageOfEntry = [&](std::size_t entry) -> std::string {
      // On a thread of one page the link is just the "#c" part. Otherwise the row gives the page:
      // with 500 rows to a page, row 1203 is on part 1203 / 500 = 2, counted from 0.
      if (!parted) return {};
      return threads_[firstPart + rowOf[entry] / kIndexRowsPerPage].name;
    };
    HtmlNeighbours n = neighboursIn(threads_, p, kIndexPage, "Files", "Previous page", "Next page");
    // The neighbours were taken from the list of all threads. At the first and last part they
    // would lead into another thread, so they are removed.
    if (part.part == 0) n.previous.clear();
    if (p + 1 >= threads_.size() || threads_[p + 1].part == 0) n.next.clear();
    // The function handed over uses the tree, the row tables and other locals by reference. The
    // writer has to call it before it returns, since the next thread fills the same tables anew.
    writer(part.name, shortTitle, std::move(n), [&](HtmlPage& page) {
      std::string& out = page.text();
      // The title is cut to fit; the whole subject follows it.
      if (catalogue_.subject(first).size() > 40) {
        out.append("<p class=\"subject\">");
        subjectOrNone(out, catalogue_.subject(first));
        out.append("</p>\n");
      }
      out.append("<p>").append(htmlNumber(part.messages));
      out.append(part.messages == 1 ? " message" : " messages");
      out.append(" of thread ").append(htmlNumber(first.threadId)).append(" in ");
      const std::string_view forum = files[first.file].forum;
      if (forum.empty())
        out.append("no forum");
      else
        appendHtmlCabinetLine(out, forum);
      out.append(", joined from the files that hold them by their forum ids.</p>\n");
      // The tree of a thread of one page: one of many pages would link
      // across them all.
      if (!tree.empty() && !parted) {
        out.append("<section class=\"tree\">\n<h2>Reply tree</h2>\n");
        ThreadTreeWriter treeWriter(tree, dates, out);
        tree.walk(treeWriter);
        treeWriter.close();
        out.append("</section>\n");
      }
      out.append("<h2>Messages</h2>\n<table class=\"messages\">\n<thead><tr><th>Date</th>"
                 "<th>From</th><th>Subject</th><th>File</th></tr></thead>\n<tbody>\n");
      for (std::size_t at = part.begin; at < part.end; ++at) {
        // Counted from the start of the thread, not of the page, because entryOf covers all its
        // parts.
        const std::size_t row = at - threadBegin;
        const HtmlMessageEntry& m = messages[byThread_[at]];
        const HtmlFileView file = files[m.file];
        const std::size_t entry = entryOf[row];
        // A message found in two files has two rows but one entry. Only its first row gets the id,
        // so that the id stays unique and links have one target.
        const bool own = entry != ReplyTree::npos && rowOf[entry] == row;
        out.append(own ? "<tr id=\"c" + htmlNumber(entry + 1) + "\">" : std::string("<tr>"));
        out.append("<td class=\"date\">").append(htmlDateText(m.date)).append("</td><td>");
        nameOrNone(out, catalogue_.author(m));
        out.append("</td><td><a href=\"").append(file.page).append("#m");
        out.append(htmlNumber(m.position)).append("\">");
        subjectOrNone(out, catalogue_.subject(m));
        out.append("</a>");
        if (entry != ReplyTree::npos) {
          // The parent is looked up through the tree's entry, not this row's message, so both rows
          // of a message name the same one. A parent that is in none of the files is not found,
          // and no note is written.
          const std::size_t parent =
              tree.entry(entry).parentId != 0 ? tree.find(tree.entry(entry).parentId) : ReplyTree::npos;
          if (parent != ReplyTree::npos) {
            out.append(" <span class=\"reply\">(in reply to <a href=\"").append(pageOfEntry(parent));
            out.append("#c").append(htmlNumber(parent + 1)).append("\">");
            nameOrNone(out, tree.name(parent));
            out.append("</a>)</span>");
          }
        }
        out.append("</td><td>");
        appendHtmlEscaped(out, file.name);
        out.append("</td></tr>\n");
        page.flush();
      }
      out.append("</tbody>\n</table>\n");
    });
  }
}

// Writes the contents page with the months under their years, then a page for each entry of
// months_.
void HtmlMessageIndexes::writeDates(const PageWriter& writer) const {
  const std::deque<HtmlMessageEntry>& messages = catalogue_.messages();
  writer(std::string(kByDatePage), "Messages by date", {}, [&](HtmlPage& page) {
    std::string& out = page.text();
    // The contents page is written even when there are no messages, since names() lists it in any
    // case. The early return also spares the code below, which ends a list that would never have
    // been opened.
    if (months_.empty()) {
      out.append("<p>No messages.</p>\n");
      return;
    }
    out.append("<p>").append(htmlNumber(messages.size()));
    out.append(messages.size() == 1 ? " message" : " messages");
    out.append(", a page for each month.</p>\n");
    // A list of months under each year; the parts of a month follow it.
    std::uint64_t year = ~std::uint64_t{0};
    // The year starts at a value no date can have, not at 0, because undated messages count as
    // year 0 and need a heading of their own.
    for (std::size_t i = 0; i < months_.size(); ++i) {
      const Part& part = months_[i];
      const std::uint64_t month = messages[byDate_[part.begin]].date / 100000000u;
      const bool firstPart = i == 0 || months_[i - 1].contents != part.contents;
      // A new year first closes the last month and the list of the year before, which the very
      // first year does not have.
      if (month / 100 != year) {
        if (year != ~std::uint64_t{0}) out.append("</li>\n</ul>\n");
        year = month / 100;
        // The heading comes before the months, so their sum is taken by looking ahead. Each part
        // bears the count of its whole month, so a month of 1200 messages in three parts is added
        // at its first part alone, giving 1200 and not 3600.
        std::size_t inYear = 0;
        for (std::size_t j = i; j < months_.size(); ++j) {
          const std::uint64_t other = messages[byDate_[months_[j].begin]].date / 100000000u;
          if (other / 100 != year) break;
          if (j == i || months_[j - 1].contents != months_[j].contents) inYear += months_[j].messages;
        }
        out.append("<h2>").append(month == 0 ? std::string("No date") : htmlNumber(year));
        out.append(" (").append(htmlNumber(inYear)).append(")</h2>\n<ul class=\"months\">\n");
      } else if (firstPart) {
        // A month's item is closed when the next month begins, not when its link is written, so
        // that the links to further parts still go inside it.
        out.append("</li>\n");
      }
      if (firstPart) {
        out.append("<li><a href=\"").append(part.name).append("\">").append(part.contents);
        out.append("</a> (").append(htmlNumber(part.messages)).append(")");
      } else {
        out.append(", <a href=\"").append(part.name).append("\">part ");
        out.append(htmlNumber(part.part + 1));
        out.append("</a>");
      }
    }
    // At least one month was written, so one item and one list are open here.
    out.append("</li>\n</ul>\n");
  });
  for (std::size_t i = 0; i < months_.size(); ++i) {
    const Part& part = months_[i];
    writer(part.name, part.title,
           neighboursIn(months_, i, kByDatePage, "All months", "Previous month", "Next month"),
           [&](HtmlPage& page) {
             std::string& out = page.text();
             out.append("<p>").append(htmlNumber(part.messages));
             out.append(part.messages == 1 ? " message" : " messages");
             out.append(" by date.</p>\n");
             messageTableHead(out, true);
             for (std::size_t at = part.begin; at < part.end; ++at) {
               messageRow(out, catalogue_, messages[byDate_[at]], true);
               page.flush();
             }
             out.append("</tbody>\n</table>\n");
           });
  }
}

// Goes over authorPages_ twice for the contents, once for each kind of page, and then writes the
// pages, whose layout depends on the same test of the group.
void HtmlMessageIndexes::writeAuthors(const PageWriter& writer) const {
  const std::deque<HtmlMessageEntry>& messages = catalogue_.messages();
  writer(std::string(kByAuthorPage), "Messages by author", {}, [&](HtmlPage& page) {
    std::string& out = page.text();
    if (authors_.empty()) {
      out.append("<p>No messages.</p>\n");
      return;
    }
    out.append("<p>").append(htmlNumber(authors_.size()));
    out.append(authors_.size() == 1 ? " author" : " authors");
    out.append(". An author of ").append(htmlNumber(kAuthorOwnPage));
    out.append(" messages or more has a page of their own; the others are listed by the "
               "initial of their name.</p>\n");
    bool own = false;
    for (std::size_t i = 0; i < authorPages_.size(); ++i) {
      const Part& part = authorPages_[i];
      // The group is tested first, as kNoGroup is no index into authors_. Of an author's pages
      // only the one that begins where the author does is listed, so further parts are reached
      // from page to page.
      if (part.group == kNoGroup || part.begin != authors_[part.group].begin) continue;
      // The heading waits for the first such author, so none stands over an empty list.
      if (!own) out.append("<h2>Authors of many messages</h2>\n<ul class=\"authors\">\n");
      own = true;
      out.append("<li><a href=\"").append(part.name).append("\">").append(part.contents);
      out.append("</a> (").append(htmlNumber(part.messages)).append(")</li>\n");
      page.flush();
    }
    if (own) out.append("</ul>\n");
    bool shelves = false;
    for (const Part& part : authorPages_) {
      if (part.group != kNoGroup) continue;
      if (!shelves) out.append("<h2>Other authors by initial</h2>\n<ul class=\"shelves\">\n");
      shelves = true;
      out.append("<li><a href=\"").append(part.name).append("\">").append(part.contents);
      // On a page by initial the range counts authors, so its length is their number.
      out.append("</a> (").append(htmlNumber(part.end - part.begin));
      out.append(part.end - part.begin == 1 ? " author, " : " authors, ");
      out.append(htmlNumber(part.messages)).append(part.messages == 1 ? " message)" : " messages)");
      out.append("</li>\n");
    }
    if (shelves) out.append("</ul>\n");
  });
  for (std::size_t i = 0; i < authorPages_.size(); ++i) {
    const Part& part = authorPages_[i];
    writer(part.name, part.title,
           neighboursIn(authorPages_, i, kByAuthorPage, "All authors", "Previous page",
                        "Next page"),
           [&](HtmlPage& page) {
             std::string& out = page.text();
             if (part.group != kNoGroup) {
               out.append("<p>").append(htmlNumber(part.messages));
               out.append(part.messages == 1 ? " message" : " messages");
               out.append(" by date.</p>\n");
               // The author is named in the title of the page, so the rows leave out the column.
               messageTableHead(out, false);
               for (std::size_t at = part.begin; at < part.end; ++at) {
                 messageRow(out, catalogue_, messages[byAuthor_[at]], false);
                 page.flush();
               }
               out.append("</tbody>\n</table>\n");
               return;
             }
             // The authors of the page first, each a link to its part.
             out.append("<ul class=\"authors\">\n");
             for (std::size_t at = part.begin; at < part.end; ++at) {
               const std::size_t g = authorItems_[at];
               const Group& group = authors_[g];
               // The id is the author's number among all authors. The headings below use the same,
               // so the two loops must go by the same index.
               out.append("<li><a href=\"#a").append(htmlNumber(g + 1)).append("\">");
               nameOrNone(out, catalogue_.author(messages[byAuthor_[group.begin]]));
               out.append("</a> (").append(htmlNumber(group.end - group.begin)).append(")</li>\n");
             }
             out.append("</ul>\n");
             for (std::size_t at = part.begin; at < part.end; ++at) {
               const std::size_t g = authorItems_[at];
               const Group& group = authors_[g];
               out.append("<h2 id=\"a").append(htmlNumber(g + 1)).append("\">");
               nameOrNone(out, catalogue_.author(messages[byAuthor_[group.begin]]));
               out.append("</h2>\n");
               messageTableHead(out, false);
               for (std::size_t row = group.begin; row < group.end; ++row) {
                 messageRow(out, catalogue_, messages[byAuthor_[row]], false);
                 page.flush();
               }
               out.append("</tbody>\n</table>\n");
             }
           });
  }
}

// Each row shows a subject with its total, and under it the files that hold it.
void HtmlMessageIndexes::writeSubjects(const PageWriter& writer) const {
  const std::deque<HtmlMessageEntry>& messages = catalogue_.messages();
  const HtmlCatalogue::FileList files = catalogue_.files();
  writer(std::string(kBySubjectPage), "Messages by subject", {}, [&](HtmlPage& page) {
    std::string& out = page.text();
    if (subjects_.empty()) {
      out.append("<p>No messages.</p>\n");
      return;
    }
    out.append("<p>").append(htmlNumber(subjects_.size()));
    out.append(subjects_.size() == 1 ? " subject" : " subjects");
    out.append(" (a reply&#8217;s &#8220;Re:&#8221; left aside), listed by their initial.</p>\n");
    out.append("<ul class=\"shelves\">\n");
    for (const Part& part : subjectPages_) {
      out.append("<li><a href=\"").append(part.name).append("\">").append(part.contents);
      out.append("</a> (").append(htmlNumber(part.end - part.begin));
      out.append(part.end - part.begin == 1 ? " subject, " : " subjects, ");
      out.append(htmlNumber(part.messages)).append(part.messages == 1 ? " message)" : " messages)");
      out.append("</li>\n");
    }
    out.append("</ul>\n");
  });
  for (std::size_t i = 0; i < subjectPages_.size(); ++i) {
    const Part& part = subjectPages_[i];
    writer(part.name, part.title,
           neighboursIn(subjectPages_, i, kBySubjectPage, "All subjects", "Previous page",
                        "Next page"),
           [&](HtmlPage& page) {
             std::string& out = page.text();
             out.append("<table class=\"subjects\">\n<thead><tr><th>Subject</th><th>Messages</th>"
                        "<th>Where</th></tr></thead>\n<tbody>\n");
             for (std::size_t at = part.begin; at < part.end; ++at) {
               const Span& group = subjects_[subjectItems_[at]];
               // The first message of the group in the order of the run. Its subject is shown as
               // written, so a "Re:" is seen here if that message was a reply.
               const HtmlMessageEntry& first = messages[bySubject_[group.begin]];
               out.append("<tr><td><a href=\"").append(files[first.file].page).append("#m");
               out.append(htmlNumber(first.position)).append("\">");
               subjectOrNone(out, catalogue_.subject(first));
               out.append("</a></td><td>").append(htmlNumber(group.end - group.begin));
               out.append("</td><td><ul class=\"where\">\n");
               // Each file that holds the subject, with how many of its
               // messages: a thread is one file.
               for (std::size_t row = group.begin; row < group.end;) {
                 const HtmlMessageEntry& m = messages[bySubject_[row]];
                 // Within a subject the messages are in the order of the run, so those of one file
                 // stand together and a run of equal file numbers gives the count.
                 std::size_t end = row;
                 while (end < group.end && messages[bySubject_[end]].file == m.file) ++end;
                 const HtmlFileView file = files[m.file];
                 out.append("<li><a href=\"").append(file.page).append("#m");
                 // Leads to the first message in the file that has this subject, not to the top of
                 // its page.
                 out.append(htmlNumber(m.position)).append("\">");
                 appendHtmlEscaped(out, file.name);
                 out.append("</a>");
                 if (end - row > 1) out.append(" (").append(htmlNumber(end - row)).append(")");
                 out.append("</li>\n");
                 row = end;
               }
               out.append("</ul></td></tr>\n");
               page.flush();
             }
             out.append("</tbody>\n</table>\n");
           });
  }
}

}  // namespace fileclerk
