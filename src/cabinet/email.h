// The records of an e-mail message file: the message header with the primary
// recipients, the e-mail header with the copy and blind-copy recipients and
// the contents items, and the readers that fill them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "cabinet/findings.h"
#include "cabinet/input_stream.h"
#include "cabinet/types.h"

namespace fileclerk {

/// The room that one recipient takes in its list's capacity.
inline constexpr std::uint32_t RECIPIENT_CHARGE = 518;
/// The room that one contents item takes in its list's capacity.
inline constexpr std::uint32_t ITEM_CHARGE = 784;

/// One recipient, as stored in every recipient list. On disk: the two
/// strings, then the options.
struct RecipientEntry {
  PString name;               ///< offset 0, 1 + n: the recipient's name
  PString address;            ///< offset 1 + n, 1 + p: the recipient's address
  std::uint32_t options = 0;  ///< offset 2 + n + p, 4: recipient options, not interpreted
};

/// One contents item of an e-mail: a text in the text area, or a file that
/// was to be sent with the message.
struct ContentsItem {
  std::uint8_t itemId = 0;       ///< offset 0, 1: not interpreted
  std::uint32_t itemSize = 0;    ///< offset 1, 4: length of a text item's text
  PString subject;               ///< offset 5, 1 + s
  PString fileName;              ///< offset 6 + s, 1 + f: empty unless the item is a file
  std::uint8_t itemType = 0;     ///< offset 7 + s + f, 1: the ItemType code
  std::uint32_t directoryId = 0; ///< offset 8 + s + f, 4: directory of a Macintosh file
  PString pathName;              ///< offset 12 + s + f, 1 + p: path of a file item
};

/// The record after the common header. It opens with its own length; the
/// flags word and the second primary list are optional groups at its end.
struct MessageHeader {
  std::uint16_t recordLength = 0;  ///< offset 0, 2: bytes of the record after this word
  DateStamp creationDate;          ///< offset 2, 6
  DateStamp receiptDate;           ///< offset 8, 6
  PString subject;                 ///< offset 14, 1 + s
  PString authorName;              ///< 1 + a
  PString authorAddress;           ///< 1 + d
  std::uint8_t primaryCount = 0;   ///< 1: entries of the first primary list
  std::vector<RecipientEntry> primaryEntries;  ///< primaryCount entries follow the count
  std::uint16_t flags = 0;         ///< optional group 1, 2: shown in hexadecimal; 0 when absent
  bool hasFlags = false;           ///< whether optional group 1 was read
  std::uint16_t morePrimaryCount = 0;  ///< optional group 2, 2: entries of the second list
  std::vector<RecipientEntry> morePrimaryEntries;  ///< follow morePrimaryCount
};

/// The record after the message header; the text area follows it. It opens
/// with its own length; the high byte of the send options and the second copy
/// and blind-copy lists are optional groups at its end.
struct EmailHeader {
  std::uint16_t recordLength = 0;  ///< offset 0, 2: bytes of the record after this word
  std::uint8_t emailType = 0;      ///< offset 2, 1: the EmailType code
  std::uint8_t copyCount = 0;      ///< offset 3, 1: entries of the first copy list
  std::vector<RecipientEntry> copyEntries;  ///< offset 4, x bytes
  std::uint8_t blindCount = 0;     ///< offset 4 + x, 1: entries of the first blind-copy list
  std::vector<RecipientEntry> blindEntries;  ///< offset 5 + x, y bytes
  PString messageId;               ///< offset 5 + x + y, 1 + m
  std::uint32_t options = 0;       ///< offset 6 + x + y + m, 4: not interpreted
  std::uint8_t sendOptions = 0;    ///< offset 10 + x + y + m, 1: low byte of the send options
  DateStamp releaseDate;           ///< offset 11 + x + y + m, 6
  DateStamp expirationDate;        ///< offset 17 + x + y + m, 6
  PString inReplyTo;               ///< offset 23 + x + y + m, 1 + r: the message answered
  std::uint8_t itemCount = 0;      ///< offset 24 + x + y + m + r, 1: contents items
  std::vector<ContentsItem> items; ///< follow itemCount
  std::uint8_t sendOptionsHigh = 0;  ///< optional group 1, 1: 0 when absent
  bool hasSendOptionsHigh = false;   ///< whether optional group 1 was read
  std::uint16_t moreCopyCount = 0;   ///< optional group 2, 2: entries of the second copy list
  std::vector<RecipientEntry> moreCopyEntries;
  std::uint16_t moreBlindCount = 0;  ///< group 2 cont., 2: entries of the second blind-copy list
  std::vector<RecipientEntry> moreBlindEntries;
};

/// The EmailType codes.
enum EmailType : std::uint8_t {
  EMAIL_UNTYPED = 0,
  EMAIL_INBASKET = 1,
  EMAIL_OUTBASKET = 2,
  EMAIL_RECEIVED_CABINET = 3,
  EMAIL_UNSENT_CABINET = 4,
};

/// The ItemType codes that have a name; 1 and 7 to 254 are unknown.
enum ItemType : std::uint8_t {
  ITEM_TEXT_MESSAGE = 0,
  ITEM_GIF_FILE = 2,
  ITEM_BINARY_FILE = 3,
  ITEM_TEXT_FILE = 4,
  ITEM_TEXT_OBJECT = 5,
  ITEM_JPEG_FILE = 6,
  ITEM_MAC_BINARY_FILE = 255,
};

/// What an item stands for when the message text is produced.
enum class ItemKind {
  Text,     ///< its text is read from the text area (types 0 and 5)
  File,     ///< it names a file to send (types 2, 3, 4 and 6)
  Unknown,  ///< any other type, 255 included
};

/// The text the full header writes after the e-mail type's number, with its
/// line end ("inbasket message\n"; "unknown\n" for codes 5 and above).
std::string_view emailTypeText(std::uint8_t emailType);
/// The text the full header writes after the item type's number, with its
/// line end ("GIF file\n"; "unknown\n" for 1 and 7 to 254).
std::string_view itemTypeText(std::uint8_t itemType);
ItemKind itemKindOf(std::uint8_t itemType);

/// Reads one recipient; false at the first part that is cut short.
bool readRecipientEntry(RecipientEntry& entry, InputStream& in, bool translate);
/// Reads one contents item; false at the first part that is cut short.
bool readContentsItem(ContentsItem& item, InputStream& in, bool translate);

/// Reads the message header from the stream's position (just after the common
/// header). The primary lists are admitted at RECIPIENT_CHARGE per entry
/// against capacity before any of their entries is read; a list that does
/// not fit fails the record. On success the stream stands at the end of the
/// record, or after its last field when the record length was too small.
/// With findings, notes its dates, its framing and lists that do not fit.
bool readMessageHeader(MessageHeader& header, InputStream& in, std::uint32_t capacity,
                       bool translate, Findings* findings = nullptr);

/// Reads the e-mail header right after the message header. Its recipient
/// lists and its item list share one capacity (RECIPIENT_CHARGE per
/// recipient, ITEM_CHARGE per item). On success the stream stands at the
/// first byte of the text area. With findings, as readMessageHeader.
bool readEmailHeader(EmailHeader& header, InputStream& in, std::uint32_t capacity,
                     bool translate, Findings* findings = nullptr);

}  // namespace fileclerk
