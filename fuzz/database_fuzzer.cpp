// Fuzz target for the database of one file: the bytes after the first are
// written as a file, and the file goes into one of two databases in memory,
// with or without its texts, as the first byte picks (see choice.h). A
// re-run of the one path replaces its rows, so the databases stay small
// whatever the number of inputs; every write must succeed, and so must the
// end of the run that each database is given every 64 of its inputs. What
// SQLite keeps from input to input would make the leak check scan it after
// every one: fuzz/run.sh runs this target without it (the other targets of
// a whole file check for leaks).
#include "cabinet/common.h"
#include "choice.h"
#include "driver/driver.h"
#include "export/sqlite_sink.h"
#include "fuzz_target.h"
#include "whole_file.h"

using namespace fileclerk;

namespace {
constexpr unsigned kInputsPerRun = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > FUZZ_MAX_INPUT) return 0;
  static FuzzFile file;
  // Without notices their messages go nowhere.
  static SqliteSink database(":memory:", DatabaseOptions{true, true});
  static SqliteSink index(":memory:", DatabaseOptions{false, true});
  static unsigned inputs[DATABASE_FUZZ_CHOICES] = {};
  const FuzzChoice choice = fuzzChoice(data, size, DATABASE_FUZZ_CHOICES);
  SqliteSink& sink = choice.pick == 0 ? database : index;
  // Every few inputs of its own the run of a database ends and it is made
  // afresh: a run that never ends would keep the entries of every replaced
  // row in the search index, and grow slower with every input.
  unsigned& count = inputs[choice.pick];
  if (count++ % kInputsPerRun == 0) {
    if (count > 1 && !sink.finish().whole) std::abort();
    if (sink.open() != Refusal::None) std::abort();
  }
  file.write(choice.data, choice.size);
  const FileType type = detectFileType(file.path());
  expectFileStatus(recordFile(type, file.path(), fuzzWorkBuffers(), false, sink));
  if (!sink.ok()) std::abort();
  file.remove();
  return 0;
}
