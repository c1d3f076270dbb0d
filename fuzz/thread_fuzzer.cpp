// Fuzz target for the readers of forum thread files: the common header, the
// thread header and the list of messages (texts read and skipped in turn),
// and the reply-tree map built from the same list, over arbitrary bytes.
#include <string>
#include <string_view>

#include "cabinet/common.h"
#include "cabinet/input_stream.h"
#include "cabinet/thread.h"
#include "fuzz_target.h"
#include "report/output.h"
#include "views/thread_map.h"

using namespace fileclerk;

namespace {

bool openThread(InputStream& in, std::string_view bytes, bool translate) {
  in.openMemory(bytes);
  CommonHeader common;
  ThreadHeader thread;
  return readCommonHeader(common, in, translate) && readThreadHeader(thread, in, translate);
}

void readMessages(std::string_view bytes, bool translate) {
  InputStream in;
  if (!openThread(in, bytes, translate)) return;
  ThreadMessageHeader message;
  WorkBuffer text;
  bool load = true;
  std::uint64_t last = in.position();
  while (readThreadMessageHeader(message, in, translate)) {
    if (load) {
      loadMessageBody(text, message.messageSize, in, translate);
      if (text.size() > MAX_BODY_LENGTH) __builtin_trap();
    } else {
      in.skip(message.messageSize);
    }
    load = !load;
    // Every message header takes at least the bytes of the shortest one: the
    // list always moves on.
    if (in.position() < last + THREAD_MESSAGE_MIN_SIZE) __builtin_trap();
    last = in.position();
  }
}

void printMap(std::string_view bytes, GlyphStyle glyphs, std::string& out) {
  InputStream in;
  if (!openThread(in, bytes, false)) return;
  OutputLayout layout;
  layout.margin = 20;
  layout.lineLength = 65;
  layout.glyphs = glyphs;
  out.clear();
  OutputSink sink;
  sink.toMemory(&out);
  sink.setLayout(layout);
  ThreadMapTable table;
  printThreadMap(sink, in, table, false);
  if (table.size() > MAP_MAX_MESSAGES) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > FUZZ_MAX_INPUT) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  readMessages(bytes, false);
  readMessages(bytes, true);
  static std::string out;
  printMap(bytes, GlyphStyle::Unicode, out);
  printMap(bytes, GlyphStyle::Ascii, out);
  return 0;
}
