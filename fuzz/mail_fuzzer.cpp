// Fuzz target for the mailbox and the JSON Lines of one file, written at
// once into memory: mail lines of at most 998 bytes and no CR; JSON lines
// with no control character, each ending in LF.
#include <string>

#include "cabinet/common.h"
#include "driver/driver.h"
#include "export/json_sink.h"
#include "export/mbox_sink.h"
#include "export/sink_set.h"
#include "fuzz_target.h"
#include "report/output.h"
#include "whole_file.h"

using namespace fileclerk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > FUZZ_MAX_INPUT) return 0;
  static FuzzFile file;
  static OutputSink output;
  static std::string out;
  static std::string mailbox;
  file.write(data, size);
  const FileType type = detectFileType(file.path());
  mailbox.clear();
  out.clear();
  output.toMemory(&out);
  {
    MboxSink mbox(&mailbox);
    RunOutput records{output};
    JsonSink json(records, true);
    SinkSet both;
    both.add(mbox);
    both.add(json);
    expectFileStatus(recordFile(type, file.path(), fuzzWorkBuffers(), false, both));
    if (!mbox.finish().whole || !json.ok()) std::abort();
  }
  output.flush();
  output.toMemory(nullptr);
  std::size_t lineLength = 0;
  for (char c : mailbox) {
    if (c == '\r') __builtin_trap();
    lineLength = c == '\n' ? 0 : lineLength + 1;
    if (lineLength > 998) __builtin_trap();
  }
  if (!out.empty() && out.back() != '\n') __builtin_trap();
  for (char c : out)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') __builtin_trap();
  file.remove();
  return 0;
}
