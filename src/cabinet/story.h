// The records of a news story file: the story header that follows the common
// header, and the story body (a length and the text) behind it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cabinet/findings.h"
#include "cabinet/input_stream.h"
#include "cabinet/types.h"

namespace fileclerk {

/// The story header, directly after the common header. Offsets count from the
/// start of the record; n and m are the lengths of its two strings, so the
/// record is 18 + n + m bytes long. The story body follows it directly: a
/// 32-bit body length and that many bytes of text.
struct NewsStoryHeader {
  std::uint16_t prefixWord = 0;   ///< offset 0, 2 bytes: held, not interpreted
  std::uint32_t storyNumber = 0;  ///< offset 2, 4 bytes: number of the story
  DateStamp creationDate;         ///< offset 6, 6 bytes: date of the story itself
  PString wireId;                 ///< offset 12, 1 + n bytes: the news source (wire)
  PString title;                  ///< offset 13 + n, 1 + m bytes: the headline
  std::uint32_t storySize = 0;    ///< offset 14 + n + m, 4 bytes: size of the story
                                  ///< text, the upper limit of the body length
};

/// Reads the story header at the stream's position; strings are translated to
/// code page 437 with translate. False at the first field that does not
/// arrive whole; the fields before it stay filled, the rest as they were.
/// With findings, notes its date when it is none.
bool readStoryHeader(NewsStoryHeader& header, InputStream& in, bool translate,
                     Findings* findings = nullptr);

/// Reads the story body into buffer: STATUS_BODY_ERROR when the story is
/// refused for its size (refuseLongText; nothing is read then), or when
/// readStoryBody fails; STATUS_OK otherwise. With findings, notes a refused size, a body length cut short
/// or not the story size, a text cut short or by a NUL, and the bytes behind
/// the text (the whole file is read then).
FileStatus loadStoryBody(WorkBuffer& buffer, std::uint32_t storySize, InputStream& in,
                         bool translate, Findings* findings = nullptr);

/// Reads the body length and up to that many bytes of text into buffer. The
/// text ends at its first NUL byte; with translate it is translated. Returns
/// the number of text bytes that arrived (fewer than announced when the file
/// ends early); 0 on failure: the length cut short, a length above
/// largestLength, or no text byte at all.
std::size_t readStoryBody(WorkBuffer& buffer, std::uint16_t largestLength, InputStream& in,
                          bool translate, Findings* findings = nullptr);

}  // namespace fileclerk
