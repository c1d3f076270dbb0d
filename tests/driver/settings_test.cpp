// The settings of a run from a table of command lines: every rule of
// precedence between the switches, each with the whole resolved settings.
#include "driver/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/command_line.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

const char* headerName(HeaderLevel level) {
  switch (level) {
    case HeaderLevel::None:
      return "none";
    case HeaderLevel::Short:
      return "short";
    case HeaderLevel::Full:
      return "full";
  }
  return "?";
}

const char* encodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return "utf8";
    case TextEncoding::Cp437:
      return "cp437";
    case TextEncoding::Ansi:
      return "ansi";
  }
  return "?";
}

const char* glyphName(GlyphStyle style) {
  switch (style) {
    case GlyphStyle::Unicode:
      return "unicode";
    case GlyphStyle::Cp437:
      return "cp437";
    case GlyphStyle::Ascii:
      return "ascii";
  }
  return "?";
}

// Every field of the settings on one line, in a fixed order:
// what the report shows | layout | character set | what the run writes
// (the database with whether it stores the texts) | the mailbox and the JSON
// (with whether it has the texts), whether anything goes to the output, and
// whether two exports both claim it | the output file | the files | the
// archive.
std::string describe(const RunSettings& s) {
  std::string d = std::string("header=") + headerName(s.report.header) +
                  " text=" + (s.report.text ? "1" : "0") + " wrap=" + (s.report.wrap ? "1" : "0") +
                  " map=" + (s.report.map ? "1" : "0");
  d += " | margin=" + std::to_string(s.layout.margin) +
       " length=" + std::to_string(s.layout.lineLength);
  d += std::string(" | ") + encodingName(s.layout.encoding) + " " + glyphName(s.layout.glyphs) +
       " translate=" + (s.translate() ? "1" : "0") +
       " readers=" + (s.report.translate ? "1" : "0");
  d += std::string(" | csv=") + (s.csv ? "1" : "0") + " iso=" + (s.isoDates ? "1" : "0") +
       " db=" +
       (s.database ? "'" + *s.database + "' texts=" + (s.databaseTexts ? "1" : "0") : "-") +
       " records=" + (s.writesRecords() ? "1" : "0");
  if (s.check != CheckOutput::None)
    d += std::string(" check=") + (s.check == CheckOutput::Verbose ? "verbose" : "lines");
  d += " | mbox=" + (s.mbox ? "'" + *s.mbox + "'" : std::string("-")) +
       " json=" + (s.json ? (s.jsonTexts ? "texts" : "notexts") : "-") +
       " out=" + (s.writesOutput() ? "1" : "0") + " conflict=" + (s.exportConflict ? "1" : "0");
  d += " | output=" + (s.outputName ? "'" + *s.outputName + "'" : std::string("-")) +
       " append=" + (s.append ? "1" : "0");
  d += " | files=";
  for (std::size_t i = 0; i < s.files.size(); ++i) d += (i ? "," : "") + s.files[i];
  d += " | html=" + (s.htmlDir ? "'" + *s.htmlDir + "'" : std::string("-")) +
       " force=" + (s.htmlForce ? "1" : "0");
  return d;
}

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

// The parts of a description; a case names only those that differ from a
// plain run over one file "f".
constexpr const char* kReport = "header=short text=1 wrap=1 map=0";
constexpr const char* kLayout = "margin=0 length=80";
constexpr const char* kCharset = "utf8 unicode translate=0 readers=0";
constexpr const char* kWrites = "csv=0 iso=0 db=- records=0";
constexpr const char* kExports = "mbox=- json=- out=1 conflict=0";
// A database alone writes nothing to the output.
constexpr const char* kNoOutput = "mbox=- json=- out=0 conflict=0";
constexpr const char* kOutput = "output=- append=0";
constexpr const char* kFiles = "files=f";
constexpr const char* kHtml = "html=- force=0";

struct Expected {
  const char* report = kReport;
  const char* layout = kLayout;
  const char* charset = kCharset;
  const char* writes = kWrites;
  const char* exports = kExports;
  const char* output = kOutput;
  const char* files = kFiles;
  const char* html = kHtml;

  std::string text() const {
    return std::string(report) + " | " + layout + " | " + charset + " | " + writes + " | " +
           exports + " | " + output + " | " + files + " | " + html;
  }
};

struct Case {
  std::vector<std::string> args;
  Expected expected;
};

TEST(ResolveSettings, TableOfCommandLines) {
  const Case cases[] = {
      {{"f"}, {}},
      // What the report shows; /MAXH gives the full header whatever /NOH says.
      {{"/NOH", "f"}, {.report = "header=none text=1 wrap=1 map=0"}},
      {{"/NOM", "f"}, {.report = "header=short text=0 wrap=1 map=0"}},
      {{"/NOH", "/NOM", "f"}, {.report = "header=none text=0 wrap=1 map=0"}},
      {{"/MAXH", "f"}, {.report = "header=full text=1 wrap=1 map=0"}},
      {{"/NOH", "/MAXH", "f"}, {.report = "header=full text=1 wrap=1 map=0"}},
      {{"/MAXH", "/NOH", "f"}, {.report = "header=full text=1 wrap=1 map=0"}},
      {{"--no-header", "--max-header", "f"}, {.report = "header=full text=1 wrap=1 map=0"}},
      {{"/MAP", "f"}, {.report = "header=short text=1 wrap=1 map=1"}},
      {{"/MAP", "/NOH", "/NOM", "f"}, {.report = "header=none text=0 wrap=1 map=1"}},
      // Margin and line length, clamped; without wrapping 0 and 80; the
      // CSV export has no margin, wrapped or not.
      {{"/M:5", "/L:100", "f"}, {.layout = "margin=5 length=100"}},
      {{"/M:20", "/L:65", "f"}, {.layout = "margin=20 length=65"}},
      {{"/M:21", "/L:64", "f"}, {.layout = "margin=20 length=65"}},
      {{"/M:-4", "/L:256", "f"}, {.layout = "margin=0 length=255"}},
      {{"--margin=99", "--line-length=9", "f"}, {.layout = "margin=20 length=65"}},
      {{"/NOW", "/M:5", "/L:100", "f"},
       {.report = "header=short text=1 wrap=0 map=0", .layout = "margin=0 length=80"}},
      {{"/M:5", "/L:100", "--no-wrap", "f"},
       {.report = "header=short text=1 wrap=0 map=0", .layout = "margin=0 length=80"}},
      {{"/DB", "/M:5", "/L:100", "f"},
       {.layout = "margin=0 length=100", .writes = "csv=1 iso=0 db=- records=1"}},
      {{"/DB", "/NOW", "/M:5", "/L:100", "f"},
       {.report = "header=short text=1 wrap=0 map=0",
        .layout = "margin=0 length=80",
        .writes = "csv=1 iso=0 db=- records=1"}},
      // Character set and drawing style: /UTF8 before /ANSI before /CP437;
      // /ANSI always draws in ASCII; only code page 437 translates.
      {{"/UTF8", "f"}, {}},
      {{"/ANSI", "f"}, {.charset = "ansi ascii translate=0 readers=0"}},
      {{"/CP437", "f"}, {.charset = "cp437 cp437 translate=1 readers=1"}},
      {{"/ANSI", "/UTF8", "f"}, {.charset = "utf8 ascii translate=0 readers=0"}},
      {{"/ANSI", "/CP437", "f"}, {.charset = "ansi ascii translate=0 readers=0"}},
      {{"/CP437", "/UTF8", "f"}, {.charset = "utf8 unicode translate=0 readers=0"}},
      {{"/CP437", "/ANSI", "/UTF8", "f"}, {.charset = "utf8 ascii translate=0 readers=0"}},
      {{"/DB", "/CP437", "f"},
       {.charset = "cp437 cp437 translate=1 readers=1",
        .writes = "csv=1 iso=0 db=- records=1"}},
      {{"/DB", "/ANSI", "f"},
       {.charset = "ansi ascii translate=0 readers=0",
        .writes = "csv=1 iso=0 db=- records=1"}},
      // A database is always UTF-8 from the untranslated text.
      {{"/SQL:a.db", "/CP437", "f"}, {.writes = "csv=0 iso=0 db='a.db' texts=1 records=1", .exports = kNoOutput}},
      {{"--sqlite=a.db", "/ANSI", "f"},
       {.charset = "utf8 ascii translate=0 readers=0",
        .writes = "csv=0 iso=0 db='a.db' texts=1 records=1", .exports = kNoOutput}},
      // The database replaces the CSV export, in either order; /NOM keeps
      // the texts out of it.
      {{"/DB", "/SQL:a.db", "f"},
       {.layout = "margin=0 length=80", .writes = "csv=0 iso=0 db='a.db' texts=1 records=1", .exports = kNoOutput}},
      {{"--sqlite=Run.DB", "--db", "f"}, {.writes = "csv=0 iso=0 db='Run.DB' texts=1 records=1", .exports = kNoOutput}},
      {{"/SQL:a.db", "/NOM", "f"},
       {.report = "header=short text=0 wrap=1 map=0",
        .writes = "csv=0 iso=0 db='a.db' texts=0 records=1", .exports = kNoOutput}},
      // The mailbox and the JSON run beside the other exports, and like the
      // database make the run UTF-8 from the untranslated text, a CSV beside
      // them too; only the CSV and the JSON write the output, and not both.
      {{"/MBOX:Out.MBX", "/CP437", "f"},
       {.writes = "csv=0 iso=0 db=- records=1", .exports = "mbox='Out.MBX' json=- out=0 conflict=0"}},
      {{"/DB", "/CP437", "--mbox=m", "f"},
       {.writes = "csv=1 iso=0 db=- records=1", .exports = "mbox='m' json=- out=1 conflict=0"}},
      {{"--sqlite=a.db", "--mbox=m", "f"},
       {.writes = "csv=0 iso=0 db='a.db' texts=1 records=1",
        .exports = "mbox='m' json=- out=0 conflict=0"}},
      {{"/JSON", "/ANSI", "f"},
       {.charset = "utf8 ascii translate=0 readers=0",
        .writes = "csv=0 iso=0 db=- records=1",
        .exports = "mbox=- json=texts out=1 conflict=0"}},
      {{"--json", "/NOM", "--sqlite=a.db", "--mbox=m", "f"},
       {.report = "header=short text=0 wrap=1 map=0",
        .writes = "csv=0 iso=0 db='a.db' texts=0 records=1",
        .exports = "mbox='m' json=notexts out=1 conflict=0"}},
      {{"/JSON", "/DB", "f"},
       {.layout = "margin=0 length=80",
        .writes = "csv=1 iso=0 db=- records=1",
        .exports = "mbox=- json=texts out=1 conflict=1"}},
      // ISO dates, with the CSV export or alone.
      {{"/DB", "/ISO", "f"}, {.writes = "csv=1 iso=1 db=- records=1"}},
      {{"--iso-dates", "f"}, {.writes = "csv=0 iso=1 db=- records=0"}},
      // The check replaces every other output; --verbose alone does nothing.
      {{"--check", "f"}, {.writes = "csv=0 iso=0 db=- records=1 check=lines"}},
      {{"/DB", "/SQL:a.db", "/check", "--verbose", "--html=s", "--json", "--mbox=m", "f"},
       {.writes = "csv=0 iso=0 db=- records=1 check=verbose"}},
      {{"--verbose", "f"}, {}},
      // The output file and appending to it.
      {{"/O:Out.TXT", "f"}, {.output = "output='Out.TXT' append=0"}},
      {{"/A", "/O:o.txt", "f"}, {.output = "output='o.txt' append=1"}},
      {{"-o", "o.txt", "--append", "f"}, {.output = "output='o.txt' append=1"}},
      {{"/A", "f"}, {.output = "output=- append=1"}},
      // The archive: UTF-8 from the untranslated text like the database; it
      // replaces the report and runs with the CSV export or the database.
      {{"--html=Site", "/CP437", "f"},
       {.writes = "csv=0 iso=0 db=- records=1", .exports = kNoOutput, .html = "html='Site' force=0"}},
      {{"/DB", "/CP437", "/html:s", "--force", "f"},
       {.layout = "margin=0 length=80",
        .writes = "csv=1 iso=0 db=- records=1",
        .html = "html='s' force=1"}},
      {{"--sqlite=a.db", "--html=s", "f"},
       {.writes = "csv=0 iso=0 db='a.db' texts=1 records=1",
        .exports = kNoOutput,
        .html = "html='s' force=0"}},
      {{"--force", "f"}, {.html = "html=- force=1"}},
      // The files in order, as given.
      {{"b", "/NOH", "a", "b"}, {.report = "header=none text=1 wrap=1 map=0", .files = "files=b,a,b"}},
      {{"/NOH"}, {.report = "header=none text=1 wrap=1 map=0", .files = "files="}},
  };
  for (const Case& c : cases) {
    const CommandLine cl = parseCommandLine(c.args);
    ASSERT_EQ(cl.action, CommandAction::Run) << joined(c.args);
    EXPECT_EQ(describe(resolveSettings(cl)), c.expected.text()) << joined(c.args);
  }
}

// Values the parser never gives are clamped all the same.
TEST(ResolveSettings, ClampsWhatItIsGiven) {
  struct Layout {
    int margin, lineLength, wantMargin, wantLength;
  } cases[] = {{-3, 10, 0, 65}, {99, 1000, 20, 255}, {7, 90, 7, 90}};
  for (const Layout& c : cases) {
    CommandLine cl;
    cl.margin = c.margin;
    cl.lineLength = c.lineLength;
    const RunSettings s = resolveSettings(cl);
    EXPECT_EQ(s.layout.margin, c.wantMargin) << c.margin;
    EXPECT_EQ(s.layout.lineLength, c.wantLength) << c.lineLength;
  }
}

// The workers: as many as given, clamped, in every form of the option; one
// per core that the process may use when not given (as nproc counts them,
// affinity and all).
TEST(ResolveSettings, JobsAsGivenOrOnePerCore) {
  // One worker per core the run may use (that this is what the system says
  // is a test of the platform layer).
  const int cores = platform::availableCores();
  ASSERT_GE(cores, 1);
  struct JobsCase {
    std::vector<std::string> args;
    int jobs;
  } cases[] = {
      {{"f"}, cores},
      {{"-j", "3", "f"}, 3},
      {{"-j3", "f"}, 3},
      {{"-qj", "2", "f"}, 2},
      {{"--jobs=1", "f"}, 1},
      {{"--jo", "7", "f"}, 7},
      {{"--jobs=0", "f"}, 1},
      {{"--jobs=100000", "f"}, JOBS_MAX},
  };
  for (const JobsCase& c : cases) {
    const CommandLine cl = parseCommandLine(c.args);
    ASSERT_EQ(cl.action, CommandAction::Run) << joined(c.args);
    EXPECT_EQ(resolveSettings(cl).jobs, c.jobs) << joined(c.args);
  }
}

}  // namespace
}  // namespace fileclerk
