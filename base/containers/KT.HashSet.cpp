// Hash sets: the string set and its factories.
#include "base/containers/KT.HashSet.h"

TSet_string::TSet_string(TStrFold Fold)
    : TSet<std::u16string>(TKeyHasher<std::u16string>(KTHashDetail::TStrHash(Fold))), FFold(Fold) {}

std::shared_ptr<TSet_string> TSet_string::Create(TStrFold Fold) {
    return KT::MakeShared<TSet_string>(Fold);
}

std::shared_ptr<ISet_string> NewStringSet(TStrFold Fold) {
    return TSet_string::Create(Fold);
}

std::shared_ptr<ISet_string> NewStringSet(std::span<const std::u16string> Items, TStrFold Fold) {
    auto set = TSet_string::Create(Fold);
    set->Add(Items);
    return set;
}

std::shared_ptr<ISet_string> NewStringSet(std::initializer_list<std::u16string> Items, TStrFold Fold) {
    return NewStringSet(std::span<const std::u16string>(Items.begin(), Items.size()), Fold);
}
