// Parsing of switches, long options and file arguments.
#include "driver/command_line.h"

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace fileclerk {

namespace {

std::string upperCased(std::string_view arg) {
  std::string up(arg);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return up;
}

// The helpers that write the rows of the table, one per kind of option: a
// switch that sets a flag, one that clears it, a text, an output file name,
// a clamped number, a request that decides the run at once, and a note.
constexpr OptionRow flag(std::string_view longName, std::string_view switchName,
                         std::string_view shortName, bool CommandLine::*field) {
  return {.longName = longName,
          .switchName = switchName,
          .shortName = shortName,
          .effect = OptionRow::Effect::Set,
          .flag = field};
}

constexpr OptionRow clear(std::string_view longName, std::string_view switchName,
                          bool CommandLine::*field) {
  return {.longName = longName,
          .switchName = switchName,
          .effect = OptionRow::Effect::Clear,
          .flag = field};
}

constexpr OptionRow text(std::string_view longName, std::string_view switchName,
                         std::string_view valueName,
                         std::optional<std::string> CommandLine::*field) {
  return {.longName = longName,
          .switchName = switchName,
          .valueName = valueName,
          .effect = OptionRow::Effect::Text,
          .text = field};
}

// A file name where "-" names standard output, in every form of the option.
constexpr OptionRow fileOrStdout(std::string_view longName, std::string_view switchName,
                                 std::string_view shortName, std::string_view valueName,
                                 std::optional<std::string> CommandLine::*field) {
  return {.longName = longName,
          .switchName = switchName,
          .shortName = shortName,
          .valueName = valueName,
          .effect = OptionRow::Effect::FileOrStdout,
          .text = field};
}

// A file or folder that an export writes, which cannot be standard output:
// "-" is an error of the command line.
constexpr OptionRow namedTarget(std::string_view longName, std::string_view switchName,
                                std::string_view valueName,
                                std::optional<std::string> CommandLine::*field) {
  return {.longName = longName,
          .switchName = switchName,
          .valueName = valueName,
          .effect = OptionRow::Effect::NamedTarget,
          .text = field};
}

constexpr OptionRow number(std::string_view longName, std::string_view switchName,
                           int CommandLine::*field, int low, int high) {
  return {.longName = longName,
          .switchName = switchName,
          .valueName = "n",
          .effect = OptionRow::Effect::Number,
          .number = field,
          .low = low,
          .high = high};
}

// A clamped number that also has a short form ("-j 4").
constexpr OptionRow shortNumber(std::string_view longName, std::string_view shortName,
                                int CommandLine::*field, int low, int high) {
  OptionRow row = number(longName, "", field, low, high);
  row.shortName = shortName;
  return row;
}

constexpr OptionRow request(std::string_view longName, std::string_view shortName,
                            CommandAction action) {
  return {.longName = longName,
          .shortName = shortName,
          .effect = OptionRow::Effect::Request,
          .action = action};
}

using Section = OptionRow::Section;

constexpr OptionRow note(std::string_view label, std::string_view text) {
  return {.usage = OptionRow::Usage::Line, .help = text, .label = label};
}

// Every option, in the order of the usage text. A new option is one more
// row: its long name gets the "--name=value" and "--name value" forms and its
// abbreviations from the parser, its switch the "/X" matching, its short name
// clustering, and the usage text and --list-options show it. The order also
// decides the order of the names in the message of an ambiguous
// abbreviation.
constexpr OptionRow kOptions[] = {
    // The switches of the fixed block of the usage text: the usage text
    // lists their long forms.
    clear("--no-header", "/NOH", &CommandLine::header),
    clear("--no-message", "/NOM", &CommandLine::message),
    flag("--max-header", "/MAXH", "", &CommandLine::maxHeader),
    flag("--map", "/MAP", "", &CommandLine::map),
    flag("--db", "/DB", "", &CommandLine::csv),
    flag("--ansi", "/ANSI", "", &CommandLine::ansi),
    // The options of a line each, in the section the row names.
    flag("--utf8", "/UTF8", "", &CommandLine::utf8)
        .line("write text as UTF-8, the default")
        .in(Section::Output),
    flag("--cp437", "/CP437", "", &CommandLine::cp437)
        .line("write text in code page 437, the PC character set")
        .in(Section::Output),
    number("--margin", "/M:", &CommandLine::margin, MARGIN_MIN, MARGIN_MAX),
    number("--line-length", "/L:", &CommandLine::lineLength, LINE_LENGTH_MIN, LINE_LENGTH_MAX),
    clear("--no-wrap", "/NOW", &CommandLine::wrap),
    fileOrStdout("--output", "/O:", "-o", "file", &CommandLine::outputName),
    flag("--append", "/A", "", &CommandLine::append),
    namedTarget("--sqlite", "/SQL:", "file", &CommandLine::databaseName)
        .line("write into the SQLite database file")
        .in(Section::Exports),
    flag("--iso-dates", "/ISO", "", &CommandLine::isoDates)
        .line("dates as YYYY-MM-DD in the /DB output")
        .in(Section::Exports),
    text("--mbox", "/MBOX:", "file", &CommandLine::mboxName)
        .line("write every message into the mailbox file")
        .in(Section::Exports),
    namedTarget("--maildir", "", "dir", &CommandLine::maildirDir)
        .line("write every message into the Maildir folder dir")
        .in(Section::Exports),
    flag("--seen", "", "", &CommandLine::seen)
        .line("mark every message of the mailbox or the Maildir read")
        .in(Section::Exports),
    flag("--json", "/JSON", "", &CommandLine::json)
        .line("one JSON object per message as output")
        .in(Section::Exports),
    flag("--recursive", "/S", "-r", &CommandLine::recursive)
        .line("search folders with their subfolders")
        .in(Section::Files),
    flag("--quiet", "", "-q", &CommandLine::quiet)
        .line("no progress line and no summary lines")
        .in(Section::Output),
    shortNumber("--jobs", "-j", &CommandLine::jobs, JOBS_MIN, JOBS_MAX)
        .line("read the files on n threads (default: one per core)")
        .in(Section::Files),
    note("-o -", "output to the screen, also --output=- and /O:-").in(Section::Output),
    namedTarget("--html", "/HTML:", "dir", &CommandLine::htmlDir)
        .line("write a static HTML archive into dir")
        .in(Section::Exports),
    flag("--force", "", "", &CommandLine::force)
        .line("write the archive into a folder that holds other files")
        .in(Section::Exports),
    flag("--refresh", "", "", &CommandLine::refresh)
        .line("store every file in the database again, also unchanged ones")
        .in(Section::Exports),
    flag("--check", "/CHECK", "", &CommandLine::check)
        .line("check that every file is whole, one line per file")
        .in(Section::Reports),
    flag("--verbose", "", "", &CommandLine::verbose)
        .line("with --check: each finding on a line of its own")
        .in(Section::Reports),
    request("--help", "-h", CommandAction::Help).line("show this text"),
    request("--version", "-V", CommandAction::Version).line("show the program's version"),
};

// Asks for the table of options; matched only when typed whole, so that it
// takes no abbreviation from the options of the table ("--li" stays
// "--line-length").
constexpr std::string_view kListOptions = "--list-options";

// Tries the switches on a "/" argument; false when none matched, which makes
// the argument a path.
bool applySwitch(CommandLine& cl, const std::string& arg) {
  const std::string up = upperCased(arg);
  for (const OptionRow& opt : kOptions) {
    const std::string_view sw = opt.switchName;
    if (sw.empty()) continue;
    if (sw.back() == ':') {
      if (up.compare(0, sw.size(), sw) != 0) continue;
      // The value keeps the case that was typed: it may name a file.
      opt.apply(cl, std::string_view(arg).substr(sw.size()));
    } else {
      if (up != sw) continue;
      opt.apply(cl, {});
    }
    return true;
  }
  return false;
}

void fail(CommandLine& cl, std::string_view arg, std::string error) {
  cl.action = CommandAction::BadOption;
  cl.badOption = std::string(arg);
  cl.error = std::move(error);
}

// The option that a long name names: the one of that name, or the only one
// whose name begins with it. Null when none or several do; then cl says why.
const OptionRow* findLongOption(CommandLine& cl, std::string_view arg, std::string_view name) {
  std::vector<const OptionRow*> candidates;
  for (const OptionRow& opt : kOptions) {
    if (opt.longName.empty()) continue;
    const std::string_view longName = opt.longName.substr(2);
    if (longName == name) return &opt;
    if (!name.empty() && longName.starts_with(name)) candidates.push_back(&opt);
  }
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty()) {
    fail(cl, arg, "Unknown option '" + std::string(arg) + "'");
  } else {
    std::string error = "Option '--" + std::string(name) + "' is ambiguous (";
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (i > 0) error += ", ";
      error += candidates[i]->longName;
    }
    fail(cl, arg, error + ")");
  }
  return nullptr;
}

// "--name", "--name=value" or "--name value" at args[i]; i moves past a value
// taken from the next argument.
void parseLongOption(CommandLine& cl, const std::vector<std::string>& args, std::size_t& i) {
  const std::string_view arg = args[i];
  if (arg == kListOptions) {
    cl.action = CommandAction::ListOptions;
    return;
  }
  const std::string_view body = arg.substr(2);
  const std::size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  const OptionRow* opt = findLongOption(cl, arg, name);
  if (opt == nullptr) return;
  const std::string fullName(opt->longName);
  if (!opt->takesValue()) {
    if (equals != std::string_view::npos) {
      fail(cl, arg, "Option '" + fullName + "' takes no value");
      return;
    }
    opt->apply(cl, {});
    return;
  }
  if (equals != std::string_view::npos) {
    opt->apply(cl, body.substr(equals + 1));
  } else if (i + 1 < args.size()) {
    opt->apply(cl, args[++i]);
  } else {
    fail(cl, arg, "Option '" + fullName + "' needs a value");
  }
}

// "-x", a cluster of them ("-rq"), and "-o value" or "-ovalue".
void parseShortOptions(CommandLine& cl, const std::vector<std::string>& args, std::size_t& i) {
  const std::string_view arg = args[i];
  for (std::size_t at = 1; at < arg.size(); ++at) {
    const OptionRow* opt = nullptr;
    for (const OptionRow& candidate : kOptions) {
      if (candidate.shortName.size() == 2 && candidate.shortName[1] == arg[at]) opt = &candidate;
    }
    if (opt == nullptr) {
      fail(cl, arg, "Unknown option '" + std::string(arg) + "'");
      return;
    }
    if (!opt->takesValue()) {
      opt->apply(cl, {});
      if (cl.action != CommandAction::Run) return;
      continue;
    }
    if (at + 1 < arg.size()) {
      opt->apply(cl, arg.substr(at + 1));
    } else if (i + 1 < args.size()) {
      opt->apply(cl, args[++i]);
    } else {
      fail(cl, arg, std::string("Option '-") + arg[at] + "' needs a value");
    }
    return;
  }
}

// The lines of the usage text after its fixed block, made from the table:
// - the sections in their order, each under its heading: the line of every
//   row of the section in the order of the table, its switch (or short or
//   long name) and its text, its other names in brackets;
// - at the end "Long forms:", the long forms of the switches of the fixed
//   block, with a short name beside one that takes a value
//   ("--output=file -o file"), wrapped to lines of 79 characters.
// A label takes eight columns, or one blank more when it is longer, before
// its ":".
constexpr std::size_t kUsageWidth = 79;
constexpr std::string_view kUsageIndent = "      ";
constexpr std::string_view kLongFormsIndent = "                  ";

// The headings of the sections, in the order of OptionRow::Section.
constexpr std::array<std::pair<Section, std::string_view>, 5> kSections = {{
    {Section::Reports, "Reports"},
    {Section::Exports, "Exports"},
    {Section::Files, "Files"},
    {Section::Output, "Output"},
    {Section::Other, "Other"},
}};

std::string valued(std::string_view name, std::string_view separator, const OptionRow& row) {
  std::string form(name);
  if (row.takesValue()) form.append(separator).append(row.valueName);
  return form;
}

std::string usageLine(std::string_view label, std::string_view text) {
  std::string line(kUsageIndent);
  line += label;
  line.append(label.size() < 8 ? 8 - label.size() : 1, ' ');
  line.append(": ").append(text);
  return line;
}

// The line of a row: labelled by its switch (else its short name, else its
// long name), its other names in brackets, the long one first.
std::string ownLine(const OptionRow& row) {
  if (!row.label.empty()) return usageLine(row.label, row.help);
  const std::string longForm = valued(row.longName, "=", row);
  const std::string shortForm = valued(row.shortName, " ", row);
  std::string label;
  if (!row.switchName.empty()) {
    label = valued(row.switchName, "", row);
  } else {
    label = row.shortName.empty() ? longForm : shortForm;
  }
  std::vector<std::string> others;
  if (!row.longName.empty() && longForm != label) others.push_back(longForm);
  if (!row.shortName.empty() && shortForm != label) others.push_back(shortForm);
  std::string line = usageLine(label, row.help);
  for (std::size_t i = 0; i < others.size(); ++i) line += (i == 0 ? " (" : ", ") + others[i];
  if (!others.empty()) line += ")";
  return line;
}

std::string optionLines() {
  std::vector<std::string> lines;
  for (const auto& [section, heading] : kSections) {
    bool headed = false;
    for (const OptionRow& row : kOptions) {
      if (row.usage != OptionRow::Usage::Line || row.section != section) continue;
      if (!headed) lines.push_back(std::string(kUsageIndent) + std::string(heading));
      headed = true;
      lines.push_back(ownLine(row));
    }
  }
  std::string longForms = std::string(kUsageIndent) + "Long forms:";
  for (const OptionRow& row : kOptions) {
    if (row.usage != OptionRow::Usage::LongForm) continue;
    std::string form = valued(row.longName, "=", row);
    if (row.takesValue() && !row.shortName.empty()) {
      // Appended piece by piece: GCC 12 at -O3 warns wrongly (-Wrestrict) of
      // a literal put in front of a temporary string.
      form += ' ';
      form += valued(row.shortName, " ", row);
    }
    if (longForms.size() + 1 + form.size() > kUsageWidth) {
      lines.push_back(longForms);
      longForms = kLongFormsIndent;
    } else {
      longForms += ' ';
    }
    longForms += form;
  }
  lines.push_back(longForms);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

std::span<const OptionRow> optionTable() { return kOptions; }

void OptionRow::apply(CommandLine& cl, std::string_view value) const {
  switch (effect) {
    case Effect::Set:
      cl.*flag = true;
      break;
    case Effect::Clear:
      cl.*flag = false;
      break;
    case Effect::Text:
      cl.*text = std::string(value);
      break;
    case Effect::FileOrStdout:
      if (value == "-") {
        (cl.*text).reset();
      } else {
        cl.*text = std::string(value);
      }
      break;
    case Effect::NamedTarget:
      if (value == "-") {
        cl.action = CommandAction::BadOption;
        cl.badOption = std::string(longName);
        cl.error = "Option '" + std::string(longName) + "' cannot write to standard output ('-')";
      } else {
        cl.*text = std::string(value);
      }
      break;
    case Effect::Number:
      cl.*number = parseClampedNumber(value, low, high);
      break;
    case Effect::Request:
      cl.action = action;
      break;
    case Effect::None:
      break;
  }
}

int parseClampedNumber(std::string_view text, int low, int high) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Clamped on the value read: digits beyond what any bound needs saturate.
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < 1'000'000'000LL) value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value <= low) return low;
  if (value >= high) return high;
  return static_cast<int>(value);
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  if (args.empty()) {
    cl.action = CommandAction::Usage;
    return cl;
  }
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size() && cl.action == CommandAction::Run; ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg == "-" || (arg[0] != '/' && arg[0] != '-')) {
      cl.files.push_back(arg);
    } else if (arg[0] == '/') {
      if (!applySwitch(cl, arg)) cl.files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg[1] == '-') {
      parseLongOption(cl, args, i);
    } else {
      parseShortOptions(cl, args, i);
    }
  }
  return cl;
}

std::string optionListText() {
  std::string text;
  for (const OptionRow& row : kOptions) {
    if (row.longName.empty() && row.switchName.empty() && row.shortName.empty()) continue;
    text.append(row.longName).append("\t").append(row.switchName).append("\t");
    text.append(row.shortName).append("\t").append(row.valueName).append("\n");
  }
  return text;
}

std::string commandLineErrorMessage(const CommandLine& cl) {
  return "\nError: " + cl.error + ". Use --help for the usage.\n";
}

std::string usageText() {
  // The fixed block: the classic switches as they have always been shown.
  std::string text =
      "\n   Converter for information manager filing cabinet files\n"
      "   FILECLERK V1.00\n"
      "\n      Usage   : FILECLERK <Files> [Switches]\n\n"
      "      Files   : Name(s) of one or more cabinet file(s),\n"
      "                use of a path and wildcards are OK\n"
      "      Switches\n"
      "      /NOH    : NO Header, display message only\n"
      "      /NOM    : NO Message, display header only\n"
      "      /MAXH   : MAXimum Header info, overrides /NOH\n"
      "      /MAP    : Display the message MAP of forum threads, overrides all above\n"
      "      /DB     : Generate output for database import, overrides all above\n"
      "      /ANSI   : ANSI compatibility switch for Windows, don't translate\n"
      "                8-bit characters to extended ASCII character set\n";
  std::array<char, 160> line{};
  std::snprintf(line.data(), line.size(),
                "      /M:n    : left Margin for output, %2d <= n <= %3d, default: n = %2d\n",
                MARGIN_MIN, MARGIN_MAX, MARGIN_DEFAULT);
  text += line.data();
  std::snprintf(line.data(), line.size(),
                "      /L:n    : Line length for output, %2d <= n <= %3d, default: n = %2d\n",
                LINE_LENGTH_MIN, LINE_LENGTH_MAX, LINE_LENGTH_DEFAULT);
  text += line.data();
  text +=
      "      /NOW    : NO line Wrap for message text, overrides /M: and /L: switches\n"
      "      /O:file : Name of dest. file for output, default dest. is screen\n"
      "      /A      : Append output to file specified with /O:..., default: overwr.\n";
  text += optionLines();
  return text;
}

}  // namespace fileclerk
