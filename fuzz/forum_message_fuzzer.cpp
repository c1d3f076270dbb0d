// Fuzz target for the readers of forum message files: the common header, the
// message header, the forum header and the message text, over arbitrary
// bytes, with and without translation.
#include <string_view>

#include "cabinet/common.h"
#include "cabinet/forum_message.h"
#include "cabinet/input_stream.h"
#include "fuzz_target.h"

using namespace fileclerk;

namespace {

void readForumMessage(std::string_view bytes, bool translate) {
  InputStream in;
  in.openMemory(bytes);
  CommonHeader common;
  CommonMessageHeader message;
  ForumMessageHeader forum;
  if (!readCommonHeader(common, in, translate) ||
      !readCommonMessageHeader(message, in, translate) ||
      !readForumMessageHeader(forum, in, translate))
    return;
  WorkBuffer text;
  if (loadMessageBody(text, forum.messageSize, in, translate) == STATUS_OK &&
      text.size() > MAX_BODY_LENGTH)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > FUZZ_MAX_INPUT) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  readForumMessage(bytes, false);
  readForumMessage(bytes, true);
  return 0;
}
