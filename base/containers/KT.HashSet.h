#pragma once
// Hash sets over the Swiss table: TSet<T> with the interface ISet, and TSet_string, whose members
// are one member when they differ only as its TStrFold allows (the spelling first added is kept).
//
// Items are hashed by the item type's own hasher (KTHasher::ForType) unless the set is made with
// CreateWith. Enumeration and ToArray follow slot order, which changes whenever the table grows.
// A set is used by one thread at a time, or under its owner's lock, and must not change while it
// is enumerated.
//
//   auto names = NewStringSet({u"Intro", u"Verse"}, TStrFold::Unicode);
//   names->Has(u"VERSE");   // true
#include "base/containers/KT.Hash.h"
#include "base/containers/KT.Map.h"
#include "base/core/KT.Disposable.h"
#include "base/core/KT.HashTable.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

template <class T>
using TSetTable = THashCollection<T, THashSelfKey<T>, TKeyHasher<T>>;

// Walks the items of a set in slot order: MoveNext, then Current. Also a range of its own.
template <class T>
class TSetEnumerator {
public:
    TSetEnumerator() = default; // the end of every walk
    explicit TSetEnumerator(const TSetTable<T>& Set) : FSet(&Set) { Set.StartIteration(FIter); }

    bool MoveNext() noexcept {
        FCurrent = FSet ? FSet->NextSlot(FIter) : -1;
        return FCurrent >= 0;
    }
    // The item MoveNext reached; valid until the set changes.
    const T& Current() const noexcept { return FSet->ElementAt(FCurrent); }

    TSetEnumerator begin() const noexcept {
        TSetEnumerator first = *this;
        first.MoveNext();
        return first;
    }
    TSetEnumerator end() const noexcept { return {}; }
    const T& operator*() const noexcept { return Current(); }
    TSetEnumerator& operator++() noexcept {
        MoveNext();
        return *this;
    }
    friend bool operator==(const TSetEnumerator& A, const TSetEnumerator& B) noexcept {
        return A.FCurrent == B.FCurrent;
    }

private:
    const TSetTable<T>* FSet = nullptr;
    TSwissTable::TSlotIterator FIter;
    int64_t FCurrent = -1;
};

template <class T>
class ISet : public virtual IDisposable {
public:
    // False when an equal item is present (the stored one stays).
    virtual bool Add(const T& Item) = 0;
    // Every item in order; items already present are skipped.
    virtual void Add(std::span<const T> Items) = 0;
    void Add(std::initializer_list<T> Items) { Add(std::span<const T>(Items.begin(), Items.size())); }
    // False when the item was absent.
    virtual bool Remove(const T& Item) = 0;
    // Removes every item the filter accepts; answers how many went.
    virtual int32_t Remove(const TItemFilter<T>& Filter) = 0;
    virtual void Clear() = 0;
    virtual int32_t GetCount() const = 0;
    virtual bool GetIsEmpty() const = 0;
    virtual bool Has(const T& Item) const = 0;
    // The items in slot order.
    virtual std::vector<T> ToArray() const = 0;
    virtual TSetEnumerator<T> GetEnumerator() const = 0;

    TSetEnumerator<T> begin() const { return GetEnumerator().begin(); }
    TSetEnumerator<T> end() const { return {}; }
};

class ISet_string : public virtual ISet<std::u16string> {
public:
    virtual TStrFold GetFold() const = 0;
};

template <class T>
class TSet : public TSetTable<T>, public virtual ISet<T> {
    using TTable = TSetTable<T>;

public:
    // The item type's own hasher.
    TSet() = default;
    explicit TSet(TKeyHasher<T> Hasher) : TTable(std::move(Hasher)) {}

    static std::shared_ptr<TSet> Create() { return KT::MakeShared<TSet>(); }
    static std::shared_ptr<TSet> CreateWith(std::shared_ptr<IHasher<T>> Hasher) {
        return KT::MakeShared<TSet>(TKeyHasher<T>(std::move(Hasher)));
    }

    using ISet<T>::Add;
    bool Add(const T& Item) final { return TTable::Add(Item); }
    void Add(std::span<const T> Items) final { TTable::AddRange(Items); }
    bool Remove(const T& Item) final { return TTable::Remove(Item); }
    int32_t Remove(const TItemFilter<T>& Filter) final { return this->RemoveWhere(Filter); }
    void Clear() final { TTable::Clear(); }
    int32_t GetCount() const final { return TSwissTable::GetCount(); }
    bool GetIsEmpty() const final { return TSwissTable::GetIsEmpty(); }
    bool Has(const T& Item) const final { return this->IndexOf(Item) >= 0; }
    std::vector<T> ToArray() const final { return TTable::ToArray(); }

    TSetEnumerator<T> GetEnumerator() const final { return TSetEnumerator<T>(*this); }
    // Range-for over the items, in slot order, without a virtual call.
    auto begin() const { return TTable::begin(); }
    auto end() const { return TTable::end(); }
};

class TSet_string : public TSet<std::u16string>, public virtual ISet_string {
public:
    explicit TSet_string(TStrFold Fold);
    static std::shared_ptr<TSet_string> Create(TStrFold Fold);

    TStrFold GetFold() const override { return FFold; }

private:
    TStrFold FFold;
};

std::shared_ptr<ISet_string> NewStringSet(TStrFold Fold);
std::shared_ptr<ISet_string> NewStringSet(std::span<const std::u16string> Items, TStrFold Fold);
std::shared_ptr<ISet_string> NewStringSet(std::initializer_list<std::u16string> Items, TStrFold Fold);
