// The records of a forum thread file: the thread header that follows the
// common header, and the header that opens each message of the thread.
#pragma once

#include <cstdint>

#include "cabinet/findings.h"
#include "cabinet/input_stream.h"
#include "cabinet/types.h"

namespace fileclerk {

/// The thread header, directly after the common header. Offsets count from
/// the start of the record; p, q, r and s are the lengths of its four
/// strings, so the record is 17 + p + q + r + s bytes long.
struct ThreadHeader {
  std::uint16_t prefixWord = 0;     ///< offset 0, 2 bytes: held, not interpreted
  std::uint8_t sectionId = 0;       ///< offset 2, 1 byte: number of the forum section
  PString serviceName;              ///< offset 3, 1 + p bytes
  std::uint32_t threadId = 0;       ///< offset 4 + p, 4 bytes: id of the thread
  PString sectionName;              ///< offset 8 + p, 1 + q bytes: name of the section
  PString forumName;                ///< offset 9 + p + q, 1 + r bytes
  std::uint16_t messageCount = 0;   ///< offset 10 + p + q + r, 2 bytes: as stored; it
                                    ///< does not bound the reading of the messages
  PString subject;                  ///< offset 12 + p + q + r, 1 + s bytes: thread subject
  std::uint32_t highWaterMark = 0;  ///< offset 13 + p + q + r + s, 4 bytes
};

/// The fixed part of a message header: the bytes before its first string.
inline constexpr std::uint64_t THREAD_MESSAGE_FIXED_SIZE = 31;
/// The shortest message header: the fixed part, the four length bytes of its
/// empty strings, the flags and the text size.
inline constexpr std::uint64_t THREAD_MESSAGE_MIN_SIZE = 38;

/// The header of one message of a thread; the message text (messageSize
/// bytes, no terminator) follows it directly. Offsets count from the start of
/// the record; p, q, r and s are the lengths of its four strings, so the
/// record is 38 + p + q + r + s bytes long. Unlike the header of a forum
/// message file, the message's own id comes before its parent's.
struct ThreadMessageHeader {
  std::uint16_t prefixWord = 0;      ///< offset 0, 2 bytes: held, not interpreted
  std::uint32_t messageId = 0;       ///< offset 2, 4 bytes: id of this message
  std::uint32_t parentId = 0;        ///< offset 6, 4 bytes: the message replied to; 0 for none
  std::uint32_t firstChildId = 0;    ///< offset 10, 4 bytes: first reply, as stored
  std::uint32_t nextSiblingId = 0;   ///< offset 14, 4 bytes: next reply to the parent, as stored
  std::uint8_t replyCount = 0;       ///< offset 18, 1 byte: number of replies
  DateStamp creationDate;            ///< offset 19, 6 bytes
  DateStamp receiptDate;             ///< offset 25, 6 bytes
  PString authorName;                ///< offset 31, 1 + p bytes
  PString authorAddress;             ///< offset 32 + p, 1 + q bytes: the "From ID"
  PString recipientName;             ///< offset 33 + p + q, 1 + r bytes
  PString recipientAddress;          ///< offset 34 + p + q + r, 1 + s bytes: the "To ID"
  std::uint8_t messageFlags = 0;     ///< offset 35 + p + q + r + s, 1 byte
  std::uint16_t messageSize = 0;     ///< offset 36 + p + q + r + s, 2 bytes: text bytes that follow
};

/// Reads the thread header at the stream's position; strings are translated
/// to code page 437 with translate. False at the first field that does not
/// arrive whole; the fields before it stay filled, the rest as they were.
bool readThreadHeader(ThreadHeader& header, InputStream& in, bool translate);

/// Reads one message header; the stream then stands at its text. False at
/// the first field that does not arrive whole (as a rule the end of the
/// file, which ends the message list); the record is then partly filled and
/// must not be used. With findings, notes its dates when they are none.
bool readThreadMessageHeader(ThreadMessageHeader& header, InputStream& in, bool translate,
                             Findings* findings = nullptr);

}  // namespace fileclerk
