// The database export record: fourteen quoted fields, the last of them the
// prepared message text, written to g_out.
#pragma once

#include <cstdint>
#include <string_view>

#include "cabinet/types.h"

namespace fileclerk {

/// The values of one export record, in column order.
struct DbRecord {
  std::string_view path;         ///< "File": a platform string, not converted
  std::string_view typeName;     ///< "Type": "E-Mail", "News story", ...
  std::string_view forumName;    ///< "Forum"
  std::string_view sectionName;  ///< "Section"
  std::uint32_t messageId = 0;   ///< "Message ID", written only with hasIds
  std::uint32_t parentId = 0;    ///< "Parent ID", written only with hasIds
  bool hasIds = false;
  std::string_view subject;      ///< "Subject"
  std::string_view toName;       ///< "To"
  std::string_view toId;         ///< "To ID"
  std::string_view fromName;     ///< "From"
  std::string_view fromId;       ///< "From ID"
  DateStamp creationDate;        ///< "Creation Date" and "Creation Time"
  std::string_view body;         ///< "Message Body": already prepared, written whole
};

/// With /ISO the "Creation Date" column is written YYYY-MM-DD (four-digit
/// year) in place of MM/DD/YY. Set by the driver before the first record.
extern bool g_isoDates;

/// One quoted text field of cabinet text and the comma behind it: quotes
/// doubled, at most 255 characters, never ending in half a doubled quote.
void writeDbField(std::string_view text);

/// One whole record and its line end.
void writeDbRecord(const DbRecord& record);

}  // namespace fileclerk
