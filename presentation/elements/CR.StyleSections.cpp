#include "presentation/elements/CR.StyleSections.h"

#include <algorithm>
#include <atomic>

namespace {

double AsNumber(const TVariant& V) {
    switch (V.VarType()) {
    case varDouble:
    case varDate:
        return V.VDouble();
    case varSingle:
        return V.VSingle();
    case varByte:
    case varWord:
    case varLongWord:
    case varUInt64:
        return static_cast<double>(V.VUInt());
    default:
        return static_cast<double>(V.VInt());
    }
}

std::vector<std::u16string> ValueKeys(const TktPropertySet& Set) {
    std::vector<std::u16string> keys;
    for (auto& key : PropertyKeys(Set))
        if (!IsBookkeepingKey(key))
            keys.push_back(key);
    return keys;
}

TktPropertySet& Section(TktPropertySet& Set, const std::u16string& Name) {
    return *Set.Field(Name, true, TktFieldType::PropSet)->GetPropSet();
}

} // namespace

bool IsBookkeepingKey(const std::u16string& Key) {
    return !Key.empty() && (Key[0] == u'$' || Key[0] == u'@' || Key[0] == u'!');
}

std::vector<std::u16string> PropertyKeys(const TktPropertySet& Set) {
    std::vector<std::u16string> keys;
    for (const auto& [key, value] : Set.Dictionary())
        keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool StyleValuesEqual(const TVariant& A, const TVariant& B) {
    if (A.IsEmpty() || B.IsEmpty())
        return A.IsEmpty() && B.IsEmpty();
    if (A.VarType() == varUString || B.VarType() == varUString)
        return A.VarType() == B.VarType() && A.VUString() == B.VUString();
    if (A.VarType() == varBoolean || B.VarType() == varBoolean)
        return A.VarType() == B.VarType() && A.VBoolean() == B.VBoolean();
    return AsNumber(A) == AsNumber(B);
}

bool SectionIsEmpty(TktPropertySet& Set, const std::u16string& Name) {
    TktPropertyValue* field = Set.Field(Name);
    TktPropertySet* section = field ? field->GetPropSet() : nullptr;
    return !section || ValueKeys(*section).empty();
}

bool SectionsEqual(TktPropertySet& SetA, TktPropertySet& SetB, const std::u16string& Name) {
    TktPropertySet& a = Section(SetA, Name);
    TktPropertySet& b = Section(SetB, Name);
    const auto keys = ValueKeys(a);
    if (keys != ValueKeys(b))
        return false;
    return std::all_of(keys.begin(), keys.end(), [&](const std::u16string& key) {
        return StyleValuesEqual(a.GetPropertyValue(key, TVariant()), b.GetPropertyValue(key, TVariant()));
    });
}

namespace {
// Reads give a section that was never written revision 1: the first revision handed out is 2, so
// that a process's first write is seen as a change.
std::atomic<int64_t> StyleRevisionCounter{1};
} // namespace

int64_t NextStyleRevision() {
    return StyleRevisionCounter.fetch_add(1) + 1;
}
