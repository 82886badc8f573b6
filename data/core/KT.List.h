#pragma once
// The library's reference-counted list: IList<T>, implemented by TList<T> over the non-generic
// TListBase, which gives every list the same diagnostic dump. Object lists of the data layer
// derive from TList and override the item access (their items are made on first use).
//
// Items live in a TArrayBuilder, so index errors are the builder's ("TArrayBuilder.GetItemValue:
// index 5 out of bounds (0, 4)"). The default comparer is KTComparer::ForType<T>(): interface
// references compare by identity.
//
//   auto ids = NewList<int64_t>();  ids->Add({3, 1, 2});  ids->Sort();  ids->IndexOf(2);  // 1
#include "base/containers/KT.DynArray.h"
#include "base/containers/KT.Sort.h"
#include "base/core/KT.Inspect.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

template <class T>
class IListEnumerator : public virtual IInterface {
public:
    virtual bool MoveNext() = 0;
    virtual T GetCurrent() const = 0;
};

template <class T>
class IList : public virtual IInterface {
public:
    using TComparer = TComparerArg<T>;
    using TListRef = std::shared_ptr<IList<T>>;

    virtual int32_t GetCount() const = 0;
    virtual int32_t GetHigh() const = 0;
    virtual bool GetIsEmpty() const = 0;
    virtual T GetItem(int32_t Index) = 0;
    virtual void SetItem(int32_t Index, const T& Value) = 0;
    virtual void Add(const T& Value) = 0;
    virtual void Add(const std::vector<T>& Values) = 0;
    virtual void Add(const TListRef& Other) = 0;
    virtual void Add(const std::vector<TListRef>& Others) = 0;
    // Index may equal the count.
    virtual void Insert(int32_t Index, const T& Value) = 0;
    // The first index whose item compares equal; -1 when none does.
    virtual int32_t IndexOf(const T& Value) = 0;
    virtual int32_t IndexOf(const T& Value, const TComparer& Comparer) = 0;
    virtual bool Contains(const T& Value) = 0;
    virtual bool Contains(const T& Value, const TComparer& Comparer) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int32_t Index) = 0;
    virtual void DeleteRange(int32_t Index, int32_t Count) = 0;
    // Nothing for an empty list.
    virtual void DeleteLast() = 0;
    // Deletes the first equal item; its former index, or -1.
    virtual int32_t Remove(const T& Value) = 0;
    virtual int32_t Remove(const T& Value, const TComparer& Comparer) = 0;
    // Not stable.
    virtual void Sort() = 0;
    virtual void Sort(const TComparer& Comparer) = 0;
    virtual std::shared_ptr<IListEnumerator<T>> GetEnumerator() = 0;
    virtual std::vector<T> ToArray() = 0;
};

// Writes "Count" and at most five items under "Objs" (then "..." when there are more).
class TListBase : public IInspectable, public std::enable_shared_from_this<TListBase> {
public:
    void InspectProps(IInspectWriter& Writer) const override;

    virtual void InspectItem(IInspectWriter& Writer, int32_t Index) const = 0;
    virtual int32_t GetCount() const = 0;
};

// Enumerates a list through its interface, up to the count it had when the enumerator was made.
template <class T>
class TListEnumerator final : public IListEnumerator<T> {
public:
    explicit TListEnumerator(std::shared_ptr<IList<T>> List)
        : FList(std::move(List)), FCount(FList->GetCount()) {}
    bool MoveNext() override { return FIndex < FCount - 1 ? (++FIndex, true) : false; }
    T GetCurrent() const override { return FList->GetItem(FIndex); }

private:
    std::shared_ptr<IList<T>> FList;
    int32_t FIndex = -1;
    int32_t FCount;
};

// Enumerates a snapshot of the items.
template <class T>
class TListSnapshotEnumerator final : public IListEnumerator<T> {
public:
    explicit TListSnapshotEnumerator(const std::vector<T>& Items) { FItems.Add(std::span<const T>(Items)); }
    bool MoveNext() override { return FIndex < FItems.High() ? (++FIndex, true) : false; }
    T GetCurrent() const override { return FItems.GetItemValue(FIndex); }

private:
    TArrayBuilder<T> FItems;
    int32_t FIndex = -1;
};

template <class T>
class TList : public TListBase, public IList<T> {
public:
    using typename IList<T>::TComparer;
    using typename IList<T>::TListRef;

    int32_t GetCount() const override { return FItems.Count(); }
    int32_t GetHigh() const override { return FItems.High(); }
    bool GetIsEmpty() const override { return FItems.Count() == 0; }

    T GetItem(int32_t Index) override { return FItems.GetItemValue(Index); }
    void SetItem(int32_t Index, const T& Value) override { FItems.SetItemValue(Index, Value); }

    void Add(const T& Value) override { FItems.Add(Value); }
    void Add(const std::vector<T>& Values) override { FItems.Add(std::span<const T>(Values)); }
    void Add(const TListRef& Other) override {
        if (Other)
            Add(Other->ToArray());
    }
    void Add(const std::vector<TListRef>& Others) override {
        for (const TListRef& other : Others)
            Add(other);
    }
    void Insert(int32_t Index, const T& Value) override { FItems.Insert(Index, Value); }

    int32_t IndexOf(const T& Value) override { return IndexOf(Value, KTComparer::ForType<T>()); }
    int32_t IndexOf(const T& Value, const TComparer& Comparer) override {
        const std::span<const T> items = FItems.Elements();
        for (size_t i = 0; i < items.size(); ++i) {
            if (Comparer->Compare(items[i], Value) == 0)
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    bool Contains(const T& Value) override { return IndexOf(Value) >= 0; }
    bool Contains(const T& Value, const TComparer& Comparer) override {
        return IndexOf(Value, Comparer) >= 0;
    }

    void Clear() override { FItems.Clear(); }
    void Delete(int32_t Index) override { FItems.Delete(Index); }
    void DeleteRange(int32_t Index, int32_t Count) override { FItems.DeleteRange(Index, Count); }
    void DeleteLast() override { FItems.DeleteLast(); }
    int32_t Remove(const T& Value) override { return Remove(Value, KTComparer::ForType<T>()); }
    int32_t Remove(const T& Value, const TComparer& Comparer) override {
        const int32_t index = IndexOf(Value, Comparer);
        if (index >= 0)
            Delete(index);
        return index;
    }

    void Sort() override { Sort(KTComparer::ForType<T>()); }
    void Sort(const TComparer& Comparer) override { FItems.Sort(Comparer); }

    std::shared_ptr<IListEnumerator<T>> GetEnumerator() override {
        return std::make_shared<TListSnapshotEnumerator<T>>(ToArray());
    }
    // A copy of the items in list order.
    std::vector<T> ToArray() override { return FItems.Copy(); }

    void InspectItem(IInspectWriter& Writer, int32_t Index) const override {
        Writer.Value(static_cast<const void*>(FItems.GetItemPtr(Index)), TypeInfo<T>());
    }

protected:
    TArrayBuilder<T> FItems;
};

template <class T>
std::shared_ptr<IList<T>> NewList() {
    return std::make_shared<TList<T>>();
}
