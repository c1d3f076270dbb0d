// Parsing of switches, long options and file arguments.
#include "driver/command_line.h"

#include <array>
#include <cstdio>

namespace fileclerk {

namespace {

std::string upperCased(std::string_view arg) {
  std::string up(arg);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return up;
}

// A switch is matched against the upper-cased argument: whole, or by its
// first characters with the rest of the argument as its value.
enum class Match { Whole, Prefix };

enum class SwitchEffect {
  ClearHeader, ClearMessage, SetMaxHeader, SetMap, SetDb, SetAnsi,
  LineLength, Margin, ClearWrap, Output, SetAppend, SetUtf8, SetCp437, Database, SetIsoDates,
  SetRefresh,
};

struct Switch {
  std::string_view name;
  Match match;
  SwitchEffect effect;
};

constexpr std::array<Switch, 15> kSwitches = {{
    {"/NOH", Match::Whole, SwitchEffect::ClearHeader},
    {"/NOM", Match::Whole, SwitchEffect::ClearMessage},
    {"/MAXH", Match::Whole, SwitchEffect::SetMaxHeader},
    {"/MAP", Match::Whole, SwitchEffect::SetMap},
    {"/DB", Match::Whole, SwitchEffect::SetDb},
    {"/ANSI", Match::Whole, SwitchEffect::SetAnsi},
    {"/L:", Match::Prefix, SwitchEffect::LineLength},
    {"/M:", Match::Prefix, SwitchEffect::Margin},
    {"/NOW", Match::Whole, SwitchEffect::ClearWrap},
    {"/O:", Match::Prefix, SwitchEffect::Output},
    {"/A", Match::Whole, SwitchEffect::SetAppend},
    {"/UTF8", Match::Whole, SwitchEffect::SetUtf8},
    {"/CP437", Match::Whole, SwitchEffect::SetCp437},
    {"/SQL:", Match::Prefix, SwitchEffect::Database},
    {"/ISO", Match::Whole, SwitchEffect::SetIsoDates},
}};

// The long options that take no value, each the same as a switch.
struct LongFlag {
  std::string_view name;
  SwitchEffect effect;
};

constexpr std::array<LongFlag, 12> kLongFlags = {{
    {"--no-header", SwitchEffect::ClearHeader},
    {"--no-message", SwitchEffect::ClearMessage},
    {"--max-header", SwitchEffect::SetMaxHeader},
    {"--map", SwitchEffect::SetMap},
    {"--db", SwitchEffect::SetDb},
    {"--ansi", SwitchEffect::SetAnsi},
    {"--no-wrap", SwitchEffect::ClearWrap},
    {"--append", SwitchEffect::SetAppend},
    {"--utf8", SwitchEffect::SetUtf8},
    {"--cp437", SwitchEffect::SetCp437},
    {"--iso-dates", SwitchEffect::SetIsoDates},
    {"--refresh", SwitchEffect::SetRefresh},
}};

void apply(CommandLine& cl, SwitchEffect effect, std::string_view value) {
  switch (effect) {
    case SwitchEffect::ClearHeader: cl.options &= static_cast<OptionFlags>(~OPT_HEADER); break;
    case SwitchEffect::ClearMessage: cl.options &= static_cast<OptionFlags>(~OPT_MESSAGE); break;
    case SwitchEffect::SetMaxHeader: cl.options |= OPT_MAXHEADER; break;
    case SwitchEffect::SetMap: cl.options |= OPT_MAP; break;
    case SwitchEffect::SetDb: cl.options |= OPT_DB; break;
    case SwitchEffect::SetAnsi: cl.options |= OPT_ANSI; break;
    case SwitchEffect::ClearWrap: cl.options &= static_cast<OptionFlags>(~OPT_WRAP); break;
    case SwitchEffect::SetAppend: cl.options |= OPT_APPEND; break;
    case SwitchEffect::SetUtf8: cl.options |= OPT_UTF8; break;
    case SwitchEffect::SetCp437: cl.options |= OPT_CP437; break;
    case SwitchEffect::LineLength:
      cl.lineLength = parseClampedNumber(value, LINE_LENGTH_MIN, LINE_LENGTH_MAX);
      break;
    case SwitchEffect::Margin:
      cl.margin = parseClampedNumber(value, MARGIN_MIN, MARGIN_MAX);
      break;
    case SwitchEffect::Output: cl.outputName = std::string(value); break;
    case SwitchEffect::Database:
      cl.options |= OPT_SQLITE;
      cl.databaseName = std::string(value);
      break;
    case SwitchEffect::SetIsoDates: cl.options |= OPT_ISODATES; break;
    case SwitchEffect::SetRefresh: cl.options |= OPT_REFRESH; break;
  }
}

// Tries every switch on a "/" argument; false when none matched, which makes
// the argument a path.
bool applySwitches(CommandLine& cl, const std::string& arg) {
  const std::string up = upperCased(arg);
  bool matched = false;
  for (const Switch& sw : kSwitches) {
    if (sw.match == Match::Whole) {
      if (up != sw.name) continue;
      apply(cl, sw.effect, {});
    } else {
      if (up.compare(0, sw.name.size(), sw.name) != 0) continue;
      // The value keeps the case that was typed: it may name a file.
      apply(cl, sw.effect, std::string_view(arg).substr(sw.name.size()));
    }
    matched = true;
  }
  return matched;
}

// A "--name=value" option; value is set when arg has that form.
bool valueOption(std::string_view arg, std::string_view name, std::string_view& value) {
  if (arg.size() <= name.size() || arg.compare(0, name.size(), name) != 0 ||
      arg[name.size()] != '=')
    return false;
  value = arg.substr(name.size() + 1);
  return true;
}

}  // namespace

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
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg == "-") {
      cl.files.push_back(arg);
      continue;
    }
    if (arg[0] == '/') {
      if (!applySwitches(cl, arg)) cl.files.push_back(arg);
      continue;
    }
    if (arg[0] != '-') {
      cl.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      cl.action = CommandAction::Help;
      return cl;
    }
    if (arg == "-V" || arg == "--version") {
      cl.action = CommandAction::Version;
      return cl;
    }
    bool known = false;
    for (const LongFlag& flag : kLongFlags) {
      if (arg == flag.name) {
        apply(cl, flag.effect, {});
        known = true;
        break;
      }
    }
    if (known) continue;
    std::string_view value;
    if (valueOption(arg, "--line-length", value)) {
      apply(cl, SwitchEffect::LineLength, value);
      continue;
    }
    if (valueOption(arg, "--margin", value)) {
      apply(cl, SwitchEffect::Margin, value);
      continue;
    }
    if (valueOption(arg, "--sqlite", value)) {
      apply(cl, SwitchEffect::Database, value);
      continue;
    }
    if (valueOption(arg, "--output", value)) {
      apply(cl, SwitchEffect::Output, value);
      continue;
    }
    if (arg == "-o" && i + 1 < args.size()) {
      cl.outputName = args[++i];
      continue;
    }
    cl.action = CommandAction::BadOption;
    cl.badOption = arg;
    return cl;
  }
  return cl;
}

std::string usageText() {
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
      "      /A      : Append output to file specified with /O:..., default: overwr.\n"
      "      /UTF8   : write text as UTF-8 (default)\n"
      "      /CP437  : write text in code page 437, the PC character set\n"
      "      Long forms: --no-header --no-message --max-header --map --db --ansi\n"
      "                  --utf8 --cp437 --margin=n --line-length=n --no-wrap\n"
      "                  --output=file -o file --append --help --version\n"
      "      /SQL:file : write into the SQLite database file (--sqlite=file)\n"
      "      /ISO    : dates as YYYY-MM-DD in the /DB output (--iso-dates)\n"
      "      --refresh : store every file in the database again, also unchanged ones\n";
  return text;
}

}  // namespace fileclerk
