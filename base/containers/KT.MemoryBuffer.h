#pragma once
// An arena: many small blocks of raw memory taken from large segments and given back all at once.
// Blocks are naturally aligned (unless packed), never move and stay valid until Free, Fin or
// Clear (or the buffer's end). Not thread-safe.
//
//   TSegmentBuffer buf;
//   auto* rec = static_cast<TRec*>(buf.AllocMem(sizeof(TRec)));
//   ...
//   buf.Free(); // every block at once
#include <cstdint>
#include <vector>

struct TSegmentBuffer {
    bool FPacked = false;         // blocks follow each other without alignment padding
    std::vector<void*> FSegments; // the last one in use is the current segment
    int64_t FSegmentCount = 0;    // segments in use (FSegments may be longer)
    int64_t FCapacity = 0;        // bytes of the current segment
    int64_t FSize = 0;            // bytes used in it, padding included

    TSegmentBuffer() = default;
    // Owns its segments: moving hands them over, copying would free them twice.
    TSegmentBuffer(const TSegmentBuffer&) = delete;
    TSegmentBuffer& operator=(const TSegmentBuffer&) = delete;
    TSegmentBuffer(TSegmentBuffer&& Other) noexcept;
    TSegmentBuffer& operator=(TSegmentBuffer&& Other) noexcept;
    ~TSegmentBuffer() { Fin(); }

    // Not packed, no segments. Forgets segments it held without freeing them: call on a fresh
    // record or after Free.
    void Init();
    // Size bytes; nullptr for 0. A negative size raises EKTException.
    void* GetMem(int64_t Size);
    // GetMem, zero-filled.
    void* AllocMem(int64_t Size);
    // Frees every segment; FPacked keeps its value.
    void Free() noexcept;
    void Fin() noexcept { Free(); }
    // Free, then Init (not packed again).
    void Clear() noexcept;

private:
    static constexpr int64_t FirstSegmentSize = 128;
    void NewSegment(int64_t Size);
    int64_t Padding(int64_t Size) const;
};
