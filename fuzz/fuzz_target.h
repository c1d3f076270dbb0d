// What every fuzz target shares: the entry point that libFuzzer (or the
// replay program) calls, and the cap on the size of one input.
#pragma once

#include <cstddef>
#include <cstdint>

/// Inputs longer than this are ignored: a message text holds less than 64 KB,
/// so larger inputs only repeat what smaller ones reach, more slowly.
inline constexpr std::size_t FUZZ_MAX_INPUT = 200000;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
