// The output sink and the process-wide layout settings.
#include "report/output.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace fileclerk {

OutputSink g_out;
OutputSink g_err;
std::string g_margin;
std::uint16_t g_lineLength = 80;

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// Windows-1252 characters 0x80 to 0x9F. The five that it leaves open map to
// the control characters of the same number; 0xA0 to 0xFF are Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Appends the UTF-8 form of the Windows-1252 byte b (0x80 or above).
std::size_t encodeCp1252(unsigned char b, char* out) {
  char16_t cp = b < 0xA0 ? kCp1252High[b - 0x80u] : static_cast<char16_t>(b);
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

std::string_view glyphText(Glyph glyph, GlyphStyle style) {
  switch (style) {
    case GlyphStyle::Ascii:
      switch (glyph) {
        case Glyph::DoubleRule: return "=";
        case Glyph::SingleRule: return "-";
        case Glyph::Branch:
        case Glyph::Corner: return "+";
        case Glyph::Vertical: return "|";
      }
      break;
    case GlyphStyle::Unicode:
      switch (glyph) {
        case Glyph::DoubleRule: return "\u2550";
        case Glyph::SingleRule: return "\u2500";
        case Glyph::Branch: return "\u251C";
        case Glyph::Corner: return "\u2514";
        case Glyph::Vertical: return "\u2502";
      }
      break;
    case GlyphStyle::Cp437:
      switch (glyph) {
        case Glyph::DoubleRule: return "\xCD";
        case Glyph::SingleRule: return "\xC4";
        case Glyph::Branch: return "\xC3";
        case Glyph::Corner: return "\xC0";
        case Glyph::Vertical: return "\xB3";
      }
      break;
  }
  return "?";
}

}  // namespace

TextEncoding textEncodingFor(OptionFlags options) {
  if (options & OPT_UTF8) return TextEncoding::Utf8;
  if (options & OPT_ANSI) return TextEncoding::Ansi;
  if (options & OPT_CP437) return TextEncoding::Cp437;
  return TextEncoding::Utf8;
}

GlyphStyle glyphStyleFor(OptionFlags options) {
  if (options & OPT_ANSI) return GlyphStyle::Ascii;
  return textEncodingFor(options) == TextEncoding::Cp437 ? GlyphStyle::Cp437 : GlyphStyle::Unicode;
}

bool readerTranslates(OptionFlags options) {
  return textEncodingFor(options) == TextEncoding::Cp437;
}

OutputSink::~OutputSink() { flush(); }

void OutputSink::toFd(int fd) {
  flush();
  fd_ = fd;
  memory_ = nullptr;
  buffer_.resize(kBufferSize);
  used_ = 0;
  failed_ = false;
  brokenPipe_ = false;
  written_ = 0;
}

void OutputSink::toMemory(std::string* target) {
  flush();
  fd_ = -1;
  memory_ = target;
  used_ = 0;
  failed_ = false;
  brokenPipe_ = false;
  written_ = 0;
}

void OutputSink::drain() {
  std::size_t off = 0;
  while (off < used_ && !failed_) {
    ssize_t n = ::write(fd_, buffer_.data() + off, used_ - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      if (n < 0 && errno == EPIPE) brokenPipe_ = true;
      break;
    }
    off += static_cast<std::size_t>(n);
  }
  used_ = 0;
}

void OutputSink::put(const char* data, std::size_t n) {
  written_ += n;
  if (memory_) {
    memory_->append(data, n);
    return;
  }
  if (fd_ < 0 || failed_) return;
  while (n > 0) {
    if (used_ == buffer_.size()) drain();
    if (failed_) return;
    std::size_t take = std::min(n, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, data, take);
    used_ += take;
    data += take;
    n -= take;
  }
}

void OutputSink::raw(std::string_view bytes) { put(bytes.data(), bytes.size()); }

void OutputSink::raw(char c) { put(&c, 1); }

void OutputSink::text(std::string_view bytes) {
  if (encoding_ != TextEncoding::Utf8) {
    put(bytes.data(), bytes.size());
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) continue;
    if (i > start) put(bytes.data() + start, i - start);
    std::array<char, 3> utf8{};
    put(utf8.data(), encodeCp1252(b, utf8.data()));
    start = i + 1;
  }
  if (start < bytes.size()) put(bytes.data() + start, bytes.size() - start);
}

void OutputSink::glyphs(Glyph glyph, std::size_t count, GlyphStyle style) {
  std::string_view g = glyphText(glyph, style);
  std::array<char, 192> run{};
  std::size_t per = run.size() / g.size();
  for (std::size_t i = 0; i < per; ++i) std::memcpy(run.data() + i * g.size(), g.data(), g.size());
  while (count > 0) {
    std::size_t take = std::min(count, per);
    put(run.data(), take * g.size());
    count -= take;
  }
}

void OutputSink::blanks(std::size_t count) {
  static constexpr std::string_view kBlanks = "                                ";
  while (count > 0) {
    std::size_t take = std::min(count, kBlanks.size());
    put(kBlanks.data(), take);
    count -= take;
  }
}

void OutputSink::format(const char* fmt, ...) {
  std::array<char, 256> small{};
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(small.data(), small.size(), fmt, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < small.size()) {
    put(small.data(), static_cast<std::size_t>(n));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  va_start(args, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  va_end(args);
  put(big.data(), static_cast<std::size_t>(n));
}

bool OutputSink::flush() {
  if (fd_ >= 0 && used_ > 0 && !failed_) drain();
  return !failed_;
}

void configureOutput(OptionFlags options, int margin, int lineLength) {
  g_margin.assign(static_cast<std::size_t>(margin < 0 ? 0 : margin), ' ');
  g_lineLength = static_cast<std::uint16_t>(lineLength);
  g_out.setEncoding(textEncodingFor(options));
}

}  // namespace fileclerk
