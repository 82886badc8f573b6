#include "base/containers/KT.MemoryBuffer.h"

#include "base/containers/KT.DynArray.h"
#include "base/core/KT.Exceptions.h"

#include <cstdlib>
#include <cstring>
#include <utility>

TSegmentBuffer::TSegmentBuffer(TSegmentBuffer&& Other) noexcept
    : FPacked(Other.FPacked), FSegments(std::move(Other.FSegments)), FSegmentCount(Other.FSegmentCount),
      FCapacity(Other.FCapacity), FSize(Other.FSize) {
    Other.FSegments.clear();
    Other.Init();
}

TSegmentBuffer& TSegmentBuffer::operator=(TSegmentBuffer&& Other) noexcept {
    if (this != &Other) {
        Free();
        FPacked = Other.FPacked;
        FSegments = std::move(Other.FSegments);
        FSegmentCount = Other.FSegmentCount;
        FCapacity = Other.FCapacity;
        FSize = Other.FSize;
        Other.FSegments.clear();
        Other.Init();
    }
    return *this;
}

void TSegmentBuffer::Init() {
    FPacked = false;
    FSegments = {};
    FSegmentCount = 0;
    FCapacity = 0;
    FSize = 0;
}

int64_t TSegmentBuffer::Padding(int64_t Size) const {
    if (FPacked || Size == 1)
        return 0;
    const int64_t align = Size < 4 ? 2 : Size < 8 ? 4 : 8;
    return (align - FSize % align) % align;
}

void* TSegmentBuffer::GetMem(int64_t Size) {
    if (Size < 0)
        RaiseKTErrorCtxMsg(u"TSegmentBuffer.GetMem", u"Size cannot be negative");
    if (Size == 0)
        return nullptr;
    int64_t padding = Padding(Size);
    if (FSegmentCount == 0 || FSize + Size + padding >= FCapacity) {
        NewSegment(Size);
        padding = 0;
    }
    auto* block = static_cast<uint8_t*>(FSegments[static_cast<size_t>(FSegmentCount - 1)]) + FSize + padding;
    FSize += padding + Size;
    return block;
}

void* TSegmentBuffer::AllocMem(int64_t Size) {
    void* block = GetMem(Size);
    if (block != nullptr)
        std::memset(block, 0, static_cast<size_t>(Size));
    return block;
}

// Leaves the buffer unchanged when memory runs out.
void TSegmentBuffer::NewSegment(int64_t Size) {
    const auto slots = static_cast<int64_t>(FSegments.size());
    if (FSegmentCount == slots)
        FSegments.resize(static_cast<size_t>(KTArray::GrowCapacity(slots, slots + 1)));
    int64_t segmentSize =
        FSegmentCount == 0 ? FirstSegmentSize : KTArray::GrowCapacity(FCapacity, FCapacity + 1);
    if (segmentSize < Size)
        segmentSize = Size;
    void* segment = std::malloc(static_cast<size_t>(segmentSize));
    if (segment == nullptr)
        throw TraceRaise(EOutOfMemory());
    FSegments[static_cast<size_t>(FSegmentCount++)] = segment;
    FCapacity = segmentSize;
    FSize = 0;
}

void TSegmentBuffer::Free() noexcept {
    for (int64_t i = 0; i < FSegmentCount; ++i)
        std::free(FSegments[static_cast<size_t>(i)]);
    FSegments = {};
    FSegmentCount = 0;
    FCapacity = 0;
    FSize = 0;
}

void TSegmentBuffer::Clear() noexcept {
    Free();
    Init();
}
