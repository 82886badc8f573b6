#pragma once
// The property the RTF fuzz target checks, shared with the corpus replay test: any input reads
// without crash or hang, and read, write, read, write gives the same RTF twice.
#include <cstddef>
#include <cstdint>
#include <string>

// Bytes as text: with an even first byte one code unit per following byte, with an odd first
// byte the following bytes as UTF-16LE pairs.
std::u16string FuzzBytesAsText(const uint8_t* Data, size_t Size);
// True when the round trip is stable; otherwise Why holds both writes.
bool RTFRoundTripHolds(std::u16string_view RTF, std::string* Why = nullptr);
