// The output sink and the process-wide layout settings.
#include "report/output.h"

#include "report/charset.h"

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
  // The database is always UTF-8, made from the untranslated text.
  if (options & (OPT_UTF8 | OPT_SQLITE)) return TextEncoding::Utf8;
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
