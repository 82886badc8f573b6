#pragma once
// The 32-bit FNV-1a hash that change detection and cache keys use: callers keep the value and fold
// the little-endian bytes of their fields into it, texts as UTF-16LE code units.
#include <cstdint>
#include <string_view>

class TVariant;

inline constexpr uint32_t FNVHashInit() noexcept {
    return 2166136261u; // KTHasher::FnvBasis
}
// A Len of 0 or less leaves Hash as it is.
void FNVHashUpdate(const void* Data, int64_t Len, uint32_t& Hash) noexcept;
void FNVHashUpdate(std::u16string_view Text, uint32_t& Hash) noexcept;
// The value's text; an empty text (also null) folds the bytes FF FF 1F 00 instead.
void FNVHashUpdateVariant(const TVariant& Value, uint32_t& Hash);
