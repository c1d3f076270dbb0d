// Tests of the output sink: the UTF-8 conversion of cabinet text into the
// buffer of a file descriptor and into memory, at every alignment and across
// buffer boundaries, the drawing characters, and a failed write.
#include "report/output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  {
    OutputSink sink;
    sink.toFd(fd);
    sink.setEncoding(encoding);
    calls(sink);
    EXPECT_TRUE(sink.flush());
  }
  ::close(fd);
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

TEST(OutputSinkText, KnownCharacters) {
  const std::string text = "a\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xE9\xFFz";
  const std::string expected = "a\u20AC\u0081\u008D\u008F\u0090\u009D\u0178\u00A0\u00E9\u00FFz";
  EXPECT_EQ(throughFile(TextEncoding::Utf8, [&](OutputSink& s) { s.text(text); }), expected);
  EXPECT_EQ(throughMemory(TextEncoding::Utf8, [&](OutputSink& s) { s.text(text); }), expected);
  // The other two encodings write the bytes as they are.
  EXPECT_EQ(throughFile(TextEncoding::Cp437, [&](OutputSink& s) { s.text(text); }), text);
  EXPECT_EQ(throughMemory(TextEncoding::Ansi, [&](OutputSink& s) { s.text(text); }), text);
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

TEST(OutputSink, FailedWriteIsRememberedAndCountsGoOn) {
  // The write must fail with EPIPE instead of ending the test.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
  std::array<int, 2> fds{};
  ASSERT_EQ(::pipe(fds.data()), 0);
  ::close(fds[0]);  // nobody reads: every write fails
  OutputSink sink;
  sink.toFd(fds[1]);
  sink.setEncoding(TextEncoding::Utf8);
  const std::string text(200000, '\xE9');
  sink.text(text);
  sink.raw("tail");
  EXPECT_FALSE(sink.flush());
  EXPECT_TRUE(sink.failed());
  EXPECT_TRUE(sink.brokenPipe());
  EXPECT_EQ(sink.written(), 2 * text.size() + 4);
  ::close(fds[1]);
  ::sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
}  // namespace fileclerk
