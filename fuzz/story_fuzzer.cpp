// Fuzz target for the readers of news story files: the common header, the
// story header and the story body, over arbitrary bytes, with and without
// translation.
#include <string_view>

#include "cabinet/common.h"
#include "cabinet/input_stream.h"
#include "cabinet/story.h"
#include "fuzz_target.h"

using namespace fileclerk;

namespace {

void readStory(std::string_view bytes, bool translate) {
  InputStream in;
  in.openMemory(bytes);
  CommonHeader common;
  NewsStoryHeader story;
  if (!readCommonHeader(common, in, translate) || !readStoryHeader(story, in, translate)) return;
  WorkBuffer text;
  if (loadStoryBody(text, story.storySize, in, translate) == STATUS_OK &&
      (text.size() > MAX_BODY_LENGTH || text.size() > story.storySize))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > FUZZ_MAX_INPUT) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  readStory(bytes, false);
  readStory(bytes, true);
  return 0;
}
