/*
 * Makes blobs from a private copy of the caller's bytes and compares them by size, then by
 * content.
 */
#include "data/core/KT.DataBlob.h"

#include <cstring>

namespace {

TBytes CopyBytes(const void* Source, int64_t Size) {
    if (Source == nullptr || Size <= 0)
        return {};
    const auto* first = static_cast<const uint8_t*>(Source);
    return TBytes(first, first + Size);
}

} // namespace

TBytesBlob::TBytesBlob(const void* Source, int64_t Size) : FData(CopyBytes(Source, Size)) {}

bool TBytesBlob::Equals(const std::shared_ptr<IBlob>& Other) const {
    if (!Other)
        return GetIsEmpty();
    if (Other->GetSize() != GetSize())
        return false;
    // The sizes match here, so memcmp stays inside both blocks; the empty test keeps null pointers
    // away from it.
    return FData.empty() || std::memcmp(FData.data(), Other->GetData(), FData.size()) == 0;
}

std::shared_ptr<IBlob> NewBytesBlob(const void* Source, int64_t Size) {
    return std::make_shared<TBytesBlob>(Source, Size);
}
