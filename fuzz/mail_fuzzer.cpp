// Fuzz target for the mailbox and the JSON Lines of one file, written into
// memory: the bytes after the first are the file, and the first byte picks
// the mailbox, the JSON Lines or both at once (see choice.h). Mail lines of
// at most 998 bytes and no CR; JSON lines with no control character, each
// ending in LF.
#include <cstring>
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
  // The checks scan the output with the C library, so that its bytes cost
  // no compare of the fuzzer's tracing each (and add no features).
  if (std::memchr(mailbox.data(), '\r', mailbox.size()) != nullptr) __builtin_trap();
  for (std::size_t start = 0; start <= mailbox.size();) {
    std::size_t end = mailbox.find('\n', start);
    if (end == std::string::npos) end = mailbox.size();
    if (end - start > 998) __builtin_trap();
    start = end + 1;
  }
  if (!out.empty() && out.back() != '\n') __builtin_trap();
  // A NUL ends the span as well, and is a control character too.
  static const char kControls[] =
      "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0B\x0C\x0D\x0E\x0F"
      "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F";
  if (std::strcspn(out.c_str(), kControls) != out.size()) __builtin_trap();
  file.remove();
  return 0;
}
