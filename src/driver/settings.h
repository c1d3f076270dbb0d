// The settings of a run: what the parsed command line asks for, with every
// rule of precedence between the switches worked out once, here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "report/message_record.h"
#include "report/output.h"
#include "report/report_settings.h"

namespace fileclerk {

/// What a check of the files (/CHECK) writes.
enum class CheckOutput {
  None,     ///< no check: the run writes its report or exports
  Lines,    ///< one line per file
  Verbose,  ///< one line per file, and one per finding under it
};

struct RunSettings {
  /// What a report shows; used when the run writes no records.
  ReportSettings report;
  /// Margin, line length, character set and drawing style of the output.
  OutputLayout layout;

  /// The CSV export (/DB) to the output, in place of the report.
  bool csv = false;
  /// The CSV "Creation Date" as YYYY-MM-DD (/ISO).
  bool isoDates = false;
  /// The SQLite database (/SQL:, --sqlite=) in place of any other output.
  std::optional<std::string> database;
  /// Whether the database reads and stores message texts (not with /NOM).
  bool databaseTexts = true;
  /// Whether the database imports files again that it holds unchanged
  /// (--refresh).
  bool refresh = false;
  /// The mailbox (/MBOX:, --mbox=), created, replaced or with /A appended to.
  std::optional<std::string> mbox;
  /// The Maildir folder (--maildir=).
  std::optional<std::string> maildir;
  /// The messages of the mailbox and the Maildir are marked read (--seen).
  bool markRead = false;
  /// The mailbox goes to standard output (--mbox=-) where the output goes
  /// too: an error of the command line.
  bool stdoutConflict = false;
  /// The JSON Lines export (/JSON, --json) to the output.
  bool json = false;
  /// Whether the JSON objects carry the bodies (not with /NOM).
  bool jsonTexts = true;
  /// /JSON and /DB were both given: both would write the output.
  bool exportConflict = false;

  /// The folder of the HTML archive (/HTML:, --html=), and whether it may
  /// hold files that fileclerk did not write (--force).
  std::optional<std::string> htmlDir;
  bool htmlForce = false;

  /// The output file (/O:, --output=, -o), appended to with /A.
  std::optional<std::string> outputName;
  bool append = false;
  /// The file arguments in order.
  std::vector<std::string> files;
  /// The check of the files (/CHECK, --check), in place of every other output.
  CheckOutput check = CheckOutput::None;
  /// Folders searched with their subfolders (--recursive, /S).
  bool recursive = false;
  /// No progress line and no summary lines (--quiet).
  bool quiet = false;
  /// The worker threads that read and render the files (--jobs); 1 reads
  /// every file on the thread of the run.
  int jobs = 1;

  /// Whether the views hand message records to sinks instead of printing.
  bool writesRecords() const {
    return csv || json || database.has_value() || mbox.has_value() || maildir.has_value() ||
           htmlDir.has_value() || check != CheckOutput::None;
  }
  /// Whether anything is written to the output (standard output or /O:):
  /// the report, the CSV, the JSON or the check; the database, the mailbox
  /// and the archive alone write only their own files.
  bool writesOutput() const {
    return !writesRecords() || csv || json || check != CheckOutput::None;
  }
  /// Whether the readers translate strings and texts to code page 437.
  bool translate() const { return layout.encoding == TextEncoding::Cp437; }
};

/// The settings of the command line cl. Precedence:
/// - the check replaces every other output; the database replaces the CSV;
///   a mailbox to standard output (--mbox=-) beside the CSV or the JSON to
///   standard output is an error of the command line;
///   every export (/DB, /JSON, the database, the mailbox, the Maildir, the
///   archive)
///   replaces the report and the map, and they run together, except /JSON and
///   /DB, which would both write the output: that is an error of the command
///   line; /MAP replaces a thread's message list;
/// - /MAXH gives the full header whatever /NOH says;
/// - without wrapping the margin is 0 and the line length 80; the CSV export
///   has no margin; both are clamped to their ranges;
/// - the text is UTF-8 with /UTF8 or with any export but the CSV alone (the
///   database, the mailbox, the JSON and the archive are made from
///   untranslated text, and a CSV written with them is UTF-8 too), else plain
///   with /ANSI, else
///   code page 437 with /CP437, else UTF-8; rules and tree lines are ASCII
///   with /ANSI, else in the text's character set.
RunSettings resolveSettings(const CommandLine& cl);
/// The same, taking over the file arguments of cl rather than copying them:
/// a shell's expansion of a large folder gives a great many.
RunSettings resolveSettings(CommandLine&& cl);

}  // namespace fileclerk
