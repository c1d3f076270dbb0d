// Tests of base64: every length of the last group (none, one, two or three
// bytes), every character of the alphabet, and appending to what is there.
#include "report/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace fileclerk {
namespace {

TEST(Base64, PaddingOfEveryLength) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      // The examples of the standard that defines the encoding.
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // Bytes from 0x80 up, and NUL, are bytes like any other.
      {std::string(1, '\0'), "AA=="},
      {std::string(2, '\0'), "AAA="},
      {std::string(3, '\0'), "AAAA"},
      {"\xFF", "/w=="},
      {"\xFF\xFF", "//8="},
      {"\xFF\xFF\xFF", "////"},
      {"\xFB\xEF\xBE", "++++"},
      {"caf\xE9.MSG", "Y2Fm6S5NU0c="},
  };
  for (const Case& c : cases) {
    std::string out = "=?";
    appendBase64(out, c.bytes);
    EXPECT_EQ(out, "=?" + c.expected) << c.expected;
  }
}

TEST(Base64, EveryCharacterOfTheAlphabet) {
  // The 48 bytes whose 64 groups of six bits count from 0 to 63.
  std::string bytes;
  for (unsigned group = 0; group < 64; group += 4) {
    const unsigned v = group << 18 | (group + 1) << 12 | (group + 2) << 6 | (group + 3);
    bytes += static_cast<char>(v >> 16);
    bytes += static_cast<char>((v >> 8) & 0xFF);
    bytes += static_cast<char>(v & 0xFF);
  }
  std::string out;
  appendBase64(out, bytes);
  EXPECT_EQ(out, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

}  // namespace
}  // namespace fileclerk
