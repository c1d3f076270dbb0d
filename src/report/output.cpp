// The output sink and its layout.
#include "report/output.h"

#include "report/charset.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace fileclerk {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

OutputSink::~OutputSink() { flush(); }

void OutputSink::toFd(int fd) {
  flush();
  fd_ = fd;
  memory_ = nullptr;
  buffering_ = true;
  buffer_.resize(kBufferSize);
  used_ = 0;
  failed_ = false;
  failure_ = 0;
  brokenPipe_ = false;
  written_ = 0;
  terminal_ = platform::isTerminal(fd);
  visibleControls_ = terminal_;
}

void OutputSink::toMemory(std::string* target, bool buffered) {
  flush();
  fd_ = -1;
  memory_ = target;
  buffering_ = buffered && target != nullptr;
  if (buffering_) buffer_.resize(kBufferSize);
  used_ = 0;
  failed_ = false;
  failure_ = 0;
  brokenPipe_ = false;
  written_ = 0;
  terminal_ = false;
  visibleControls_ = false;
}

void OutputSink::drain() {
  emit(buffer_.data(), used_);
  used_ = 0;
}

void OutputSink::emit(const char* data, std::size_t size) {
  if (memory_ != nullptr)
    memory_->append(data, size);
  else
    writeOut(data, size);
}

void OutputSink::writeOut(const char* data, std::size_t size) {
  std::size_t off = 0;
  while (off < size && !failed_) {
    const std::int64_t n = platform::writeSome(fd_, data + off, size - off);
    if (n <= 0) {
      failed_ = true;
      // A write of nothing at all is a full device as far as the run goes.
      failure_ = n < 0 ? errno : ENOSPC;
      if (platform::writeErrorKind(failure_) == platform::WriteError::ClosedPipe) brokenPipe_ = true;
      break;
    }
    off += static_cast<std::size_t>(n);
  }
}

void OutputSink::putSlow(const char* data, std::size_t n) {
  if (visibleControls_) {
    std::string visible;
    appendVisible(visible, {data, n}, controlStyleFor(encoding_));
    putBytes(visible.data(), visible.size());
    return;
  }
  putBytes(data, n);
}

void OutputSink::putBytes(const char* data, std::size_t n) {
  written_ += n;
  if (memory_ != nullptr && !buffering_) {
    memory_->append(data, n);
    return;
  }
  if (!buffering_ || failed_) return;
  while (n > 0) {
    if (used_ == buffer_.size()) drain();
    if (failed_) return;
    // A whole buffer's worth into an empty buffer, with more behind it, is
    // written from where it is: the same writes at the same moments as
    // through the buffer (a full buffer is written when more comes).
    if (used_ == 0 && n > buffer_.size()) {
      emit(data, buffer_.size());
      data += buffer_.size();
      n -= buffer_.size();
      continue;
    }
    std::size_t take = std::min(n, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, data, take);
    used_ += take;
    data += take;
    n -= take;
  }
}

namespace {

bool isC0OrDel(unsigned char b) { return (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F; }

// The visible form of the control character c: a C0 control, DEL, or a C1
// control (0x80 to 0x9F) as ESC and its seven-bit partner.
void appendControl(std::string& out, unsigned char c, ControlStyle style) {
  if (c >= 0x80) {
    appendControl(out, 0x1B, style);
    out += static_cast<char>(c - 0x40);
    return;
  }
  if (style == ControlStyle::Caret) {
    out += '^';
    out += static_cast<char>(c ^ 0x40);
    return;
  }
  // U+2400 + c, and U+2421 for DEL.
  out += "\xE2\x90";
  out += static_cast<char>(c == 0x7F ? 0xA1 : 0x80 + c);
}

}  // namespace

ControlStyle controlStyleFor(TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 ? ControlStyle::Pictures : ControlStyle::Caret;
}

void appendVisible(std::string& out, std::string_view bytes, ControlStyle style) {
  // What stands as it is goes out a run at a time, up to the next control.
  std::size_t plain = 0;
  const auto control = [&](std::size_t at, std::size_t next, unsigned char c) {
    out.append(bytes.substr(plain, at - plain));
    appendControl(out, c, style);
    plain = next;
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      if (isC0OrDel(b)) control(i, i + 1, b);
      ++i;
      continue;
    }
    const std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 2 && b == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) <= 0x9F) {
      control(i, i + 2, static_cast<unsigned char>(bytes[i + 1]));  // U+0080 to U+009F
    } else if (length == 0 && b <= 0x9F) {
      control(i, i + 1, b);  // a stray C1 byte
    }
    // Any other sequence, and a stray byte from 0xA0 up, stays as it is.
    i += length != 0 ? length : 1;
  }
  out.append(bytes.substr(plain));
}

// Cabinet text for a terminal: its control characters in their visible
// form, the rest converted as text() converts it. The C1 controls are those
// of the output: in UTF-8 the five bytes that become U+0081, U+008D, U+008F,
// U+0090 and U+009D; in /ANSI every byte from 0x80 to 0x9F, which a terminal
// of an ISO 8859 character set takes for a control; none in code page 437,
// whose letters stand there.
void OutputSink::textVisible(std::string_view bytes) {
  const ControlStyle style = controlStyleFor(encoding_);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  // What stands as it is goes out a run at a time, up to the next byte that
  // changes.
  std::size_t plain = 0;
  const auto upTo = [&](std::size_t at) {
    out.append(bytes.substr(plain, at - plain));
    plain = at + 1;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (isC0OrDel(b)) {
      upTo(i);
      appendControl(out, b, style);
    } else if (b < 0x80 || encoding_ == TextEncoding::Cp437) {
      // as it is
    } else if (encoding_ == TextEncoding::Ansi) {
      if (b <= 0x9F) {
        upTo(i);
        appendControl(out, b, style);
      }
    } else {
      upTo(i);
      const Utf8Form& form = CP1252_UTF8[b - 0x80u];
      if (form.size == 2 && form.bytes[0] == '\xC2' &&
          static_cast<unsigned char>(form.bytes[1]) <= 0x9F) {
        appendControl(out, static_cast<unsigned char>(form.bytes[1]), style);
      } else {
        out.append(form.bytes.data(), form.size);
      }
    }
  }
  out.append(bytes.substr(plain));
  putBytes(out.data(), out.size());
}

void OutputSink::text(std::string_view bytes) {
  if (visibleControls_) {
    textVisible(bytes);
    return;
  }
  if (encoding_ != TextEncoding::Utf8) {
    put(bytes.data(), bytes.size());
    return;
  }
  if (!buffering_) {
    // Into memory (or nowhere) unbuffered: through a small piece at a time.
    std::array<char, 3 * 256> piece{};
    while (!bytes.empty()) {
      const std::size_t take = std::min(bytes.size(), piece.size() / 3);
      putBytes(piece.data(), cp1252ToUtf8(bytes.data(), take, piece.data()));
      bytes.remove_prefix(take);
    }
    return;
  }
  // Straight into the buffer, as much at a time as surely fits.
  while (!bytes.empty()) {
    if (buffer_.size() - used_ < 3 * 64) drain();
    const std::size_t take = std::min(bytes.size(), (buffer_.size() - used_) / 3);
    const std::size_t made = cp1252ToUtf8(bytes.data(), take, buffer_.data() + used_);
    used_ += made;
    written_ += made;
    bytes.remove_prefix(take);
  }
}

namespace {

// A run of one glyph in one style, ready to be written in pieces.
struct GlyphRun {
  std::array<char, 192> bytes{};
  std::size_t glyphSize = 1;
  std::size_t glyphsHeld = 0;
};

constexpr std::array<Glyph, 5> kGlyphs = {Glyph::DoubleRule, Glyph::SingleRule, Glyph::Branch,
                                          Glyph::Corner, Glyph::Vertical};
constexpr std::array<GlyphStyle, 3> kStyles = {GlyphStyle::Unicode, GlyphStyle::Cp437,
                                               GlyphStyle::Ascii};

std::array<GlyphRun, kGlyphs.size() * kStyles.size()> makeGlyphRuns() {
  std::array<GlyphRun, kGlyphs.size() * kStyles.size()> runs{};
  for (std::size_t s = 0; s < kStyles.size(); ++s) {
    for (std::size_t g = 0; g < kGlyphs.size(); ++g) {
      GlyphRun& run = runs[s * kGlyphs.size() + g];
      const std::string_view text = glyphText(kGlyphs[g], kStyles[s]);
      run.glyphSize = text.size();
      run.glyphsHeld = run.bytes.size() / text.size();
      for (std::size_t i = 0; i < run.glyphsHeld; ++i)
        std::memcpy(run.bytes.data() + i * text.size(), text.data(), text.size());
    }
  }
  return runs;
}

// Built once: a rule is written for every message, tree lines for every
// line of a thread map.
const auto kGlyphRuns = makeGlyphRuns();

const GlyphRun& runOf(Glyph glyph, GlyphStyle style) {
  const std::size_t s = style == GlyphStyle::Unicode ? 0 : style == GlyphStyle::Cp437 ? 1 : 2;
  std::size_t g = 0;
  switch (glyph) {
    case Glyph::DoubleRule: g = 0; break;
    case Glyph::SingleRule: g = 1; break;
    case Glyph::Branch: g = 2; break;
    case Glyph::Corner: g = 3; break;
    case Glyph::Vertical: g = 4; break;
  }
  return kGlyphRuns[s * kGlyphs.size() + g];
}

}  // namespace

void OutputSink::glyphRun(Glyph glyph, std::size_t count) {
  const GlyphRun& run = runOf(glyph, glyphStyle_);
  while (count > 0) {
    std::size_t take = std::min(count, run.glyphsHeld);
    // No drawing character is a control, in any style: shown as on a
    // terminal, a run stays as it is and need not be looked through.
    if (visibleControls_)
      putBytes(run.bytes.data(), take * run.glyphSize);
    else
      put(run.bytes.data(), take * run.glyphSize);
    count -= take;
  }
}

void OutputSink::blanks(std::size_t count) {
  static constexpr std::string_view kBlanks = "                                ";
  while (count > 0) {
    std::size_t take = std::min(count, kBlanks.size());
    // Blanks, like drawing characters, need no looking through.
    if (visibleControls_)
      putBytes(kBlanks.data(), take);
    else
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
  if (buffering_ && used_ > 0 && !failed_) drain();
  return !failed_;
}

void OutputSink::setLayout(const OutputLayout& layout) {
  margin_.assign(static_cast<std::size_t>(layout.margin < 0 ? 0 : layout.margin), ' ');
  lineLength_ = static_cast<std::uint16_t>(layout.lineLength);
  encoding_ = layout.encoding;
  glyphStyle_ = layout.glyphs;
}

}  // namespace fileclerk
