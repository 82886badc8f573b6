#include "base/core/KT.MaskedString.h"

#include "base/core/KT.Exceptions.h"

namespace {

constexpr size_t SeedSize = 4;

// Marsaglia's xorshift32 step (shifts 13, 17, 5): never reaches 0 from a non-zero state.
uint32_t NextState(uint32_t State) {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
}

// XORs Bytes with the stream of Seed; masking and unmasking are the same operation.
void ApplyMask(uint8_t* Bytes, size_t Count, uint32_t Seed) {
    uint32_t state = Seed;
    for (size_t i = 0; i < Count; ++i) {
        state = NextState(state);
        Bytes[i] ^= static_cast<uint8_t>(state);
    }
}

uint32_t SeedOf(const TBytes& Data) {
    if (Data.size() < SeedSize)
        throw TraceRaise(EInvalidArgumentException(u"UnmaskBytes", u"Data", u"shorter than its seed"));
    const uint32_t seed = Data[0] | Data[1] << 8 | Data[2] << 16 | static_cast<uint32_t>(Data[3]) << 24;
    if (seed == 0)
        throw TraceRaise(EInvalidArgumentException(u"UnmaskBytes", u"Data", u"seed is 0"));
    return seed;
}

} // namespace

TBytes UnmaskBytes(const TBytes& Data) {
    const uint32_t seed = SeedOf(Data);
    TBytes payload(Data.begin() + SeedSize, Data.end());
    ApplyMask(payload.data(), payload.size(), seed);
    return payload;
}

std::u16string UnmaskString(const TBytes& Data) {
    const TBytes bytes = UnmaskBytes(Data);
    return std::u16string(bytes.begin(), bytes.end());
}

TBytes MaskBytes(const TBytes& Payload, uint32_t Seed) {
    if (Seed == 0)
        throw TraceRaise(EInvalidArgumentException(u"MaskBytes", u"Seed", u"must not be 0"));
    TBytes block{static_cast<uint8_t>(Seed), static_cast<uint8_t>(Seed >> 8),
                 static_cast<uint8_t>(Seed >> 16), static_cast<uint8_t>(Seed >> 24)};
    block.insert(block.end(), Payload.begin(), Payload.end());
    ApplyMask(block.data() + SeedSize, Payload.size(), Seed);
    return block;
}
