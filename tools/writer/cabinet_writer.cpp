// Byte layout of the primitives and of the common header.
#include "writer/cabinet_writer.h"

#include <fstream>
#include <stdexcept>

namespace fileclerk::writer {

ByteWriter& ByteWriter::u8(std::uint8_t value) {
  bytes_.push_back(static_cast<char>(value));
  return *this;
}

// Low byte first: 0x1234 is stored as 34 12.
ByteWriter& ByteWriter::le16(std::uint16_t value) {
  u8(static_cast<std::uint8_t>(value & 0xFF));
  return u8(static_cast<std::uint8_t>(value >> 8));
}

ByteWriter& ByteWriter::le32(std::uint32_t value) {
  le16(static_cast<std::uint16_t>(value & 0xFFFF));
  return le16(static_cast<std::uint16_t>(value >> 16));
}

ByteWriter& ByteWriter::bytes(std::string_view data) {
  bytes_.append(data);
  return *this;
}

// A longer text throws, since its size would wrap in the one-byte length. Nothing has been written
// at that point.
ByteWriter& ByteWriter::pstring(std::string_view text) {
  if (text.size() > 255) throw std::invalid_argument("pstring longer than 255 bytes");
  return pstringRaw(static_cast<std::uint8_t>(text.size()), text);
}

// The length byte is written as given and not compared with the text, so the two may differ.
ByteWriter& ByteWriter::pstringRaw(std::uint8_t length, std::string_view text) {
  u8(length);
  return bytes(text);
}

ByteWriter& ByteWriter::stamp(const DateStamp& value) {
  return u8(value.second).u8(value.minute).u8(value.hour).u8(value.day).u8(value.month).u8(
      value.year);
}

// Overwrites bytes already written and never extends the buffer; at() throws when the offset lies
// past the end.
void ByteWriter::patchLe16(std::size_t offset, std::uint16_t value) {
  bytes_.at(offset) = static_cast<char>(value & 0xFF);
  bytes_.at(offset + 1) = static_cast<char>(value >> 8);
}

void ByteWriter::patchLe32(std::size_t offset, std::uint32_t value) {
  patchLe16(offset, static_cast<std::uint16_t>(value & 0xFFFF));
  patchLe16(offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// Only shortens; without the test a larger n would pad the buffer with zero bytes.
void ByteWriter::truncate(std::size_t n) {
  if (n < bytes_.size()) bytes_.resize(n);
}

// The year is kept as an offset from 1970 in one byte, so 1995 becomes 25 and 1970 to 2225 fit.
DateStamp makeStamp(int year, int month, int day, int hour, int minute, int second) {
  return DateStamp{static_cast<std::uint8_t>(second), static_cast<std::uint8_t>(minute),
                   static_cast<std::uint8_t>(hour),   static_cast<std::uint8_t>(day),
                   static_cast<std::uint8_t>(month),  static_cast<std::uint8_t>(year - 1970)};
}

void writeCommonHeader(ByteWriter& out, const CommonHeaderFields& layout) {
  // Padding and then cutting gives exactly three bytes: "AB" becomes "AB " and "ABCD" becomes
  // "ABC". The fixed fields take 26 bytes, after which the four strings follow at varying offsets.
  out.bytes((layout.magic + "   ").substr(0, 3))
      .bytes((layout.version + "   ").substr(0, 3))
      .u8(layout.extraByte)
      .le16(layout.extraWord)
      .u8(layout.fileType)
      .stamp(layout.creationDate)
      .stamp(layout.receiptDate)
      .le32(layout.presentationSize)
      .pstring(layout.subject)
      .pstring(layout.creatorName)
      .pstring(layout.creatorAddress)
      .pstring(layout.serviceName);
}

bool saveFile(const std::string& path, std::string_view bytes) {
  // Binary mode keeps the CR LF pairs and other bytes from being translated on Windows.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing before the check makes a failed write of buffered data show up in the result.
  return static_cast<bool>(out.flush());
}

}  // namespace fileclerk::writer
