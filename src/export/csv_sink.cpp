// The CSV export: records of fourteen quoted fields, the text fields with
// their quotes doubled and cut to 255 characters, the body whole.
#include "export/csv_sink.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "report/byte_scan.h"
#include "report/output.h"

namespace fileclerk {

namespace {

// The longest field text, counted after the quotes are doubled.
constexpr std::size_t kFieldMax = 255;
constexpr char kTab = '\t';
constexpr std::size_t kTabWidth = 8;

// The beginning of text with every double quote doubled, at most 255
// characters, never ending in the first half of a doubled quote.
std::string fieldText(std::string_view text) {
  std::string field;
  field.reserve(text.size() < kFieldMax ? text.size() + 8 : kFieldMax);
  for (char c : text) {
    const std::size_t places = c == '"' ? 2 : 1;
    if (field.size() + places > kFieldMax) break;
    field.append(places, c);
  }
  return field;
}

// Writes value in decimal at to, with zeros before it up to minDigits
// digits (at most 4), as printf's "%0*u" does; returns the end.
char* decimal(char* to, std::uint32_t value, std::size_t minDigits) {
  std::array<char, 10> digits{};
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n < minDigits) digits[n++] = '0';
  while (n > 0) *to++ = digits[--n];
  return to;
}

// Writes to out one quoted field of up to three numbers in decimal, each of
// at least minDigits digits, with separator between them, and the comma
// behind the field.
void numberFields(OutputSink& out, std::initializer_list<std::uint32_t> values,
                  std::size_t minDigits, std::string_view separator) {
  std::array<char, 48> line{};
  char* to = line.data();
  *to++ = '"';
  bool first = true;
  for (const std::uint32_t value : values) {
    if (!first) {
      std::memcpy(to, separator.data(), separator.size());
      to += separator.size();
    }
    first = false;
    to = decimal(to, value, minDigits);
  }
  *to++ = '"';
  *to++ = ',';
  out.raw(std::string_view(line.data(), static_cast<std::size_t>(to - line.data())));
}

// Writes the text of a field, converted to the output's character set or
// (a platform string) as it is. Most fields are short and hold no quote:
// they go out as they are.
void fieldBody(OutputSink& out, std::string_view text, bool convert) {
  const bool asIs = text.size() <= kFieldMax && text.find('"') == std::string_view::npos;
  const std::string field = asIs ? std::string() : fieldText(text);
  const std::string_view written = asIs ? text : std::string_view(field);
  if (convert) {
    out.text(written);
  } else {
    out.raw(written);
  }
}

// The path is a platform string: cut and doubled like any text field, but
// written as it is.
void platformField(OutputSink& out, std::string_view text) {
  out.raw('"');
  fieldBody(out, text, false);
  out.raw("\",");
}

}  // namespace

std::string_view csvBody(std::string_view text, std::string& scratch) {
  const char* const src = text.data();
  const std::size_t n = text.size();
  ByteScan<ByteClass<false, '"', kTab>> specials(src, n);
  std::size_t in = 0;
  std::size_t stop = specials.from(0);
  // Most texts hold neither: they go out as they are.
  if (stop == n) return text;
  scratch.clear();
  scratch.reserve(n + n / 16 + 16);
  // The column of a tab is its distance from the start of its line plus what
  // the tabs before it on the line added beyond their one byte; a doubled
  // quote takes one column, as the single quote did.
  std::size_t lineStart = 0;
  std::size_t tabsWidened = 0;
  std::size_t lineEndsSeenTo = 0;  // line ends before this position are accounted for
  while (true) {
    scratch.append(src + in, stop - in);
    if (stop == n) break;
    if (src[stop] == '"') {
      scratch.append(2, '"');
    } else {
      const std::string_view seen(src + lineEndsSeenTo, stop - lineEndsSeenTo);
      if (const std::size_t lineEnd = seen.rfind('\n'); lineEnd != std::string_view::npos) {
        lineStart = lineEndsSeenTo + lineEnd + 1;
        tabsWidened = 0;
      }
      lineEndsSeenTo = stop;
      const std::size_t column = stop - lineStart + tabsWidened;
      const std::size_t fill = kTabWidth - column % kTabWidth;
      scratch.append(fill, ' ');
      tabsWidened += fill - 1;
    }
    in = stop + 1;
    stop = specials.from(in);
  }
  return scratch;
}

void prepareCsvBody(std::string_view text, std::string& body) {
  const std::string_view prepared = csvBody(text, body);
  if (prepared.data() != body.data()) body.assign(prepared);
}

void writeCsvField(OutputSink& out, std::string_view text) {
  out.raw('"');
  fieldBody(out, text, true);
  out.raw("\",");
}

Refusal CsvSink::open() {
  if (!output_.holdsData) out_.raw(kCsvHeaderLine);
  return Refusal::None;
}

void CsvSink::writeRecord(const MessageRecord& m, std::string_view toName, std::string_view toId,
                          std::string_view body) {
  platformField(out_, path_);
  writeCsvField(out_, kindName(m.kind));
  writeCsvField(out_, m.forum);
  writeCsvField(out_, m.section);
  if (m.kind == FILE_FORUM_THREAD) {
    numberFields(out_, {m.messageId.value_or(0)}, 1, {});
    numberFields(out_, {m.parentId.value_or(0)}, 1, {});
  } else {
    // A forum message carries its ids too, but its record leaves them empty.
    out_.raw("\"\",\"\",");
  }
  writeCsvField(out_, m.subject);
  writeCsvField(out_, toName);
  writeCsvField(out_, toId);
  writeCsvField(out_, m.fromName);
  writeCsvField(out_, m.fromAddress);
  const DateStamp d = m.created.value_or(DateStamp{});
  if (isoDates_) {
    // Databases read this form under any date style. The year, from 1970
    // up, has its four digits.
    numberFields(out_, {1970u + d.year, d.month, d.day}, 2, "-");
  } else {
    // The year column is the last two digits of the calendar year.
    numberFields(out_, {d.month, d.day, (d.year + 70u) % 100u}, 2, "/");
  }
  numberFields(out_, {d.hour, d.minute, d.second}, 2, ":");
  out_.raw('"');
  out_.text(body);
  out_.raw("\"\n");
}

bool CsvSink::addMessage(const MessageRecord& m) {
  const std::string_view body =
      csvBody(m.texts.empty() ? std::string_view() : m.texts.front(), body_);
  if (m.kind != FILE_EMAIL) {
    const RecipientRecord none;
    const RecipientRecord& to = m.recipients.empty() ? none : m.recipients.front();
    writeRecord(m, to.name, to.address, body);
    return true;
  }
  // The first record names the first of the first primary list (or nobody)
  // and carries the text; every further recipient gets a record of its own
  // without it. Nothing in them tells primary, copy and blind-copy
  // recipients apart.
  std::size_t next = 0;
  const bool firstIsPrimary = !m.recipients.empty() &&
                              m.recipients.front().kind == RecipientKind::To &&
                              !m.recipients.front().secondList;
  if (firstIsPrimary) {
    writeRecord(m, m.recipients.front().name, m.recipients.front().address, body);
    next = 1;
  } else {
    writeRecord(m, {}, {}, body);
  }
  for (; next < m.recipients.size(); ++next)
    writeRecord(m, m.recipients[next].name, m.recipients[next].address, {});
  // A failed write is remembered by the output sink; the run ends with it.
  return true;
}

}  // namespace fileclerk
