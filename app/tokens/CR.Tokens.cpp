#include "app/tokens/CR.Tokens.h"

#include <mutex>

TktTokenItem* TktTokenData::FindTokenItem(const std::u16string& UID) {
    for (auto& item : FItems)
        if (item.UID == UID)
            return &item;
    return nullptr;
}

void TktTokenData::SetTokenItem(const TktTokenItem& Item) {
    {
        std::lock_guard guard(FLock);
        if (TktTokenItem* found = FindTokenItem(Item.UID))
            *found = Item;
        else
            FItems.push_back(Item);
    }
    Changed();
}

void TktTokenData::Assign(const TktTokenData& Src) {
    if (&Src == this)
        return;
    {
        std::scoped_lock guard(FLock, const_cast<TktTokenData&>(Src).FLock);
        FItems = Src.FItems;
    }
    Changed();
}

void TktTokenData::Merge(const TktTokenData& Src) {
    if (&Src == this)
        return;
    bool changed = false;
    {
        std::scoped_lock guard(FLock, const_cast<TktTokenData&>(Src).FLock);
        for (const auto& item : Src.FItems)
            if (FindTokenItem(item.UID) == nullptr) {
                FItems.push_back(item);
                changed = true;
            }
    }
    if (changed)
        Changed();
}

void TktTokenData::RollUp(const TktTokenData& Src) {
    if (&Src == this)
        return;
    {
        std::scoped_lock guard(FLock, const_cast<TktTokenData&>(Src).FLock);
        for (const auto& item : Src.FItems)
            if (TktTokenItem* found = FindTokenItem(item.UID))
                *found = item;
            else
                FItems.push_back(item);
    }
    Changed();
}

void TktTokenData::Changed() {
    if (FOnChange)
        FOnChange(*this);
}
