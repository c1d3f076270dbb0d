// Writing the indexes of the HTML archive: index.html (the files by kind
// and by forum), by-date.html (the messages by month) and by-author.html
// (the messages by author), from the catalogue of the run.
#include "export/html_index_pages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "export/html_text.h"

namespace fileclerk {

void writeFileIndex(HtmlPage& page, const HtmlCatalogue& catalogue) {
  const std::vector<HtmlFileEntry>& files = catalogue.files();
  const std::vector<HtmlMessageEntry>& messages = catalogue.messages();
  std::string& out = page.text();
  std::size_t damaged = 0;
  for (const HtmlFileEntry& file : files) damaged += isDamaged(file) ? 1u : 0u;
  out.append("<p>").append(htmlNumber(files.size()));
  out.append(files.size() == 1 ? " file, " : " files, ");
  out.append(htmlNumber(messages.size()));
  out.append(messages.size() == 1 ? " message" : " messages");
  if (damaged != 0) out.append(", ").append(htmlNumber(damaged)).append(" damaged");
  out.append(".</p>\n");
  std::uint64_t damage = 0;
  std::uint64_t unusual = 0;
  for (const HtmlFileEntry& file : files) {
    damage += file.damageFindings;
    unusual += file.unusualFindings;
  }
  if (damage + unusual != 0) {
    out.append("<p>Findings: ").append(htmlNumber(damage)).append(" of damage, ");
    out.append(htmlNumber(unusual)).append(" unusual; the page of each file lists its own.</p>\n");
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
  std::vector<std::uint32_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const HtmlFileEntry& x = files[a];
    const HtmlFileEntry& y = files[b];
    if (kindOrder(x.kind) != kindOrder(y.kind)) return kindOrder(x.kind) < kindOrder(y.kind);
    // A forum before no forum.
    if (x.forum.empty() != y.forum.empty()) return !x.forum.empty();
    return x.forum < y.forum;
  });
  std::size_t at = 0;
  while (at < order.size()) {
    const int kind = kindOrder(files[order[at]].kind);
    std::size_t kindEnd = at;
    while (kindEnd < order.size() && kindOrder(files[order[kindEnd]].kind) == kind) ++kindEnd;
    out.append("<section class=\"kind\">\n<h2>").append(htmlKindTitle(files[order[at]].kind));
    out.append(" (").append(htmlNumber(kindEnd - at)).append(")</h2>\n");
    // Forums first, no forum last: a kind of file that names none gets no
    // headings for them.
    const bool forums = !files[order[at]].forum.empty();
    while (at < kindEnd) {
      const std::string& forum = files[order[at]].forum;
      std::size_t forumEnd = at;
      while (forumEnd < kindEnd && files[order[forumEnd]].forum == forum) ++forumEnd;
      if (forums) {
        out.append("<h3>");
        if (forum.empty())
          out.append("No forum");
        else
          appendHtmlCabinetText(out, forum);
        out.append(" (").append(htmlNumber(forumEnd - at));
        out.append(forumEnd - at == 1 ? " file)</h3>\n" : " files)</h3>\n");
      }
      out.append("<table>\n<thead><tr><th>No.</th><th>File</th><th>Subject</th>"
                 "<th>Messages</th><th>Dates</th><th>Status</th><th>Findings</th></tr>"
                 "</thead>\n<tbody>\n");
      for (; at < forumEnd; ++at) {
        const std::size_t i = order[at];
        const HtmlFileEntry& file = files[i];
        out.append(isDamaged(file) ? "<tr class=\"damaged\">" : "<tr>");
        out.append("<td>").append(htmlNumber(i + 1)).append("</td><td><a href=\"").append(file.page);
        out.append("\">");
        appendHtmlEscaped(out, lastPathPart(file.path));
        out.append("</a></td><td>");
        appendHtmlCabinetText(out, file.subject);
        out.append("</td><td>").append(htmlNumber(file.messages)).append("</td><td class=\"date\">");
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
        out.append(fileStatusMessage(file.status)).append("</td><td>");
        if (file.damageFindings != 0) {
          out.append("<strong>").append(htmlNumber(file.damageFindings)).append(" damage</strong>");
          if (file.unusualFindings != 0) out.append(", ");
        }
        if (file.unusualFindings != 0) out.append(htmlNumber(file.unusualFindings)).append(" unusual");
        out.append("</td></tr>\n");
        page.flush();
      }
      out.append("</tbody>\n</table>\n");
    }
    out.append("</section>\n");
  }
}

namespace {

// A message of an index: "<td>date</td><td>author</td><td>subject link</td>".
void messageRow(std::string& out, const HtmlMessageEntry& m, const HtmlFileEntry& file,
                std::string_view author, std::string_view subject, bool withAuthor) {
  out.append("<tr><td class=\"date\">").append(htmlDateText(m.date)).append("</td>");
  if (withAuthor) {
    out.append("<td>");
    appendHtmlCabinetText(out, author);
    out.append("</td>");
  }
  out.append("<td><a href=\"").append(file.page).append("#m").append(htmlNumber(m.position));
  out.append("\">");
  if (subject.empty())
    out.append("(no subject)");
  else
    appendHtmlCabinetText(out, subject);
  out.append("</a></td><td>").append(htmlNumber(m.file + 1u)).append("</td></tr>\n");
}

}  // namespace

void writeDateIndex(HtmlPage& page, const HtmlCatalogue& catalogue) {
  const std::vector<HtmlFileEntry>& files = catalogue.files();
  const std::vector<HtmlMessageEntry>& messages = catalogue.messages();
  std::string& out = page.text();
  std::vector<std::uint32_t> order(messages.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  // Undated messages last, everything else in the order of the run.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const std::uint64_t x = messages[a].date;
    const std::uint64_t y = messages[b].date;
    if ((x == 0) != (y == 0)) return y == 0;
    return x < y;
  });
  std::size_t at = 0;
  while (at < order.size()) {
    // One table per month.
    const std::uint64_t month = messages[order[at]].date / 100000000u;
    std::size_t end = at;
    while (end < order.size() && messages[order[end]].date / 100000000u == month) ++end;
    out.append("<h2>");
    if (month == 0) {
      out.append("No date");
    } else {
      std::array<char, 16> text{};
      std::snprintf(text.data(), text.size(), "%04u-%02u", static_cast<unsigned>(month / 100),
                    static_cast<unsigned>(month % 100));
      out.append(text.data());
    }
    out.append(" (").append(htmlNumber(end - at)).append(")</h2>\n<table>\n<thead><tr><th>Date</th>"
                                                     "<th>From</th><th>Subject</th><th>File</th>"
                                                     "</tr></thead>\n<tbody>\n");
    for (; at < end; ++at) {
      const HtmlMessageEntry& m = messages[order[at]];
      messageRow(out, m, files[m.file], catalogue.author(m),
                 catalogue.subject(m), true);
      page.flush();
    }
    out.append("</tbody>\n</table>\n");
  }
  if (order.empty()) out.append("<p>No messages.</p>\n");
}

void writeAuthorIndex(HtmlPage& page, const HtmlCatalogue& catalogue) {
  const std::vector<HtmlFileEntry>& files = catalogue.files();
  const std::vector<HtmlMessageEntry>& messages = catalogue.messages();
  std::string& out = page.text();
  auto folded = [](std::string_view text) {
    std::string key(text);
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
  };
  std::vector<std::pair<std::string, std::uint32_t>> order;
  order.reserve(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const HtmlMessageEntry& m = messages[i];
    order.emplace_back(folded(catalogue.author(m)), static_cast<std::uint32_t>(i));
  }
  // By name without regard to case, the same name together, then by date.
  std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const HtmlMessageEntry& x = messages[a.second];
    const HtmlMessageEntry& y = messages[b.second];
    const std::string_view xn = catalogue.author(x);
    const std::string_view yn = catalogue.author(y);
    if (xn != yn) return xn < yn;
    if ((x.date == 0) != (y.date == 0)) return y.date == 0;
    return x.date < y.date;
  });
  // The list of authors first, each a link to its part of the page.
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  for (std::size_t at = 0; at < order.size();) {
    const HtmlMessageEntry& first = messages[order[at].second];
    const std::string_view name = catalogue.author(first);
    std::size_t end = at;
    while (end < order.size()) {
      const HtmlMessageEntry& m = messages[order[end].second];
      if (catalogue.author(m) != name) break;
      ++end;
    }
    groups.emplace_back(at, end);
    at = end;
  }
  auto authorName = [&](std::size_t at) {
    const HtmlMessageEntry& m = messages[order[at].second];
    return catalogue.author(m);
  };
  if (groups.empty()) out.append("<p>No messages.</p>\n");
  if (!groups.empty()) {
    out.append("<ul class=\"authors\">\n");
    for (std::size_t g = 0; g < groups.size(); ++g) {
      out.append("<li><a href=\"#a").append(htmlNumber(g + 1)).append("\">");
      const std::string_view name = authorName(groups[g].first);
      if (name.empty())
        out.append("(no name)");
      else
        appendHtmlCabinetText(out, name);
      out.append("</a> (").append(htmlNumber(groups[g].second - groups[g].first)).append(")</li>\n");
      page.flush();
    }
    out.append("</ul>\n");
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    out.append("<h2 id=\"a").append(htmlNumber(g + 1)).append("\">");
    const std::string_view name = authorName(groups[g].first);
    if (name.empty())
      out.append("(no name)");
    else
      appendHtmlCabinetText(out, name);
    out.append("</h2>\n<table>\n<thead><tr><th>Date</th><th>Subject</th><th>File</th></tr>"
               "</thead>\n<tbody>\n");
    for (std::size_t at = groups[g].first; at < groups[g].second; ++at) {
      const HtmlMessageEntry& m = messages[order[at].second];
      messageRow(out, m, files[m.file], {}, catalogue.subject(m), false);
      page.flush();
    }
    out.append("</tbody>\n</table>\n");
  }
}

}  // namespace fileclerk
