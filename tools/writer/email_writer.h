// Writing e-mail message files: the message header, the e-mail header with
// their recipient lists and contents items, and the text area. The defaults
// give a valid file with one recipient and one text item; overrides write
// damaged or unusual framing (record lengths, counts, extra bytes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "writer/cabinet_writer.h"

namespace fileclerk::writer {

struct RecipientFields {
  std::string name = "Recipient";
  std::string address = "70000,2";
  std::uint32_t options = 0;
};

struct ContentsItemFields {
  std::uint8_t itemId = 1;
  std::uint32_t itemSize = 0;  ///< as stored; the writer never computes it
  std::string subject;
  std::string fileName;
  std::uint8_t itemType = 0;  ///< 0 text message
  std::uint32_t directoryId = 0;
  std::string pathName;
};

/// A text item whose itemSize is the length of text (the text itself goes
/// into the text area of the file).
ContentsItemFields textItem(const std::string& text, std::uint8_t itemType = 0);

struct MessageHeaderFields {
  /// The length word; when absent, the bytes written after it.
  std::optional<std::uint16_t> recordLength;
  DateStamp creationDate = makeStamp(1994, 3, 5, 14, 7, 9);
  DateStamp receiptDate = makeStamp(1994, 3, 6, 8, 30, 0);
  std::string subject = "Subject";
  std::string authorName = "Author";
  std::string authorAddress = "70000,1";
  /// The count byte; when absent, the number of entries of primary.
  std::optional<std::uint8_t> primaryCount;
  std::vector<RecipientFields> primary{RecipientFields{}};
  /// Optional group 1. It is written when set, and also (as 0) when group 2
  /// is, because group 2 can only follow it.
  std::optional<std::uint16_t> flags;
  /// Optional group 2: written when set.
  std::optional<std::vector<RecipientFields>> morePrimary;
  std::optional<std::uint16_t> morePrimaryCount;  ///< count word override
  std::string extra;  ///< bytes after the known fields, inside the record
};

struct EmailHeaderFields {
  /// The length word; when absent, the bytes written after it.
  std::optional<std::uint16_t> recordLength;
  std::uint8_t emailType = 1;
  std::optional<std::uint8_t> copyCount;  ///< count byte override
  std::vector<RecipientFields> copies;
  std::optional<std::uint8_t> blindCount;  ///< count byte override
  std::vector<RecipientFields> blind;
  std::string messageId = "MSG00001";
  std::uint32_t options = 0;
  std::uint8_t sendOptions = 0;
  DateStamp releaseDate = makeStamp(1994, 3, 5, 14, 7, 9);
  DateStamp expirationDate = makeStamp(1994, 4, 5, 14, 7, 9);
  std::string inReplyTo;
  std::optional<std::uint8_t> itemCount;  ///< count byte override
  std::vector<ContentsItemFields> items{textItem("Hello.\r\n")};
  /// Optional group 1. Written when set, and also (as 0) when group 2 is.
  std::optional<std::uint8_t> sendOptionsHigh;
  /// Optional group 2, written when either list is set (the other then empty).
  std::optional<std::vector<RecipientFields>> moreCopies;
  std::optional<std::vector<RecipientFields>> moreBlind;
  std::optional<std::uint16_t> moreCopyCount;   ///< count word override
  std::optional<std::uint16_t> moreBlindCount;  ///< count word override
  std::string extra;  ///< bytes after the known fields, inside the record
};

struct EmailFileFields {
  CommonHeaderFields common = [] {
    CommonHeaderFields c;
    c.fileType = FILE_EMAIL;
    return c;
  }();
  MessageHeaderFields message;
  EmailHeaderFields email;
  /// The text area: the texts of the text items, one after the other.
  std::string text = "Hello.\r\n";
};

void writeRecipientEntry(ByteWriter& out, const RecipientFields& layout);
void writeContentsItem(ByteWriter& out, const ContentsItemFields& layout);
void writeMessageHeader(ByteWriter& out, const MessageHeaderFields& layout);
void writeEmailHeader(ByteWriter& out, const EmailHeaderFields& layout);
/// The common header, both records and the text area.
void writeEmailFile(ByteWriter& out, const EmailFileFields& layout);
std::string emailFile(const EmailFileFields& layout);

/// Writes the sample e-mail MAIL.MSG into dir: several recipients of every
/// kind, a text item and a file item. False when it cannot be written.
bool writeEmailExample(const std::string& dir);

}  // namespace fileclerk::writer
