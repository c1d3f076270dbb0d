// The output of a run: one sink that every report line, message text and
// export record goes through, carrying the layout that every printer reads
// (margin and line length). The sink knows the character set of the run and
// keeps three kinds of output apart: cabinet text (converted in the UTF-8
// mode), drawing characters (rules and tree lines, in one of three forms) and
// platform strings and literals (paths and labels, written as they are).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet/types.h"

namespace fileclerk {

/// How the bytes of cabinet text are written.
enum class TextEncoding {
  Utf8,   ///< bytes from 0x80 up as the UTF-8 form of their Windows-1252 character
  Cp437,  ///< as read; the readers have translated them to code page 437
  Ansi,   ///< as read, untranslated
};

/// How rules and tree lines are drawn.
enum class GlyphStyle {
  Unicode,  ///< box-drawing characters, in UTF-8
  Cp437,    ///< box-drawing bytes of code page 437
  Ascii,    ///< "=", "-", "+", "|"
};

/// The drawing characters, named by their code page 437 bytes.
enum class Glyph : std::uint8_t {
  DoubleRule = 205,  ///< U+2550, "="
  SingleRule = 196,  ///< U+2500, "-"
  Branch = 195,      ///< U+251C, "+"
  Corner = 192,      ///< U+2514, "+"
  Vertical = 179,    ///< U+2502, "|"
};

/// One drawing character in one style: its UTF-8, code page 437 or ASCII
/// bytes.
constexpr std::string_view glyphText(Glyph glyph, GlyphStyle style) {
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

/// How a control character is shown on a terminal: as its Unicode control
/// picture (U+2400 on; the UTF-8 output) or in caret form ("^["; the /ANSI
/// and /CP437 output). A C1 control is shown as its seven-bit equivalent,
/// ESC and a character: U+009B as "\u241B[" or "^[[".
enum class ControlStyle { Pictures, Caret };

/// The control style of output written in encoding.
ControlStyle controlStyleFor(TextEncoding encoding);

/// Appends bytes, a platform string (UTF-8 as a rule), to out with its
/// control characters in their visible form: C0 controls other than tab and
/// line end, DEL, and the C1 controls, be they UTF-8 encoded or stray bytes
/// 0x80 to 0x9F outside a UTF-8 sequence. Every other byte stays.
void appendVisible(std::string& out, std::string_view bytes, ControlStyle style);

/// The layout and the character set of a run's report output.
struct OutputLayout {
  int margin = 0;         ///< 0 to 20
  int lineLength = 80;    ///< 65 to 255
  TextEncoding encoding = TextEncoding::Utf8;
  GlyphStyle glyphs = GlyphStyle::Unicode;
};

/// A buffered writer to a file descriptor or to a string in memory. Write
/// errors are remembered, not reported: the driver asks failed() at the end.
/// On a terminal, nothing that it writes can drive the terminal: control
/// characters are written in a visible form (see ControlStyle). Into a file
/// or a pipe every byte goes out as it is given.
class OutputSink {
 public:
  OutputSink() = default;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;
  ~OutputSink();

  /// Writes to fd, which the caller keeps open until after flush(). Control
  /// characters are shown visibly when fd is a terminal.
  void toFd(int fd);
  /// Whether the sink writes to a terminal.
  bool terminal() const { return terminal_; }
  /// Shows control characters in their visible form, or writes them as they
  /// are; toFd chooses by whether the target is a terminal.
  void setVisibleControls(bool on) { visibleControls_ = on; }
  bool visibleControls() const { return visibleControls_; }
  /// Appends to target (tests and fuzzers); target must outlive the sink's use.
  /// Buffered, what is written collects in the sink's buffer as for a file
  /// and goes to target a buffer at a time: target is whole only after
  /// flush() (or toMemory, toFd, the destructor). The buffer stays with the
  /// sink when it is pointed at the next target.
  void toMemory(std::string* target, bool buffered = false);
  void setEncoding(TextEncoding encoding) { encoding_ = encoding; }
  TextEncoding encoding() const { return encoding_; }
  void setGlyphStyle(GlyphStyle style) { glyphStyle_ = style; }
  GlyphStyle glyphStyle() const { return glyphStyle_; }
  /// Takes the margin, the line length, the character set and the drawing
  /// style of layout; they stay when the sink is pointed elsewhere.
  void setLayout(const OutputLayout& layout);
  /// 0 to 20 blanks written at the start of every report line and status
  /// line.
  const std::string& margin() const { return margin_; }
  /// 65 to 255; the text behind the margin is held to lineLength() - 1
  /// columns.
  std::size_t lineLength() const { return lineLength_; }

  /// A platform string or a literal: written as it is.
  void raw(std::string_view bytes) { put(bytes.data(), bytes.size()); }
  void raw(char c) { put(&c, 1); }
  /// What another sink of the same layout and the same choice of visible
  /// controls wrote into memory: every byte is in its final form already
  /// and goes out as it is.
  void prepared(std::string_view bytes) { putBytes(bytes.data(), bytes.size()); }
  /// Cabinet text: converted according to the encoding.
  void text(std::string_view bytes);
  /// count drawing characters in the sink's style.
  void glyphs(Glyph glyph, std::size_t count) {
    // A tree line of a thread map is one glyph per level of every line.
    if (count == 1) {
      raw(glyphText(glyph, glyphStyle_));
    } else {
      glyphRun(glyph, count);
    }
  }
  /// count blanks.
  void blanks(std::size_t count);
  /// value in decimal, filled in front with fill to at least width
  /// characters ("%0*u" or "%*u" without the formatting).
  void number(std::uint64_t value, std::size_t width = 0, char fill = '0') {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
      *--p = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (std::size_t length = static_cast<std::size_t>(end - p); length < width; ++length) {
      put(&fill, 1);
    }
    put(p, static_cast<std::size_t>(end - p));
  }
  /// printf-style formatting of numbers and literals (never of cabinet text).
  void format(const char* fmt, ...) __attribute__((format(FILECLERK_PRINTF_FORMAT, 2, 3)));

  /// Writes out what is buffered; false when any write of the sink failed.
  bool flush();
  bool failed() const { return failed_; }
  /// The errno of the first failed write, 0 when none failed.
  int failure() const { return failure_; }
  /// The reader of the output went away (a closed pipe): stop quietly.
  bool brokenPipe() const { return brokenPipe_; }
  /// Bytes handed to the sink since it was attached.
  std::uint64_t written() const { return written_; }

 private:
  // Most writes are a few bytes that fit the buffer: they are copied here,
  // without a call; the rest, and every write to memory unbuffered, go to
  // putSlow.
  void put(const char* data, std::size_t n) {
    if (buffering_ && n <= buffer_.size() - used_ && !visibleControls_) {
      // An empty view may carry a null pointer, which memcpy must not get.
      if (n != 0) std::memcpy(buffer_.data() + used_, data, n);
      used_ += n;
      written_ += n;
      return;
    }
    putSlow(data, n);
  }
  void putSlow(const char* data, std::size_t n);
  void putBytes(const char* data, std::size_t n);
  void textVisible(std::string_view bytes);
  void glyphRun(Glyph glyph, std::size_t count);
  void drain();
  // Hands size bytes to the target: written to the descriptor, or appended
  // to the string.
  void emit(const char* data, std::size_t size);
  void writeOut(const char* data, std::size_t size);

  int fd_ = -1;
  std::string* memory_ = nullptr;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  bool buffering_ = false;  // writes collect in buffer_: to a descriptor, or buffered to memory
  TextEncoding encoding_ = TextEncoding::Utf8;
  GlyphStyle glyphStyle_ = GlyphStyle::Unicode;
  std::string margin_;
  std::uint16_t lineLength_ = 80;
  bool failed_ = false;
  int failure_ = 0;
  bool brokenPipe_ = false;
  bool terminal_ = false;
  bool visibleControls_ = false;
  std::uint64_t written_ = 0;
};

}  // namespace fileclerk
