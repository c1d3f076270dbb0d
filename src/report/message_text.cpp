// The message text processing: clean-up, "@" control sequences and line
// joining, then the export preparation or the word wrap, and the printing of
// a message text under its rule. Every step is one forward pass over the
// text, so the work is linear in its length; the result is the same as
// editing the text in place byte by byte.
#include "report/message_text.h"

#include <string.h>  // memrchr

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "report/byte_scan.h"
#include "report/output.h"

namespace fileclerk {

namespace {

constexpr char LINE_END = '\n';
constexpr char CR = '\r';
constexpr char END_MARK = 26;
constexpr char TAB = '\t';
constexpr std::size_t TAB_WIDTH = 8;

// The result of a pass that makes the text longer is built here and swapped
// with the text: the two buffers trade places from message to message, so
// that after the first few texts no pass allocates.
WorkBuffer& scratchBuffer() {
  thread_local WorkBuffer scratch;
  scratch.clear();
  return scratch;
}

// Removes every end mark and every CR that stands before an LF, and ends the
// text at its first NUL. A removal brings the next byte into view, and that
// byte is still unprocessed, so the test of "the next byte" looks at the
// original text: CR 26 LF keeps its CR, 26 CR LF loses both. Writes behind
// the read position; the bytes between CRs, end marks and the NUL move as
// whole spans, found by one scan for all three.
void cleanUp(WorkBuffer& text) {
  char* const t = text.data();
  const std::size_t n = text.size();
  ByteScan<ByteClass<false, '\0', CR, END_MARK>> specials(t, n);
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < n) {
    const std::size_t stop = specials.from(in);
    if (out != in) std::memmove(t + out, t + in, stop - in);
    out += stop - in;
    if (stop == n) break;
    const char b = t[stop];
    if (b == '\0') break;
    if (b == CR && !(stop + 1 < n && t[stop + 1] == LINE_END)) t[out++] = b;
    in = stop + 1;
  }
  text.resize(out);
}

bool isBlankOrTab(char b) { return b == ' ' || b == TAB; }

// Carries out "@@", "@l" and "@b" and joins the lines of a paragraph. Every
// case writes at most as many bytes as it reads, so the output is written
// behind the read position; "the byte before" is the last byte written and
// "the next byte" the next one not yet read. The bytes between line ends and
// "@" signs move as whole spans.
void controlSequences(WorkBuffer& text, bool joinLines) {
  char* const t = text.data();
  const std::size_t n = text.size();
  ByteScan<ByteClass<false, LINE_END, '@'>> specials(t, n);
  std::size_t in = 0;
  std::size_t out = 0;
  bool suspended = false;
  while (in < n) {
    const std::size_t stop = specials.from(in);
    if (out != in) std::memmove(t + out, t + in, stop - in);
    out += stop - in;
    in = stop;
    if (in == n) break;
    const char b = t[in];
    if (b == LINE_END) {
      const bool hasNext = in + 1 < n;
      const char next = hasNext ? t[in + 1] : '\0';
      t[out++] = LINE_END;
      if (in + 2 < n && next == '@' && t[in + 2] == 'b') {
        // A line end followed by "@b" is protected from joining; the "@b" goes.
        in += 3;
        continue;
      }
      const bool first = out == 1;
      const bool afterLineEnd = !first && t[out - 2] == LINE_END;
      const bool keep = afterLineEnd || (hasNext && (isBlankOrTab(next) || next == LINE_END));
      // A blank line and an indented line keep their line ends; so does a
      // line end at the very start of the text.
      if (!keep && joinLines && !suspended && !first) t[out - 1] = ' ';
      ++in;
      continue;
    }
    // b is "@".
    if (in + 1 < n) {
      const char code = t[in + 1];
      if (code == '@') {
        // The remaining "@" never starts a sequence.
        t[out++] = '@';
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
        if (in < n && t[in] == LINE_END) {
          // "@b" before a line end: the line end and all that follow it
          // directly stay, none of them joined.
          while (in < n && t[in] == LINE_END) t[out++] = t[in++];
        } else {
          t[out++] = LINE_END;
        }
        continue;
      }
    }
    t[out++] = b;
    ++in;
  }
  text.resize(out);
}

// Breaks the text into lines of at most width columns. Breaks only insert a
// line end into the output or turn a blank into one, so every line starts at
// a position of the unbroken text: the output gets each finished line and the
// measuring and searching look at the text as read, as they would in place.
void wrapText(WorkBuffer& text, std::size_t width) {
  if (width == 0) return;
  const std::string_view src(text);
  const std::size_t n = src.size();
  WorkBuffer& result = scratchBuffer();
  result.reserve(n + n / 32 + 16);
  ByteScan<ByteClass<false, LINE_END, TAB>> specials(src.data(), n);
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
    if (first < s + window && src[first] == TAB) {
      column = 0;
      j = 0;
      while (column < width && s + j < n && src[s + j] != LINE_END) {
        column = src[s + j] == TAB ? (column / TAB_WIDTH + 1) * TAB_WIDTH : column + 1;
        ++j;
      }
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
    if (stop == n || src[stop] != ' ') {
      p = findLast<ByteClass<false, ' ', '-'>>(src.data(), s + 1, stop);
      if (p == stop) p = s;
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

}  // namespace

void prepareExportText(WorkBuffer& text, bool joinLines) {
  // The text ends at its first NUL, wherever it came from.
  cleanUp(text);
  controlSequences(text, joinLines);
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
