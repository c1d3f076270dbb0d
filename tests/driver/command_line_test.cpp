// The command line: switches, long options, numbers, file arguments and the
// requests that decide at once.
#include "driver/command_line.h"

#include <gtest/gtest.h>

namespace fileclerk {
namespace {

struct ParseCase {
  std::vector<std::string> args;
  OptionFlags options;
  int margin;
  int lineLength;
  std::optional<std::string> output;
  std::vector<std::string> files;
};

TEST(ParseCommandLine, SwitchesNumbersAndFiles) {
  const OptionFlags D = OPT_DEFAULTS;
  const ParseCase cases[] = {
      {{"a.msg"}, D, 0, 80, std::nullopt, {"a.msg"}},
      {{"/L:10", "f"}, D, 0, 65, std::nullopt, {"f"}},
      {{"/L:300", "f"}, D, 0, 255, std::nullopt, {"f"}},
      {{"/L:", "f"}, D, 0, 65, std::nullopt, {"f"}},
      {{"/L:abc", "f"}, D, 0, 65, std::nullopt, {"f"}},
      {{"/L:+70", "f"}, D, 0, 70, std::nullopt, {"f"}},
      {{"/L: \t72x", "f"}, D, 0, 72, std::nullopt, {"f"}},
      {{"/L:65600", "f"}, D, 0, 255, std::nullopt, {"f"}},
      {{"/L:99999999999999999999", "f"}, D, 0, 255, std::nullopt, {"f"}},
      {{"/M:-3", "f"}, D, 0, 80, std::nullopt, {"f"}},
      {{"/M:25", "f"}, D, 20, 80, std::nullopt, {"f"}},
      {{"/M:7x", "f"}, D, 7, 80, std::nullopt, {"f"}},
      {{"/m:5", "/l:70", "f"}, D, 5, 70, std::nullopt, {"f"}},
      // The last valued switch wins.
      {{"/M:3", "/M:4", "f"}, D, 4, 80, std::nullopt, {"f"}},
      // "/MAP" is not "/M:", and "/M:5" is not "/MAP".
      {{"/MAP", "f"}, D | OPT_MAP, 0, 80, std::nullopt, {"f"}},
      {{"/M:5", "f"}, D, 5, 80, std::nullopt, {"f"}},
      {{"/noh", "/NoM", "f"}, OPT_WRAP, 0, 80, std::nullopt, {"f"}},
      {{"/MAXH", "/DB", "/ANSI", "/NOW", "/A", "f"},
       OPT_HEADER | OPT_MESSAGE | OPT_MAXHEADER | OPT_DB | OPT_ANSI | OPT_APPEND, 0, 80,
       std::nullopt, {"f"}},
      {{"/NOW", "f"}, OPT_HEADER | OPT_MESSAGE, 0, 80, std::nullopt, {"f"}},
      {{"/utf8", "/CP437", "f"}, D | OPT_UTF8 | OPT_CP437, 0, 80, std::nullopt, {"f"}},
      // The output name keeps its case; "/O:" alone names the empty name.
      {{"/o:Out.TXT", "f"}, D, 0, 80, std::string("Out.TXT"), {"f"}},
      {{"/O:", "f"}, D, 0, 80, std::string(), {"f"}},
      // A "/" argument that is no switch is a path, in its own case.
      {{"/ANSIX", "/X", "/DBX", "/home/u/Mail.msg"}, D, 0, 80, std::nullopt,
       {"/ANSIX", "/X", "/DBX", "/home/u/Mail.msg"}},
      {{"note.msg"}, D, 0, 80, std::nullopt, {"note.msg"}},
      // Long forms.
      {{"--no-header", "--no-message", "--max-header", "--map", "--db", "--ansi", "--no-wrap",
        "--append", "--utf8", "--cp437", "f"},
       OPT_MAXHEADER | OPT_MAP | OPT_DB | OPT_ANSI | OPT_APPEND | OPT_UTF8 | OPT_CP437, 0, 80,
       std::nullopt, {"f"}},
      {{"--margin=7", "--line-length=300", "f"}, D, 7, 255, std::nullopt, {"f"}},
      {{"--output=o.txt", "f"}, D, 0, 80, std::string("o.txt"), {"f"}},
      {{"-o", "-weird", "f"}, D, 0, 80, std::string("-weird"), {"f"}},
      // "--" ends the options; a lone "-" is a file.
      {{"--", "/NOH", "-x", "--help"}, D, 0, 80, std::nullopt, {"/NOH", "-x", "--help"}},
      {{"-", "/NOH"}, OPT_MESSAGE | OPT_WRAP, 0, 80, std::nullopt, {"-"}},
      {{"/NOH", "/NOM"}, OPT_WRAP, 0, 80, std::nullopt, {}},
      {{"/iso", "--iso-dates", "f"}, D | OPT_ISODATES, 0, 80, std::nullopt, {"f"}},
  };
  for (const ParseCase& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    CommandLine cl = parseCommandLine(c.args);
    EXPECT_EQ(cl.action, CommandAction::Run) << label;
    EXPECT_EQ(cl.options, c.options) << label;
    EXPECT_EQ(cl.margin, c.margin) << label;
    EXPECT_EQ(cl.lineLength, c.lineLength) << label;
    EXPECT_EQ(cl.outputName, c.output) << label;
    EXPECT_EQ(cl.files, c.files) << label;
  }
}

TEST(ParseCommandLine, DatabaseSwitches) {
  CommandLine a = parseCommandLine({"/sql:My.db", "f"});
  EXPECT_EQ(a.options, OPT_DEFAULTS | OPT_SQLITE);
  EXPECT_EQ(a.databaseName, std::string("My.db"));
  CommandLine b = parseCommandLine({"--sqlite=x.db", "f"});
  EXPECT_EQ(b.databaseName, std::string("x.db"));
  // Only the whole five characters make the switch.
  CommandLine c = parseCommandLine({"/SQL", "/SQ:x"});
  EXPECT_EQ(c.options, OPT_DEFAULTS);
  EXPECT_EQ(c.files, (std::vector<std::string>{"/SQL", "/SQ:x"}));
  EXPECT_EQ(parseCommandLine({"--sqlite", "x"}).action, CommandAction::BadOption);
}

TEST(ParseCommandLine, NoCapOnFileArguments) {
  std::vector<std::string> args;
  for (int i = 0; i < 25; ++i) args.push_back("f" + std::to_string(i));
  args.push_back("/NOH");
  CommandLine cl = parseCommandLine(args);
  ASSERT_EQ(cl.files.size(), 25u);
  EXPECT_EQ(cl.files[24], "f24");
  EXPECT_EQ(cl.options & OPT_HEADER, 0);
}

TEST(ParseCommandLine, FirstDecidingArgumentWins) {
  struct Case {
    std::vector<std::string> args;
    CommandAction action;
    std::string bad;
  } cases[] = {
      {{}, CommandAction::Usage, ""},
      {{"--help", "--bogus"}, CommandAction::Help, ""},
      {{"-h"}, CommandAction::Help, ""},
      {{"-V", "-h"}, CommandAction::Version, ""},
      {{"--version"}, CommandAction::Version, ""},
      {{"--bogus", "--help"}, CommandAction::BadOption, "--bogus"},
      {{"f", "-x"}, CommandAction::BadOption, "-x"},
      {{"--Help"}, CommandAction::BadOption, "--Help"},  // long options are case-sensitive
      {{"f", "-o"}, CommandAction::BadOption, "-o"},
      {{"--margin", "5"}, CommandAction::BadOption, "--margin"},
      {{"--line-length"}, CommandAction::BadOption, "--line-length"},
      {{"--output", "x"}, CommandAction::BadOption, "--output"},
  };
  for (const Case& c : cases) {
    CommandLine cl = parseCommandLine(c.args);
    EXPECT_EQ(cl.action, c.action) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(cl.badOption, c.bad);
  }
}

TEST(UsageText, EndsWithTheLongForms) {
  std::string text = usageText();
  EXPECT_EQ(text.rfind("\n   Converter for information manager filing cabinet files\n"
                       "   FILECLERK V1.00\n",
                       0),
            0u);
  EXPECT_NE(text.find("      /M:n    : left Margin for output,  0 <= n <=  20, default: n =  0\n"),
            std::string::npos);
  EXPECT_NE(text.find("      /L:n    : Line length for output, 65 <= n <= 255, default: n = 80\n"),
            std::string::npos);
  const std::string tail =
      "      /A      : Append output to file specified with /O:..., default: overwr.\n"
      "      /UTF8   : write text as UTF-8 (default)\n"
      "      /CP437  : write text in code page 437, the PC character set\n"
      "      Long forms: --no-header --no-message --max-header --map --db --ansi\n"
      "                  --utf8 --cp437 --margin=n --line-length=n --no-wrap\n"
      "                  --output=file -o file --append --help --version\n"
      "      /SQL:file : write into the SQLite database file (--sqlite=file)\n"
      "      /ISO    : dates as YYYY-MM-DD in the /DB output (--iso-dates)\n"
      "      --refresh : store every file in the database again, also unchanged ones\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
}  // namespace fileclerk
