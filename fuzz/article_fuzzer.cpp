// Fuzz target for the readers of display article files: the common header
// and the text behind it, whose length is the header's presentation size,
// over arbitrary bytes, with and without translation.
#include <string_view>

#include "cabinet/common.h"
#include "cabinet/input_stream.h"
#include "fuzz_target.h"

using namespace fileclerk;

namespace {

void readArticle(std::string_view bytes, bool translate) {
  InputStream in;
  in.openMemory(bytes);
  CommonHeader common;
  if (!readCommonHeader(common, in, translate)) return;
  WorkBuffer text;
  if (loadMessageBody(text, common.presentationLength(), in, translate) == STATUS_OK &&
      (text.size() > MAX_BODY_LENGTH || text.find('\0') != WorkBuffer::npos))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > FUZZ_MAX_INPUT) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  readArticle(bytes, false);
  readArticle(bytes, true);
  return 0;
}
