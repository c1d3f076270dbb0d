// Fuzz target for the readers of e-mail files: the common header, the message
// header and the e-mail header with their lists, and the text of every
// contents item, over arbitrary bytes, with and without translation.
#include <string_view>

#include "cabinet/common.h"
#include "cabinet/email.h"
#include "cabinet/input_stream.h"
#include "fuzz_target.h"
#include "views/email_text.h"

using namespace fileclerk;

namespace {

void readEmail(std::string_view bytes, bool translate) {
  InputStream in;
  in.openMemory(bytes);
  CommonHeader common;
  MessageHeader message;
  EmailHeader email;
  const auto capacity = static_cast<std::uint32_t>(WORK_BUFFER_SIZE);
  if (!readCommonHeader(common, in, translate) ||
      !readMessageHeader(message, in, capacity, translate) ||
      !readEmailHeader(email, in, capacity, translate))
    return;
  // The lists were admitted against the buffers' capacity.
  if ((message.primaryEntries.size() + message.morePrimaryEntries.size()) * RECIPIENT_CHARGE >
      capacity)
    __builtin_trap();
  WorkBuffer text;
  for (const ContentsItem& item : email.items) {
    if (loadItemText(item, email.itemCount, text, in, translate) != STATUS_OK) break;
    if (text.size() > MAX_BODY_LENGTH) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > FUZZ_MAX_INPUT) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  readEmail(bytes, false);
  readEmail(bytes, true);
  return 0;
}
