// The command line: switches in the classic "/X" form (matched without regard
// to case), their long "--x" forms in the GNU manner, and the file arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet/types.h"

namespace fileclerk {

/// The switches of a command line, as bits; resolveSettings turns them into
/// the settings of a run.
using OptionFlags = std::uint16_t;

inline constexpr OptionFlags OPT_HEADER = 0x01;     ///< show a header block
inline constexpr OptionFlags OPT_MESSAGE = 0x02;    ///< show the message text
inline constexpr OptionFlags OPT_MAXHEADER = 0x04;  ///< the full header dump
inline constexpr OptionFlags OPT_MAP = 0x10;        ///< reply tree of a thread
inline constexpr OptionFlags OPT_DB = 0x20;         ///< CSV export records
inline constexpr OptionFlags OPT_ANSI = 0x40;       ///< no translation, ASCII rules
inline constexpr OptionFlags OPT_WRAP = 0x80;       ///< wrap text to the line length
inline constexpr OptionFlags OPT_APPEND = 0x100;    ///< append to the /O: file
inline constexpr OptionFlags OPT_UTF8 = 0x200;      ///< write text as UTF-8
inline constexpr OptionFlags OPT_CP437 = 0x400;     ///< write text in code page 437
inline constexpr OptionFlags OPT_SQLITE = 0x800;    ///< write into an SQLite database
inline constexpr OptionFlags OPT_ISODATES = 0x1000; ///< ISO dates in the CSV records
inline constexpr OptionFlags OPT_RECURSIVE = 0x2000; ///< search folders with their subfolders
inline constexpr OptionFlags OPT_QUIET = 0x4000;     ///< no progress line, no summary lines
inline constexpr OptionFlags OPT_REFRESH = 0x8000;   ///< import unchanged files again

/// The switches of a command line before any switch is read.
inline constexpr OptionFlags OPT_DEFAULTS = OPT_HEADER | OPT_MESSAGE | OPT_WRAP;

inline constexpr int MARGIN_MIN = 0;
inline constexpr int MARGIN_MAX = 20;
inline constexpr int MARGIN_DEFAULT = 0;
inline constexpr int LINE_LENGTH_MIN = 65;
inline constexpr int LINE_LENGTH_MAX = 255;
inline constexpr int LINE_LENGTH_DEFAULT = 80;

/// What the command line asks for.
enum class CommandAction {
  Run,        ///< handle the files
  Usage,      ///< empty command line: usage text, exit 99
  Help,       ///< -h, --help: usage text, exit 0
  Version,    ///< -V, --version
  BadOption,  ///< an unknown, ambiguous or incomplete "-" option: exit 2
};

struct CommandLine {
  CommandAction action = CommandAction::Run;
  OptionFlags options = OPT_DEFAULTS;
  int margin = MARGIN_DEFAULT;
  int lineLength = LINE_LENGTH_DEFAULT;
  /// /O:, --output, -o; case kept. "-" (and no name at all) is standard output.
  std::optional<std::string> outputName;
  std::optional<std::string> databaseName;  ///< /SQL:, --sqlite; case kept
  std::optional<std::string> htmlDir;     ///< /HTML:, --html; case kept
  bool force = false;                     ///< --force: the archive may go into a folder of other files
  std::optional<std::string> mboxName;      ///< /MBOX:, --mbox; case kept
  bool json = false;                        ///< /JSON, --json
  bool check = false;                       ///< /CHECK, --check
  bool verbose = false;                     ///< --verbose: every finding of a check on a line
  std::vector<std::string> files;         ///< file arguments in order, case kept
  std::string badOption;                  ///< the offending option as typed
  std::string error;  ///< with BadOption: what is wrong, as a sentence without its stop
};

/// One option of the command line. Every option has one row in a single
/// table: its long name, its classic switch, its short letter, whether it
/// takes a value, and what it sets. The long name is matched as getopt_long
/// does (exactly, or by an unambiguous abbreviation; the value after "=" or
/// as the next argument); the switch without regard to case, whole or, when
/// it ends in ":", by its first characters with the rest as its value.
struct OptionSpec {
  std::string_view longName;    ///< "--output"; empty: none
  std::string_view switchName;  ///< "/NOH", "/O:"; empty: none
  std::string_view shortName;   ///< "-o"; empty: none
  bool takesValue;
  void (*apply)(CommandLine& cl, std::string_view value);
};

/// The table of every option, in the order of the usage text.
std::span<const OptionSpec> optionTable();

/// Reads the arguments (without the program name) from left to right. The
/// first of a help or version request or a bad option decides at once.
CommandLine parseCommandLine(const std::vector<std::string>& args);

/// The message of a BadOption command line, with its line ends.
std::string commandLineErrorMessage(const CommandLine& cl);

/// Reads a decimal number as the switches do: leading blanks and tabs, an
/// optional sign, digits up to the first non-digit (none give 0), then clamps
/// to [low, high] on the value read.
int parseClampedNumber(std::string_view text, int low, int high);

/// The usage text, with its line ends.
std::string usageText();

}  // namespace fileclerk
