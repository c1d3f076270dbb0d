// Bare addresses, encoded words, dates and body encodings of the
// mbox export.
#include "export/mail_format.h"

#include <array>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "report/base64.h"

namespace fileclerk {

namespace {

// Turns names, addresses, dates and bodies into the text of mail headers and message bodies,
// keeping no state between calls. Header text first passes through oneLineText and is then tested
// by the small predicates here, which pick the simplest form a reader gives back unchanged: plain,
// quoted or encoded words. An address is either accepted as it stands or escaped into a local part
// under a fixed domain, and appendMailbox writes the address it is given without checking it. The
// body functions split on LF alone, so other line ends have to be converted before the call.
constexpr std::string_view kHex = "0123456789ABCDEF";

// Compares ranges by hand, so the answer does not depend on the locale and bytes from 0x80 up
// never count as letters.
bool isAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The characters of an atom (atext).
bool isAtext(unsigned char c) {
  if (isAlnum(c)) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

bool isDotAtom(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '.') {
      // The look back is in range, since a dot at index 0 was turned away above.
      if (text[i - 1] == '.') return false;
    } else if (!isAtext(c)) {
      return false;
    }
  }
  return true;
}

// Takes letters, digits and inner hyphens, up to the 63 bytes that DNS allows a label.
bool isDomainLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
    return false;
  for (char c : label)
    if (!isAlnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

bool isDomain(std::string_view domain) {
  if (domain.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = domain.find('.', start);
    // With no dot left, dot - start is a huge count that substr cuts to the end of the text. A dot
    // at the end leaves an empty last label, so "a.b." is refused.
    if (!isDomainLabel(domain.substr(start, dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Only text is folded to upper case; prefix has to be upper case already, or its letters never
// match.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

void appendHexEscape(std::string& out, unsigned char c) {
  out += '=';
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

// Words of atext separated by single blanks: a phrase that needs no quotes.
bool isPlainPhrase(std::string_view text) {
  // Turning away a blank at the front also makes text[i - 1] below safe.
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ') {
      if (text[i - 1] == ' ') return false;
    } else if (!isAtext(c)) {
      return false;
    }
  }
  return true;
}

// True for empty text; a tab counts as not printable.
bool isPrintableAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// Text that a reader could take for the start of an encoded word.
bool looksEncoded(std::string_view text) { return text.find("=?") != std::string_view::npos; }

// Encoded words of at most 45 bytes of text each (72 characters), never
// splitting a UTF-8 sequence, separated by a folding line break.
void appendEncodedWords(std::string& out, std::string_view utf8) {
  constexpr std::size_t kChunk = 45;
  std::size_t start = 0;
  // The body runs before the test, so empty text still gives one encoded word with nothing in it.
  do {
    std::size_t end = std::min(utf8.size(), start + kChunk);
    // Steps back while the next word would begin with a continuation byte: a two-byte character at
    // offsets 44 and 45 moves end from 45 to 44. Stopping at start + 1 keeps the loop going
    // forward even on a run of stray continuation bytes.
    while (end < utf8.size() && end > start + 1 &&
           (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
      --end;
    // A reader drops the white space between two neighbouring encoded words, so the fold adds no
    // blank to the text.
    if (start > 0) out += "\n ";
    out += "=?utf-8?b?";
    appendBase64(out, utf8.substr(start, end - start));
    out += "?=";
    start = end;
  } while (start < utf8.size());
}

struct CivilDate {
  int year;
  int month;
  int day;
};

// The year of a stamp counts from 1970, so 27 is 1997; month and day are taken over unchecked.
CivilDate civil(const DateStamp& s) { return {1970 + s.year, s.month, s.day}; }

// 0 for Sunday.
int weekday(const CivilDate& d) {
  // January and February count as the end of the year before, so that a leap day falls after them.
  // For 13 Feb 1997, y is 1996 and the sum 1996 + 499 - 19 + 4 + 3 + 13 = 2496, which leaves 4, a
  // Thursday. The month has to be 1 to 12, or the index leaves the table.
  static constexpr std::array<int, 12> kOffsets = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int y = d.month < 3 ? d.year - 1 : d.year;
  return (y + y / 4 - y / 100 + y / 400 + kOffsets[static_cast<std::size_t>(d.month - 1)] + d.day) %
         7;
}

// Fixed English names, as mail dates require, whatever the locale.
constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The blanks that oneLineText puts in: the length of a control character or
// line separator that starts at utf8[at], else 0.
std::size_t breakingCharacter(std::string_view utf8, std::size_t at) {
  const auto c = static_cast<unsigned char>(utf8[at]);
  if (c < 0x20 || c == 0x7F) return 1;
  // A lead byte that ends the text has nothing to be matched with and is kept as it is.
  if (at + 1 >= utf8.size()) return 0;
  const auto next = static_cast<unsigned char>(utf8[at + 1]);
  // C1 controls, U+0080 to U+009F, take two bytes in UTF-8.
  if (c == 0xC2 && next >= 0x80 && next <= 0x9F) return 2;
  if (c == 0xE2 && next == 0x80 && at + 2 < utf8.size() &&
      (utf8[at + 2] == '\xA8' || utf8[at + 2] == '\xA9'))
    return 3;
  return 0;
}

}  // namespace

std::string oneLineText(std::string_view utf8) {
  std::string out;
  // Each character is copied or shrinks to one blank, so the result never outgrows the input. CR
  // LF counts as two characters and gives two blanks.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = breakingCharacter(utf8, i);
    if (length == 0) {
      out += utf8[i++];
    } else {
      out += ' ';
      i += length;
    }
  }
  return out;
}

bool isInternetAddress(std::string_view text) {
  // The longest address that mail transport can carry.
  if (text.size() > 254) return false;
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos) return false;
  return isDotAtom(text.substr(0, at)) && isDomain(text.substr(at + 1));
}

std::string mailAddress(std::string_view address) {
  if (address.empty()) return std::string(kNoAddress);
  if (isInternetAddress(address)) return std::string(address);
  constexpr std::string_view kInternet = "INTERNET:";
  // Where the rest after the prefix is no valid address, the whole text, prefix included, is
  // escaped below, and its colon becomes "=3A".
  if (startsWithNoCase(address, kInternet) && isInternetAddress(address.substr(kInternet.size())))
    return std::string(address.substr(kInternet.size()));
  std::string out;
  out.reserve(address.size() + kUserDomain.size() + 8);
  // Commas and dots are treated alike, and the neighbours are looked at in the input, not in the
  // output. So "a..b" has no inner dot and becomes "a=2E=2Eb", which keeps the local part a valid
  // dot-atom.
  const auto isSeparator = [](char c) { return c == ',' || c == '.'; };
  for (std::size_t i = 0; i < address.size(); ++i) {
    const auto c = static_cast<unsigned char>(address[i]);
    if (isSeparator(address[i])) {
      const bool inner = i > 0 && i + 1 < address.size() && !isSeparator(address[i - 1]) &&
                         !isSeparator(address[i + 1]);
      if (inner) {
        out += '.';
      } else {
        appendHexEscape(out, c);
      }
    } else if (isAtext(c) && c != '=') {
      out += static_cast<char>(c);
    } else {
      appendHexEscape(out, c);
    }
  }
  out += '@';
  out += kUserDomain;
  return out;
}

void appendMailbox(std::string& out, std::string_view rawName, std::string_view address) {
  const std::string name = oneLineText(rawName);
  const std::string_view utf8Name = name;
  if (!utf8Name.empty()) {
    // "John Smith" goes out bare, while "J. Smith" is quoted, since a dot is no atom character.
    // Text holding "=?" takes neither form, because a reader might decode it.
    if (isPlainPhrase(utf8Name) && !looksEncoded(utf8Name)) {
      out += utf8Name;
    } else if (isPrintableAscii(utf8Name) && !looksEncoded(utf8Name)) {
      out += '"';
      for (char c : utf8Name) {
        // Inside a quoted string these two would end it or escape the next character.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
      out += '"';
    } else {
      appendEncodedWords(out, utf8Name);
    }
    out += ' ';
  }
  out += '<';
  out += address;
  out += '>';
}

void appendUnstructuredField(std::string& out, std::string_view name, std::string_view rawValue) {
  const std::string value = oneLineText(rawValue);
  const std::string_view utf8Value = value;
  out += name;
  out += ": ";
  // Blanks at either end could be lost in reading, so such a value is encoded. The limit is for
  // the whole line: "Subject" and ": " take 9 bytes, which leaves 989 for the value.
  const bool plain = isPrintableAscii(utf8Value) && !looksEncoded(utf8Value) &&
                     (utf8Value.empty() || (utf8Value.front() != ' ' && utf8Value.back() != ' ')) &&
                     name.size() + 2 + utf8Value.size() <= 998;
  if (plain) {
    out += utf8Value;
  } else {
    appendEncodedWords(out, utf8Value);
  }
  out += '\n';
}

// The stamp has to be valid, because weekday and the month name index tables by its month.
std::string mailDate(const DateStamp& stamp) {
  const CivilDate d = civil(stamp);
  std::array<char, 48> buf{};
  std::snprintf(buf.data(), buf.size(), "%s, %d %s %04d %02u:%02u:%02u -0000",
                kDays[static_cast<std::size_t>(weekday(d))], d.day,
                kMonths[static_cast<std::size_t>(d.month - 1)], d.year,
                static_cast<unsigned>(stamp.hour), static_cast<unsigned>(stamp.minute),
                static_cast<unsigned>(stamp.second));
  return buf.data();
}

std::string asctimeDate(const DateStamp& stamp) {
  const CivilDate d = civil(stamp);
  std::array<char, 48> buf{};
  // The day is padded with a blank, not a zero, so the third reads "Feb  3" and the columns stay
  // fixed.
  std::snprintf(buf.data(), buf.size(), "%s %s %2d %02u:%02u:%02u %04d",
                kDays[static_cast<std::size_t>(weekday(d))],
                kMonths[static_cast<std::size_t>(d.month - 1)], d.day,
                static_cast<unsigned>(stamp.hour), static_cast<unsigned>(stamp.minute),
                static_cast<unsigned>(stamp.second), d.year);
  return buf.data();
}

std::string rawStampText(const DateStamp& stamp) {
  std::array<char, 48> buf{};
  // Looks nothing up by month or day, so out-of-range fields print as plain numbers.
  std::snprintf(buf.data(), buf.size(), "%04d-%02u-%02u %02u:%02u:%02u", 1970 + stamp.year,
                static_cast<unsigned>(stamp.month), static_cast<unsigned>(stamp.day),
                static_cast<unsigned>(stamp.hour), static_cast<unsigned>(stamp.minute),
                static_cast<unsigned>(stamp.second));
  return buf.data();
}

bool needsQuotedPrintable(std::string_view body) {
  constexpr std::size_t kMaxLine = 998;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    // A last line without LF is measured too; an empty body gives false.
    if (end == std::string_view::npos) end = body.size();
    if (end - start > kMaxLine) return true;
    start = end + 1;
  }
  return false;
}

void appendQuotedPrintable(std::string& out, std::string_view body) {
  const std::size_t base = out.size();
  // Grows out to the upper bound, lets the encoder write in place, then cuts it to the count
  // returned. The pointer is taken after the first resize, which may move the text.
  out.resize(base + quotedPrintableBound(body.size()));
  out.resize(base + encodeQuotedPrintable(body, out.data() + base));
}

std::size_t encodeQuotedPrintable(std::string_view body, char* const begin) {
  constexpr std::size_t kMaxLine = 76;
  constexpr std::size_t kMaxColumn = kMaxLine - 1;  // room for a soft break's "="
  // The bytes that stand for themselves anywhere but at the start or the end
  // of a line.
  static constexpr std::array<bool, 256> kLiteral = [] {
    // Printable ASCII but "=", plus blank and tab. The exceptions at a line's start and end are
    // handled in the loop.
    std::array<bool, 256> table{};
    for (std::size_t c = 33; c <= 126; ++c) table[c] = c != '=';
    table[' '] = table['\t'] = true;
    return table;
  }();
  char* p = begin;
  const auto encode = [&p](unsigned char c) {
    *p++ = '=';
    *p++ = kHex[c >> 4];
    *p++ = kHex[c & 0x0F];
  };
  std::size_t i = 0;
  while (i < body.size()) {
    std::size_t lineEnd = body.find('\n', i);
    const bool hasEnd = lineEnd != std::string_view::npos;
    if (!hasEnd) lineEnd = body.size();
    std::size_t column = 0;
    const auto softBreak = [&p, &column] {
      *p++ = '=';
      *p++ = '\n';
      column = 0;
    };
    while (i < lineEnd) {
      // Breaks only while input is left on the line, so a line of exactly 75 literal characters
      // gets no soft break. With 80, 75 are written, then "=", then the other 5 on the next line.
      if (column >= kMaxColumn) softBreak();
      const auto c = static_cast<unsigned char>(body[i]);
      // At the start of a line "F" and ">" are written encoded, so that no
      // encoded line reads as "From " to a mailbox, quoted or not.
      if (column == 0 && (c == 'F' || c == '>')) {
        encode(c);
        column += 3;
        ++i;
        continue;
      }
      // A run of literal bytes, as far as the line and the column allow; a
      // blank or a tab that ends the line is encoded.
      std::size_t run = i;
      // Since column is below 75 here, the run may take at least one byte.
      const std::size_t limit = std::min(lineEnd, i + (kMaxColumn - column));
      while (run < limit && kLiteral[static_cast<unsigned char>(body[run])]) ++run;
      // Only the last blank is held back: "a" and two blanks become "a =20". The next pass finds
      // that blank alone, the run comes out empty, and it is encoded below.
      if (run == lineEnd && run > i && (body[run - 1] == ' ' || body[run - 1] == '\t')) --run;
      if (run > i) {
        std::memcpy(p, body.data() + i, run - i);
        p += run - i;
        column += run - i;
        i = run;
        continue;
      }
      // An escape must not be split: it still fits from column 72, ending at 75, but from 73 the
      // line is broken first.
      if (column + 3 > kMaxColumn) softBreak();
      encode(c);
      column += 3;
      ++i;
    }
    // A body that does not end in LF gets none added.
    if (hasEnd) {
      *p++ = '\n';
      ++i;
    }
  }
  return static_cast<std::size_t>(p - begin);
}

bool appendFlowed(std::string& out, std::string_view body) {
  constexpr std::size_t kWidth = 78;
  constexpr std::size_t kMaxLine = 998;
  // Remembered so that a failure halfway can take back the pieces already written.
  const std::size_t base = out.size();
  const auto stuffed = [](std::string_view text) {
    return !text.empty() && (text.front() == ' ' || text.front() == '>' || text.starts_with("From "));
  };
  // Tests each piece and not only the whole line, since a break can leave "From " or ">" at the
  // start of the next one.
  const auto piece = [&out, &stuffed](std::string_view text) {
    if (stuffed(text)) out += ' ';
    out += text;
    out += '\n';
  };
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(start, end - start);
    start = end + 1;
    // A blank at the end of a line would make its line end a soft break:
    // the blanks before a line end go (RFC 3676 has the writer drop them).
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    // Each piece ends in the blank after which it is broken; a word longer
    // than the width is a piece of its own, up to the blank that ends it.
    while (line.size() > kWidth) {
      // Looks for the last blank among the first 78 bytes, so a piece with its blank has at most
      // 78, before any stuffing. The line no longer ends in a blank, so something is left after
      // each cut.
      std::size_t cut = line.rfind(' ', kWidth - 1);
      if (cut == std::string_view::npos) cut = line.find(' ', kWidth);
      if (cut == std::string_view::npos) break;
      // Counts the closing blank and the stuffed one: a word of 997 bytes with its blank just
      // fits, one of 998 does not.
      if (cut + 1 + (stuffed(line) ? 1 : 0) > kMaxLine) {
        out.resize(base);
        return false;
      }
      piece(line.substr(0, cut + 1));
      line.remove_prefix(cut + 1);
    }
    if (line.size() + (stuffed(line) ? 1 : 0) > kMaxLine) {
      out.resize(base);
      return false;
    }
    // The last piece ends in no blank, which makes its line end a hard one. An empty line comes
    // through as a bare LF, and a last line without LF gets one.
    piece(line);
  }
  return true;
}

void appendMboxrdLines(std::string& out, std::string_view body) {
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    // The LF stays with its line, so a last line without one is copied as it is.
    end = end == std::string_view::npos ? body.size() : end + 1;
    const std::string_view line = body.substr(start, end - start);
    std::size_t quotes = 0;
    while (quotes < line.size() && line[quotes] == '>') ++quotes;
    // Quoting lines that already have quotes makes it reversible: ">From " becomes ">>From ", and
    // a reader takes one ">" off each.
    if (line.substr(quotes, 5) == "From ") out += '>';
    out += line;
    start = end;
  }
}

}  // namespace fileclerk
