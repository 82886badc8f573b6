#include "graphics/helpers/KT.FNVHash.h"

#include "base/types/KT.Variant.h"

#include <array>

void FNVHashUpdate(const void* Data, int64_t Len, uint32_t& Hash) noexcept {
    const auto* P = static_cast<const uint8_t*>(Data);
    for (int64_t I = 0; I < Len; ++I)
        Hash = (Hash ^ P[I]) * 16777619u;
}

void FNVHashUpdate(std::u16string_view Text, uint32_t& Hash) noexcept {
    for (const char16_t C : Text) {
        const std::array<uint8_t, 2> Bytes{static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8)};
        FNVHashUpdate(Bytes.data(), 2, Hash);
    }
}

void FNVHashUpdateVariant(const TVariant& Value, uint32_t& Hash) {
    std::u16string Text;
    if (!Value.IsNull() && !KTVar::TryToStr(Value, Text))
        Text.clear();
    if (!Text.empty()) {
        FNVHashUpdate(Text, Hash);
        return;
    }
    constexpr std::array<uint8_t, 4> EmptyMark{0xFF, 0xFF, 0x1F, 0x00};
    FNVHashUpdate(EmptyMark.data(), 4, Hash);
}
