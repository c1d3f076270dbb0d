// The command line: switches in the classic "/X" form (matched without regard
// to case), their long "--x" forms in the GNU manner, and the file arguments.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet/types.h"

namespace fileclerk {

inline constexpr int MARGIN_MIN = 0;
inline constexpr int MARGIN_MAX = 20;
inline constexpr int MARGIN_DEFAULT = 0;
inline constexpr int LINE_LENGTH_MIN = 65;
inline constexpr int LINE_LENGTH_MAX = 255;
inline constexpr int LINE_LENGTH_DEFAULT = 80;
inline constexpr int JOBS_MIN = 1;
inline constexpr int JOBS_MAX = 256;
/// --jobs not given: one worker per core available to the process.
inline constexpr int JOBS_DEFAULT = 0;

/// What the command line asks for.
enum class CommandAction {
  Run,          ///< handle the files
  Usage,        ///< empty command line: usage text, exit 99
  Help,         ///< -h, --help: usage text, exit 0
  Version,      ///< -V, --version
  ListOptions,  ///< --list-options: the table of options, exit 0
  BadOption,    ///< an unknown, ambiguous or incomplete "-" option: exit 2
};

/// Everything a command line gives, one field per option; resolveSettings
/// turns it into the settings of a run. The fields hold what was typed, the
/// rules between the switches are left to resolveSettings.
///
/// Every field has its default in place (so that a command line can be
/// written as {.csv = true, .margin = 3}, the others left as they are).
struct CommandLine {
  CommandAction action = CommandAction::Run;
  bool header = true;      ///< a header block; /NOH, --no-header clear it
  bool message = true;     ///< the message text; /NOM, --no-message clear it
  bool maxHeader = false;  ///< /MAXH, --max-header: the full header dump
  bool map = false;        ///< /MAP, --map: the reply tree of a thread
  bool csv = false;        ///< /DB, --db: the CSV export records
  bool ansi = false;       ///< /ANSI, --ansi: no translation, ASCII rules
  bool wrap = true;        ///< wrap text to the line length; /NOW, --no-wrap clear it
  bool append = false;     ///< /A, --append: append to the /O: file (and the mailbox)
  bool utf8 = false;       ///< /UTF8, --utf8: write text as UTF-8
  bool cp437 = false;      ///< /CP437, --cp437: write text in code page 437
  bool isoDates = false;   ///< /ISO, --iso-dates: ISO dates in the CSV records
  bool recursive = false;  ///< /S, --recursive, -r: search folders with their subfolders
  bool quiet = false;      ///< --quiet, -q: no progress line, no summary lines
  bool refresh = false;    ///< --refresh: import unchanged files again
  int margin = MARGIN_DEFAULT;           ///< /M:, --margin; clamped
  int lineLength = LINE_LENGTH_DEFAULT;  ///< /L:, --line-length; clamped
  int jobs = JOBS_DEFAULT;               ///< --jobs, -j; clamped
  /// /O:, --output, -o; case kept. "-" (and no name at all) is standard output.
  std::optional<std::string> outputName{};
  std::optional<std::string> databaseName{};  ///< /SQL:, --sqlite; case kept
  std::optional<std::string> htmlDir{};       ///< /HTML:, --html; case kept
  bool force = false;  ///< --force: the archive may go into a folder of other files
  /// /MBOX:, --mbox; case kept. "-" is standard output.
  std::optional<std::string> mboxName{};
  std::optional<std::string> maildirDir{};  ///< --maildir; case kept
  bool seen = false;  ///< --seen: the messages of the mailbox and the Maildir are read
  bool json = false;                      ///< /JSON, --json
  bool check = false;                     ///< /CHECK, --check
  bool verbose = false;                   ///< --verbose: every finding of a check on a line
  std::vector<std::string> files{};       ///< file arguments in order, case kept
  std::string badOption{};                ///< the offending option as typed
  std::string error{};  ///< with BadOption: what is wrong, as a sentence without its stop
};

/// One row of the option table: an option with its names, what it sets and
/// how the usage text shows it. The long name is matched as getopt_long does
/// (exactly, or by an unambiguous abbreviation; the value after "=" or as the
/// next argument); the switch without regard to case, whole or, when it ends
/// in ":", by its first characters with the rest as its value; the short name
/// alone, in a cluster ("-rq") or with its value attached ("-ofile").
///
/// A row without any name is a note: a line of the usage text only.
struct OptionRow {
  /// What the option does to the command line.
  enum class Effect {
    Set,           ///< sets the flag
    Clear,         ///< clears the flag
    Text,          ///< stores its value in the text
    FileOrStdout,  ///< stores its value in the text; "-" clears it (standard output)
    NamedTarget,   ///< stores its value in the text; "-" is an error (no standard output)
    Number,        ///< stores its value, read by parseClampedNumber, in the number
    Request,       ///< decides the action at once
    None,          ///< nothing: a note
  };
  /// Where the usage text shows the option, after the fixed block of the
  /// classic switches.
  enum class Usage {
    LongForm,  ///< among the "Long forms:"; its switch is in the fixed block
    Line,      ///< a line of its own in its section, its other names in brackets
  };
  /// The section of the usage text that a line of its own goes in; the
  /// sections follow the fixed block in this order.
  enum class Section {
    Reports,  ///< what the report or the check lines show
    Exports,  ///< the databases, the mailbox, the JSON Lines and the archive
    Files,    ///< which files are read
    Output,   ///< where and how the output is written
    Other,    ///< help and version
  };

  std::string_view longName{};    ///< "--output"; empty: none
  std::string_view switchName{};  ///< "/NOH", "/O:"; empty: none
  std::string_view shortName{};   ///< "-o"; empty: none
  std::string_view valueName{};   ///< what the usage text calls its value ("file"); empty: none
  Effect effect = Effect::None;
  bool CommandLine::*flag = nullptr;                       ///< with Set and Clear
  /// With Text, FileOrStdout and NamedTarget.
  std::optional<std::string> CommandLine::*text = nullptr;
  int CommandLine::*number = nullptr;                      ///< with Number, clamped to [low, high]
  int low = 0;
  int high = 0;
  CommandAction action = CommandAction::Run;  ///< with Request
  Usage usage = Usage::LongForm;
  Section section = Section::Other;
  std::string_view help{};   ///< the text of its usage line; empty: none
  std::string_view label{};  ///< a note's label ("-o -"); other rows are labelled by their names

  bool takesValue() const { return !valueName.empty(); }
  /// Sets what the option sets; value is what was given to it (empty for an
  /// option that takes none).
  void apply(CommandLine& cl, std::string_view value) const;

  /// The row with a line of its own (in the section Other unless in() says).
  constexpr OptionRow line(std::string_view helpText) const {
    OptionRow row = *this;
    row.usage = Usage::Line;
    row.help = helpText;
    return row;
  }
  /// The row in the given section of the usage text.
  constexpr OptionRow in(Section where) const {
    OptionRow row = *this;
    row.section = where;
    return row;
  }
};

/// The table of every option, in the order of the usage text.
std::span<const OptionRow> optionTable();

/// Reads the arguments (without the program name) from left to right. The
/// first of a help or version request or a bad option decides at once.
CommandLine parseCommandLine(const std::vector<std::string>& args);

/// The message of a BadOption command line, with its line ends.
std::string commandLineErrorMessage(const CommandLine& cl);

/// Reads a decimal number as the switches do: leading blanks and tabs, an
/// optional sign, digits up to the first non-digit (none give 0), then clamps
/// to [low, high] on the value read.
int parseClampedNumber(std::string_view text, int low, int high);

/// The usage text, with its line ends: the fixed block of the classic
/// switches, then the lines that the option table makes, by section.
std::string usageText();

/// What --list-options writes: one line per option of the table (notes
/// left out), in its order, of four fields separated by tabs: the long name,
/// the switch, the short name and the name of the value, each empty when the
/// option has none. A switch that takes a value ends in ":" ("/SQL:").
/// Scripts read it for the names the program takes: the tests of the
/// documents and of the completions. --list-options itself is not listed,
/// and the usage text does not show it.
std::string optionListText();

}  // namespace fileclerk
