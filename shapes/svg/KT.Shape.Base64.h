#pragma once
// Base64 as shape XML stores SVG bytes: lines of 76 characters separated by CR LF.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::u16string EncodeBase64Lines(const std::vector<uint8_t>& Bytes);
// Whitespace is skipped; any other character outside the alphabet, misplaced padding or a length
// that is no whole number of groups gives nothing, as does a result longer than MaxBytes (checked
// before anything is decoded).
std::optional<std::vector<uint8_t>> DecodeBase64(std::u16string_view Text, size_t MaxBytes);
