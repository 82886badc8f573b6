#pragma once
// A zip package read into memory, entry by entry, never onto disk. Outside input: every entry's
// inflated size is capped (the declared size may lie, so the cap holds while inflating), and so
// is the number of entries. Entry names use "/"; lookup tries the exact name first and then the
// name without ASCII letter case, since package part names compare without case.
#include "base/core/KT.Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EktOOXZipError : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EktOOXZipError)
};

struct zip;

class TktOOXZip {
public:
    static constexpr size_t DefaultMaxEntrySize = size_t{64} << 20;
    static constexpr int64_t DefaultMaxEntries = 65536;

    TktOOXZip() = default;
    ~TktOOXZip();
    TktOOXZip(const TktOOXZip&) = delete;
    TktOOXZip& operator=(const TktOOXZip&) = delete;

    // Raise EktOOXZipError when the bytes or the file are not a zip archive.
    void OpenFile(const std::u16string& FileName);
    void OpenBytes(std::vector<uint8_t> Bytes);
    void Close() noexcept;
    bool Active() const noexcept { return FZip != nullptr; }

    // The entry's index; -1 when there is none.
    int64_t Find(std::u16string_view Name) const;
    // Every entry name in archive order.
    std::vector<std::u16string> Names() const;
    // The inflated bytes of the entry; raises EktOOXZipError when it exceeds MaxEntrySize or the
    // archive cannot inflate it.
    std::vector<uint8_t> Read(int64_t Index) const;
    // The inflated bytes of the entry, or nothing when it declares or inflates to more than Limit
    // bytes (its reading stops there); raises EktOOXZipError when the archive cannot inflate it.
    std::optional<std::vector<uint8_t>> ReadWithin(int64_t Index, size_t Limit) const;
    // The same into Bytes; false (Bytes undefined) when the entry is beyond Limit.
    bool ReadWithin(int64_t Index, size_t Limit, std::string& Bytes) const;
    // Adds the entry to Target under Name as its compressed bytes stand, streamed from this archive
    // when Target is written (this archive must stay open until then); false when libzip refuses.
    bool CopyEntryTo(int64_t Index, zip* Target, const std::string& Name) const;
    // Whether the entry is a symbolic link by its Unix attributes (a copy skips those).
    bool IsLink(int64_t Index) const;

    size_t MaxEntrySize() const noexcept { return FMaxEntrySize; }
    void SetMaxEntrySize(size_t Value) noexcept { FMaxEntrySize = Value; }

private:
    void CheckEntryCount();

    zip* FZip = nullptr;
    std::vector<uint8_t> FBytes; // the archive when opened from memory
    size_t FMaxEntrySize = DefaultMaxEntrySize;
};
