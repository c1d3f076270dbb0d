// A cursor that reads the fields of one record in order and remembers the
// first field that did not arrive whole. Every record reader reads straight
// down its layout through it and checks ok() once at the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cabinet/findings.h"
#include "cabinet/input_stream.h"
#include "cabinet/types.h"

namespace fileclerk {

/// All multi-byte numbers of a filing-cabinet file are little-endian. They are
/// assembled from unsigned bytes so that no shift happens on a promoted int.
inline std::uint16_t decodeLe16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t decodeLe32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

/// Reads one length byte and that many bytes into slot. The slot is emptied
/// first; the text ends at its first NUL but every stored byte is consumed.
/// With translate the text is translated to code page 437. False when the
/// length byte or the text is cut short.
bool readPString(PString& slot, InputStream& in, bool translate);

class RecordCursor {
 public:
  /// With findings, the cursor notes what it can see of the fields it reads
  /// (a stamp that is no date); without, it notes nothing.
  RecordCursor(InputStream& in, bool translate, Findings* findings = nullptr)
      : in_(in), translate_(translate), findings_(findings) {}

  /// Each reader stores its value only when it arrived whole; after the first
  /// failure nothing more is read and the fields stay as they were.
  RecordCursor& u8(std::uint8_t& value) {
    unsigned char b = 0;
    if (ok_ && in_.read(&b, 1) == 1) {
      value = b;
    } else {
      ok_ = false;
    }
    return *this;
  }
  RecordCursor& le16(std::uint16_t& value) {
    std::array<unsigned char, 2> b{};
    if (ok_ && in_.read(b.data(), 2) == 2) {
      value = decodeLe16(b.data());
    } else {
      ok_ = false;
    }
    return *this;
  }
  RecordCursor& le32(std::uint32_t& value) {
    std::array<unsigned char, 4> b{};
    if (ok_ && in_.read(b.data(), 4) == 4) {
      value = decodeLe32(b.data());
    } else {
      ok_ = false;
    }
    return *this;
  }
  RecordCursor& bytes(void* dst, std::size_t n);
  /// what names the stamp in a finding ("creation date").
  RecordCursor& stamp(DateStamp& value, const char* what = "date") {
    std::array<unsigned char, 6> b{};
    if (ok_ && in_.read(b.data(), 6) == 6) {
      value = DateStamp{b[0], b[1], b[2], b[3], b[4], b[5]};
      if (findings_ != nullptr) noteDate(*findings_, value, in_.position() - 6, what);
    } else {
      ok_ = false;
    }
    return *this;
  }
  RecordCursor& pstring(PString& slot);
  /// Moves forward by n bytes (a seek; it succeeds past the end of the file).
  RecordCursor& skip(std::uint64_t n);

  /// Marks the record as failed (a value the record cannot hold).
  void fail() { ok_ = false; }
  bool ok() const { return ok_; }
  InputStream& stream() { return in_; }
  std::uint64_t position() const { return in_.position(); }
  /// Where the cursor notes what it sees; nullptr when nothing is noted.
  Findings* findings() const { return findings_; }

 private:
  InputStream& in_;
  bool translate_;
  Findings* findings_;
  bool ok_ = true;
};

/// The framing of records that open with a 16-bit length of the bytes that
/// follow it: their optional groups are read only while fewer bytes than the
/// length have been consumed, and the rest of the record is skipped after.
class RecordFrame {
 public:
  /// Call right after the length word has been read. record names the
  /// record in findings ("message header"); with the cursor's findings, a
  /// length that runs past the end of the file is noted here, before any of
  /// the optional groups is read from what follows the record.
  RecordFrame(RecordCursor& cursor, std::uint16_t length, const char* record)
      : start_(cursor.position()), length_(length), record_(record) {
    if (cursor.findings() != nullptr) notePastEnd(cursor);
  }

  /// Bytes consumed since the length word.
  std::int64_t consumed(const RecordCursor& cursor) const {
    return static_cast<std::int64_t>(cursor.position() - start_);
  }
  /// Whether an optional group that starts here is present.
  bool more(const RecordCursor& cursor) const { return consumed(cursor) < length_; }
  /// Moves forward over what remains of the record. A record whose known
  /// fields ran past its length stays where the last field ended. With the
  /// cursor's findings, notes a length that skips bytes, and known fields
  /// that run past the length.
  void finish(RecordCursor& cursor) const {
    std::int64_t rest = static_cast<std::int64_t>(length_) - consumed(cursor);
    if (cursor.findings() != nullptr && rest != 0) noteFraming(cursor, rest);
    if (rest > 0) cursor.skip(static_cast<std::uint64_t>(rest));
  }

 private:
  void notePastEnd(RecordCursor& cursor) const;
  void noteFraming(RecordCursor& cursor, std::int64_t rest) const;

  std::uint64_t start_;
  std::uint16_t length_;
  const char* record_;
};

}  // namespace fileclerk
