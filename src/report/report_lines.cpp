// The line primitives of every report header: the labelled line, the
// two-column party line, the date line and the double rule.
#include "report/report_lines.h"

#include <array>
#include <cstddef>

#include "report/output.h"

namespace fileclerk {

namespace {

constexpr std::array<std::string_view, 12> MONTH_NAMES = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
};

// The columns of a party line: the label, ": ", the name, and the two
// blanks before an address that stays on the first line.
constexpr std::size_t PARTY_LABEL_WIDTH = 11;
constexpr std::size_t PARTY_NAME_WIDTH = 26;
constexpr std::size_t PARTY_ADDRESS_COLUMN = PARTY_LABEL_WIDTH + 2 + PARTY_NAME_WIDTH + 2;  // 41
// An address on a line of its own stands under the name column.
constexpr std::size_t PARTY_NAME_COLUMN = PARTY_LABEL_WIDTH + 2;  // 13

// Writes s and pads it with blanks to width columns; a longer s is whole.
void padded(OutputSink& out, std::string_view s, std::size_t width, bool cabinetText) {
  if (cabinetText) {
    out.text(s);
  } else {
    out.raw(s);
  }
  if (s.size() < width) out.blanks(width - s.size());
}

}  // namespace

void printLabelledLine(OutputSink& out, std::string_view label, std::string_view value) {
  out.raw(out.margin());
  out.raw(label);
  const std::size_t width = out.lineLength();
  if (label.size() + value.size() < width) {
    out.text(value);
  } else if (label.size() + 1 < width) {
    // Label and value together keep to the line length less one; only the
    // value is cut, by bytes of the untranslated text.
    out.text(value.substr(0, width - label.size() - 1));
  }
  out.raw('\n');
}

void printPartyLine(OutputSink& out, std::string_view label, std::string_view name,
                    std::string_view address) {
  const std::size_t width = out.lineLength();
  out.raw(out.margin());
  padded(out, label, PARTY_LABEL_WIDTH, false);
  out.raw(": ");
  padded(out, name, PARTY_NAME_WIDTH, true);
  // Only the address decides where it goes; a long name just pushes it right.
  if (width > PARTY_ADDRESS_COLUMN && address.size() < width - PARTY_ADDRESS_COLUMN) {
    out.raw("  ");
    out.text(address);
    out.raw('\n');
    return;
  }
  out.raw('\n');
  if (width > PARTY_NAME_COLUMN && address.size() < width - PARTY_NAME_COLUMN) {
    out.raw(out.margin());
    out.blanks(PARTY_NAME_COLUMN);
    out.text(address);
    out.raw('\n');
    return;
  }
  printLabelledLine(out, "", address);
}

void printDateLine(OutputSink& out, std::string_view label, const DateStamp& stamp,
                   std::string_view tail) {
  out.raw(out.margin());
  out.raw(label);
  if (stamp.month >= 1 && stamp.month <= 12) {
    // No range test on the other bytes: a byte of 100 or more gets three digits.
    out.number(stamp.day, 2);
    out.raw('-');
    out.raw(MONTH_NAMES[static_cast<std::size_t>(stamp.month - 1)]);
    out.raw('-');
    out.number(1970u + stamp.year, 4);
    out.raw(" , ");
    out.number(stamp.hour, 2);
    out.raw(':');
    out.number(stamp.minute, 2);
    out.raw(':');
    out.number(stamp.second, 2);
  } else {
    out.raw("(undefined)");
  }
  out.raw(tail);
}

void printRule(OutputSink& out) {
  out.raw(out.margin());
  if (out.lineLength() > 0) out.glyphs(Glyph::DoubleRule, out.lineLength() - 1);
  out.raw('\n');
}

}  // namespace fileclerk
