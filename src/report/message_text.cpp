// The message text processing: clean-up, "@" control sequences and line
// joining, then the export preparation or the word wrap, and the printing of
// a message text under its rule. Every step is one forward pass over the
// text, so the work is linear in its length; the result is the same as
// editing the text in place byte by byte.
#include "report/message_text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "report/byte_scan.h"
#include "report/output.h"

namespace fileclerk {

namespace {

constexpr char LINE_END = '\n';
constexpr char CR = '\r';
constexpr char END_MARK = 26;
constexpr char TAB = '\t';
constexpr std::size_t TAB_WIDTH = 8;

bool isBlankOrTab(char b) { return b == ' ' || b == TAB; }

// The clean-up and the "@" control sequences with the joining of a
// paragraph's lines, in one pass. The clean-up removes every end mark and
// every CR that stands before an LF, and ends the text at its first NUL; the
// CR test looks at the original text, so CR 26 LF keeps its CR and 26 CR LF
// loses both. The control sequences are carried out on the cleaned text:
// "the next byte" is the next one that the clean-up keeps (found by skip),
// "the byte before" the last one written. Every step writes at most as many
// bytes as it reads, so the output is written behind the read position; the
// bytes between the special ones move as whole spans.
void cleanUpAndControls(WorkBuffer& text, bool joinLines) {
  char* const t = text.data();
  // The first NUL is found by the scan for the special bytes, as one of
  // them, rather than by a pass of its own: the text ends there. The looks
  // ahead may pass over it unknowing, but each compares the byte it finds
  // with a byte other than NUL and skips only end marks and CRs, so a NUL
  // reads as the end of the text to them as well.
  const std::size_t n = text.size();
  // The first byte at or after p that the clean-up keeps; n (or a NUL) when none.
  const auto skip = [&](std::size_t p) {
    while (p < n && (t[p] == END_MARK || (t[p] == CR && p + 1 < n && t[p + 1] == LINE_END))) ++p;
    return p;
  };
  ByteScan<ByteClass<false, LINE_END, '@', CR, END_MARK, '\0'>> specials(t, n);
  std::size_t in = 0;
  std::size_t out = 0;
  // The last byte written, kept here rather than read back: a byte load
  // from what a wide copy has just stored waits for the store.
  char last = '\0';
  bool suspended = false;
  while (in < n) {
    const std::size_t stop = specials.from(in);
    if (stop != in) last = t[stop - 1];
    if (out != in) std::memmove(t + out, t + in, stop - in);
    out += stop - in;
    in = stop;
    if (in == n) break;
    const char b = t[in];
    if (b == '\0') break;
    if (b == END_MARK) {
      ++in;
      continue;
    }
    if (b == CR) {
      if (in + 1 < n && t[in + 1] == LINE_END) {
        ++in;  // the line end behind it is taken at once
      } else {
        t[out++] = CR;
        last = CR;
        ++in;
        continue;
      }
    }
    if (t[in] == LINE_END) {
      const std::size_t nextAt = skip(in + 1);
      const bool hasNext = nextAt < n;
      const char next = hasNext ? t[nextAt] : '\0';
      const bool first = out == 0;
      const bool afterLineEnd = !first && last == LINE_END;
      t[out++] = LINE_END;
      last = LINE_END;
      if (next == '@') {
        if (const std::size_t codeAt = skip(nextAt + 1); codeAt < n && t[codeAt] == 'b') {
          // A line end followed by "@b" is protected from joining; the "@b" goes.
          in = codeAt + 1;
          continue;
        }
      }
      const bool keep = afterLineEnd || (hasNext && (isBlankOrTab(next) || next == LINE_END));
      // A blank line and an indented line keep their line ends; so does a
      // line end at the very start of the text.
      if (!keep && joinLines && !suspended && !first) {
        t[out - 1] = ' ';
        last = ' ';
      }
      ++in;
      continue;
    }
    // b is "@".
    if (const std::size_t codeAt = skip(in + 1); codeAt < n) {
      const char code = t[codeAt];
      if (code == '@') {
        // The remaining "@" never starts a sequence.
        t[out++] = '@';
        last = '@';
        in = codeAt + 1;
        continue;
      }
      if (code == 'l') {
        suspended = !suspended;
        in = codeAt + 1;
        continue;
      }
      if (code == 'b') {
        in = skip(codeAt + 1);
        if (in < n && t[in] == LINE_END) {
          // "@b" before a line end: the line end and all that follow it
          // directly stay, none of them joined.
          while (in < n && t[in] == LINE_END) {
            t[out++] = LINE_END;
            in = skip(in + 1);
          }
        } else {
          t[out++] = LINE_END;
        }
        last = LINE_END;
        continue;
      }
    }
    t[out++] = '@';
    last = '@';
    ++in;
  }
  text.resize(out);
}

// Breaks the text into lines of at most width columns. A break turns a
// blank into a line end, in place, or puts a line end between two bytes;
// either way every line starts at a position of the unbroken text, so the
// measuring and searching look at the text from the line's start on, where
// nothing has changed yet. The line ends put in are noted and made room for
// at the end, in one move of the text from the back; most texts, broken at
// blanks only, are not moved at all.
void wrapText(WorkBuffer& text, std::size_t width) {
  if (width == 0) return;
  char* t = text.data();
  const std::size_t n = text.size();
  std::vector<std::size_t> inserts;  // a line end goes before each of these bytes
  ByteScan<ByteClass<false, LINE_END, TAB>> specials(t, n);
  std::size_t s = 0;
  while (s < n) {
    // Measure: tabs go to the next multiple of 8; a line end ends the walk.
    // Without a tab every byte is one column, so the walk ends at the first
    // line end within width bytes, or after width bytes, or at the end of
    // the text. The first line end or tab tells which: a tab within the
    // width is walked over, a line end within it ends the line there.
    const std::size_t first = specials.from(s);
    const std::size_t window = std::min(width, n - s);
    std::size_t j = std::min(window, first - s);
    std::size_t column = j;
    if (first < s + window && t[first] == TAB) {
      column = 0;
      j = 0;
      while (column < width && s + j < n && t[s + j] != LINE_END) {
        column = t[s + j] == TAB ? (column / TAB_WIDTH + 1) * TAB_WIDTH : column + 1;
        ++j;
      }
    }
    const std::size_t stop = s + j;  // the first byte not walked
    if (column < width || (stop < n && t[stop] == LINE_END)) {
      // The line fits. The end of the text counts as a byte that does not
      // fit, so a last line that reaches the width goes on to be broken.
      s = stop < n ? stop + 1 : n;
      continue;
    }
    // From the first byte that did not fit back to the second byte of the
    // line: a blank becomes the line end, a hyphen before that byte keeps
    // its place at the end of the line.
    std::size_t p = stop;
    if (stop == n || t[stop] != ' ') {
      p = findLast<ByteClass<false, ' ', '-'>>(t, s + 1, stop);
      if (p == stop) p = s;
    }
    if (p > s && t[p] == ' ') {
      t[p] = LINE_END;
      s = p + 1;
    } else if (p > s) {
      inserts.push_back(p + 1);
      s = p + 1;
    } else {
      // No place to break: the line holds exactly the bytes walked.
      inserts.push_back(stop);
      s = stop;
    }
  }
  if (inserts.empty()) return;
  // Each line end put in moves the text behind it; the places only grow, so
  // from the back every span moves once, by the line ends before it.
  text.resize(n + inserts.size());
  t = text.data();
  std::size_t end = n;
  for (std::size_t i = inserts.size(); i-- > 0;) {
    const std::size_t at = inserts[i];
    std::memmove(t + at + i + 1, t + at, end - at);
    t[at + i] = LINE_END;
    end = at;
  }
}

}  // namespace

void prepareExportText(WorkBuffer& text, bool joinLines) {
  // The text ends at its first NUL, wherever it came from.
  cleanUpAndControls(text, joinLines);
}

void prepareReportText(WorkBuffer& text, bool joinLines, std::size_t wrapWidth) {
  prepareExportText(text, joinLines);
  if (wrapWidth != 0) wrapText(text, wrapWidth);
}

std::size_t reportTextWidth(const OutputSink& out) {
  return out.lineLength() > 0 ? out.lineLength() - 1u : 0u;
}

void printMessageBody(OutputSink& out, WorkBuffer& text, bool joinLines, bool wrap) {
  prepareReportText(text, joinLines, wrap ? reportTextWidth(out) : 0);
  out.raw('\n');
  out.raw(out.margin());
  out.glyphs(Glyph::SingleRule, reportTextWidth(out));
  out.raw("\n\n");
  if (wrap && !out.margin().empty()) {
    // The margin before every line. A line is written whole whatever its
    // length.
    const std::string_view all(text);
    std::size_t start = 0;
    while (start < all.size()) {
      const std::size_t lineEnd = all.find(LINE_END, start);
      const std::size_t end = lineEnd == std::string_view::npos ? all.size() : lineEnd + 1;
      out.raw(out.margin());
      out.text(all.substr(start, end - start));
      start = end;
    }
  } else {
    out.text(text);
  }
  out.raw('\n');
}

}  // namespace fileclerk
