// The message text processing: clean-up, "@" control sequences and line
// joining, then the export preparation or the word wrap, and the printing of
// a message text under its rule. Every step is one forward pass over the
// text, so the work is linear in its length; the result is the same as
// editing the text in place byte by byte.
#include "report/message_text.h"

#include <cstddef>
#include <string_view>

#include "report/output.h"

namespace fileclerk {

namespace {

constexpr char LINE_END = '\n';
constexpr char CR = '\r';
constexpr char END_MARK = 26;
constexpr char TAB = '\t';
constexpr std::size_t TAB_WIDTH = 8;

// Removes every end mark and every CR that stands before an LF. A removal
// brings the next byte into view, and that byte is still unprocessed, so the
// test of "the next byte" looks at the original text: CR 26 LF keeps its CR,
// 26 CR LF loses both. Writes behind the read position.
void cleanUp(WorkBuffer& text) {
  const std::size_t n = text.size();
  std::size_t out = 0;
  for (std::size_t in = 0; in < n; ++in) {
    const char b = text[in];
    if (b == END_MARK) continue;
    if (b == CR && in + 1 < n && text[in + 1] == LINE_END) continue;
    text[out++] = b;
  }
  text.resize(out);
}

bool isBlankOrTab(char b) { return b == ' ' || b == TAB; }

// Carries out "@@", "@l" and "@b" and joins the lines of a paragraph. Every
// case writes at most as many bytes as it reads, so the output is written
// behind the read position; "the byte before" is the last byte written and
// "the next byte" the next one not yet read.
void controlSequences(WorkBuffer& text, bool joinLines) {
  const std::size_t n = text.size();
  std::size_t in = 0;
  std::size_t out = 0;
  bool suspended = false;
  while (in < n) {
    const char b = text[in];
    if (b == LINE_END) {
      const bool hasNext = in + 1 < n;
      const char next = hasNext ? text[in + 1] : '\0';
      text[out++] = LINE_END;
      if (in + 2 < n && next == '@' && text[in + 2] == 'b') {
        // A line end followed by "@b" is protected from joining; the "@b" goes.
        in += 3;
        continue;
      }
      const bool first = out == 1;
      const bool afterLineEnd = !first && text[out - 2] == LINE_END;
      const bool keep = afterLineEnd || (hasNext && (isBlankOrTab(next) || next == LINE_END));
      // A blank line and an indented line keep their line ends; so does a
      // line end at the very start of the text.
      if (!keep && joinLines && !suspended && !first) text[out - 1] = ' ';
      ++in;
      continue;
    }
    if (b == '@' && in + 1 < n) {
      const char code = text[in + 1];
      if (code == '@') {
        // The remaining "@" never starts a sequence.
        text[out++] = '@';
        in += 2;
        continue;
      }
      if (code == 'l') {
        suspended = !suspended;
        in += 2;
        continue;
      }
      if (code == 'b') {
        in += 2;
        if (in < n && text[in] == LINE_END) {
          // "@b" before a line end: the line end and all that follow it
          // directly stay, none of them joined.
          while (in < n && text[in] == LINE_END) text[out++] = text[in++];
        } else {
          text[out++] = LINE_END;
        }
        continue;
      }
    }
    text[out++] = b;
    ++in;
  }
  text.resize(out);
}

// Expands tabs to blanks by column and doubles every double quote, so that
// the text can stand inside a quoted export field.
void prepareForExport(WorkBuffer& text) {
  std::size_t extra = 0;
  for (char b : text) extra += b == '"' ? 1 : b == TAB ? TAB_WIDTH - 1 : 0;
  if (extra == 0) return;
  WorkBuffer result;
  result.reserve(text.size() + extra);
  std::size_t column = 0;
  for (char b : text) {
    if (b == TAB) {
      const std::size_t fill = TAB_WIDTH - column % TAB_WIDTH;
      result.append(fill, ' ');
      column += fill;
    } else if (b == '"') {
      // The pair takes one column, as the single quote did.
      result.append(2, '"');
      ++column;
    } else {
      result.push_back(b);
      column = b == LINE_END ? 0 : column + 1;
    }
  }
  text.swap(result);
}

// Breaks the text into lines of at most width columns. Breaks only insert a
// line end into the output or turn a blank into one, so every line starts at
// a position of the unbroken text: the output gets each finished line and the
// measuring and searching look at the text as read, as they would in place.
void wrapText(WorkBuffer& text, std::size_t width) {
  if (width == 0) return;
  const std::string_view src(text);
  const std::size_t n = src.size();
  WorkBuffer result;
  result.reserve(n + n / 32 + 16);
  std::size_t s = 0;
  while (s < n) {
    // Measure: tabs go to the next multiple of 8; a line end ends the walk.
    std::size_t column = 0;
    std::size_t j = 0;
    while (column < width && s + j < n && src[s + j] != LINE_END) {
      column = src[s + j] == TAB ? (column / TAB_WIDTH + 1) * TAB_WIDTH : column + 1;
      ++j;
    }
    const std::size_t stop = s + j;  // the first byte not walked
    if (column < width || (stop < n && src[stop] == LINE_END)) {
      // The line fits. The end of the text counts as a byte that does not
      // fit, so a last line that reaches the width goes on to be broken.
      const std::size_t end = stop < n ? stop + 1 : n;
      result.append(src.substr(s, end - s));
      s = end;
      continue;
    }
    // From the first byte that did not fit back to the second byte of the
    // line: a blank becomes the line end, a hyphen before that byte keeps
    // its place at the end of the line.
    std::size_t p = stop;
    for (; p > s; --p) {
      const char c = p < n ? src[p] : '\0';
      if (c == ' ' || (c == '-' && p < stop)) break;
    }
    if (p > s && src[p] == ' ') {
      result.append(src.substr(s, p - s));
      result.push_back(LINE_END);
      s = p + 1;
    } else if (p > s) {
      result.append(src.substr(s, p + 1 - s));
      result.push_back(LINE_END);
      s = p + 1;
    } else {
      // No place to break: the line holds exactly the bytes walked.
      result.append(src.substr(s, j));
      result.push_back(LINE_END);
      s = stop;
    }
  }
  text.swap(result);
}

std::size_t textWidth() { return g_lineLength > 0 ? g_lineLength - 1u : 0u; }

}  // namespace

void prepareMessageText(WorkBuffer& text, OptionFlags options, bool joinLines) {
  // The text ends at its first NUL, wherever it came from.
  if (const std::size_t nul = text.find('\0'); nul != WorkBuffer::npos) text.resize(nul);
  cleanUp(text);
  controlSequences(text, joinLines);
  if (options & OPT_DB) {
    prepareForExport(text);
  } else if (options & OPT_WRAP) {
    wrapText(text, textWidth());
  }
}

void printMessageBody(WorkBuffer& text, OptionFlags options, bool joinLines) {
  prepareMessageText(text, options, joinLines);
  g_out.raw('\n');
  g_out.raw(g_margin);
  g_out.glyphs(Glyph::SingleRule, textWidth(), glyphStyleFor(options));
  g_out.raw("\n\n");
  if (options & OPT_WRAP) {
    // The margin before every line. A line is written whole whatever its
    // length.
    const std::string_view all(text);
    std::size_t start = 0;
    while (start < all.size()) {
      const std::size_t lineEnd = all.find(LINE_END, start);
      const std::size_t end = lineEnd == std::string_view::npos ? all.size() : lineEnd + 1;
      g_out.raw(g_margin);
      g_out.text(all.substr(start, end - start));
      start = end;
    }
  } else {
    g_out.text(text);
  }
  g_out.raw('\n');
}

}  // namespace fileclerk
