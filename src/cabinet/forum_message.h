// The records of a forum message file: the message header and the forum
// header that follow the common header. Both open with a record length; the
// message text (messageSize bytes) follows the forum header's record.
#pragma once

#include <cstdint>

#include "cabinet/findings.h"
#include "cabinet/input_stream.h"
#include "cabinet/types.h"

namespace fileclerk {

/// The message header, directly after the common header. Offsets count from
/// the start of the record; k1 to k5 are the lengths of its five strings.
/// recordLength counts the bytes after itself; the fixed fields take
/// 22 + k1 + ... + k5 of them, the flags word follows only while fewer bytes
/// than recordLength have been read, and what remains is skipped.
struct CommonMessageHeader {
  std::uint16_t recordLength = 0;  ///< offset 0, 2 bytes: bytes of the record after it
  DateStamp creationDate;          ///< offset 2, 6 bytes
  DateStamp receiptDate;           ///< offset 8, 6 bytes
  PString subject;                 ///< offset 14, 1 + k1 bytes
  PString authorName;              ///< offset 15 + k1, 1 + k2 bytes
  PString authorAddress;           ///< offset 16 + k1 + k2, 1 + k3 bytes
  std::uint8_t recipientCount = 0; ///< offset 17 + k1 + k2 + k3, 1 byte: always 1 here
  PString recipientName;           ///< offset 18 + k1 + k2 + k3, 1 + k4 bytes
  PString recipientAddress;        ///< offset 19 + k1 + ... + k4, 1 + k5 bytes
  std::uint32_t options = 0;       ///< offset 20 + k1 + ... + k5, 4 bytes: not interpreted
  std::uint16_t flags = 0;         ///< offset 24 + k1 + ... + k5, 2 bytes, optional:
                                   ///< not interpreted; 0 when absent
  bool hasFlags = false;           ///< whether flags was read
};

/// The forum header, directly after the message header. Offsets count from
/// the start of the record; k1, k2 and k3 are the lengths of section name,
/// service name and forum name. The fixed fields take 29 + k1 + k2 bytes
/// after the length; the forum name follows only while fewer bytes than
/// recordLength have been read, and what remains is skipped.
struct ForumMessageHeader {
  std::uint16_t recordLength = 0;   ///< offset 0, 2 bytes: bytes of the record after it
  std::uint32_t messageId = 0;      ///< offset 2, 4 bytes: this message
  std::uint32_t parentId = 0;       ///< offset 6, 4 bytes: the message replied to
  std::uint32_t nextSiblingId = 0;  ///< offset 10, 4 bytes: next reply to the parent
  std::uint32_t firstChildId = 0;   ///< offset 14, 4 bytes: first reply to this message
  std::uint8_t replyCount = 0;      ///< offset 18, 1 byte: number of replies
  std::uint8_t sectionId = 0;       ///< offset 19, 1 byte: number of the forum section
  PString sectionName;              ///< offset 20, 1 + k1 bytes
  PString serviceName;              ///< offset 21 + k1, 1 + k2 bytes
  std::uint8_t messageFlags = 0;    ///< offset 22 + k1 + k2, 1 byte: not interpreted
  std::uint32_t threadId = 0;       ///< offset 23 + k1 + k2, 4 bytes: the thread
  std::uint32_t messageSize = 0;    ///< offset 27 + k1 + k2, 4 bytes: length of the
                                    ///< text behind the record
  PString forumName;                ///< offset 31 + k1 + k2, 1 + k3 bytes, optional;
                                    ///< empty when absent
  bool hasForumName = false;        ///< whether forumName was read
};

/// Reads the message header at the stream's position and moves on to the end
/// of its record; strings are translated with translate. False at the first
/// field that does not arrive whole, for a recipientCount other than 1, or
/// when the move fails; the fields read until then stay filled. With
/// findings, notes its dates, a recipient count other than 1 and its framing.
bool readCommonMessageHeader(CommonMessageHeader& header, InputStream& in, bool translate,
                             Findings* findings = nullptr);

/// Reads the forum header at the stream's position and moves on to the end
/// of its record, where the message text begins; strings are translated with
/// translate. False at the first field that does not arrive whole or when
/// the move fails; the fields read until then stay filled. With findings,
/// notes its framing.
bool readForumMessageHeader(ForumMessageHeader& header, InputStream& in, bool translate,
                            Findings* findings = nullptr);

}  // namespace fileclerk
