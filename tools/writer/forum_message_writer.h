// Forum message files for the writer: the message header, the forum header
// and whole files, with named fields and defaults that give a valid file.
// Overrides write unusual or damaged framing: record lengths, counts, extra
// bytes inside a record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "writer/cabinet_writer.h"

namespace fileclerk::writer {

/// The message header that follows the common header.
struct CommonMessageHeaderFields {
  /// The length word; when absent, the bytes written after it.
  std::optional<std::uint16_t> recordLength;
  DateStamp creationDate = makeStamp(1994, 3, 4, 22, 15, 0);
  DateStamp receiptDate = makeStamp(1994, 3, 5, 7, 0, 0);
  std::string subject = "Subject";
  std::string authorName = "Author";
  std::string authorAddress = "70000,1";
  std::uint8_t recipientCount = 1;  ///< a valid file has 1
  std::string recipientName = "All";
  std::string recipientAddress = "";
  std::uint32_t options = 0;
  std::optional<std::uint16_t> flags;  ///< the optional flags word, written when set
  std::string extra;  ///< bytes after the known fields, inside the record
};

/// The forum header that follows the message header.
struct ForumMessageHeaderFields {
  /// The length word; when absent, the bytes written after it.
  std::optional<std::uint16_t> recordLength;
  std::uint32_t messageId = 1;
  std::uint32_t parentId = 0;
  std::uint32_t nextSiblingId = 0;
  std::uint32_t firstChildId = 0;
  std::uint8_t replyCount = 0;
  std::uint8_t sectionId = 7;
  std::string sectionName = "General";
  std::string serviceName = "Service";
  std::uint8_t messageFlags = 0;
  std::uint32_t threadId = 0x00012345;
  /// The stored text size; the file writer puts the length of its text in
  /// when not given, writeForumMessageHeader 0.
  std::optional<std::uint32_t> messageSize;
  std::optional<std::string> forumName = std::string("Forum");  ///< optional field
  std::string extra;  ///< bytes after the known fields, inside the record
};

/// A whole forum message file. The common header's type is a forum message.
struct ForumMessageFileFields {
  CommonHeaderFields common;  // its default type is the forum message
  CommonMessageHeaderFields message;
  ForumMessageHeaderFields forum;
  std::string text = "Message text.\r\n";
};

void writeCommonMessageHeader(ByteWriter& out, const CommonMessageHeaderFields& layout);
void writeForumMessageHeader(ByteWriter& out, const ForumMessageHeaderFields& layout);
/// The bytes of a whole forum message file.
std::string forumMessageFile(const ForumMessageFileFields& layout);

/// The sample forum message of examples/, written as FORUM.MSG into dir;
/// false when it cannot be written.
bool writeForumMessageExample(const std::string& dir);

}  // namespace fileclerk::writer
