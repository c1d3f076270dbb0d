// Fuzz target for the whole path of one file as the reports take it: the
// bytes after the first are written as a file in a temporary folder, and the
// detection, then the view of the file's kind runs on it under one of 19
// sets of switches (parsed and resolved as a run does), or the check of the
// file runs instead: the first byte picks which (see choice.h). Together the
// sets cover the short and the full reports, /NOH, /NOM, /MAP, /DB, /NOW and
// the three character sets, with margins 0 and 20 and line lengths 65, 80
// and 255. The output goes to a string in memory (for two sets to /dev/null,
// so that the buffered path of the sink is fuzzed too; for three with
// control characters shown as on a terminal, in each character set), and its
// size must stay within outputBound. The check (verbose, every finding
// written) has lines within a bound of their own. The exports of the file
// have targets of their own (database, archive, mail), so that each runs as
// fast as its output allows. The first byte also picks how many workers a
// whole run over the file (three times) has: with more than one, that run
// must write what the run on one thread writes, byte for byte.
#include <fcntl.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet/common.h"
#include "cabinet/types.h"
#include "choice.h"
#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "driver/work_buffers.h"
#include "export/check_sink.h"
#include "export/csv_sink.h"
#include "fuzz_target.h"
#include "output_bound.h"
#include "report/output.h"

using namespace fileclerk;

namespace {

struct Settings {
  const char* switches;    ///< as typed on a command line
  bool toDevNull = false;  ///< through the sink's buffer to a file descriptor
  bool terminal = false;   ///< control characters shown visibly
};

constexpr std::array<Settings, FILE_FUZZ_CHOICES - 1> kSettings{{
    {""},  // the short report
    {"/MAXH /M:20 /L:255"},
    {"/MAXH /CP437 /M:20 /L:65"},
    {"/NOH /M:20 /L:65"},
    {"/NOM /ANSI /M:20 /L:255"},
    {"/MAP /M:20 /L:65"},
    {"/MAP /MAXH /CP437 /M:20 /L:255"},
    {"/MAP /NOH /NOM /ANSI"},
    {"/DB"},
    {"/DB /ANSI /ISO /L:255"},
    {"/DB /MAP /MAXH /CP437 /L:65"},
    {"/NOW"},
    {"/NOW /MAXH"},
    {"/ANSI /UTF8 /M:20 /L:255"},
    {"/MAXH /M:20", true},             // as with /O:/dev/null
    {"/DB", true},                     // as with /O:/dev/null
    {"/MAXH /M:20 /L:255", false, true},  // on a terminal
    {"/MAP /ANSI", false, true},          // on a terminal
    {"/MAXH /CP437 /L:65", false, true},  // on a terminal
}};

// A set left out of the list above would be an empty entry (and a crash on
// its first input), not a compile error.
constexpr bool allSettingsGiven() {
  for (const Settings& s : kSettings)
    if (s.switches == nullptr) return false;
  return true;
}
static_assert(allSettingsGiven(), "the first byte picks from FILE_FUZZ_CHOICES - 1 sets of switches");

// The settings of a run with the switches of s and one file.
RunSettings resolved(const Settings& s) {
  std::vector<std::string> args;
  std::string_view rest = s.switches;
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    args.emplace_back(rest.substr(0, blank));
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  args.emplace_back("FUZZ.MSG");
  const CommandLine cl = parseCommandLine(args);
  if (cl.action != CommandAction::Run) std::abort();
  return resolveSettings(cl);
}

// The workers of the whole run: 1 to 4, from the first byte beyond the
// choice of the settings.
unsigned workersOf(const std::uint8_t* data, std::size_t size) {
  return size == 0 ? 1 : 1 + data[0] / FILE_FUZZ_CHOICES % FILE_FUZZ_WORKERS;
}

// Standard output and standard error of a whole run over the file, three
// times named, with settings on jobs workers.
std::string wholeRun(RunSettings settings, const std::string& path, int jobs,
                     WorkBuffers& buffers) {
  settings.files = {path, path, path};
  settings.jobs = jobs;
  // No progress line: it would tell the two runs apart by their speed.
  settings.quiet = true;
  std::string out, err;
  {
    OutputSink outSink, errSink;
    outSink.toMemory(&out);
    errSink.toMemory(&err);
    const RunResult result = processFiles(settings, buffers, outSink, errSink);
    outSink.flush();
    errSink.flush();
    out += "\nresult " + std::to_string(static_cast<int>(result)) + "\n";
  }
  return out + err;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > FUZZ_MAX_INPUT) return 0;
  static FuzzFile file;
  static WorkBuffers buffers = [] {
    WorkBuffers b;
    if (allocWorkBuffers(b) != RUN_OK) std::abort();
    return b;
  }();
  static std::string out;
  static const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0) std::abort();
  // The output of the views and the sinks; pointed at out or /dev/null.
  static OutputSink output;
  static const std::vector<RunSettings> runs = [] {
    std::vector<RunSettings> all;
    for (const Settings& s : kSettings) all.push_back(resolved(s));
    return all;
  }();
  const FuzzChoice choice = fuzzChoice(data, size, FILE_FUZZ_CHOICES);
  file.write(choice.data, choice.size);
  const auto type = detectFileType(file.path());
  out.clear();
  if (choice.pick < kSettings.size()) {
    const Settings& s = kSettings[choice.pick];
    const RunSettings& run = runs[choice.pick];
    output.setLayout(run.layout);
    if (s.toDevNull)
      output.toFd(devNull);
    else
      output.toMemory(&out);
    output.setVisibleControls(s.terminal);
    int status;
    if (run.csv) {
      RunOutput records{output};
      CsvSink csv(records, run.isoDates);
      status = recordFile(type, file.path(), buffers, run.translate(), csv);
    } else {
      status = reportFile(output, type, file.path(), buffers, run.report);
    }
    if (!output.flush()) std::abort();
    const std::uint64_t written = output.written();
    output.toMemory(nullptr);
    if (status != STATUS_OK && (status < STATUS_NOT_FOUND || status > STATUS_BODY_ERROR))
      __builtin_trap();
    if (!s.toDevNull && written != out.size()) __builtin_trap();
    if (written > outputBound(choice.size)) {
      std::fprintf(stderr, "output of %llu bytes for a file of %zu bytes (switches \"%s\")\n",
                   static_cast<unsigned long long>(written), choice.size, s.switches);
      std::abort();
    }
  } else {
    // The check: one line and at most the kept findings, each a line of a
    // few dozen bytes, whatever the input. The layout is a run's own, not
    // what the input before left.
    output.setLayout(runs[0].layout);
    output.setVisibleControls(false);
    output.toMemory(&out);
    RunOutput records{output};
    CheckSink check(records, true);
    const FileStatus status = recordFile(type, file.path(), buffers, false, check);
    output.flush();
    output.toMemory(nullptr);
    if (status != STATUS_OK && (status < STATUS_NOT_FOUND || status > STATUS_BODY_ERROR))
      __builtin_trap();
    if (out.empty() || out.size() > 2 * Findings::kKeep * 400 + 1024) {
      std::fprintf(stderr, "check output of %zu bytes\n", out.size());
      std::abort();
    }
  }
  if (const unsigned workers = workersOf(data, size); workers > 1) {
    static const RunSettings checkRun = resolved({"--check --verbose"});
    const RunSettings& run = choice.pick < kSettings.size() ? runs[choice.pick] : checkRun;
    if (wholeRun(run, file.path(), 1, buffers) !=
        wholeRun(run, file.path(), static_cast<int>(workers), buffers)) {
      std::fprintf(stderr, "a run on %u workers wrote other bytes than a run on one\n", workers);
      std::abort();
    }
  }
  file.remove();
  return 0;
}
