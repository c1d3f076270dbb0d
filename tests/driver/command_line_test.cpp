// The command line: switches, long options, numbers, file arguments and the
// requests that decide at once.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace fileclerk {
namespace {

// The flags of a command line that are set, by name: the switches that a
// case expects, compared and shown on a difference.
std::string flagsOf(const CommandLine& cl) {
  // The tests compare the string made from this table and not the structs, so a flag that has no
  // row here is not compared. header, message and wrap are on until a switch turns them off: a
  // plain command line gives "header message wrap", and /MAP makes it "header message map wrap",
  // in the order of the table.
  const std::pair<const char*, bool> flags[] = {
      {"header", cl.header},       {"message", cl.message},     {"maxHeader", cl.maxHeader},
      {"map", cl.map},             {"csv", cl.csv},             {"ansi", cl.ansi},
      {"wrap", cl.wrap},           {"append", cl.append},       {"utf8", cl.utf8},
      {"cp437", cl.cp437},         {"isoDates", cl.isoDates},   {"recursive", cl.recursive},
      {"quiet", cl.quiet},         {"refresh", cl.refresh},     {"json", cl.json},
      {"check", cl.check},         {"verbose", cl.verbose},     {"force", cl.force},
      {"seen", cl.seen},
  };
  // The separator goes in front of a name and is left out while the string is still empty, so
  // there is no blank at either end that would show up as a difference.
  std::string names;
  for (const auto& [name, set] : flags) {
    if (set) names += std::string(names.empty() ? "" : " ") + name;
  }
  return names;
}

// Everything a command line holds, on one line.
std::string describe(const CommandLine& cl) {
  // The quotes keep three cases apart: no name gives none, the empty name gives '' and a file that
  // is called none gives 'none'. Without them a bare "/O:" would be hard to tell from a command
  // line with no output name.
  const auto text = [](const std::optional<std::string>& name) {
    return name ? "'" + *name + "'" : std::string("none");
  };
  // The action goes in as its number. That is what makes an option such as --help, which sets none
  // of the flags listed above, still differ from a plain run. A new field of CommandLine has to be
  // added here too, or the comparisons of the option table below cannot notice it.
  std::string d = "action=" + std::to_string(static_cast<int>(cl.action)) + " flags=" +
                  flagsOf(cl) + " margin=" + std::to_string(cl.margin) +
                  " lineLength=" + std::to_string(cl.lineLength) +
                  " jobs=" + std::to_string(cl.jobs) + " output=" + text(cl.outputName) + " database=" + text(cl.databaseName) +
                  " html=" + text(cl.htmlDir) + " mbox=" + text(cl.mboxName) +
                  " maildir=" + text(cl.maildirDir) + " files=";
  // The comma after each name marks where it ends, so the two files "a" and "b" give "a,b," and
  // cannot be mistaken for the one file "ab".
  for (const std::string& f : cl.files) d += f + ",";
  return d;
}

// One argument list and what it must give. The rows are brace lists, so the order of these members
// is the order of the values in each row. The expected flags are held in a CommandLine, while the
// numbers, the output name and the files have members of their own.
struct ParseCase {
  std::vector<std::string> args;
  CommandLine switches;
  int margin;
  int lineLength;
  std::optional<std::string> output;
  std::vector<std::string> files;
};

// A row names in its switches just the flags that differ from the default, by designated
// initializers; the others keep the value a new CommandLine has. The comparison covers the unnamed
// flags as well, so a switch that changed a second flag by mistake would fail its row.
TEST(ParseCommandLine, SwitchesNumbersAndFiles) {
  // A number is read from the start of the value and then held to its range, 65 to 255 for /L: and
  // 0 to 20 for /M:. Blanks and a plus sign in front are accepted and reading stops at the first
  // character that does not belong, so " \t72x" gives 72. Text without digits gives the lower
  // bound 65, not the default 80. The row with 65600 must give 255: cut to 16 bits the number
  // would be 64 and come out as 65, so the row notices a value that wraps before it is limited.
  const ParseCase cases[] = {
      {{"a.msg"}, {}, 0, 80, std::nullopt, {"a.msg"}},
      {{"/L:10", "f"}, {}, 0, 65, std::nullopt, {"f"}},
      {{"/L:300", "f"}, {}, 0, 255, std::nullopt, {"f"}},
      {{"/L:", "f"}, {}, 0, 65, std::nullopt, {"f"}},
      {{"/L:abc", "f"}, {}, 0, 65, std::nullopt, {"f"}},
      {{"/L:+70", "f"}, {}, 0, 70, std::nullopt, {"f"}},
      {{"/L: \t72x", "f"}, {}, 0, 72, std::nullopt, {"f"}},
      {{"/L:65600", "f"}, {}, 0, 255, std::nullopt, {"f"}},
      {{"/L:99999999999999999999", "f"}, {}, 0, 255, std::nullopt, {"f"}},
      {{"/M:-3", "f"}, {}, 0, 80, std::nullopt, {"f"}},
      {{"/M:25", "f"}, {}, 20, 80, std::nullopt, {"f"}},
      {{"/M:7x", "f"}, {}, 7, 80, std::nullopt, {"f"}},
      {{"/m:5", "/l:70", "f"}, {}, 5, 70, std::nullopt, {"f"}},
      // The last valued switch wins.
      {{"/M:3", "/M:4", "f"}, {}, 4, 80, std::nullopt, {"f"}},
      // "/MAP" is not "/M:", and "/M:5" is not "/MAP".
      {{"/MAP", "f"}, {.map = true}, 0, 80, std::nullopt, {"f"}},
      {{"/M:5", "f"}, {}, 5, 80, std::nullopt, {"f"}},
      {{"/noh", "/NoM", "f"}, {.header = false, .message = false}, 0, 80, std::nullopt, {"f"}},
      {{"/MAXH", "/DB", "/ANSI", "/NOW", "/A", "f"},
       {.maxHeader = true, .csv = true, .ansi = true, .wrap = false, .append = true}, 0, 80,
       std::nullopt, {"f"}},
      {{"/NOW", "f"}, {.wrap = false}, 0, 80, std::nullopt, {"f"}},
      {{"/utf8", "/CP437", "f"}, {.utf8 = true, .cp437 = true}, 0, 80, std::nullopt, {"f"}},
      // The output name keeps its case; "/O:" alone names the empty name.
      {{"/o:Out.TXT", "f"}, {}, 0, 80, std::string("Out.TXT"), {"f"}},
      {{"/O:", "f"}, {}, 0, 80, std::string(), {"f"}},
      // A "/" argument that is no switch is a path, in its own case.
      {{"/ANSIX", "/X", "/DBX", "/home/u/Mail.msg"}, {}, 0, 80, std::nullopt,
       {"/ANSIX", "/X", "/DBX", "/home/u/Mail.msg"}},
      {{"note.msg"}, {}, 0, 80, std::nullopt, {"note.msg"}},
      // Long forms.
      {{"--no-header", "--no-message", "--max-header", "--map", "--db", "--ansi", "--no-wrap",
        "--append", "--utf8", "--cp437", "f"},
       {.header = false,
        .message = false,
        .maxHeader = true,
        .map = true,
        .csv = true,
        .ansi = true,
        .wrap = false,
        .append = true,
        .utf8 = true,
        .cp437 = true},
       0, 80,
       std::nullopt, {"f"}},
      {{"--margin=7", "--line-length=300", "f"}, {}, 7, 255, std::nullopt, {"f"}},
      {{"--output=o.txt", "f"}, {}, 0, 80, std::string("o.txt"), {"f"}},
      {{"-o", "-weird", "f"}, {}, 0, 80, std::string("-weird"), {"f"}},
      // "--" ends the options; a lone "-" is a file.
      {{"--", "/NOH", "-x", "--help"}, {}, 0, 80, std::nullopt, {"/NOH", "-x", "--help"}},
      {{"-", "/NOH"}, {.header = false}, 0, 80, std::nullopt, {"-"}},
      {{"/NOH", "/NOM"}, {.header = false, .message = false}, 0, 80, std::nullopt, {}},
      {{"/iso", "--iso-dates", "f"}, {.isoDates = true}, 0, 80, std::nullopt, {"f"}},
  };
  // The rows share one loop, so a failure reports the same source line for each of them. The label
  // with the arguments is what tells which row it was.
  for (const ParseCase& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    // The list holds the arguments alone, without the program's name: its first element is already
    // parsed as an option or a file.
    CommandLine cl = parseCommandLine(c.args);
    EXPECT_EQ(cl.action, CommandAction::Run) << label;
    // Of c.switches the flags alone are used. The margin, line length, output name and files
    // inside it stay at their defaults and would not match the rows that change them, which is why
    // the structs are not compared as a whole.
    EXPECT_EQ(flagsOf(cl), flagsOf(c.switches)) << label;
    EXPECT_EQ(cl.margin, c.margin) << label;
    EXPECT_EQ(cl.lineLength, c.lineLength) << label;
    // Both sides are optionals, so a missing name and an empty one are unequal. This is what
    // separates the row with "/O:" from the rows without an output.
    EXPECT_EQ(cl.outputName, c.output) << label;
    EXPECT_EQ(cl.files, c.files) << label;
  }
}

// The database name can be given as /sql: with the value attached, as --sqlite=, or as --sqlite
// with the value in the next argument. The name keeps its case in the first form although the
// switch itself is matched in either case.
TEST(ParseCommandLine, DatabaseSwitches) {
  CommandLine a = parseCommandLine({"/sql:My.db", "f"});
  // The empty braces make a CommandLine with its defaults, so this says that naming a database
  // turns no flag on or off.
  EXPECT_EQ(flagsOf(a), flagsOf({}));
  // An optional without a value is unequal to a string, so this also fails when the switch was not
  // recognized at all, and needs no has_value() before it.
  EXPECT_EQ(a.databaseName, std::string("My.db"));
  CommandLine b = parseCommandLine({"--sqlite=x.db", "f"});
  EXPECT_EQ(b.databaseName, std::string("x.db"));
  // Only the whole five characters make the switch.
  CommandLine c = parseCommandLine({"/SQL", "/SQ:x"});
  // "/SQL" has no colon and "/SQ:x" lacks a letter. Neither may be taken as an abbreviation,
  // because an argument with a leading slash can be a path; both have to arrive among the files
  // instead of being refused.
  EXPECT_FALSE(c.databaseName.has_value());
  EXPECT_EQ(c.files, (std::vector<std::string>{"/SQL", "/SQ:x"}));
  CommandLine d = parseCommandLine({"--sqlite", "x.db", "f"});
  EXPECT_EQ(d.databaseName, std::string("x.db"));
  // The value was consumed together with its option. If it were not, the files would be "x.db" and
  // "f".
  EXPECT_EQ(d.files, std::vector<std::string>{"f"});
}

// The folder of the archive takes the same forms of value as the database name, here with a blank
// inside the value, which must survive since the argument is not split again.
TEST(ParseCommandLine, ArchiveSwitches) {
  CommandLine a = parseCommandLine({"/html:My Site", "f"});
  EXPECT_EQ(a.htmlDir, std::string("My Site"));  // the case is kept
  // Naming the folder must not switch force on by itself; that needs the separate --force, as in
  // the next case.
  EXPECT_FALSE(a.force);
  CommandLine b = parseCommandLine({"--html=out", "--force", "f"});
  EXPECT_EQ(b.htmlDir, std::string("out"));
  EXPECT_TRUE(b.force);
  EXPECT_EQ(b.files, std::vector<std::string>{"f"});
  // The value may also be the next argument.
  CommandLine c = parseCommandLine({"--html", "out", "f"});
  EXPECT_EQ(c.htmlDir, std::string("out"));
  EXPECT_EQ(c.files, std::vector<std::string>{"f"});
}

// The mailbox takes a value and json is a plain flag. Both are given in one command line to show
// that neither disturbs the other or the file after them.
TEST(ParseCommandLine, MailboxAndJsonSwitches) {
  CommandLine a = parseCommandLine({"/mbox:Out.MBX", "/json", "f"});
  EXPECT_EQ(a.mboxName, std::string("Out.MBX"));
  EXPECT_TRUE(a.json);
  EXPECT_EQ(a.files, std::vector<std::string>{"f"});
  CommandLine b = parseCommandLine({"--mbox=x.mbox", "--json", "f"});
  EXPECT_EQ(b.mboxName, std::string("x.mbox"));
  EXPECT_TRUE(b.json);
  // A value switch without its colon and a flag switch with a letter too many are both paths, so
  // neither option may be set.
  CommandLine c = parseCommandLine({"/MBOX", "/JSONX"});
  EXPECT_FALSE(c.mboxName.has_value());
  EXPECT_FALSE(c.json);
  EXPECT_EQ(c.files, (std::vector<std::string>{"/MBOX", "/JSONX"}));
}

// The list of files has no fixed size. The switch is put behind the 25 names to show that parsing
// goes on after them and that its effect does not depend on its place.
TEST(ParseCommandLine, NoCapOnFileArguments) {
  std::vector<std::string> args;
  for (int i = 0; i < 25; ++i) args.push_back("f" + std::to_string(i));
  args.push_back("/NOH");
  CommandLine cl = parseCommandLine(args);
  // This has to be an ASSERT: the next line reads element 24, which would be out of bounds in a
  // shorter list.
  ASSERT_EQ(cl.files.size(), 25u);
  EXPECT_EQ(cl.files[24], "f24");
  EXPECT_FALSE(cl.header);
}

// The arguments are taken from left to right, and the first one that asks for help, the version or
// the list, or that is not valid, settles the action. "--help --bogus" is therefore a request for
// help, while "--bogus --help" is an error about --bogus. The cluster "-qV" shows that the
// deciding letter may stand behind another one.
TEST(ParseCommandLine, FirstDecidingArgumentWins) {
  struct Case {
    std::vector<std::string> args;
    CommandAction action;
    // The argument that was refused, spelled as it was given. It is empty for the other actions,
    // and the loop checks that as well, so a request for help must not leave a bad option behind.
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
      {{"--no", "--help"}, CommandAction::BadOption, "--no"},
      {{"-qV", "--bogus"}, CommandAction::Version, ""},
      // The list of options for scripts: only its whole name.
      {{"--list-options", "--bogus"}, CommandAction::ListOptions, ""},
      {{"-h", "--list-options"}, CommandAction::Help, ""},
      {{"--list-opt"}, CommandAction::BadOption, "--list-opt"},
      {{"--list-options=x"}, CommandAction::BadOption, "--list-options=x"},
  };
  for (const Case& c : cases) {
    CommandLine cl = parseCommandLine(c.args);
    // The first row has no arguments, so args[0] may not be read without this check.
    EXPECT_EQ(cl.action, c.action) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(cl.badOption, c.bad);
  }
}

// The GNU forms of the long options: the value after "=" or as the next
// argument, unambiguous abbreviations, "-" for standard output, and short
// options alone, clustered or with their value attached.
TEST(ParseCommandLine, GnuOptionForms) {
  // Like ParseCase, with the database name added. The two names are neighbours of the same type,
  // so a row has to keep their order: output first, then database. In "-qro o.txt" the letters q
  // and r are flags and o takes the next argument, and in "-oo.txt" the rest of the argument is
  // the value.
  struct Case {
    std::vector<std::string> args;
    CommandLine switches;
    int margin;
    int lineLength;
    std::optional<std::string> output;
    std::optional<std::string> database;
    std::vector<std::string> files;
  } cases[] = {
      {{"--output", "o.txt", "f"}, {}, 0, 80, "o.txt", std::nullopt, {"f"}},
      {{"--output=o.txt", "f"}, {}, 0, 80, "o.txt", std::nullopt, {"f"}},
      {{"-o", "o.txt", "f"}, {}, 0, 80, "o.txt", std::nullopt, {"f"}},
      {{"-oo.txt", "f"}, {}, 0, 80, "o.txt", std::nullopt, {"f"}},
      // The next argument is the value whatever it looks like.
      {{"--output", "--map", "f"}, {}, 0, 80, "--map", std::nullopt, {"f"}},
      {{"--output", "/NOH", "f"}, {}, 0, 80, "/NOH", std::nullopt, {"f"}},
      // "-" is standard output, and the last output named wins.
      {{"-o", "-", "f"}, {}, 0, 80, std::nullopt, std::nullopt, {"f"}},
      {{"/O:x.txt", "--output=-", "f"}, {}, 0, 80, std::nullopt, std::nullopt, {"f"}},
      {{"--output=-", "/o:y.txt", "f"}, {}, 0, 80, "y.txt", std::nullopt, {"f"}},
      {{"--output=", "f"}, {}, 0, 80, "", std::nullopt, {"f"}},
      {{"--margin", "7", "--line-length", "300", "f"}, {}, 7, 255, std::nullopt, std::nullopt, {"f"}},
      {{"--margin", "x", "f"}, {}, 0, 80, std::nullopt, std::nullopt, {"f"}},
      {{"--sqlite", "a.db", "f"}, {}, 0, 80, std::nullopt, "a.db", {"f"}},
      // Abbreviations, with either form of the value.
      {{"--no-h", "--no-m", "f"},
       {.header = false, .message = false},
       0, 80, std::nullopt, std::nullopt, {"f"}},
      {{"--out", "o.txt", "--marg=4", "f"}, {}, 4, 80, "o.txt", std::nullopt, {"f"}},
      {{"--max", "--li", "90", "f"}, {.maxHeader = true}, 0, 90, std::nullopt, std::nullopt, {"f"}},
      {{"--sq=b.db", "f"}, {}, 0, 80, std::nullopt, "b.db", {"f"}},
      // An exact name wins over the longer names it begins.
      {{"--map", "f"}, {.map = true}, 0, 80, std::nullopt, std::nullopt, {"f"}},
      {{"--db", "f"}, {.csv = true}, 0, 80, std::nullopt, std::nullopt, {"f"}},
      // Folder trees and quiet runs, in every form.
      {{"--recursive", "f"}, {.recursive = true}, 0, 80, std::nullopt, std::nullopt, {"f"}},
      {{"/s", "f"}, {.recursive = true}, 0, 80, std::nullopt, std::nullopt, {"f"}},
      {{"-rq", "f"}, {.recursive = true, .quiet = true}, 0, 80, std::nullopt, std::nullopt, {"f"}},
      {{"-qro", "o.txt", "f"}, {.recursive = true, .quiet = true}, 0, 80, "o.txt", std::nullopt, {"f"}},
      {{"--rec", "--qu", "f"},
       {.recursive = true, .quiet = true},
       0, 80, std::nullopt, std::nullopt, {"f"}},
      // "/S" is only the whole switch.
      {{"/SX", "f"}, {}, 0, 80, std::nullopt, std::nullopt, {"/SX", "f"}},
  };
  // The rows with "-" as output expect no output name at all, not a file called "-". In "/O:x.txt
  // --output=-" the second option has to clear the name that the first one set.
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    CommandLine cl = parseCommandLine(c.args);
    // The error text is added to the label because a row that fails here was refused by the
    // parser, and the text says why.
    EXPECT_EQ(cl.action, CommandAction::Run) << label << cl.error;
    EXPECT_EQ(flagsOf(cl), flagsOf(c.switches)) << label;
    EXPECT_EQ(cl.margin, c.margin) << label;
    EXPECT_EQ(cl.lineLength, c.lineLength) << label;
    EXPECT_EQ(cl.outputName, c.output) << label;
    EXPECT_EQ(cl.databaseName, c.database) << label;
    EXPECT_EQ(cl.files, c.files) << label;
  }
}

// The message names the option in its full form where the argument could be resolved: "--out" is
// reported as --output and "/SQL:-" as --sqlite. An unknown cluster is reported whole, as '-rx',
// but a missing value names the letter that wants it, so "-ro" gives '-o'. An ambiguous
// abbreviation lists its candidates, and a change to the long names can change those lists.
TEST(ParseCommandLine, BadOptionsAndTheirMessages) {
  // A row needs at least two arguments, since the loop prints args[0] and args[1] when a check
  // fails.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"f", "--frobnicate"}, "\nError: Unknown option '--frobnicate'. Use --help for the usage.\n"},
      {{"f", "-rx"}, "\nError: Unknown option '-rx'. Use --help for the usage.\n"},
      {{"--=x", "f"}, "\nError: Unknown option '--=x'. Use --help for the usage.\n"},
      {{"--no", "f"},
       "\nError: Option '--no' is ambiguous (--no-header, --no-message, --no-wrap). Use --help "
       "for the usage.\n"},
      {{"--ma=3", "f"},
       "\nError: Option '--ma' is ambiguous (--max-header, --map, --margin, --maildir). Use "
       "--help for the usage.\n"},
      // An export that writes a file or a folder of its own cannot write
      // to standard output; the mailbox can.
      {{"f", "--html=-"},
       "\nError: Option '--html' cannot write to standard output ('-'). Use --help for the "
       "usage.\n"},
      {{"f", "/SQL:-"},
       "\nError: Option '--sqlite' cannot write to standard output ('-'). Use --help for the "
       "usage.\n"},
      {{"f", "--maildir", "-"},
       "\nError: Option '--maildir' cannot write to standard output ('-'). Use --help for the "
       "usage.\n"},
      {{"f", "--output"}, "\nError: Option '--output' needs a value. Use --help for the usage.\n"},
      {{"f", "--out"}, "\nError: Option '--output' needs a value. Use --help for the usage.\n"},
      {{"f", "--margin"}, "\nError: Option '--margin' needs a value. Use --help for the usage.\n"},
      {{"f", "-o"}, "\nError: Option '-o' needs a value. Use --help for the usage.\n"},
      {{"f", "-ro"}, "\nError: Option '-o' needs a value. Use --help for the usage.\n"},
      {{"--map=yes", "f"}, "\nError: Option '--map' takes no value. Use --help for the usage.\n"},
  };
  for (const Case& c : cases) {
    CommandLine cl = parseCommandLine(c.args);
    EXPECT_EQ(cl.action, CommandAction::BadOption) << c.args[0] << c.args[1];
    // The text is built from the parsed command line alone, so the parser has to leave all that
    // the message needs in it, such as the candidates of an ambiguous name.
    EXPECT_EQ(commandLineErrorMessage(cl), c.message);
  }
}

// Every option is one row: a long name and a switch each name one row only,
// and every value option can take its value in both forms.
TEST(OptionTable, NamesAreUnique) {
  const auto table = optionTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Starting at i + 1 compares each pair once and never a row with itself, which would of course
    // have equal names.
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      // An empty name means that the option has no name of this kind. Several rows may lack one,
      // so the empty names are left out, or two of them would count as a duplicate.
      if (!table[i].longName.empty()) {
        EXPECT_NE(table[i].longName, table[j].longName);
      }
      if (!table[i].switchName.empty()) {
        EXPECT_NE(table[i].switchName, table[j].switchName);
      }
      if (!table[i].shortName.empty()) {
        EXPECT_NE(table[i].shortName, table[j].shortName);
      }
    }
    // The rest of the loop body tests the two forms of a value, which exist only for a long name
    // that takes one.
    if (table[i].longName.empty() || !table[i].takesValue()) continue;
    const std::string name(table[i].longName);
    // The letter v is no number, yet it serves for the options with a number too: such a value is
    // limited to its range and not refused, as "--margin x" shows above.
    CommandLine joined = parseCommandLine({name + "=v", "f"});
    CommandLine apart = parseCommandLine({name, "v", "f"});
    EXPECT_EQ(joined.action, CommandAction::Run) << name;
    // If the separate value were not consumed, it would be left among the files: "v" and "f"
    // against "f" alone.
    EXPECT_EQ(apart.files, joined.files) << name;
  }
}

// The long name, the switch and the short name of an option do the same,
// with a value in each form of it, and each does something.
TEST(OptionTable, EveryNameOfAnOptionDoesTheSame) {
  // The result for a lone file is the baseline. An option whose result equals it would have been
  // accepted without any effect.
  const std::string untouched = describe(parseCommandLine({"f"}));
  for (const OptionRow& row : optionTable()) {
    // One value has to suit numbers and names alike and must not fall on a default. As a line
    // length 70 is within 65 to 255 and differs from 80; as a margin it is limited to 20, which
    // differs from 0.
    const std::string value = "70";
    std::vector<std::vector<std::string>> forms;
    const std::string longName(row.longName), switchName(row.switchName),
        shortName(row.shortName);
    if (!longName.empty())
      forms.push_back({row.takesValue() ? longName + "=" + value : longName});
    // The value follows the switch name directly, so the name of a value switch in the table has
    // to include its colon: "/L:" and "70" make "/L:70".
    if (!switchName.empty())
      forms.push_back({row.takesValue() ? switchName + value : switchName});
    if (!shortName.empty()) {
      forms.push_back({shortName});
      // The short name takes its value as an argument of its own, so this form has two elements
      // before the file is added.
      if (row.takesValue()) forms.back().push_back(value);
    }
    std::string first;
    // The reference is not const because the file is added to the list in place. It comes last,
    // behind a separate value, so that it cannot be taken for that value.
    for (std::vector<std::string>& args : forms) {
      args.push_back("f");
      const std::string got = describe(parseCommandLine(args));
      // The empty string can stand for "no form yet", because describe() always starts with
      // "action=".
      if (first.empty()) first = got;
      EXPECT_EQ(got, first) << args[0] << " against the first name of its option";
      EXPECT_NE(got, untouched) << args[0] << " does nothing";
    }
  }
}

// The fixed block first, byte for byte; then the other options by section,
// a line each, and the long forms of the fixed block's switches last.
TEST(UsageText, TheFixedBlockThenTheSections) {
  const std::string text = usageText();
  // This block is written out in full and not built from the option table, so a change to the
  // table that altered a blank or the order of a line would be noticed.
  const std::string fixed =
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
      "                8-bit characters to extended ASCII character set\n"
      "      /M:n    : left Margin for output,  0 <= n <=  20, default: n =  0\n"
      "      /L:n    : Line length for output, 65 <= n <= 255, default: n = 80\n"
      "      /NOW    : NO line Wrap for message text, overrides /M: and /L: switches\n"
      "      /O:file : Name of dest. file for output, default dest. is screen\n"
      "      /A      : Append output to file specified with /O:..., default: overwr.\n";
  // This stops the test when the block differs. The comparison below cuts the text at
  // fixed.size(), and substr throws when that position is behind the end of the text.
  ASSERT_EQ(text.substr(0, fixed.size()), fixed);
  const std::string rest =
      "      Reports\n"
      "      /CHECK  : check that every file is whole, one line per file (--check)\n"
      "      --verbose : with --check: each finding on a line of its own\n"
      "      Exports\n"
      "      /SQL:file : write into the SQLite database file (--sqlite=file)\n"
      "      /ISO    : dates as YYYY-MM-DD in the /DB output (--iso-dates)\n"
      "      /MBOX:file : write every message into the mailbox file (--mbox=file)\n"
      "      --maildir=dir : write every message into the Maildir folder dir\n"
      "      --seen  : mark every message of the mailbox or the Maildir read\n"
      "      /JSON   : one JSON object per message as output (--json)\n"
      "      /HTML:dir : write a static HTML archive into dir (--html=dir)\n"
      "      --force : write the archive into a folder that holds other files\n"
      "      --refresh : store every file in the database again, also unchanged ones\n"
      "      Files\n"
      "      /S      : search folders with their subfolders (--recursive, -r)\n"
      "      -j n    : read the files on n threads (default: one per core) (--jobs=n)\n"
      "      Output\n"
      "      /UTF8   : write text as UTF-8, the default (--utf8)\n"
      "      /CP437  : write text in code page 437, the PC character set (--cp437)\n"
      "      -q      : no progress line and no summary lines (--quiet)\n"
      "      -o -    : output to the screen, also --output=- and /O:-\n"
      "      Other\n"
      "      -h      : show this text (--help)\n"
      "      -V      : show the program's version (--version)\n"
      "      Long forms: --no-header --no-message --max-header --map --db --ansi\n"
      "                  --margin=n --line-length=n --no-wrap --output=file -o file\n"
      "                  --append\n";
  EXPECT_EQ(text.substr(fixed.size()), rest);
  // The list of options is for scripts; the usage text does not show it.
  EXPECT_EQ(text.find("--list-options"), std::string::npos);
}

// What the table makes of any row: a row of a line of its own gets one line
// (labelled "name : "), every long name is shown, no line is wider than 79
// columns, and every section that has a row has its heading once.
TEST(UsageText, EveryOptionShownAndNoLineTooWide) {
  const std::string text = usageText();
  // 17 is the length of the marker with its line break, so the rest starts at the heading
  // "Reports". The marker is the end of the fixed block; if its last line changes, this search and
  // the number have to change with it.
  const std::size_t after = text.find("default: overwr.\n") + 17;
  const std::string rest = text.substr(after);
  std::vector<std::string> lines;
  std::istringstream in(rest);
  // getline removes the line break, so the size checked below is the width that the line takes on
  // the screen.
  for (std::string line; std::getline(in, line);) {
    EXPECT_LE(line.size(), 79u) << line;
    lines.push_back(line);
  }
  // The blanks on both sides of the colon matter: "/SQL:file : write" counts once, while a heading
  // or a line of long forms has no such label and does not count.
  const auto ownLines = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find(" : ") != std::string::npos;
  });
  const auto lineRows = std::count_if(optionTable().begin(), optionTable().end(),
                                      [](const OptionRow& row) {
                                        return row.usage == OptionRow::Usage::Line;
                                      });
  // Equal counts mean that no such row was dropped and none was broken over two labelled lines.
  // The text in the test above has 19 of these lines.
  EXPECT_EQ(ownLines, lineRows);
  for (const OptionRow& row : optionTable()) {
    if (row.longName.empty()) continue;
    EXPECT_NE(rest.find(std::string(row.longName)), std::string::npos) << row.longName;
  }
  // The whole line is compared, so "Files" counts as a heading only where it stands alone behind
  // its six blanks, and not where the word is part of a description.
  for (const char* heading : {"Reports", "Exports", "Files", "Output", "Other"})
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("      ") + heading), 1) << heading;
}

}  // namespace
}  // namespace fileclerk
