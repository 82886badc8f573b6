#pragma once
// Binary field values: immutable, shared byte sequences.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class IBlob : public virtual IInterface {
public:
    virtual int64_t GetSize() const = 0;
    // nullptr for an empty blob.
    virtual const uint8_t* GetData() const = 0;
    virtual bool GetIsEmpty() const = 0;
    // The blob's own bytes; they never change.
    virtual const TBytes& GetBytes() const = 0;
    // An absent blob equals an empty one.
    virtual bool Equals(const std::shared_ptr<IBlob>& Other) const = 0;
};

// A blob over a private copy of its bytes.
class TBytesBlob : public IBlob {
public:
    // Copies Size bytes from Source; no source or a size of 0 or below gives an empty blob.
    TBytesBlob(const void* Source, int64_t Size);

    int64_t GetSize() const override { return static_cast<int64_t>(FData.size()); }
    const uint8_t* GetData() const override { return FData.empty() ? nullptr : FData.data(); }
    bool GetIsEmpty() const override { return FData.empty(); }
    const TBytes& GetBytes() const override { return FData; }
    bool Equals(const std::shared_ptr<IBlob>& Other) const override;

private:
    const TBytes FData;
};

std::shared_ptr<IBlob> NewBytesBlob(const void* Source, int64_t Size);
