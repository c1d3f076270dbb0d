// The Windows-1252 to UTF-8 conversion.
#include "report/charset.h"

#include <array>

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
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      const Utf8Form& form = CP1252_UTF8[b - 0x80u];
      out.append(form.bytes.data(), form.size);
    }
  }
  return out;
}

}  // namespace fileclerk
