#pragma once
// TBag: a string-keyed bag of variants (settings, named values), whose keys fold letter case by a
// TStrFold. The bag makes its map on the first write, so an empty bag costs one small object.
// Reads of absent keys give Unassigned, or a default, instead of raising.
//
//   auto bag = TBag::New(TStrFold::Unicode);
//   bag->SetItem(u"Width", 640);
//   int32_t width;  bag->TryGet(u"WIDTH").TryAs(width);   // true, 640
#include "base/containers/KT.Map.h"
#include "base/core/KT.Disposable.h"
#include "base/core/KT.Str.h"
#include "base/types/KT.Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KTBagDetail {
[[noreturn]] void RaiseIndexOutOfRange();
} // namespace KTBagDetail

// Walks a snapshot of an array: MoveNext, then Current. Also a range of its own.
template <class T>
class TArrayEnumerator {
public:
    explicit TArrayEnumerator(std::vector<T> Value)
        : FValue(std::move(Value)), FCount(static_cast<int64_t>(FValue.size())) {}

    bool MoveNext() noexcept {
        if (FIndex < FCount)
            ++FIndex;
        return FIndex < FCount;
    }
    // Raises the range error before the first MoveNext and after the last.
    const T& Current() const {
        if (FIndex < 0 || FIndex >= FCount)
            KTBagDetail::RaiseIndexOutOfRange();
        return FValue[static_cast<size_t>(FIndex)];
    }

    auto begin() const noexcept { return FValue.begin(); }
    auto end() const noexcept { return FValue.end(); }

private:
    std::vector<T> FValue;
    int64_t FIndex = -1;
    int64_t FCount;
};

class IReadOnlyBag : public virtual IDisposable {
public:
    virtual int32_t GetCount() const = 0;
    // Unassigned when the key is absent.
    virtual TVariant GetItem(const std::u16string& Key) const = 0;
    virtual std::vector<std::u16string> GetKeys() const = 0;
    virtual std::vector<TVariant> GetValues() const = 0;
    virtual bool HasKey(const std::u16string& Key) const = 0;
    virtual bool TryGet(const std::u16string& Key, TVariant& Value) const = 0;
    // The value of Name, converted when asked (TTryVarAs::TryAs). It refers to the bag without
    // holding it: it must not outlive the bag.
    virtual TTryVarAs TryGet(const std::u16string& Name) const = 0;
    // A copy of Default when Name is absent.
    virtual TVariant GetDef(const std::u16string& Name, const TVariant& Default) const = 0;
    // As TryGet(Name), as a TVarAs.
    virtual TVarAs Get(const std::u16string& Name) const = 0;
    // Over the keys as they were at the call.
    virtual TArrayEnumerator<std::u16string> GetEnumerator() const = 0;
};

class IBag : public virtual IReadOnlyBag {
public:
    virtual void SetItem(const std::u16string& Key, const TVariant& Value) = 0;
    virtual void Remove(const std::u16string& Key) = 0;
    virtual void Clear() = 0;
};

class TBag : public TDisposable, public virtual IBag {
public:
    explicit TBag(TStrFold Fold);
    static std::shared_ptr<IBag> New(TStrFold Fold);

    int32_t GetCount() const override;
    TVariant GetItem(const std::u16string& Key) const override;
    std::vector<std::u16string> GetKeys() const override;
    std::vector<TVariant> GetValues() const override;
    bool HasKey(const std::u16string& Key) const override;
    bool TryGet(const std::u16string& Key, TVariant& Value) const override;
    TTryVarAs TryGet(const std::u16string& Name) const override;
    TVariant GetDef(const std::u16string& Name, const TVariant& Default) const override;
    TVarAs Get(const std::u16string& Name) const override;
    TArrayEnumerator<std::u16string> GetEnumerator() const override;

    void SetItem(const std::u16string& Key, const TVariant& Value) override;
    void Remove(const std::u16string& Key) override;
    void Clear() override;

    TStrFold GetFold() const noexcept { return FFold; }
    // Whether the map exists (made by the first SetItem).
    bool HasMap() const noexcept { return FMap != nullptr; }

private:
    TTryGetVarFunc Getter(const std::u16string& Name) const;

    std::shared_ptr<TMap_string<TVariant>> FMap;
    TStrFold FFold;
};
