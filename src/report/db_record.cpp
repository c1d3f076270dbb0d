// The database export record: fourteen quoted, comma-separated fields, the
// text fields with their quotes doubled and cut to 255 characters.
#include "report/db_record.h"

#include <cstddef>
#include <string>

#include "report/output.h"

namespace fileclerk {

bool g_isoDates = false;

namespace {

// The longest field text, counted after the quotes are doubled.
constexpr std::size_t DB_FIELD_MAX = 255;

// The beginning of text with every double quote doubled, at most 255
// characters, never ending in the first half of a doubled quote.
std::string fieldText(std::string_view text) {
  std::string field;
  field.reserve(text.size() < DB_FIELD_MAX ? text.size() + 8 : DB_FIELD_MAX);
  for (char c : text) {
    const std::size_t places = c == '"' ? 2 : 1;
    if (field.size() + places > DB_FIELD_MAX) break;
    field.append(places, c);
  }
  return field;
}

void cabinetField(std::string_view text) { writeDbField(text); }

// The path is a platform string: cut and doubled like any text field, but
// written as it is.
void platformField(std::string_view text) {
  g_out.raw('"');
  g_out.raw(fieldText(text));
  g_out.raw("\",");
}

}  // namespace

void writeDbField(std::string_view text) {
  g_out.raw('"');
  g_out.text(fieldText(text));
  g_out.raw("\",");
}

void writeDbRecord(const DbRecord& record) {
  platformField(record.path);
  cabinetField(record.typeName);
  cabinetField(record.forumName);
  cabinetField(record.sectionName);
  if (record.hasIds) {
    g_out.format("\"%lu\",\"%lu\",", static_cast<unsigned long>(record.messageId),
                 static_cast<unsigned long>(record.parentId));
  } else {
    g_out.raw("\"\",\"\",");
  }
  cabinetField(record.subject);
  cabinetField(record.toName);
  cabinetField(record.toId);
  cabinetField(record.fromName);
  cabinetField(record.fromId);
  const DateStamp& d = record.creationDate;
  if (g_isoDates) {
    // Databases read this form under any date style.
    g_out.format("\"%04u-%02u-%02u\",", 1970u + d.year, static_cast<unsigned>(d.month),
                 static_cast<unsigned>(d.day));
  } else {
    // The year column is the last two digits of the calendar year.
    g_out.format("\"%02u/%02u/%02u\",", static_cast<unsigned>(d.month),
                 static_cast<unsigned>(d.day), (d.year + 70u) % 100u);
  }
  g_out.format("\"%02u:%02u:%02u\",", static_cast<unsigned>(d.hour),
               static_cast<unsigned>(d.minute), static_cast<unsigned>(d.second));
  // The body's quotes are doubled already by the export preparation of the
  // message text; it is written whole.
  g_out.raw('"');
  g_out.text(record.body);
  g_out.raw("\"\n");
}

}  // namespace fileclerk
