// How the targets of a whole file take their settings from the input: the
// first byte picks one of the target's settings, and the rest is the file.
// Each input then does one setting's work, and the corpus, not each input,
// covers them all: the seeds and the regression inputs are written once
// with every first byte (make-fuzz-seeds).
#pragma once

#include <cstddef>
#include <cstdint>

/// How many settings each target picks from (the first byte modulo that).
inline constexpr unsigned FILE_FUZZ_CHOICES = 20;      ///< 19 sets of switches and the check
inline constexpr unsigned DATABASE_FUZZ_CHOICES = 2;   ///< with or without the texts
inline constexpr unsigned MAIL_FUZZ_CHOICES = 3;       ///< the mailbox, the JSON Lines, both
/// The whole-file target also takes from the first byte the workers of a
/// whole run over the file: 1 + (first byte / FILE_FUZZ_CHOICES) modulo this.
inline constexpr unsigned FILE_FUZZ_WORKERS = 4;

/// The setting an input picks, and the file that is left.
struct FuzzChoice {
  unsigned pick;
  const std::uint8_t* data;
  std::size_t size;
};

/// An empty input is the empty file under the first setting.
inline FuzzChoice fuzzChoice(const std::uint8_t* data, std::size_t size, unsigned choices) {
  if (size == 0) return {0, data, 0};
  return {data[0] % choices, data + 1, size - 1};
}
