// The bound on the output of one file that the whole-path fuzz target
// asserts: a fixed multiple of the file's size plus a constant.
#pragma once

#include <cstddef>
#include <cstdint>

// How the figures follow from the formats, with the widest layout (margin 20,
// line length 255) and UTF-8, where a cabinet byte or a drawing character
// becomes at most three bytes:
//  - Every byte of a string or a text is written a bounded number of times: a
//    report line holds it once (three bytes, and a margin and a line end for
//    each line it starts); a text byte grows at most eightfold in an export
//    field (tab expansion) and gains at most a margin and a line end when it
//    is wrapped.
//  - What a record repeats costs at most about 2.5 KB per repetition: a
//    thread repeats its subject, forum and section (and a banner, a rule and
//    a header block) for every message, and every message header takes at
//    least 38 bytes of the file, so about 66 bytes of output per byte of the
//    file. A map line (margin, 64 tree glyphs, 26 bytes of name) is below
//    300 bytes for the same 38 bytes.
//  - An e-mail export repeats subject, author and address for every
//    recipient, and each recipient takes only 6 bytes, but the lists are
//    admitted against the work buffers: at most 126 primary and 126 other
//    recipients, and at most 83 contents items (each a rule and a line of
//    text). That is at most about 800 KB for any file, a constant.
//  - The file's own frame (rules, file and type lines, the full header
//    dumps) is a few kilobytes.
//  - Shown as on a terminal, a control character becomes at most four bytes
//    (the picture of ESC and a character) where it was one to three: a
//    third more at the most, within the factor.
inline constexpr std::uint64_t OUTPUT_BYTES_PER_INPUT_BYTE = 128;
inline constexpr std::uint64_t OUTPUT_CONSTANT_BYTES = 1u << 20;

inline constexpr std::uint64_t outputBound(std::size_t inputSize) {
  return OUTPUT_BYTES_PER_INPUT_BYTE * inputSize + OUTPUT_CONSTANT_BYTES;
}
