// Forum thread files for the writer: the thread header, the messages (each a
// header and its text) and whole files, with named fields and defaults that
// give a valid file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "writer/cabinet_writer.h"

namespace fileclerk::writer {

/// The thread header that follows the common header.
struct ThreadHeaderFields {
  std::uint16_t prefixWord = 0;
  std::uint8_t sectionId = 7;
  std::string serviceName = "Service";
  std::uint32_t threadId = 0x00012345;
  std::string sectionName = "General";
  std::string forumName = "Forum";
  std::uint16_t messageCount = 0;
  std::string subject = "Thread subject";
  std::uint32_t highWaterMark = 0x0000ABCD;
};

/// One message: its header and its text.
struct ThreadMessageFields {
  std::uint16_t prefixWord = 0;
  std::uint32_t messageId = 1;
  std::uint32_t parentId = 0;
  std::uint32_t firstChildId = 0;
  std::uint32_t nextSiblingId = 0;
  std::uint8_t replyCount = 0;
  DateStamp creationDate = makeStamp(1994, 3, 5, 14, 7, 9);
  DateStamp receiptDate = makeStamp(1994, 3, 6, 8, 30, 0);
  std::string authorName = "Author";
  std::string authorAddress = "70000,1";
  std::string recipientName = "All";
  std::string recipientAddress = "";
  std::uint8_t messageFlags = 0;
  /// The stored size; the length of text when not given (a different value
  /// makes a damaged file).
  std::optional<std::uint16_t> messageSize;
  std::string text = "Text.\r\n";
};

/// A whole thread file. The common header's type is a forum thread.
struct ThreadFileFields {
  CommonHeaderFields common = threadCommonHeader();
  ThreadHeaderFields thread;
  std::vector<ThreadMessageFields> messages;

  static CommonHeaderFields threadCommonHeader() {
    CommonHeaderFields layout;
    layout.fileType = FILE_FORUM_THREAD;
    return layout;
  }
};

void writeThreadHeader(ByteWriter& out, const ThreadHeaderFields& layout);
/// The message header and then the text.
void writeThreadMessage(ByteWriter& out, const ThreadMessageFields& layout);
/// The bytes of a whole thread file.
std::string threadFile(const ThreadFileFields& layout);

/// The sample thread of examples/: a dozen messages in a reply tree three
/// levels deep. Written as THREAD.THR into dir; false when it cannot be.
bool writeThreadExample(const std::string& dir);

}  // namespace fileclerk::writer
