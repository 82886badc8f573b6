#include "base/containers/KT.Int64List.h"

#include <limits>

void TktInt64List::Assign(std::span<const int64_t> Source, TktListAssignOp AOperator) {
    // A signed type and its unsigned counterpart may alias.
    Assign(std::span<const uint64_t>(reinterpret_cast<const uint64_t*>(Source.data()), Source.size()),
           AOperator);
}

bool TktInt64List::EnumRanges(int64_t& StartValue, int64_t& EndValue, int32_t& Offset) const noexcept {
    uint64_t start = 0;
    uint64_t end = 0;
    if (!EnumRangesUpTo(start, end, Offset, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())))
        return false;
    StartValue = static_cast<int64_t>(start);
    EndValue = static_cast<int64_t>(end);
    return true;
}
