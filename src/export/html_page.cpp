// The frame of the archive's pages. The names in it are fileclerk's own:
// only the title (escaped by the caller) comes from a file.
#include "export/html_page.h"

#include <utility>

namespace fileclerk {

namespace {

// The links to the indexes, and to the pages before and after (names made
// by fileclerk, empty for none). The two lists of a page are named apart,
// so that a screen reader's list of landmarks tells them from each other.
void navigation(std::string& out, const HtmlNeighbours& n, std::string_view name) {
  out.append("<nav aria-label=\"").append(name).append("\"><ul>\n");
  out.append("<li><a href=\"").append(kIndexPage).append("\">Files</a></li>\n");
  out.append("<li><a href=\"").append(kByDatePage).append("\">By date</a></li>\n");
  out.append("<li><a href=\"").append(kByAuthorPage).append("\">By author</a></li>\n");
  out.append("<li><a href=\"").append(kBySubjectPage).append("\">By subject</a></li>\n");
  out.append("<li><a href=\"").append(kSearchPageName).append("\">Search</a></li>\n");
  if (!n.up.empty())
    out.append("<li><a href=\"").append(n.up).append("\">").append(n.upLabel).append("</a></li>\n");
  if (!n.previous.empty()) {
    out.append("<li><a rel=\"prev\" href=\"").append(n.previous).append("\">");
    out.append(n.previousLabel).append("</a></li>\n");
  }
  if (!n.next.empty()) {
    out.append("<li><a rel=\"next\" href=\"").append(n.next).append("\">");
    out.append(n.nextLabel).append("</a></li>\n");
  }
  out.append("</ul></nav>\n");
}

}  // namespace

bool HtmlPage::start(ArchiveFolder& folder, std::string_view title, std::string_view previous,
                     std::string_view next) {
  HtmlNeighbours neighbours;
  neighbours.previous = std::string(previous);
  neighbours.next = std::string(next);
  return start(folder, title, std::move(neighbours));
}

bool HtmlPage::start(ArchiveFolder& folder, std::string_view title, HtmlNeighbours neighbours,
                     std::string_view script, std::string_view heading) {
  if (!folder.create(file_)) return false;
  neighbours_ = std::move(neighbours);
  std::string& out = file_.text();
  // The policy of a page: its stylesheet from the archive and nothing else,
  // no script at all but on the search page, whose scripts are the
  // archive's own files.
  out.append(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'self'");
  if (!script.empty()) out.append("; script-src 'self'; form-action 'self'");
  out.append("; base-uri 'none'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  out.append(title);
  out.append("</title>\n<link rel=\"stylesheet\" href=\"").append(kStylesheet).append("\">\n");
  if (!script.empty()) out.append("<script src=\"").append(script).append("\" defer></script>\n");
  out.append("</head>\n<body>\n");
  navigation(out, neighbours_, "Archive");
  out.append("<main>\n<h1>").append(heading.empty() ? title : heading).append("</h1>\n");
  return true;
}

ArchiveFolder::File& HtmlPage::end() {
  std::string& out = file_.text();
  out.append("</main>\n");
  navigation(out, neighbours_, "Archive, end of page");
  out.append("<footer><p>Written by fileclerk.</p></footer>\n</body>\n</html>\n");
  return file_;
}

}  // namespace fileclerk
