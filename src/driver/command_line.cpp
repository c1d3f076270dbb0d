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

void clearFlag(CommandLine& cl, OptionFlags flag) {
  cl.options &= static_cast<OptionFlags>(~flag);
}

// Every option. A new option is one more row: its long name gets the
// "--name=value" and "--name value" forms and its abbreviations from the
// parser, its switch the "/X" matching, its short name clustering.
using Value = std::string_view;

constexpr OptionSpec kOptions[] = {
    {"--no-header", "/NOH", "", false, [](CommandLine& cl, Value) { clearFlag(cl, OPT_HEADER); }},
    {"--no-message", "/NOM", "", false, [](CommandLine& cl, Value) { clearFlag(cl, OPT_MESSAGE); }},
    {"--max-header", "/MAXH", "", false, [](CommandLine& cl, Value) { cl.options |= OPT_MAXHEADER; }},
    {"--map", "/MAP", "", false, [](CommandLine& cl, Value) { cl.options |= OPT_MAP; }},
    {"--db", "/DB", "", false, [](CommandLine& cl, Value) { cl.options |= OPT_DB; }},
    {"--ansi", "/ANSI", "", false, [](CommandLine& cl, Value) { cl.options |= OPT_ANSI; }},
    {"--line-length", "/L:", "", true,
     [](CommandLine& cl, Value v) {
       cl.lineLength = parseClampedNumber(v, LINE_LENGTH_MIN, LINE_LENGTH_MAX);
     }},
    {"--margin", "/M:", "", true,
     [](CommandLine& cl, Value v) { cl.margin = parseClampedNumber(v, MARGIN_MIN, MARGIN_MAX); }},
    {"--no-wrap", "/NOW", "", false, [](CommandLine& cl, Value) { clearFlag(cl, OPT_WRAP); }},
    // "-" is standard output, in every form of the option.
    {"--output", "/O:", "-o", true,
     [](CommandLine& cl, Value v) {
       if (v == "-") {
         cl.outputName.reset();
       } else {
         cl.outputName = std::string(v);
       }
     }},
    {"--append", "/A", "", false, [](CommandLine& cl, Value) { cl.options |= OPT_APPEND; }},
    {"--utf8", "/UTF8", "", false, [](CommandLine& cl, Value) { cl.options |= OPT_UTF8; }},
    {"--cp437", "/CP437", "", false, [](CommandLine& cl, Value) { cl.options |= OPT_CP437; }},
    {"--sqlite", "/SQL:", "", true,
     [](CommandLine& cl, Value v) {
       cl.options |= OPT_SQLITE;
       cl.databaseName = std::string(v);
     }},
    {"--iso-dates", "/ISO", "", false, [](CommandLine& cl, Value) { cl.options |= OPT_ISODATES; }},
    {"--mbox", "/MBOX:", "", true, [](CommandLine& cl, Value v) { cl.mboxName = std::string(v); }},
    {"--json", "/JSON", "", false, [](CommandLine& cl, Value) { cl.json = true; }},
    {"--html", "/HTML:", "", true, [](CommandLine& cl, Value v) { cl.htmlDir = std::string(v); }},
    {"--force", "", "", false, [](CommandLine& cl, Value) { cl.force = true; }},
    {"--recursive", "/S", "-r", false, [](CommandLine& cl, Value) { cl.options |= OPT_RECURSIVE; }},
    {"--quiet", "", "-q", false, [](CommandLine& cl, Value) { cl.options |= OPT_QUIET; }},
    {"--refresh", "", "", false, [](CommandLine& cl, Value) { cl.options |= OPT_REFRESH; }},
    {"--check", "/CHECK", "", false, [](CommandLine& cl, Value) { cl.check = true; }},
    {"--verbose", "", "", false, [](CommandLine& cl, Value) { cl.verbose = true; }},
    {"--help", "", "-h", false, [](CommandLine& cl, Value) { cl.action = CommandAction::Help; }},
    {"--version", "", "-V", false,
     [](CommandLine& cl, Value) { cl.action = CommandAction::Version; }},
};

// Tries the switches on a "/" argument; false when none matched, which makes
// the argument a path.
bool applySwitch(CommandLine& cl, const std::string& arg) {
  const std::string up = upperCased(arg);
  for (const OptionSpec& opt : kOptions) {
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
const OptionSpec* findLongOption(CommandLine& cl, std::string_view arg, std::string_view name) {
  std::vector<const OptionSpec*> candidates;
  for (const OptionSpec& opt : kOptions) {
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
  const std::string_view body = arg.substr(2);
  const std::size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  const OptionSpec* opt = findLongOption(cl, arg, name);
  if (opt == nullptr) return;
  const std::string fullName(opt->longName);
  if (!opt->takesValue) {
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
    const OptionSpec* opt = nullptr;
    for (const OptionSpec& candidate : kOptions) {
      if (candidate.shortName.size() == 2 && candidate.shortName[1] == arg[at]) opt = &candidate;
    }
    if (opt == nullptr) {
      fail(cl, arg, "Unknown option '" + std::string(arg) + "'");
      return;
    }
    if (!opt->takesValue) {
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

}  // namespace

std::span<const OptionSpec> optionTable() { return kOptions; }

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

std::string commandLineErrorMessage(const CommandLine& cl) {
  return "\nError: " + cl.error + ". Use --help for the usage.\n";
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
      "      /MBOX:file : write every message into the mailbox file (--mbox=file)\n"
      "      /JSON   : one JSON object per message as output (--json)\n"
      "      /S      : search folders with their subfolders (--recursive, -r)\n"
      "      -q      : no progress line and no summary lines (--quiet)\n"
      "      -o -    : output to the screen, also --output=- and /O:-\n"
      "      /HTML:dir : write a static HTML archive into dir (--html=dir)\n"
      "      --force : write the archive into a folder that holds other files\n"
      "      --refresh : store every file in the database again, also unchanged ones\n"
      "      /CHECK  : check that every file is whole, one line per file (--check);\n"
      "                --verbose gives each finding its own line\n";
  return text;
}

}  // namespace fileclerk
