// Tests of the output sink: the UTF-8 conversion of cabinet text into the
// buffer of a file descriptor and into memory, at every alignment and across
// buffer boundaries, and the drawing characters. (A failed write into a
// pipe and a terminal's visible controls are in output_posix_test.cpp.)
#include "report/output.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "report/charset.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

// The conversion byte by byte, as the rules state it.
std::string utf8ByteByByte(const std::string& text) {
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      const Utf8Form& form = CP1252_UTF8[b - 0x80u];
      out.append(form.bytes.data(), form.size);
    }
  }
  return out;
}

// What a sink attached to a file writes for the given calls.
template <typename Calls>
std::string throughFile(TextEncoding encoding, Calls calls) {
  test::TempDir dir;
  const std::string path = dir.file("out");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return {};
  {
    OutputSink sink;
    sink.toFd(fileno(file));
    sink.setEncoding(encoding);
    calls(sink);
    EXPECT_TRUE(sink.flush());
  }
  std::fclose(file);
  return test::readFile(path);
}

template <typename Calls>
std::string throughMemory(TextEncoding encoding, Calls calls) {
  std::string out;
  OutputSink sink;
  sink.toMemory(&out);
  sink.setEncoding(encoding);
  calls(sink);
  return out;
}

// The same into memory through the sink's buffer, as a worker writes a
// file's report; the target is whole once the sink is flushed.
template <typename Calls>
std::string throughBufferedMemory(TextEncoding encoding, Calls calls) {
  std::string out;
  OutputSink sink;
  sink.toMemory(&out, true);
  sink.setEncoding(encoding);
  calls(sink);
  EXPECT_TRUE(sink.flush());
  return out;
}

TEST(OutputSinkText, KnownCharacters) {
  const std::string text = "a\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xE9\xFFz";
  const std::string expected = "a\u20AC\u0081\u008D\u008F\u0090\u009D\u0178\u00A0\u00E9\u00FFz";
  EXPECT_EQ(throughFile(TextEncoding::Utf8, [&](OutputSink& s) { s.text(text); }), expected);
  EXPECT_EQ(throughMemory(TextEncoding::Utf8, [&](OutputSink& s) { s.text(text); }), expected);
  EXPECT_EQ(throughBufferedMemory(TextEncoding::Utf8, [&](OutputSink& s) { s.text(text); }),
            expected);
  // The other two encodings write the bytes as they are.
  EXPECT_EQ(throughFile(TextEncoding::Cp437, [&](OutputSink& s) { s.text(text); }), text);
  EXPECT_EQ(throughMemory(TextEncoding::Ansi, [&](OutputSink& s) { s.text(text); }), text);
  EXPECT_EQ(throughBufferedMemory(TextEncoding::Cp437, [&](OutputSink& s) { s.text(text); }), text);
}

TEST(OutputSinkText, EveryAlignmentOfHighBytes) {
  // One or two high bytes at each place of texts up to three words long,
  // after every length of ASCII already in the buffer.
  for (std::size_t length = 0; length <= 24; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (std::size_t run = 0; run <= 2 && at + run <= length; ++run) {
        std::string text(length, 'x');
        for (std::size_t k = 0; k < run; ++k) text[at + k] = static_cast<char>(0xE0 + k * 0x23);
        const std::string prefix(length % 9, '.');
        const std::string expected = prefix + utf8ByteByByte(text);
        auto calls = [&](OutputSink& s) {
          s.raw(prefix);
          s.text(text);
        };
        ASSERT_EQ(throughFile(TextEncoding::Utf8, calls), expected) << length << " " << at;
        ASSERT_EQ(throughMemory(TextEncoding::Utf8, calls), expected) << length << " " << at;
        ASSERT_EQ(throughBufferedMemory(TextEncoding::Utf8, calls), expected) << length << " " << at;
      }
    }
  }
}

TEST(OutputSinkText, LongRandomTextsAcrossTheBuffer) {
  // Texts longer than the buffer, mixed with small writes, so that the
  // conversion meets a nearly full buffer at every kind of place.
  std::mt19937 rng(41);
  for (unsigned round = 0; round < 6; ++round) {
    std::string text(70000 + rng() % 70000, '\0');
    const unsigned highShare = round * 20;  // percent
    for (char& c : text) {
      c = rng() % 100 < highShare ? static_cast<char>(0x80 + rng() % 128)
                                  : static_cast<char>(' ' + rng() % 95);
    }
    std::string expected;
    auto calls = [&](OutputSink& s) {
      std::size_t at = 0;
      while (at < text.size()) {
        const std::size_t take = std::min<std::size_t>(text.size() - at, 1 + rng() % 5000);
        s.raw("|");
        s.text(std::string_view(text).substr(at, take));
        at += take;
      }
    };
    std::mt19937 replay = rng;
    const std::string viaFile = throughFile(TextEncoding::Utf8, calls);
    rng = replay;
    const std::string viaMemory = throughMemory(TextEncoding::Utf8, calls);
    rng = replay;
    const std::string viaBuffer = throughBufferedMemory(TextEncoding::Utf8, calls);
    // The same pieces, converted byte by byte.
    rng = replay;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t take = std::min<std::size_t>(text.size() - at, 1 + rng() % 5000);
      expected += '|';
      expected += utf8ByteByByte(text.substr(at, take));
      at += take;
    }
    ASSERT_EQ(viaFile, expected) << "round " << round;
    ASSERT_EQ(viaMemory, expected) << "round " << round;
    ASSERT_EQ(viaBuffer, expected) << "round " << round;
  }
}

// A worker keeps one buffered sink for all its files: each output gets its
// own bytes, whole when the sink is pointed at the next (or at nothing),
// and a write larger than the buffer as well as glyphs, blanks and numbers
// go through the buffer as they go to a file.
TEST(OutputSinkText, ABufferedSinkPointedAtOneOutputAfterAnother) {
  const std::string big(200000, '\xe9');
  auto calls = [&](OutputSink& s, std::size_t k) {
    s.raw("file ");
    s.format("%zu: ", k);
    s.glyphs(Glyph::DoubleRule, 100 + k);
    s.blanks(40);
    s.text(std::string_view(big).substr(0, 30000 * k));
    s.raw(std::string(70000 * (k % 2), '-'));
    s.raw("\n");
  };
  std::string outputs[4];
  OutputSink sink;
  for (std::size_t k = 0; k < 4; ++k) {
    sink.toMemory(&outputs[k], true);
    calls(sink, k);
  }
  sink.toMemory(nullptr);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(outputs[k], throughFile(TextEncoding::Utf8, [&](OutputSink& s) { calls(s, k); }))
        << k;
    EXPECT_EQ(outputs[k], throughMemory(TextEncoding::Utf8, [&](OutputSink& s) { calls(s, k); }))
        << k;
  }
}

TEST(OutputSinkGlyphs, RunsOfEveryLengthInEveryStyle) {
  const struct {
    GlyphStyle style;
    Glyph glyph;
    const char* one;
  } cases[] = {
      {GlyphStyle::Unicode, Glyph::DoubleRule, "\u2550"}, {GlyphStyle::Unicode, Glyph::Vertical, "\u2502"},
      {GlyphStyle::Cp437, Glyph::SingleRule, "\xC4"},     {GlyphStyle::Cp437, Glyph::Corner, "\xC0"},
      {GlyphStyle::Ascii, Glyph::Branch, "+"},            {GlyphStyle::Ascii, Glyph::DoubleRule, "="},
  };
  for (const auto& c : cases) {
    for (std::size_t count : {0u, 1u, 63u, 64u, 65u, 191u, 192u, 193u, 254u, 1000u}) {
      std::string expected;
      for (std::size_t i = 0; i < count; ++i) expected += c.one;
      EXPECT_EQ(throughFile(TextEncoding::Utf8, [&](OutputSink& s) {
                              s.setGlyphStyle(c.style);
                              s.glyphs(c.glyph, count);
                            }),
                expected)
          << c.one << " x " << count;
    }
  }
}

// Numbers written without printf: the same characters as "%0*llu" and
// "%*llu", through the buffer of a file and into memory.
TEST(OutputSinkNumbers, SameAsPrintfForEveryWidthAndFill) {
  const std::uint64_t values[] = {0, 7, 10, 99, 100, 255, 1970, 2225, 65535, 4294967295u,
                                  UINT64_MAX};
  for (const std::uint64_t value : values) {
    for (const int width : {0, 1, 2, 3, 4, 19, 20, 21, 40}) {
      for (const char fill : {'0', ' '}) {
        std::array<char, 64> expected{};
        std::snprintf(expected.data(), expected.size(), fill == '0' ? "%0*llu" : "%*llu", width,
                      static_cast<unsigned long long>(value));
        const auto calls = [&](OutputSink& s) {
          s.raw('<');
          s.number(value, static_cast<std::size_t>(width), fill);
          s.raw('>');
        };
        const std::string want = std::string("<") + expected.data() + ">";
        EXPECT_EQ(throughFile(TextEncoding::Utf8, calls), want) << value << " " << width;
        EXPECT_EQ(throughMemory(TextEncoding::Utf8, calls), want) << value << " " << width;
      }
    }
  }
}

// On a terminal no byte of a file may drive it: control characters are
// shown as visible characters, in the style of the output's character set.
TEST(OutputSinkOnATerminal, ControlCharactersAreShownVisibly) {
  struct Case {
    TextEncoding encoding;
    bool cabinetText;  // text() rather than raw()
    std::string in;
    std::string shown;
  } cases[] = {
      // Cabinet text in UTF-8: pictures for C0 and DEL; the five bytes that
      // become C1 controls as ESC and their seven-bit partner; the rest of
      // Windows-1252 converted as ever.
      {TextEncoding::Utf8, true, "a\x1B[2Jb", "a\u241B[2Jb"},
      {TextEncoding::Utf8, true, "\t\n\r\x07\x7F\x01", "\t\n\u240D\u2407\u2421\u2401"},
      {TextEncoding::Utf8, true, "\x9D\x81\x90\x9B\xE9", "\u241B]\u241BA\u241BP\u203A\u00E9"},
      // /ANSI: caret forms, and every byte from 0x80 to 0x9F is a C1 control
      // to an ISO 8859 terminal.
      {TextEncoding::Ansi, true, "a\x1B[2J\x07\x7F\t\n", "a^[[2J^G^?\t\n"},
      {TextEncoding::Ansi, true, "\x9B" "1m\x85\xE9", "^[[1m^[E\xE9"},
      // Code page 437: caret forms for C0 and DEL; its letters from 0x80 to
      // 0x9F (\x84 is a-umlaut) stay.
      {TextEncoding::Cp437, true, "\x1B[0m\x84\x9A", "^[[0m\x84\x9A"},
      // Platform strings (paths) are UTF-8: encoded C1 controls and stray
      // C1 bytes are shown, every well-formed character stays, whatever the
      // output's character set.
      {TextEncoding::Utf8, false, "evil\x1B]0;t\x07.msg", "evil\u241B]0;t\u2407.msg"},
      {TextEncoding::Utf8, false, "\xC2\x9B" "2J\x9B\xC3\x84\xE2\x95\x90", "\u241B[2J\u241B[\u00C4\u2550"},
      {TextEncoding::Ansi, false, "\xC2\x9B\xC3\x9C\x1B", "^[[\xC3\x9C^["},
      {TextEncoding::Cp437, false, "\xC3\x96\x8D\xC3", "\xC3\x96^[M\xC3"},
  };
  for (const Case& c : cases) {
    std::string out;
    OutputSink sink;
    sink.toMemory(&out);
    sink.setEncoding(c.encoding);
    sink.setVisibleControls(true);
    if (c.cabinetText) {
      sink.text(c.in);
    } else {
      sink.raw(c.in);
    }
    EXPECT_EQ(out, c.shown) << static_cast<int>(c.encoding) << " " << c.in;
  }
}

// Drawing characters and blanks are written as they are on a terminal too,
// in every style (none is a control), in runs longer than one piece.
TEST(OutputSinkOnATerminal, DrawingAndBlanksStayAsTheyAre) {
  for (GlyphStyle style : {GlyphStyle::Unicode, GlyphStyle::Cp437, GlyphStyle::Ascii}) {
    for (Glyph glyph : {Glyph::DoubleRule, Glyph::SingleRule, Glyph::Branch, Glyph::Corner,
                        Glyph::Vertical}) {
      std::string expected;
      for (int i = 0; i < 300; ++i) expected += glyphText(glyph, style);
      expected += std::string(70, ' ');
      std::string out;
      OutputSink sink;
      sink.toMemory(&out);
      sink.setGlyphStyle(style);
      sink.setVisibleControls(true);
      sink.glyphs(glyph, 300);
      sink.blanks(70);
      EXPECT_EQ(out, expected) << static_cast<int>(style) << " " << static_cast<int>(glyph);
    }
  }
}

TEST(OutputSinkOnATerminal, IntoAFileEveryByteGoesOutAsItIs) {
  // Into a file every byte goes out as it is.
  const std::string raw = "a\x1B[2J\x9D\xC2\x9B";
  EXPECT_EQ(throughFile(TextEncoding::Ansi, [&](OutputSink& sink) {
              EXPECT_FALSE(sink.terminal());
              EXPECT_FALSE(sink.visibleControls());
              sink.text(raw);
              sink.raw(raw);
            }),
            raw + raw);
}

}  // namespace
}  // namespace fileclerk
