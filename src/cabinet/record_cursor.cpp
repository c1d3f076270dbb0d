// Field reading for the record readers.
#include "cabinet/record_cursor.h"

#include <array>
#include <cstring>

#include "cabinet/common.h"

namespace fileclerk {

bool readPString(PString& slot, InputStream& in, bool translate) {
  slot.size = 0;
  slot.data[0] = '\0';
  unsigned char length = 0;
  if (in.read(&length, 1) != 1) return false;
  if (length > 0 && in.read(slot.data.data(), length) != length) {
    // The slot holds no text: what arrived of it is dropped again.
    slot.data[0] = '\0';
    return false;
  }
  slot.data[length] = '\0';
  // The text ends at its first NUL; slot.data[length] is one.
  const void* nul = std::memchr(slot.data.data(), '\0', length);
  slot.size = nul ? static_cast<std::uint8_t>(static_cast<const char*>(nul) - slot.data.data())
                  : length;
  if (translate) translateToOem(slot.data.data(), slot.size);
  return true;
}

RecordCursor& RecordCursor::bytes(void* dst, std::size_t n) {
  if (!ok_) return *this;
  std::array<unsigned char, 16> tmp{};
  if (n <= tmp.size()) {
    // Small fields are stored only when they arrived whole.
    if (in_.read(tmp.data(), n) == n) {
      std::memcpy(dst, tmp.data(), n);
    } else {
      ok_ = false;
    }
  } else if (in_.read(dst, n) != n) {
    ok_ = false;
  }
  return *this;
}

RecordCursor& RecordCursor::pstring(PString& slot) {
  if (ok_ && !readPString(slot, in_, translate_)) ok_ = false;
  return *this;
}

RecordCursor& RecordCursor::skip(std::uint64_t n) {
  if (ok_ && !in_.skip(n)) ok_ = false;
  return *this;
}

}  // namespace fileclerk
