// HTML escaping and the names of the archive's pages.
#include "export/html_text.h"

#include <array>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/paths.h"
#include "report/charset.h"

namespace fileclerk {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// What a byte below 0x80 becomes: itself (an empty form), a reference, or
// U+FFFD.
constexpr std::array<std::string_view, 128> makeAsciiForms() {
  std::array<std::string_view, 128> forms{};
  for (std::size_t b = 0; b < 0x20; ++b) forms[b] = kReplacement;
  forms['\t'] = {};
  forms['\n'] = {};
  forms[0x7F] = kReplacement;
  forms['&'] = "&amp;";
  forms['<'] = "&lt;";
  forms['>'] = "&gt;";
  forms['"'] = "&quot;";
  forms['\''] = "&#39;";
  return forms;
}

constexpr std::array<std::string_view, 128> kAsciiForms = makeAsciiForms();

// The bytes that are copied as they are: 1, else 0 (every byte from 0x80 up
// is looked at).
constexpr std::array<unsigned char, 256> makePlain() {
  std::array<unsigned char, 256> plain{};
  for (std::size_t b = 0; b < 0x80; ++b) plain[b] = kAsciiForms[b].empty() ? 1 : 0;
  return plain;
}

constexpr std::array<unsigned char, 256> kPlain = makePlain();

// The end of the run of plain bytes from at. Most text is plain: with SSE2
// sixteen bytes are looked at in a step, where none is below 0x20 but a tab
// or a line feed, none is from 0x7F up (signed, those are below 0x20 too)
// and none is one of & < > " '. Texts are lines: a line feed must not end a
// step, or every line would be copied a byte at a time to its end.
std::size_t plainRunEnd(const char* data, std::size_t at, std::size_t n) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i quot = _mm_set1_epi8('"');
  const __m128i apos = _mm_set1_epi8('\'');
  while (at + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, feed));
    __m128i stop = _mm_andnot_si128(breaks, _mm_cmplt_epi8(v, space));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, del));
    stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)));
    stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, quot)));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, apos));
    const int mask = _mm_movemask_epi8(stop);
    if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    at += 16;
  }
#endif
  // The last bytes (or every byte, without SSE2).
  while (at < n && kPlain[static_cast<unsigned char>(data[at])] != 0) ++at;
  return at;
}

}  // namespace

void appendHtmlEscaped(std::string& out, std::string_view text, HtmlSource source) {
  const char* const data = text.data();
  const std::size_t n = text.size();
  std::size_t at = 0;
  while (at < n) {
    // A run of bytes that stay as they are, then one that does not.
    const std::size_t run = at;
    at = plainRunEnd(data, at, n);
    out.append(data + run, at - run);
    if (at == n) break;
    const auto b = static_cast<unsigned char>(data[at]);
    if (b < 0x80) {
      out.append(kAsciiForms[b]);
      ++at;
    } else if (source == HtmlSource::Cp1252) {
      // The five bytes that Windows-1252 leaves open are C1 controls.
      const Utf8Form& form = CP1252_UTF8[b - 0x80u];
      const bool c1 = form.size == 2 && static_cast<unsigned char>(form.bytes[0]) == 0xC2 &&
                      static_cast<unsigned char>(form.bytes[1]) < 0xA0;
      if (c1)
        out.append(kReplacement);
      else
        out.append(form.bytes.data(), form.size);
      ++at;
    } else {
      const std::size_t length = utf8SequenceLength(text, at);
      // C1 controls (U+0080 to U+009F) are C2 80 to C2 9F.
      const bool c1 = length == 2 && b == 0xC2 && static_cast<unsigned char>(data[at + 1]) < 0xA0;
      if (length != 0 && !c1)
        out.append(data + at, length);
      else
        out.append(kReplacement);
      at += length != 0 ? length : 1;
    }
  }
}

void appendHtmlLine(std::string& out, std::string_view text, HtmlSource source) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x20 || b == 0x7F) {
      line.push_back(' ');
    } else if (source == HtmlSource::Cp1252 && b >= 0x80 && b < 0xA0) {
      // The five bytes that Windows-1252 leaves open are C1 controls.
      const Utf8Form& form = CP1252_UTF8[b - 0x80u];
      const bool c1 = form.size == 2 && static_cast<unsigned char>(form.bytes[0]) == 0xC2 &&
                      static_cast<unsigned char>(form.bytes[1]) < 0xA0;
      line.push_back(c1 ? ' ' : static_cast<char>(b));
    } else if (source == HtmlSource::Utf8 && b == 0xC2 && at + 1 < text.size() &&
               static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      line.push_back(' ');
      ++at;
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
  appendHtmlEscaped(out, line, source);
}

void appendHtmlLineCut(std::string& out, std::string_view text, std::size_t most,
                       HtmlSource source) {
  std::size_t characters = 0;
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    const auto b = static_cast<unsigned char>(text[at]);
    // A character starts at every byte of Windows-1252, and at every byte
    // of UTF-8 that is no continuation byte.
    if (source == HtmlSource::Cp1252 || (b & 0xC0) != 0x80) {
      if (characters == most) break;
      ++characters;
    }
  }
  appendHtmlLine(out, text.substr(0, at), source);
  if (at < text.size()) out.append("&#8230;");
}

std::string htmlPageName(std::size_t index, std::string_view path) {
  std::array<char, 32> number{};
  std::snprintf(number.data(), number.size(), "%04zu-", index);
  std::string name = number.data();
  const std::string_view last = pathNamePart(path);
  constexpr std::size_t kMaxLetters = 40;
  const std::size_t start = name.size();
  bool gap = false;
  for (char c : last) {
    if (name.size() - start >= kMaxLetters) break;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    const bool upper = c >= 'A' && c <= 'Z';
    if (!letter && !upper) {
      gap = true;
      continue;
    }
    if (gap && name.size() > start) name.push_back('-');
    gap = false;
    name.push_back(upper ? static_cast<char>(c - 'A' + 'a') : c);
  }
  if (name.size() == start) name.append("file");
  name.append(".html");
  return name;
}

}  // namespace fileclerk
