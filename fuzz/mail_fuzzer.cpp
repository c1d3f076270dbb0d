// Fuzz target for the mailbox and the JSON Lines of one file, written into
// memory: the bytes after the first are the file, and the first byte picks
// the mailbox, the JSON Lines or both at once (see choice.h). Mail lines of
// at most 998 bytes and no CR; JSON lines with no control character, each
// ending in LF.
#include <string>

#include "cabinet/common.h"
#include "choice.h"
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
  const FuzzChoice choice = fuzzChoice(data, size, MAIL_FUZZ_CHOICES);
  const bool toMailbox = choice.pick != 1;
  const bool toJson = choice.pick != 0;
  file.write(choice.data, choice.size);
  const FileType type = detectFileType(file.path());
  mailbox.clear();
  out.clear();
  output.toMemory(&out);
  {
    MboxSink mbox(&mailbox);
    RunOutput records{output};
    JsonSink json(records, true);
    SinkSet sinks;
    if (toMailbox) sinks.add(mbox);
    if (toJson) sinks.add(json);
    expectFileStatus(recordFile(type, file.path(), fuzzWorkBuffers(), false, sinks));
    if ((toMailbox && !mbox.finish().whole) || (toJson && !json.ok())) std::abort();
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
