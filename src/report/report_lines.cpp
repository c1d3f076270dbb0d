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

std::size_t lineLength() { return g_lineLength; }

// Writes s and pads it with blanks to width columns; a longer s is whole.
void padded(std::string_view s, std::size_t width, bool cabinetText) {
  if (cabinetText) {
    g_out.text(s);
  } else {
    g_out.raw(s);
  }
  if (s.size() < width) g_out.blanks(width - s.size());
}

}  // namespace

void printLabelledLine(std::string_view label, std::string_view value) {
  g_out.raw(g_margin);
  g_out.raw(label);
  const std::size_t width = lineLength();
  if (label.size() + value.size() < width) {
    g_out.text(value);
  } else if (label.size() + 1 < width) {
    // Label and value together keep to the line length less one; only the
    // value is cut, by bytes of the untranslated text.
    g_out.text(value.substr(0, width - label.size() - 1));
  }
  g_out.raw('\n');
}

void printPartyLine(std::string_view label, std::string_view name, std::string_view address) {
  const std::size_t width = lineLength();
  g_out.raw(g_margin);
  padded(label, PARTY_LABEL_WIDTH, false);
  g_out.raw(": ");
  padded(name, PARTY_NAME_WIDTH, true);
  // Only the address decides where it goes; a long name just pushes it right.
  if (width > PARTY_ADDRESS_COLUMN && address.size() < width - PARTY_ADDRESS_COLUMN) {
    g_out.raw("  ");
    g_out.text(address);
    g_out.raw('\n');
    return;
  }
  g_out.raw('\n');
  if (width > PARTY_NAME_COLUMN && address.size() < width - PARTY_NAME_COLUMN) {
    g_out.raw(g_margin);
    g_out.blanks(PARTY_NAME_COLUMN);
    g_out.text(address);
    g_out.raw('\n');
    return;
  }
  printLabelledLine("", address);
}

void printDateLine(std::string_view label, const DateStamp& stamp, std::string_view tail) {
  g_out.raw(g_margin);
  g_out.raw(label);
  if (stamp.month >= 1 && stamp.month <= 12) {
    // No range test on the other bytes: a byte of 100 or more gets three digits.
    g_out.format("%02u-", static_cast<unsigned>(stamp.day));
    g_out.raw(MONTH_NAMES[static_cast<std::size_t>(stamp.month - 1)]);
    g_out.format("-%04u , %02u:%02u:%02u", 1970u + stamp.year, static_cast<unsigned>(stamp.hour),
                 static_cast<unsigned>(stamp.minute), static_cast<unsigned>(stamp.second));
  } else {
    g_out.raw("(undefined)");
  }
  g_out.raw(tail);
}

void printRule() {
  g_out.raw(g_margin);
  if (g_lineLength > 0) g_out.glyphs(Glyph::DoubleRule, lineLength() - 1);
  g_out.raw('\n');
}

}  // namespace fileclerk
