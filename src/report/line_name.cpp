// Control characters in names, escaped for line-oriented outputs.
#include "report/line_name.h"

namespace fileclerk {

namespace {

// Turns control characters into visible escapes: needsLineEscape looks for one, and appendLineName
// copies the name whole when there is none, else goes byte by byte. Both rely on the same two
// tests, so they agree on what changes.
bool isC0(unsigned char b) { return b < 0x20 || b == 0x7f; }

// A C1 control in UTF-8 starts at i: 0xC2 followed by 0x80 to 0x9F.
bool isC1At(std::string_view name, std::size_t i) {
  // The length is tested before the next byte is read, so a 0xC2 that ends the name is no control.
  return static_cast<unsigned char>(name[i]) == 0xc2 && i + 1 < name.size() &&
         static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
         static_cast<unsigned char>(name[i + 1]) <= 0x9f;
}

void appendHexEscape(std::string& out, unsigned char b) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 0xf];
}

}  // namespace

bool needsLineEscape(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (isC0(static_cast<unsigned char>(name[i])) || isC1At(name, i)) return true;
  }
  return false;
}

void appendLineName(std::string& out, std::string_view name) {
  if (!needsLineEscape(name)) {
    out += name;
    return;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    // These three are C0 bytes too, so they come before isC0 to get their short forms.
    if (b == '\n') {
      out += "\\n";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\t') {
      out += "\\t";
    } else if (isC0(b)) {
      appendHexEscape(out, b);
    } else if (isC1At(name, i)) {
      appendHexEscape(out, b);
      // Steps past the second byte as well: 0xC2 0x85 becomes "\xc2\x85".
      appendHexEscape(out, static_cast<unsigned char>(name[++i]));
    } else {
      out += name[i];
    }
  }
}

std::string lineName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  appendLineName(out, name);
  return out;
}

}  // namespace fileclerk
