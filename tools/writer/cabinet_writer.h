// The writer of filing-cabinet files: lays out records byte by byte, with
// named fields, so that tests, fuzz seeds, the sample files and the corpus
// maker build their files in code. It can also write damaged files: wrong
// lengths, strings that promise more bytes than follow, cut files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cabinet/types.h"

namespace fileclerk::writer {

/// Appends little-endian numbers, strings and stamps to a byte string.
class ByteWriter {
 public:
  ByteWriter& u8(std::uint8_t value);
  ByteWriter& le16(std::uint16_t value);
  ByteWriter& le32(std::uint32_t value);
  ByteWriter& bytes(std::string_view data);
  /// A length byte and the text; the text must be at most 255 bytes.
  ByteWriter& pstring(std::string_view text);
  /// A length byte that may differ from the bytes that follow (damage).
  ByteWriter& pstringRaw(std::uint8_t length, std::string_view text);
  ByteWriter& stamp(const DateStamp& value);

  /// Overwrites a 16-bit value written before, at offset.
  void patchLe16(std::size_t offset, std::uint16_t value);
  void patchLe32(std::size_t offset, std::uint32_t value);
  /// Cuts the bytes to their first n.
  void truncate(std::size_t n);

  std::size_t size() const { return bytes_.size(); }
  const std::string& str() const { return bytes_; }

 private:
  std::string bytes_;
};

/// A stamp from calendar values (year 1970 to 2225).
DateStamp makeStamp(int year, int month, int day, int hour, int minute, int second);

/// The common header that opens every file; defaults give a valid header.
struct CommonHeaderFields {
  std::string magic = "VIS";    ///< written as its first three bytes (padded with blanks)
  std::string version = "000";
  std::uint8_t extraByte = 0;
  std::uint16_t extraWord = 0;
  std::uint8_t fileType = FILE_FORUM_MESSAGE;
  DateStamp creationDate = makeStamp(1994, 3, 5, 14, 7, 9);
  DateStamp receiptDate = makeStamp(1994, 3, 6, 8, 30, 0);
  std::uint32_t presentationSize = 0;
  std::string subject = "Subject";
  std::string creatorName = "Creator";
  std::string creatorAddress = "70000,1";
  std::string serviceName = "Service";
};

void writeCommonHeader(ByteWriter& out, const CommonHeaderFields& layout);

/// Writes bytes to the file at path (created or replaced). False on failure.
bool saveFile(const std::string& path, std::string_view bytes);

}  // namespace fileclerk::writer
