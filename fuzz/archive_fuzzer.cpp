// Fuzz target for the HTML archive of one file: the bytes are written as a
// file, and the file's archive is written into a folder beside it, again for
// every input (the folder of the input before is the archive's own, so each
// run also replaces and removes what the last one wrote). Every page must be
// written. The folder is on the file system of TMPDIR; fuzz/run.sh puts it
// in memory (/dev/shm) where it can.
#include "cabinet/common.h"
#include "driver/driver.h"
#include "export/html_sink.h"
#include "fuzz_target.h"
#include "whole_file.h"

using namespace fileclerk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > FUZZ_MAX_INPUT) return 0;
  static FuzzFile file;
  file.write(data, size);
  const FileType type = detectFileType(file.path());
  {
    HtmlSink html(file.site(), false, {file.path()});
    if (html.prepare() != Refusal::None || html.open() != Refusal::None) std::abort();
    expectFileStatus(recordFile(type, file.path(), fuzzWorkBuffers(), false, html));
    if (!html.finish().whole) std::abort();
  }
  file.remove();
  return 0;
}
