// Resolving the command line into the settings of a run.
#include "driver/settings.h"

#include <algorithm>

namespace fileclerk {

namespace {

TextEncoding encodingFor(OptionFlags options, bool untranslated) {
  // The database, the mailbox, the JSON and the archive are always UTF-8,
  // made from the untranslated text.
  if ((options & OPT_UTF8) || untranslated) return TextEncoding::Utf8;
  if (options & OPT_ANSI) return TextEncoding::Ansi;
  if (options & OPT_CP437) return TextEncoding::Cp437;
  return TextEncoding::Utf8;
}

GlyphStyle glyphStyleFor(OptionFlags options, TextEncoding encoding) {
  if (options & OPT_ANSI) return GlyphStyle::Ascii;
  return encoding == TextEncoding::Cp437 ? GlyphStyle::Cp437 : GlyphStyle::Unicode;
}

}  // namespace

RunSettings resolveSettings(const CommandLine& cl) {
  const OptionFlags options = cl.options;
  RunSettings s;
  s.database = cl.databaseName;
  s.databaseTexts = (options & OPT_MESSAGE) != 0;
  s.refresh = (options & OPT_REFRESH) != 0;
  s.csv = (options & OPT_DB) != 0 && !s.database;
  s.isoDates = (options & OPT_ISODATES) != 0;
  s.mbox = cl.mboxName;
  s.json = cl.json;
  s.jsonTexts = (options & OPT_MESSAGE) != 0;
  s.exportConflict = cl.json && (options & OPT_DB) != 0;
  s.outputName = cl.outputName;
  s.append = (options & OPT_APPEND) != 0;
  s.files = cl.files;
  s.recursive = (options & OPT_RECURSIVE) != 0;
  s.quiet = (options & OPT_QUIET) != 0;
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
    s.json = false;
    s.exportConflict = false;
  }

  const bool wrap = (options & OPT_WRAP) != 0;
  int margin = cl.margin;
  int lineLength = cl.lineLength;
  if (!wrap) {
    margin = MARGIN_DEFAULT;
    lineLength = LINE_LENGTH_DEFAULT;
  }
  if (options & OPT_DB) margin = MARGIN_MIN;
  s.layout.margin = std::clamp(margin, MARGIN_MIN, MARGIN_MAX);
  s.layout.lineLength = std::clamp(lineLength, LINE_LENGTH_MIN, LINE_LENGTH_MAX);
  s.layout.encoding = encodingFor(options, s.database.has_value() || s.mbox.has_value() ||
                                               s.json || s.htmlDir.has_value());
  s.layout.glyphs = glyphStyleFor(options, s.layout.encoding);

  if (options & OPT_MAXHEADER)
    s.report.header = HeaderLevel::Full;
  else if (options & OPT_HEADER)
    s.report.header = HeaderLevel::Short;
  else
    s.report.header = HeaderLevel::None;
  s.report.text = (options & OPT_MESSAGE) != 0;
  s.report.wrap = wrap;
  s.report.map = (options & OPT_MAP) != 0;
  s.report.translate = s.translate();
  return s;
}

}  // namespace fileclerk
