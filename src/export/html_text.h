// Text into HTML: the one place where text becomes markup-safe. Every byte
// from a file, a path or a name passes through appendHtmlEscaped on its way
// into a page of the archive, as the text of an element; nothing from a file
// is ever written as markup, an attribute value, a URL or a file name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fileclerk {

/// The character set of a text on its way into a page.
enum class HtmlSource : unsigned char {
  Utf8,    ///< paths and names of the platform (bytes that are no UTF-8 are replaced)
  Cp1252,  ///< cabinet text: Windows-1252, converted as report/charset.h does
};

/// Appends text to out as UTF-8 HTML text: & < > " ' as character
/// references, every control character but tab and line feed (C0, DEL, C1)
/// and every byte that is no part of a well-formed character as U+FFFD.
/// Safe as element text and as a quoted attribute value.
void appendHtmlEscaped(std::string& out, std::string_view text,
                       HtmlSource source = HtmlSource::Utf8);

/// Cabinet text (Windows-1252) as HTML text.
inline void appendHtmlCabinetText(std::string& out, std::string_view cp1252) {
  appendHtmlEscaped(out, cp1252, HtmlSource::Cp1252);
}

/// A one-line field (a subject, a name) as HTML text: escaped as
/// appendHtmlEscaped does, but every control character (tab, line feed and
/// carriage return among them, and the C1 controls) becomes a space, as a
/// line holds no breaks.
void appendHtmlLine(std::string& out, std::string_view text, HtmlSource source = HtmlSource::Utf8);

/// A one-line field of cabinet text (Windows-1252) as HTML text.
inline void appendHtmlCabinetLine(std::string& out, std::string_view cp1252) {
  appendHtmlLine(out, cp1252, HtmlSource::Cp1252);
}

/// The same with at most `most` characters of text, and an ellipsis after
/// a text that is cut (a title that tabs and bookmarks show whole).
void appendHtmlLineCut(std::string& out, std::string_view text, std::size_t most,
                       HtmlSource source = HtmlSource::Utf8);

/// The name of a page for the file at position index (1 for the first of
/// the run) found at path: the index in at least four digits, a hyphen, and
/// the last part of path in lower-case ASCII letters and digits, every other
/// run of bytes one hyphen, at most 40 of them ("0003-thread-thr.html").
/// Built from the path only, never from what the file holds; never empty,
/// never with a "/", never starting with a dot.
std::string htmlPageName(std::size_t index, std::string_view path);

}  // namespace fileclerk
