// Types shared by every subsystem: the per-file status, the type byte, and
// the two primitives of every filing-cabinet record (the length-prefixed
// string and the six-byte date stamp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fileclerk {

/// The result of handling one file; the driver turns it into a status line.
enum FileStatus : int {
  STATUS_OK = 0,
  STATUS_NOT_FOUND = 101,
  STATUS_INVALID_FORMAT = 102,
  STATUS_OPEN_ERROR = 103,
  STATUS_HEADER_ERROR = 104,
  STATUS_BODY_ERROR = 105,
  STATUS_IS_FOLDER = 106,  ///< a folder named without --recursive
};

/// The type byte of the common header.
enum FileType : std::uint8_t {
  FILE_EMAIL = 1,
  FILE_FORUM_MESSAGE = 2,
  FILE_FORUM_THREAD = 3,
  FILE_DISPLAY_ARTICLE = 5,
  FILE_NEWS_STORY = 6,
  FILE_NOT_CABINET = 254,  ///< detectFileType: no filing-cabinet header
  FILE_CANNOT_OPEN = 255,  ///< detectFileType: the file cannot be opened
};

/// Size of each work buffer; a message text holds at most one byte less.
inline constexpr std::size_t WORK_BUFFER_SIZE = 65504;
/// The longest message text that is read: one byte less than a work buffer.
inline constexpr std::size_t MAX_BODY_LENGTH = WORK_BUFFER_SIZE - 1;

/// A length-prefixed string as held in memory: at most 255 bytes of text and
/// a NUL behind it. On disk it is one length byte and that many bytes. A NUL
/// byte inside the stored text ends the string for every later use.
struct PString {
  std::array<char, 256> data{};  ///< the text and its terminator
  std::uint8_t size = 0;         ///< bytes before the first NUL

  std::string_view view() const { return {data.data(), size}; }
  const char* c_str() const { return data.data(); }
  bool empty() const { return size == 0; }
};

/// A date and time stamp, six unsigned bytes on disk and in memory.
struct DateStamp {
  std::uint8_t second = 0;
  std::uint8_t minute = 0;
  std::uint8_t hour = 0;
  std::uint8_t day = 0;
  std::uint8_t month = 0;  ///< 1 to 12; any other value is an undefined date
  std::uint8_t year = 0;   ///< counted from 1970
};

/// A message text: at most MAX_BODY_LENGTH bytes as read, and no NUL byte in
/// it (the text ends at the first NUL of the file). The text processing may
/// make it longer.
using WorkBuffer = std::string;

}  // namespace fileclerk
