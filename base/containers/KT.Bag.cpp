// TBag: a string-keyed bag of variants over TMap_string.
#include "base/containers/KT.Bag.h"

namespace KTBagDetail {

void RaiseIndexOutOfRange() {
    throw TraceRaise(ERangeError());
}

} // namespace KTBagDetail

TBag::TBag(TStrFold Fold) : FFold(Fold) {}

std::shared_ptr<IBag> TBag::New(TStrFold Fold) {
    return KT::MakeShared<TBag>(Fold);
}

int32_t TBag::GetCount() const {
    return FMap ? FMap->GetCount() : 0;
}

TVariant TBag::GetItem(const std::u16string& Key) const {
    TVariant value;
    TryGet(Key, value);
    return value;
}

std::vector<std::u16string> TBag::GetKeys() const {
    return FMap ? FMap->GetKeys() : std::vector<std::u16string>();
}

std::vector<TVariant> TBag::GetValues() const {
    return FMap ? FMap->GetValues() : std::vector<TVariant>();
}

bool TBag::HasKey(const std::u16string& Key) const {
    return FMap && FMap->HasKey(Key);
}

bool TBag::TryGet(const std::u16string& Key, TVariant& Value) const {
    return FMap && FMap->TryGet(Key, Value);
}

TTryGetVarFunc TBag::Getter(const std::u16string& Name) const {
    return [this, Name](TVariant& Value) { return TryGet(Name, Value); };
}

TTryVarAs TBag::TryGet(const std::u16string& Name) const {
    TTryVarAs result;
    result.Init(Getter(Name));
    return result;
}

TVariant TBag::GetDef(const std::u16string& Name, const TVariant& Default) const {
    TVariant value;
    return TryGet(Name, value) ? value : Default;
}

TVarAs TBag::Get(const std::u16string& Name) const {
    TVarAs result;
    result.Init(Getter(Name));
    return result;
}

TArrayEnumerator<std::u16string> TBag::GetEnumerator() const {
    return TArrayEnumerator<std::u16string>(GetKeys());
}

void TBag::SetItem(const std::u16string& Key, const TVariant& Value) {
    if (!FMap)
        FMap = TMap_string<TVariant>::Create(FFold);
    FMap->AddOrUpdate(Key, Value);
}

void TBag::Remove(const std::u16string& Key) {
    if (FMap)
        FMap->Remove(Key);
}

void TBag::Clear() {
    if (FMap)
        FMap->Clear();
}
