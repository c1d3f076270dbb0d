// Fuzz target for the database of one file: the bytes are written as a file,
// and the file goes into two databases in memory, with and without its
// texts. A re-run of the one path replaces its rows, so the databases stay
// small whatever the number of inputs; every write must succeed, and so must
// the end of the run that the databases are given every 64 inputs. What
// SQLite keeps from input to input would make the leak check scan it after
// every one: fuzz/run.sh runs this target without it (the other targets of
// a whole file check for leaks).
#include "cabinet/common.h"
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
  // Every few inputs the run of the databases ends and they are made
  // afresh: a run that never ends would keep the entries of every replaced
  // row in the search index, and grow slower with every input.
  static unsigned inputs = 0;
  if (inputs++ % kInputsPerRun == 0) {
    for (SqliteSink* sink : {&database, &index}) {
      if (inputs > 1 && !sink->finish().whole) std::abort();
      if (sink->open() != Refusal::None) std::abort();
    }
  }
  file.write(data, size);
  const FileType type = detectFileType(file.path());
  for (SqliteSink* sink : {&database, &index}) {
    expectFileStatus(recordFile(type, file.path(), fuzzWorkBuffers(), false, *sink));
    if (!sink->ok()) std::abort();
  }
  file.remove();
  return 0;
}
