// Names and the joined body of the message record.
#include "report/message_record.h"

#include <string>

namespace fileclerk {

std::string_view recipientKindName(RecipientKind kind) {
  switch (kind) {
    case RecipientKind::To: return "to";
    case RecipientKind::Cc: return "cc";
    case RecipientKind::Bcc: return "bcc";
  }
  return "to";
}

std::string_view kindName(FileType kind) {
  switch (kind) {
    case FILE_EMAIL: return "E-Mail";
    case FILE_FORUM_MESSAGE: return "Forum message";
    case FILE_FORUM_THREAD: return "Forum thread";
    case FILE_DISPLAY_ARTICLE: return "Display article";
    case FILE_NEWS_STORY: return "News story";
    case FILE_NOT_CABINET:
    case FILE_CANNOT_OPEN: break;
  }
  return {};
}

const char* fileStatusMessage(int status) {
  switch (status) {
    case STATUS_OK: return "OK.";
    case STATUS_NOT_FOUND: return "Error: File not found";
    case STATUS_INVALID_FORMAT: return "Error: Invalid file format";
    case STATUS_OPEN_ERROR: return "Error opening file";
    case STATUS_HEADER_ERROR: return "Error reading message header";
    case STATUS_BODY_ERROR: return "Error reading message body";
    case STATUS_IS_FOLDER: return "Error: Is a folder (use --recursive)";
    default: return "Unknown error code !!!";
  }
}

void joinTexts(const MessageRecord& message, std::string& body) {
  const std::size_t start = body.size();
  for (std::string_view text : message.texts) {
    if (body.size() > start) {
      // One blank line between two texts, whatever line ends the first had;
      // nothing comes before the first text that is not empty.
      while (body.size() > start && body.back() == '\n') body.pop_back();
      body.append("\n\n");
    }
    body.append(text);
  }
}

}  // namespace fileclerk
