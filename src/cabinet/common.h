// The common header that opens every filing-cabinet file, the detection of a
// file's kind from it, the reading of a message text into a work buffer and
// the translation of Windows ANSI text to code page 437.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cabinet/findings.h"
#include "cabinet/input_stream.h"
#include "cabinet/types.h"

namespace fileclerk {

/// The header at the start of every filing-cabinet file. On disk: a fixed
/// part of 26 bytes, then the four strings.
struct CommonHeader {
  std::array<char, 3> magic{};     ///< offset 0, 3 bytes: "VIS"
  std::array<char, 3> version{};   ///< offset 3, 3 bytes: "000"
  std::uint8_t extraByte = 0;      ///< offset 6, not interpreted
  std::uint16_t extraWord = 0;     ///< offset 7, not interpreted
  std::uint8_t fileType = 0;       ///< offset 9, the FileType as stored
  DateStamp creationDate;          ///< offset 10
  DateStamp receiptDate;           ///< offset 16
  std::uint32_t presentationSize = 0;  ///< offset 22: bit 31 'Not read', bits 0-30 the size
  PString subject;                 ///< offset 26
  PString creatorName;
  PString creatorAddress;
  PString serviceName;

  std::uint32_t presentationLength() const { return presentationSize & 0x7FFFFFFFu; }
  int notReadBit() const { return static_cast<int>(presentationSize >> 31); }
};

/// Code page 437 character for each Windows ANSI character 0x80 to 0xFF.
extern const std::array<std::uint8_t, 128> ANSI_TO_OEM;

/// Translates every byte from 0x80 up through ANSI_TO_OEM, in place. The
/// length never changes.
void translateToOem(char* text, std::size_t length);
inline void translateToOem(std::string& text) { translateToOem(text.data(), text.size()); }

/// The type byte of the file at path, as stored (it may name no known kind):
/// FILE_NOT_CABINET when it is no filing-cabinet file (fewer than ten bytes,
/// or not "VIS" "000"), FILE_CANNOT_OPEN when it cannot be opened.
FileType detectFileType(const std::string& path);

/// The status of a file that detectFileType gave FILE_CANNOT_OPEN: "Error
/// opening file" when it is there but cannot be opened (no permission, a
/// loop of links, no regular file, a read error), "File not found" when it
/// is gone, or when it opens after all and it is its type byte (255) that
/// says so.
FileStatus cannotOpenStatus(const std::string& path);

/// Reads the common header; false at the first piece that does not arrive
/// whole. Only the strings are translated. With findings, notes its dates
/// when they are none.
bool readCommonHeader(CommonHeader& header, InputStream& in, bool translate,
                      Findings* findings = nullptr);

/// Reads up to length bytes of text into buffer. The text ends at the first
/// NUL byte; with translate it is translated. Returns the number of bytes read
/// from the file, 0 on failure (nothing read, or a read error). With
/// findings, notes a NUL inside the text and, when length is exact (the size
/// a header gives, not merely the most that is read), a text cut short.
std::size_t readBody(WorkBuffer& buffer, std::uint16_t length, InputStream& in, bool translate,
                     Findings* findings = nullptr, bool exact = true);

/// Whether a text of length bytes is refused for its size: it and its
/// terminator would not fit in a work buffer, so nothing of it is read.
constexpr bool textTooLong(std::uint64_t length) { return length >= WORK_BUFFER_SIZE; }

/// Refuses a text of length bytes, beginning at the stream's position, when
/// it is textTooLong: empties buffer and, with findings, notes the refusal
/// (damage when fewer bytes are left in the file, else unusual). True when
/// the text is refused; nothing is read either way.
bool refuseLongText(WorkBuffer& buffer, std::uint64_t length, InputStream& in,
                    Findings* findings);

/// Reads a message text of length bytes: STATUS_BODY_ERROR when the text is
/// refused (refuseLongText), or when readBody fails; STATUS_OK otherwise. With findings,
/// notes what readBody notes, and a refused length.
FileStatus loadMessageBody(WorkBuffer& buffer, std::uint32_t length, InputStream& in,
                           bool translate, Findings* findings = nullptr, bool exact = true);

/// For a file that detectFileType found to be none: when it is shorter than
/// the ten bytes of the detection and begins as a filing-cabinet file does
/// ("VIS000", or the empty file), notes the cut common header.
void noteCutHead(Findings& findings, const std::string& path);

/// Keeps a read text up to its first NUL byte: a NUL ends the text for
/// everything that follows.
void cutAtNul(WorkBuffer& buffer);

}  // namespace fileclerk
