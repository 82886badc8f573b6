// The embedded line-break class table.
#include "richtext/model/KT.LineBreakData.h"

#include "richtext/model/KT.LineBreakData.inc"

#include <cstring>
#include <mutex>

// Null is a constant initialiser, applied before any start-up code runs, so it cannot overwrite
// what Loaded publishes.
const uint8_t* UnicodeLineBreakData = nullptr;
const uint16_t* UnicodeLineBreakIndex = nullptr;
const uint8_t* UnicodeLineBreakClasses = nullptr;

namespace {

constexpr uint32_t HighestCodePointOffset = 8;
constexpr uint32_t IndexOffsetField = 12;
constexpr uint32_t ClassOffsetField = 16;

// Copies the bytes because the table need not be aligned for uint32_t; the value is read in the
// machine's byte order.
uint32_t HeaderField(uint32_t At) {
    uint32_t value;
    std::memcpy(&value, LineBreakDataBytes + At, sizeof value);
    return value;
}

// Runs at start-up, as the table is part of the program's initialisation.
[[maybe_unused]] const bool Loaded = (LoadLineBreakData(), true);

} // namespace

void LoadLineBreakData() {
    static std::once_flag once;
    std::call_once(once, [] {
        UnicodeLineBreakData = LineBreakDataBytes;
        UnicodeLineBreakIndex =
            reinterpret_cast<const uint16_t*>(LineBreakDataBytes + HeaderField(IndexOffsetField));
        UnicodeLineBreakClasses = LineBreakDataBytes + HeaderField(ClassOffsetField);
    });
}

TaeLineBreakClass LineBreakClassOf(uint32_t C) {
    // Another file's static initialiser may ask for a class before Loaded has run.
    LoadLineBreakData();
    // Keeps larger values from indexing past the block index. U+2029, for instance, reads entry
    // 0x20 and adds 0x29.
    if (C > HeaderField(HighestCodePointOffset))
        return TaeLineBreakClass::XX;
    return static_cast<TaeLineBreakClass>(UnicodeLineBreakClasses[UnicodeLineBreakIndex[C >> 8] + (C & 255)]);
}
