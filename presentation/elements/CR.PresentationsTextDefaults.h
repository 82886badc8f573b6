#pragma once
// Resolved text defaults of elements, per text style, shared by hash: many elements of a show end
// up with equal sets, and one controller (or presentation) keeps one instance of each.
#include "base/settings/KT.PropertySet.h"
#include "base/synchronization/KT.CriticalSection.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

// A reference-counted holder owning one object; the object goes with the last reference unless
// it was taken out first.
template <class T>
class TktInterfaceObjectWrapper {
public:
    TktInterfaceObjectWrapper() : FObject(std::make_unique<T>()) {}
    explicit TktInterfaceObjectWrapper(std::unique_ptr<T> Value)
        : FObject(Value ? std::move(Value) : std::make_unique<T>()) {}

    T* GetObject() const noexcept { return FObject.get(); }
    std::unique_ptr<T> TakeObject() noexcept { return std::move(FObject); }

    static std::shared_ptr<TktInterfaceObjectWrapper> Wrap(std::unique_ptr<T> Value) {
        return std::make_shared<TktInterfaceObjectWrapper>(std::move(Value));
    }
    static T* GetObjectSafe(const std::shared_ptr<TktInterfaceObjectWrapper>& Wrapper) noexcept {
        return Wrapper ? Wrapper->GetObject() : nullptr;
    }

private:
    std::unique_ptr<T> FObject;
};

struct TktTextDefaultProperty {
    std::u16string_view Name;
    TktFieldType FieldType;
};

// The properties a text style resolves, in the order the hash folds them ("Text_Alignment" is
// there twice, and so counts twice).
extern const std::array<TktTextDefaultProperty, 31> TextDefaultProperties;

class TktTextDefaultPropertySet : public TktPropertySet {
public:
    // FNV-1a over the values of TextDefaultProperties; sets of equal hash count as equal.
    void BuildHash();
    uint32_t Hash() const noexcept { return FHash; }

private:
    uint32_t FHash = 0;
};

using IktTextDefaultPropertySet = std::shared_ptr<TktInterfaceObjectWrapper<TktTextDefaultPropertySet>>;

// One per show controller and one per presentation; shared by their elements on every thread.
class TktTextDefaultHashTable {
public:
    // PropertySet becomes the table's set of its hash when there is one; otherwise it is added.
    void SetPropSet(IktTextDefaultPropertySet& PropertySet);
    // Gives up the caller's use of PropertySet (which becomes null); the table lets its entry go
    // with the last user.
    void ClearPropSet(IktTextDefaultPropertySet& PropertySet);
    int32_t Count() const;

private:
    mutable TktCriticalSection FLock;
    std::unordered_map<uint32_t, IktTextDefaultPropertySet> FSets;
};

class TktTextDefaultItems;

struct TktTextDefaultItem {
    TktTextDefaultItem(TktTextDefaultItems* Owner) : Owner(Owner) {}
    ~TktTextDefaultItem();
    TktTextDefaultItem(const TktTextDefaultItem&) = delete;
    TktTextDefaultItem& operator=(const TktTextDefaultItem&) = delete;

    TktTextDefaultItems* Owner;
    int64_t Revision = 0;
    IktTextDefaultPropertySet PropertySet;
};

// One element's resolved sets by text style, used under that element's model lock.
class TktTextDefaultItems {
public:
    explicit TktTextDefaultItems(std::shared_ptr<TktTextDefaultHashTable> HashTable)
        : FHashTable(std::move(HashTable)) {}
    // The items give up their sets while the table is still known.
    ~TktTextDefaultItems() { FItems.clear(); }
    TktTextDefaultItems(const TktTextDefaultItems&) = delete;
    TktTextDefaultItems& operator=(const TktTextDefaultItems&) = delete;

    static IktTextDefaultPropertySet CreatePropSet();
    // 0 for a style never added.
    int64_t GetRevision(int32_t TextStyle) const;
    // Null for a style never added.
    IktTextDefaultPropertySet GetPropSet(int32_t TextStyle) const;
    // Keeps PropertySet (hash built) for the style at Revision; PropertySet may come back as an
    // equal set the table already held.
    void AddPropSet(IktTextDefaultPropertySet& PropertySet, int32_t TextStyle, int64_t Revision);

    TktTextDefaultHashTable* HashTable() const noexcept { return FHashTable.get(); }

private:
    std::shared_ptr<TktTextDefaultHashTable> FHashTable;
    std::unordered_map<int32_t, std::unique_ptr<TktTextDefaultItem>> FItems;
};
