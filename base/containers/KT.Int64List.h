#pragma once
// TktInt64List: a list of unsigned 64-bit values with set operators and a raw stream form of
// 8 bytes per value (see KT.IntList.h). Row ids travel in it: Add takes a signed value and keeps
// its bits, so a negative value sorts after every non-negative one.
#include "base/containers/KT.IntList.h"

#include <cstdint>
#include <span>

class TktInt64List : public TktIntList<uint64_t> {
public:
    using TktIntList<uint64_t>::Assign;

    int32_t Add(int64_t Item) { return TktIntList<uint64_t>::Add(static_cast<uint64_t>(Item)); }
    // Signed values by their bits.
    void Assign(std::span<const int64_t> Source, TktListAssignOp AOperator);
    bool Contains(uint64_t Value) const noexcept { return IndexOf(Value) != -1; }
    int32_t High() const noexcept { return Count() - 1; }
    bool IsEmpty() const noexcept { return Count() == 0; }
    // As TktInt32List's; a run also ends at the largest signed 64-bit value.
    bool EnumRanges(int64_t& StartValue, int64_t& EndValue, int32_t& Offset) const noexcept;
};
