// Tests of the wide byte scan: the masks of a block against the byte-at-a-
// time form, the finder at the edges of its blocks and past them, and the
// ASCII run before the first high byte.
#include "report/byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fileclerk {
namespace {

using Specials = ByteClass<false, '\0', '\r', '\x1b', '"', '\t', '\n'>;
using SpecialsOrHigh = ByteClass<true, '\0', '\r', '\x1b', '"', '\t', '\n'>;

TEST(ByteScan, BlockMasksAgreeWithTheByteAtATimeForm) {
  std::mt19937 rng(7);
  // Bytes of the class, their neighbours, and high bytes of every kind
  // (0x80, 0xFF and those whose low seven bits are a special byte).
  const std::string alphabet = std::string("\0\r\x1b\"\t\n\x0e\x0c\x1a !#@aZ", 16) +
                               "\x80\x8a\x8d\x9b\xa2\xe9\xff";
  for (int round = 0; round < 2000; ++round) {
    char block[kScanBlock];
    for (char& b : block) b = alphabet[rng() % alphabet.size()];
    EXPECT_EQ(Specials::block(block), Specials::blockScalar(block)) << round;
    EXPECT_EQ(SpecialsOrHigh::block(block), SpecialsOrHigh::blockScalar(block)) << round;
    EXPECT_EQ(ByteClass<true>::block(block), ByteClass<true>::blockScalar(block)) << round;
  }
  std::string mixed = "a\"\xe9\t\x80z";
  mixed.resize(kScanBlock, 'x');
  EXPECT_EQ(Specials::blockScalar(mixed.data()), 0b001010u);
  EXPECT_EQ(SpecialsOrHigh::blockScalar(mixed.data()), 0b011110u);
  EXPECT_EQ(ByteClass<true>::blockScalar(mixed.data()), 0b010100u);
}

// Every position of the class in text, found one after the other.
std::vector<std::size_t> allFound(const std::string& text) {
  ByteScan<SpecialsOrHigh> scan(text.data(), text.size());
  std::vector<std::size_t> found;
  for (std::size_t at = scan.from(0); at != text.size(); at = scan.from(at + 1)) found.push_back(at);
  return found;
}

TEST(ByteScan, FindsBytesAtTheEdgesOfBlocksAndPastThem) {
  struct Case {
    const char* name;
    std::size_t length;
    std::vector<std::size_t> at;  // where the special bytes stand
  } cases[] = {
      {"none in a short text", 5, {}},
      {"none in runs longer than a block", 200, {}},
      {"first byte", 40, {0}},
      {"last byte of the first half", 40, {15}},
      {"first byte of the second half", 40, {16}},
      {"last byte of a block", 40, {31}},
      {"first byte of the next block", 40, {32}},
      {"each edge in turn", 100, {15, 16, 31, 32, 33, 63, 64, 99}},
      {"after a long run", 300, {250}},
      {"the last byte of a text shorter than a block", 31, {30}},
      {"the last byte of a text of one block", 32, {31}},
      {"the last byte of a text just past a block", 33, {32}},
      {"side by side", 70, {30, 31, 32, 33, 34}},
  };
  const std::string specials = std::string("\0\r\x1b\"\t\n\xe9\x80\xff", 9);
  for (const Case& c : cases) {
    for (const char special : specials) {
      std::string text(c.length, 'a');
      for (const std::size_t at : c.at) text[at] = special;
      EXPECT_EQ(allFound(text), c.at) << c.name << " " << static_cast<int>(special);
    }
  }
  // Positions asked for out of order or past the end.
  std::string text(100, 'a');
  text[20] = '\n';
  text[70] = '"';
  ByteScan<Specials> scan(text.data(), text.size());
  EXPECT_EQ(scan.from(50), 70u);
  EXPECT_EQ(scan.from(0), 20u);
  EXPECT_EQ(scan.from(21), 70u);
  EXPECT_EQ(scan.from(71), 100u);
  EXPECT_EQ(scan.from(500), 100u);
  ByteScan<Specials> empty(nullptr, 0);
  EXPECT_EQ(empty.from(0), 0u);
}

TEST(ByteScan, FindsTheLastByteBeforeAPositionAcrossBlocks) {
  using Breaks = ByteClass<false, ' ', '-'>;
  struct Case {
    std::vector<std::size_t> at;  // blanks in a text of 100 letters
    std::size_t from, to;
    std::size_t last;  // to for none
  } cases[] = {
      {{}, 0, 100, 100},
      {{0}, 0, 100, 0},
      {{0}, 1, 100, 100},
      {{99}, 0, 100, 99},
      {{99}, 0, 99, 99},  // the byte at to is not looked at
      {{67, 68}, 0, 100, 68},
      {{67, 68}, 0, 68, 67},
      {{15, 16, 31, 32}, 0, 100, 32},
      {{15, 16, 31}, 0, 100, 31},
      {{15, 16}, 0, 100, 16},
      {{15}, 0, 100, 15},
      {{15}, 16, 100, 100},
      {{5, 40}, 6, 40, 40},
      {{5, 40}, 5, 40, 5},
      {{50}, 50, 50, 50},
  };
  for (const Case& c : cases) {
    std::string text(100, 'x');
    for (const std::size_t at : c.at) text[at] = at % 2 == 0 ? ' ' : '-';
    EXPECT_EQ(findLast<Breaks>(text.data(), c.from, c.to), c.last)
        << testing::PrintToString(c.at) << " in [" << c.from << ", " << c.to << ")";
  }
}

TEST(ByteScan, AsciiRunEndsAtTheFirstHighByte) {
  for (const std::size_t length : {0u, 1u, 15u, 16u, 31u, 32u, 33u, 64u, 100u}) {
    const std::string ascii(length, 'q');
    EXPECT_EQ(asciiRun(ascii.data(), ascii.size()), length);
    for (const std::size_t at : {0u, 15u, 16u, 31u, 32u, 33u, 63u, 64u, 99u}) {
      if (at >= length) continue;
      std::string text = ascii;
      text[at] = '\x80';
      // The special bytes of the text classes are ASCII: they do not end it.
      if (at > 0) text[at - 1] = '\0';
      EXPECT_EQ(asciiRun(text.data(), text.size()), at) << length << " " << at;
    }
  }
}

}  // namespace
}  // namespace fileclerk
