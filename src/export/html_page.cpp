// The frame of the archive's pages. The names in it are fileclerk's own:
// only the title (escaped by the caller) comes from a file.
#include "export/html_page.h"

namespace fileclerk {

namespace {

// The links to the indexes, and to the pages before and after (names made
// by fileclerk, empty for none).
void navigation(std::string& out, std::string_view previous, std::string_view next) {
  out.append("<nav><ul>\n<li><a href=\"").append(kIndexPage).append("\">Files</a></li>\n");
  out.append("<li><a href=\"").append(kByDatePage).append("\">Messages by date</a></li>\n");
  out.append("<li><a href=\"").append(kByAuthorPage).append("\">Messages by author</a></li>\n");
  if (!previous.empty()) {
    out.append("<li><a rel=\"prev\" href=\"").append(previous).append("\">Previous file</a></li>\n");
  }
  if (!next.empty()) {
    out.append("<li><a rel=\"next\" href=\"").append(next).append("\">Next file</a></li>\n");
  }
  out.append("</ul></nav>\n");
}

}  // namespace

bool HtmlPage::start(ArchiveFolder& folder, std::string_view title, std::string_view previous,
                     std::string_view next) {
  if (!folder.create(file_)) return false;
  previous_ = std::string(previous);
  next_ = std::string(next);
  std::string& out = file_.text();
  out.append(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  out.append(title);
  out.append("</title>\n<link rel=\"stylesheet\" href=\"").append(kStylesheet);
  out.append("\">\n</head>\n<body>\n");
  navigation(out, previous_, next_);
  out.append("<main>\n<h1>").append(title).append("</h1>\n");
  return true;
}

ArchiveFolder::File& HtmlPage::end() {
  std::string& out = file_.text();
  out.append("</main>\n");
  navigation(out, previous_, next_);
  out.append("<footer><p>Written by fileclerk.</p></footer>\n</body>\n</html>\n");
  return file_;
}

}  // namespace fileclerk
