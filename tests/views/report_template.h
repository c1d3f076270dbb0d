// Expected reports of the single-message views, written once as UTF-8 text
// with placeholders and turned into the bytes of each output mode, and a
// runner that captures what a view writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cabinet/types.h"
#include "support/test_support.h"

namespace fileclerk::test {

/// An output mode: the switches that choose it and how it writes a double
/// rule character, a single rule character and the letter e-acute.
struct OutputMode {
  const char* name;
  OptionFlags flags;
  const char* doubleRule;
  const char* singleRule;
  const char* eAcute;
};

inline const OutputMode kUtf8{"utf8", 0, "\u2550", "\u2500", "\u00E9"};
inline const OutputMode kCp437{"cp437", OPT_CP437, "\xCD", "\xC4", "\x82"};
inline const OutputMode kAnsi{"ansi", OPT_ANSI, "=", "-", "\xE9"};
inline const OutputMode kAnsiUtf8{"ansi+utf8", OPT_ANSI | OPT_UTF8, "=", "-", "\u00E9"};
inline const OutputMode kAllModes[] = {kUtf8, kCp437, kAnsi, kAnsiUtf8};

inline void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

inline std::string repeat(std::string_view piece, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s.append(piece);
  return s;
}

/// The template in mode: "{=}" and "{-}" become a double and a single rule
/// of ruleLength characters, "{path}" the path, "é" the mode's e-acute.
inline std::string expand(std::string_view tmpl, const OutputMode& mode, const std::string& path,
                          std::size_t ruleLength = 79) {
  std::string s(tmpl);
  replaceAll(s, "\u00E9", "\x01");  // out of the way of the rule characters
  replaceAll(s, "{=}", repeat(mode.doubleRule, ruleLength));
  replaceAll(s, "{-}", repeat(mode.singleRule, ruleLength));
  replaceAll(s, "\x01", mode.eAcute);
  replaceAll(s, "{path}", path);
  return s;
}

/// What a view returned and wrote.
struct ViewRun {
  int status = -1;
  std::string out;
  std::string err;
};

/// Hands path to the view of kind with options (and the layout of margin and
/// line length), as the driver does, capturing its output.
inline ViewRun runView(FileType kind, const std::string& path, OptionFlags options,
                       int margin = 0, int lineLength = 80) {
  const FileRun file = runFileAs(kind, path, options, margin, lineLength);
  return ViewRun{file.status, file.out, file.err};
}

/// Compares a whole report and prints both in full on a difference.
#define EXPECT_REPORT(actual, expected, what)                                        \
  do {                                                                               \
    const std::string actualReport_ = (actual);                                      \
    const std::string expectedReport_ = (expected);                                  \
    EXPECT_TRUE(actualReport_ == expectedReport_)                                    \
        << (what) << "\n--- expected ---\n" << expectedReport_ << "--- actual ---\n" \
        << actualReport_ << "---";                                                   \
  } while (false)

/// The short report, the full dump and the export record of one file, in
/// every output mode: each must come out whole as its template expands.
inline void expectWholeReportsInEveryMode(FileType kind, const std::string& path,
                                   std::string_view shortReport, std::string_view fullReport,
                                   std::string_view record) {
  struct Case {
    const char* what;
    OptionFlags options;
    std::string_view expected;
  } cases[] = {
      {"short", OPT_DEFAULTS, shortReport},
      {"full", OPT_DEFAULTS | OPT_MAXHEADER, fullReport},
      {"record", OPT_DEFAULTS | OPT_DB, record},
  };
  for (const Case& c : cases) {
    for (const OutputMode& mode : kAllModes) {
      const auto options = static_cast<OptionFlags>(c.options | mode.flags);
      const ViewRun run = runView(kind, path, options);
      const std::string what = std::string(c.what) + " in " + mode.name;
      EXPECT_EQ(run.status, STATUS_OK) << what;
      EXPECT_REPORT(run.out, expand(c.expected, mode, path), what);
    }
  }
}

}  // namespace fileclerk::test
