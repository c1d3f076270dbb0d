// Resolving the command line into the settings of a run.
#include "driver/settings.h"

#include <algorithm>
#include <utility>

#include "platform/platform.h"


namespace fileclerk {

namespace {

// Turns the parsed command line into run settings, settling which switch wins where several are
// given. Flags are copied first, then a check drops the exports, and only then are the standard
// output conflict and the encoding worked out, since both depend on the exports that are left.
// Here UTF-8 wins over ANSI, and ANSI over code page 437.
TextEncoding encodingFor(const CommandLine& cl, bool untranslated) {
  // The database, the mailbox, the JSON and the archive are always UTF-8,
  // made from the untranslated text.
  if (cl.utf8 || untranslated) return TextEncoding::Utf8;
  if (cl.ansi) return TextEncoding::Ansi;
  if (cl.cp437) return TextEncoding::Cp437;
  return TextEncoding::Utf8;
}

// cl.ansi is tested before the encoding, so it gives ASCII glyphs even where an export has forced
// the text to UTF-8.
GlyphStyle glyphStyleFor(const CommandLine& cl, TextEncoding encoding) {
  if (cl.ansi) return GlyphStyle::Ascii;
  return encoding == TextEncoding::Cp437 ? GlyphStyle::Cp437 : GlyphStyle::Unicode;
}

}  // namespace

RunSettings resolveSettings(const CommandLine& cl) {
  RunSettings s;
  s.database = cl.databaseName;
  s.databaseTexts = cl.message;
  s.refresh = cl.refresh;
  // A database takes precedence over CSV.
  s.csv = cl.csv && !s.database;
  s.isoDates = cl.isoDates;
  s.mbox = cl.mboxName;
  s.maildir = cl.maildirDir;
  s.markRead = cl.seen;
  s.json = cl.json;
  s.jsonTexts = cl.message;
  s.exportConflict = cl.json && cl.csv;
  s.outputName = cl.outputName;
  s.append = cl.append;
  s.files = cl.files;
  s.recursive = cl.recursive;
  s.quiet = cl.quiet;
  // Only a number given by the user is clamped; the default becomes the count of available cores.
  s.jobs = cl.jobs == JOBS_DEFAULT ? platform::availableCores()
                                   : std::clamp(cl.jobs, JOBS_MIN, JOBS_MAX);
  s.htmlDir = cl.htmlDir;
  s.htmlForce = cl.force;
  if (cl.check) {
    // The check is the one output: no export runs beside it, so none can
    // conflict with another.
    s.check = cl.verbose ? CheckOutput::Verbose : CheckOutput::Lines;
    s.database.reset();
    s.csv = false;
    s.htmlDir.reset();
    s.mbox.reset();
    s.maildir.reset();
    s.json = false;
    s.exportConflict = false;
  }

  // An mbox that is not set compares unequal to "-", so no separate test is needed.
  s.stdoutConflict = s.mbox == "-" && !s.outputName && (s.csv || s.json);

  int margin = cl.margin;
  int lineLength = cl.lineLength;
  // Without wrapping, a margin or line length from the command line is ignored in favour of the
  // defaults.
  if (!cl.wrap) {
    margin = MARGIN_DEFAULT;
    lineLength = LINE_LENGTH_DEFAULT;
  }
  if (cl.csv) margin = MARGIN_MIN;
  s.layout.margin = std::clamp(margin, MARGIN_MIN, MARGIN_MAX);
  s.layout.lineLength = std::clamp(lineLength, LINE_LENGTH_MIN, LINE_LENGTH_MAX);
  s.layout.encoding = encodingFor(cl, s.database.has_value() || s.mbox.has_value() ||
                                          s.maildir.has_value() || s.json || s.htmlDir.has_value());
  s.layout.glyphs = glyphStyleFor(cl, s.layout.encoding);

  // The full header wins when both header switches are set.
  if (cl.maxHeader)
    s.report.header = HeaderLevel::Full;
  else if (cl.header)
    s.report.header = HeaderLevel::Short;
  else
    s.report.header = HeaderLevel::None;
  s.report.text = cl.message;
  s.report.wrap = cl.wrap;
  s.report.map = cl.map;
  s.report.translate = s.translate();
  return s;
}

RunSettings resolveSettings(CommandLine&& cl) {
  // The list is taken out first, so that the overload called below copies an empty vector instead
  // of every name.
  std::vector<std::string> files = std::move(cl.files);
  cl.files.clear();
  RunSettings s = resolveSettings(std::as_const(cl));
  s.files = std::move(files);
  return s;
}

}  // namespace fileclerk
