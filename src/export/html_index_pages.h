// The three indexes of the HTML archive, each the main part of a page in
// its frame: the caller starts the page and puts it in place.
#pragma once

#include "export/html_catalogue.h"
#include "export/html_page.h"

namespace fileclerk {

/// index.html: the count of files, messages, damaged files and findings,
/// then the files by kind in a fixed order, by forum, in the order of the
/// run.
void writeFileIndex(HtmlPage& page, const HtmlCatalogue& catalogue);
/// by-date.html: every message by date, a table per month, the undated last.
void writeDateIndex(HtmlPage& page, const HtmlCatalogue& catalogue);
/// by-author.html: the list of authors, then each author's messages by date.
void writeAuthorIndex(HtmlPage& page, const HtmlCatalogue& catalogue);

}  // namespace fileclerk
