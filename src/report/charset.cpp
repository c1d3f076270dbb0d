// The Windows-1252 to UTF-8 conversion.
#include "report/charset.h"

#include <array>
#include <cstring>

#include "report/byte_scan.h"

namespace fileclerk {

namespace {

// Windows-1252 characters 0x80 to 0x9F; 0xA0 to 0xFF are those of Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr Utf8Form utf8FormOf(unsigned char b) {
  const char16_t cp = b < 0xA0 ? kCp1252High[b - 0x80u] : static_cast<char16_t>(b);
  if (cp < 0x800) {
    return {2, {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}};
  }
  return {3,
          {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
           static_cast<char>(0x80 | (cp & 0x3F))}};
}

constexpr std::array<Utf8Form, 128> makeUtf8Forms() {
  std::array<Utf8Form, 128> forms{};
  for (unsigned b = 0x80; b <= 0xFF; ++b) forms[b - 0x80] = utf8FormOf(static_cast<unsigned char>(b));
  return forms;
}

}  // namespace

const std::array<Utf8Form, 128> CP1252_UTF8 = makeUtf8Forms();

std::string cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  cp1252ToUtf8(bytes, out);
  return out;
}

void cp1252ToUtf8(std::string_view bytes, std::string& out) {
  // Room for the longest form (3 bytes a character) first, cut to the
  // length written at the end; ASCII, most of any text, is found a block at
  // a time and copied in runs.
  out.resize(bytes.size() * 3);
  char* to = out.data();
  const char* from = bytes.data();
  const char* const end = from + bytes.size();
  while (from < end) {
    const std::size_t run = asciiRun(from, static_cast<std::size_t>(end - from));
    std::memcpy(to, from, run);
    to += run;
    from += run;
    if (from == end) break;
    const Utf8Form& form = CP1252_UTF8[static_cast<unsigned char>(*from) - 0x80u];
    std::memcpy(to, form.bytes.data(), 3);
    to += form.size;
    ++from;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace fileclerk
