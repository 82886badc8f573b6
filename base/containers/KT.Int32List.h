#pragma once
// TktInt32List: a list of unsigned 32-bit values with set operators and a raw stream form of
// 4 bytes per value (see KT.IntList.h).
#include "base/containers/KT.IntList.h"

#include <cstdint>

class TktInt32List : public TktIntList<uint32_t> {
public:
    // The next run of consecutive values from Offset: StartValue .. EndValue, Offset moved past
    // it; false when Offset >= Count. Callers start at 0 and repeat while true; on an ascending
    // list without duplicates this yields its ranges in order.
    bool EnumRanges(uint32_t& StartValue, uint32_t& EndValue, int32_t& Offset) const noexcept;
};
