#include "base/containers/KT.Int32List.h"

#include <limits>

bool TktInt32List::EnumRanges(uint32_t& StartValue, uint32_t& EndValue, int32_t& Offset) const noexcept {
    return EnumRangesUpTo(StartValue, EndValue, Offset, std::numeric_limits<uint32_t>::max());
}
