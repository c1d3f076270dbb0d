// Runs on a real terminal, made by script(1): the bytes the terminal gets
// (control characters of the files shown visibly, the progress line) next to
// those that a pipe gets (every byte as designed, no progress line).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "writer/forum_message_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using test::runFileclerk;
using test::TempDir;

// script(1), and a pseudo-terminal for it.
bool haveScript() {
  return std::system("script -q -e -c true /dev/null </dev/null >/dev/null 2>&1") == 0;
}

struct TerminalRun {
  int status = -1;
  std::string screen;  // every byte written to the terminal
};

// Runs fileclerk with args in the folder dir on a terminal of its own:
// standard output and standard error are the terminal unless redirect says
// otherwise ("> out.txt"). The terminal adds no carriage returns.
TerminalRun runOnTerminal(const TempDir& dir, const std::vector<std::string>& args,
                          const std::string& redirect = "") {
  std::string command = "stty -onlcr 2>/dev/null; exec " + test::shellQuoted(FILECLERK_BINARY);
  for (const std::string& arg : args) command += " " + test::shellQuoted(arg);
  command += " " + redirect + "\n";
  dir.write("run.sh", command);
  const std::string line =
      "cd " + test::shellQuoted(dir.path()) + " && script -q -e -c 'sh run.sh' /dev/null </dev/null";
  TerminalRun run;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 65536> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) run.screen.append(buf.data(), n);
  const int wstatus = ::pclose(pipe);
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return run;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A forum message whose subject would set the terminal's title, whose text
// would clear the screen and open an operating system command with a C1
// control, in a file whose name would turn the terminal red; and a damaged
// file whose name would clear the screen, for a status line.
class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveScript()) GTEST_SKIP() << "no script(1) or no pseudo-terminal";
    writer::ForumMessageFileFields layout;
    layout.message.subject = "Sub\x1B]0;pwned\x07ject";
    layout.text = "Clear\x1B[2J and \x9D osc, caf\xE9.\r\n";
    dir.write(kEvil, writer::forumMessageFile(layout));
    dir.write(kBad, "garbage");
  }

  const std::string kEvil = "evil\x1B[31m.msg";
  const std::string kBad = "bad\x1B[2J.msg";
  TempDir dir;
};

TEST_F(HostileFiles, ATerminalSeesControlCharactersAsPictures) {
  const std::vector<std::string> args = {kEvil, kBad};
  const auto piped = runFileclerk(args, dir.path());
  ASSERT_EQ(piped.status, 0);
  // Into a pipe every byte is as designed: the ESC, the BEL, and 0x9D as
  // U+009D.
  const std::string both = piped.out + piped.err;
  EXPECT_NE(both.find("File       : 'evil\x1B[31m.msg'"), std::string::npos) << both;
  EXPECT_NE(both.find("\x1B]0;pwned\x07"), std::string::npos);
  EXPECT_NE(both.find("Clear\x1B[2J and \xC2\x9D osc"), std::string::npos);
  EXPECT_NE(both.find("bad\x1B[2J.msg  - Error: Invalid file format\n"), std::string::npos);

  // The terminal gets the same lines with every control shown: the report
  // first, then the status line of the damaged file.
  const TerminalRun term = runOnTerminal(dir, args);
  EXPECT_EQ(term.status, 0);
  std::string expected = both;
  expected = replaced(expected, "\xC2\x9D", "\u241B]");
  expected = replaced(expected, "\x1B", "\u241B");
  expected = replaced(expected, "\x07", "\u2407");
  EXPECT_EQ(term.screen, expected);
  EXPECT_EQ(term.screen.find('\x1B'), std::string::npos);
}

TEST_F(HostileFiles, CaretFormsInTheEightBitOutputs) {
  // /ANSI: every C1 byte shown; /CP437: its letters (0x82 is e-acute) stay.
  const TerminalRun ansi = runOnTerminal(dir, {kEvil, "/ANSI", "/NOH"});
  EXPECT_NE(ansi.screen.find("Clear^[[2J and ^[] osc, caf\xE9."), std::string::npos) << ansi.screen;
  const TerminalRun cp437 = runOnTerminal(dir, {kEvil, "/CP437"});
  EXPECT_NE(cp437.screen.find("File       : 'evil^[[31m.msg'"), std::string::npos) << cp437.screen;
  EXPECT_NE(cp437.screen.find("Sub^[]0;pwned^Gject"), std::string::npos);
  EXPECT_NE(cp437.screen.find("Clear^[[2J and _ osc, caf\x82."), std::string::npos);
  for (const TerminalRun* run : {&ansi, &cp437}) {
    EXPECT_EQ(run->screen.find('\x1B'), std::string::npos);
    EXPECT_EQ(run->screen.find('\x9D'), std::string::npos);
  }
  // A report into a file from the terminal keeps every byte.
  runOnTerminal(dir, {kEvil, "/ANSI", "/NOH", "-o", "out.txt"});
  EXPECT_NE(test::readFile(dir.file("out.txt")).find("Clear\x1B[2J and \x9D osc"), std::string::npos);
}

// A long run: a thread of many long messages, named many times.
class LongRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveScript()) GTEST_SKIP() << "no script(1) or no pseudo-terminal";
    writer::ThreadFileFields layout;
    for (std::uint32_t id = 1; id <= 400; ++id) {
      writer::ThreadMessageFields message;
      message.messageId = id;
      message.parentId = id > 1 ? id - 1 : 0;
      message.text = std::string(1500, 'w') + "\r\n";
      layout.messages.push_back(message);
    }
    layout.thread.messageCount = static_cast<std::uint16_t>(layout.messages.size());
    dir.write("long.thr", writer::threadFile(layout));
  }

  // The arguments of a run that lasts well over a second on the terminal,
  // sized after a short run, and that run's screen.
  TerminalRun lastingRun(const std::vector<std::string>& extra, std::vector<std::string>& args) {
    using Clock = std::chrono::steady_clock;
    const auto timed = [&](std::size_t copies, TerminalRun& run) {
      args = extra;
      args.insert(args.end(), copies, "long.thr");
      const auto start = Clock::now();
      run = runOnTerminal(dir, args);
      return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    TerminalRun run;
    std::size_t copies = 32;
    const auto probe = timed(copies, run);
    copies = std::max<std::size_t>(copies, copies * 1900 / static_cast<std::size_t>(probe + 1));
    for (int attempt = 0; attempt < 4 && timed(copies, run) < 1300; ++attempt) copies *= 2;
    return run;
  }

  TempDir dir;
};

TEST_F(LongRun, ProgressOnATerminalOnlyAndErasedAtTheEnd) {
  std::vector<std::string> args;
  // Into /dev/null, which is neither a terminal nor a pipe: the run costs
  // the reading and the formatting only.
  const TerminalRun term = lastingRun({"-o", "/dev/null"}, args);
  ASSERT_EQ(term.status, 0);
  const std::string found = " of " + std::to_string(args.size() - 2) + " files, ";
  const std::size_t first = term.screen.find(found);
  ASSERT_NE(first, std::string::npos) << term.screen;
  EXPECT_EQ(term.screen[0], '\r');
  // The bytes in MiB or, when a slow machine made the run long, in GiB, and
  // their share; the rate and the time left come after the first seconds.
  EXPECT_NE(term.screen.find("iB, "), std::string::npos) << term.screen;
  EXPECT_NE(term.screen.find("%, "), std::string::npos) << term.screen;
  EXPECT_NE(term.screen.find(", long.thr\x1B[K"), std::string::npos) << term.screen;
  // Nothing else reached the terminal, and the line is gone at the end.
  const std::string erase = "\r\x1B[K";
  ASSERT_GE(term.screen.size(), erase.size());
  EXPECT_EQ(term.screen.substr(term.screen.size() - erase.size()), erase);

  // Quiet, or with the report going into a pipe (a pager's, as a rule),
  // or with standard error a pipe: no line.
  std::vector<std::string> quiet = args;
  quiet.insert(quiet.begin(), "-q");
  EXPECT_EQ(runOnTerminal(dir, quiet).screen, "");
  const std::vector<std::string> toPipe(args.begin() + 2, args.end());
  EXPECT_EQ(runOnTerminal(dir, toPipe, "| cat >/dev/null").screen, "");
  const auto piped = runFileclerk(args, dir.path());
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace fileclerk
