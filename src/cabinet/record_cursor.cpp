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
  slot.size = static_cast<std::uint8_t>(std::strlen(slot.data.data()));
  if (translate) translateToOem(slot.data.data(), slot.size);
  return true;
}

RecordCursor& RecordCursor::u8(std::uint8_t& value) {
  unsigned char b = 0;
  if (ok_ && in_.read(&b, 1) == 1) {
    value = b;
  } else {
    ok_ = false;
  }
  return *this;
}

RecordCursor& RecordCursor::le16(std::uint16_t& value) {
  std::array<unsigned char, 2> b{};
  if (ok_ && in_.read(b.data(), 2) == 2) {
    value = decodeLe16(b.data());
  } else {
    ok_ = false;
  }
  return *this;
}

RecordCursor& RecordCursor::le32(std::uint32_t& value) {
  std::array<unsigned char, 4> b{};
  if (ok_ && in_.read(b.data(), 4) == 4) {
    value = decodeLe32(b.data());
  } else {
    ok_ = false;
  }
  return *this;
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

RecordCursor& RecordCursor::stamp(DateStamp& value) {
  std::array<unsigned char, 6> b{};
  if (ok_ && in_.read(b.data(), 6) == 6) {
    value = DateStamp{b[0], b[1], b[2], b[3], b[4], b[5]};
  } else {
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
