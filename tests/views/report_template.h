// The one way the view tests write what they expect: whole reports, export
// records and database rows, each written once as UTF-8 text with
// placeholders and turned into the bytes of each output mode; and runners
// that capture what a view writes or stores.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "cabinet/types.h"
#include "export/file_digest.h"
#include "export/file_facts.h"
#include "export/sqlite_sink.h"
#include "support/test_support.h"

namespace fileclerk::test {

/// An output mode: the switches that choose it and how it writes a double
/// rule character, a single rule character and the letter e-acute.
struct OutputMode {
  const char* name;
  void (*choose)(CommandLine& cl);
  const char* doubleRule;
  const char* singleRule;
  const char* eAcute;
};

inline const OutputMode kUtf8{"utf8", [](CommandLine&) {}, "\u2550", "\u2500", "\u00E9"};
inline const OutputMode kCp437{"cp437", [](CommandLine& cl) { cl.cp437 = true; }, "\xCD", "\xC4",
                               "\x82"};
inline const OutputMode kAnsi{"ansi", [](CommandLine& cl) { cl.ansi = true; }, "=", "-", "\xE9"};
inline const OutputMode kAnsiUtf8{"ansi+utf8", [](CommandLine& cl) { cl.ansi = cl.utf8 = true; },
                                  "=", "-", "\u00E9"};
inline const OutputMode kAllModes[] = {kUtf8, kCp437, kAnsi, kAnsiUtf8};

/// The command line cl with the switches of mode added.
inline CommandLine inMode(const OutputMode& mode, CommandLine cl = {}) {
  mode.choose(cl);
  return cl;
}

inline void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

inline std::string repeat(std::string_view piece, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s.append(piece);
  return s;
}

/// The template in mode:
/// - "{=}" and "{-}" become a double and a single rule of ruleLength
///   characters, "{=N}" and "{-N}" N of them (the banners of a thread);
/// - "{path}" the path, "{size}" the value of size (the file's, in rows);
/// - "é" the mode's e-acute (the byte 0xE9 of the file as the mode writes it).
inline std::string expand(std::string_view tmpl, const OutputMode& mode, const std::string& path,
                          std::size_t ruleLength = 79, std::string_view size = "") {
  std::string s;
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '{' && i + 2 < tmpl.size() && (tmpl[i + 1] == '=' || tmpl[i + 1] == '-')) {
      std::size_t close = i + 2;
      while (close < tmpl.size() && std::isdigit(static_cast<unsigned char>(tmpl[close]))) ++close;
      if (close < tmpl.size() && tmpl[close] == '}') {
        const std::size_t count =
            close == i + 2 ? ruleLength : std::stoul(std::string(tmpl.substr(i + 2, close - i - 2)));
        s += repeat(tmpl[i + 1] == '=' ? mode.doubleRule : mode.singleRule, count);
        i = close;
        continue;
      }
    }
    if (tmpl.compare(i, 2, "\u00E9") == 0) {
      s += mode.eAcute;
      ++i;
      continue;
    }
    if (tmpl.compare(i, 6, "{path}") == 0) {
      s += path;
      i += 5;
      continue;
    }
    if (tmpl.compare(i, 6, "{size}") == 0) {
      s += size;
      i += 5;
      continue;
    }
    s += tmpl[i];
  }
  return s;
}

/// What a view returned and wrote, and the path of the file it read.
struct ViewRun {
  int status = -1;
  std::string out;
  std::string err;
  std::string path;
};

/// Hands path to the view of kind with the command line cl (in the layout of
/// its margin and line length), as the driver does, capturing its output.
inline ViewRun runView(FileType kind, const std::string& path, const CommandLine& cl = {}) {
  const FileRun file = runFileAs(kind, path, cl);
  return ViewRun{file.status, file.out, file.err, path};
}

/// Writes bytes to a file name in a fresh folder and runs the view of kind
/// over it as runView does; the folder is gone afterwards, its path stays in
/// the result for the templates.
inline ViewRun runViewOn(FileType kind, const std::string& name, const std::string& bytes,
                         const CommandLine& cl = {}) {
  TempDir dir;
  return runView(kind, dir.write(name, bytes), cl);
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

/// The status and the whole output of a run against the template in mode
/// (rules of ruleLength characters).
#define EXPECT_VIEW(run, expectedStatus, tmpl, mode, what, ...)                            \
  do {                                                                                     \
    const ::fileclerk::test::ViewRun& viewRun_ = (run);                                    \
    EXPECT_EQ(viewRun_.status, (expectedStatus)) << (what);                                \
    EXPECT_REPORT(viewRun_.out, ::fileclerk::test::expand((tmpl), (mode), viewRun_.path    \
                                                          __VA_OPT__(, ) __VA_ARGS__),     \
                  (what));                                                                 \
  } while (false)

/// The short report, the full dump and the export record of one file, in
/// every output mode: each must come out whole as its template expands.
inline void expectWholeReportsInEveryMode(FileType kind, const std::string& path,
                                          std::string_view shortReport,
                                          std::string_view fullReport, std::string_view record) {
  struct Case {
    const char* what;
    CommandLine cl;
    std::string_view expected;
  } cases[] = {
      {"short", {}, shortReport},
      {"full", {.maxHeader = true}, fullReport},
      {"record", {.csv = true}, record},
  };
  for (const Case& c : cases) {
    for (const OutputMode& mode : kAllModes) {
      const std::string what = std::string(c.what) + " in " + mode.name;
      EXPECT_VIEW(runView(kind, path, inMode(mode, c.cl)), STATUS_OK, c.expected, mode, what);
    }
  }
}

/// The database rows of the file at path, read by the view of kind into a
/// database of its own (with the texts unless withTexts is false), against
/// the template: "{path}" is the path, "{size}" the file's size,
/// "{canonical}" its resolved path, "{sha256}" its digest, "{written_by}"
/// this program with its storing switches; the file's modification time is
/// kDatabaseFileTime, and text is UTF-8 in every mode.
inline void expectDatabaseRows(FileType kind, const std::string& path, std::string_view rows,
                               const std::string& what, int expectedStatus = STATUS_OK,
                               bool withTexts = true) {
  const DatabaseRun run = runIntoDatabase(kind, path, withTexts);
  EXPECT_EQ(run.status, expectedStatus) << what;
  // The rows write a backslash (a separator on Windows) doubled.
  const auto asInRows = [](const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  };
  std::string expected =
      expand(rows, kUtf8, asInRows(path), 79, std::to_string(fileSize(path)));
  const std::optional<Sha256> digest = sha256OfFile(path);
  const std::pair<std::string, std::string> fields[] = {
      {"{canonical}", asInRows(canonicalPath(path))},
      {"{sha256}", digest ? hexDigits(*digest) : "(no digest)"},
      {"{written_by}", SqliteSink::writerStamp(withTexts)},
  };
  for (const auto& [name, value] : fields) {
    for (std::size_t at = expected.find(name); at != std::string::npos;
         at = expected.find(name, at + value.size()))
      expected.replace(at, name.size(), value);
  }
  EXPECT_REPORT(run.rows, expected, what + " (database rows)");
}

}  // namespace fileclerk::test
