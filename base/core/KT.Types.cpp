#include "base/core/KT.Types.h"

#include "base/core/KT.Exceptions.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace KTFlagsDetail {

void RaiseOrdinalOutOfRange(int64_t Ordinal) {
    throw TraceRaise(
        EInvalidArgumentException(u"TFlags", u"Value", Format(u"ordinal %d is outside 0..63", {Ordinal})));
}

} // namespace KTFlagsDetail

namespace {

template <size_t N>
void SwapFixed(void* A, void* B) noexcept {
    unsigned char temp[N];
    std::memcpy(temp, A, N);
    std::memcpy(A, B, N);
    std::memcpy(B, temp, N);
}

} // namespace

void SwapMemory(void* A, void* B, size_t Size) noexcept {
    if (A == B)
        return;
    switch (Size) {
    case 1:
        return SwapFixed<1>(A, B);
    case 2:
        return SwapFixed<2>(A, B);
    case 4:
        return SwapFixed<4>(A, B);
    case 8:
        return SwapFixed<8>(A, B);
    case 16:
        return SwapFixed<16>(A, B);
    default:
        break;
    }
    auto* a = static_cast<unsigned char*>(A);
    auto* b = static_cast<unsigned char*>(B);
    for (; Size >= 8; Size -= 8, a += 8, b += 8)
        SwapFixed<8>(a, b);
    for (; Size > 0; --Size, ++a, ++b)
        std::swap(*a, *b);
}

uint64_t GetTickCount64() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

uint32_t GetTickCount() noexcept {
    return static_cast<uint32_t>(GetTickCount64());
}

std::u16string UInt64ToBase36(uint64_t Value) {
    static constexpr char16_t Digits[] = u"0123456789abcdefghijklmnopqrstuvwxyz";
    std::u16string text;
    do {
        text.push_back(Digits[Value % 36]);
        Value /= 36;
    } while (Value != 0);
    std::reverse(text.begin(), text.end());
    return text;
}
