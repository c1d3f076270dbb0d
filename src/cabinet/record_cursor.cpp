// Field reading for the record readers.
#include "cabinet/record_cursor.h"

#include <array>
#include <cstring>

#include "cabinet/common.h"

namespace fileclerk {

namespace {

// The bytes before the first NUL of text[0, length), all of them when there
// is none. A string is a few dozen bytes: eight are tested at a time, inline,
// which costs less than a call of memchr.
std::size_t textLength(const char* text, std::size_t length) {
  constexpr std::uint64_t kLowBits = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  for (; length - i >= 8; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text + i, sizeof word);  // no alignment needed
    // Not zero exactly when some byte of the word is 0.
    if (((word - kLowBits) & ~word & kHighBits) != 0) break;
  }
  while (i < length && text[i] != '\0') ++i;
  return i;
}

}  // namespace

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
  slot.size = static_cast<std::uint8_t>(textLength(slot.data.data(), length));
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

void RecordFrame::notePastEnd(RecordCursor& cursor) const {
  const std::uint64_t end = start_ + length_;
  const std::uint64_t size = cursor.stream().size();
  if (end <= size) return;
  cursor.findings()->damage(FindingKind::RecordPastEnd, start_ >= 2 ? start_ - 2 : 0,
                            std::string("the ") + record_ + " length " +
                                std::to_string(length_) + " runs " + bytesText(end - size) +
                                " past the end of the file");
}

void RecordFrame::noteFraming(RecordCursor& cursor, std::int64_t rest) const {
  Findings& findings = *cursor.findings();
  if (rest < 0) {
    findings.unusual(FindingKind::RecordOverrun, start_ >= 2 ? start_ - 2 : 0,
                     std::string("the known fields of the ") + record_ + " run " +
                         bytesText(static_cast<std::uint64_t>(-rest)) + " past its length " +
                         std::to_string(length_));
    return;
  }
  // A length past the end of the file is noted where the record begins.
  if (start_ + length_ > cursor.stream().size()) return;
  findings.unusual(FindingKind::RecordSkips, cursor.position(),
                   std::string("the ") + record_ + " length " + std::to_string(length_) +
                       " skips " + bytesText(static_cast<std::uint64_t>(rest)) +
                       " after its known fields");
}

RecordCursor& RecordCursor::skip(std::uint64_t n) {
  if (ok_ && !in_.skip(n)) ok_ = false;
  return *this;
}

}  // namespace fileclerk
