// Property-set files from outside bytes, read into a set that already holds a value of every
// type (at the top and in a nested set), so that each type's reading is reached by its key.
// What is read is always written again, and read again into a like set gives the same values (a
// null value staying null); the dump of a set works on whatever was read.
#include "fuzz/KT.Fuzz.h"

#include "base/formats/KT.MemIniFile.h"
#include "base/settings/KT.PropertySet.h"

namespace {

// Keys named after their types ("Int", "Int64", ... "Matrix"), PropSet aside.
void AddEveryType(TktPropertySet& Set) {
    for (int32_t ordinal = 0; !FieldTypeName(ordinal).empty(); ++ordinal) {
        const auto type = static_cast<TktFieldType>(ordinal);
        if (type != TktFieldType::PropSet && type != TktFieldType::Null)
            Set.Field(FieldTypeName(ordinal), true, type);
    }
}

void Prepare(TktPropertySet& Set) {
    AddEveryType(Set);
    AddEveryType(*Set.Field(u"Nested", true, TktFieldType::PropSet)->GetPropSet());
}

// Every value of Read holds the same in Again, a null value staying null.
void CheckSame(TktPropertySet& Read, TktPropertySet& Again) {
    for (const auto& [key, value] : Read.Dictionary()) {
        if (value->IsNull()) {
            KT_FUZZ_CHECK(Again.Field(key) == nullptr || Again.Field(key)->IsNull());
            continue;
        }
        TktPropertyValue* other = Again.Field(key);
        KT_FUZZ_CHECK(other != nullptr && !other->IsNull());
        KT_FUZZ_CHECK(other->FieldType() == value->FieldType());
        if (value->FieldType() == TktFieldType::PropSet)
            CheckSame(*value->GetPropSet(), *other->GetPropSet());
        else
            KT_FUZZ_CHECK(other->AsString() == value->AsString());
    }
}

// The file may be refused; once read, a set is always written again.
void Exercise(const std::u16string& FileName) {
    TktPropertySet set;
    Prepare(set);
    if (!KTFuzz::Refusable([&] { set.ReadFile(FileName); }))
        return;
    std::vector<std::u16string> dump;
    set.WriteToStringList(dump, 0);
    const std::u16string copyName = KTFuzz::FreshTempPath("copy.ini");
    set.WriteFile(copyName);
    TktPropertySet again;
    Prepare(again);
    again.ReadFile(copyName);
    CheckSame(set, again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    [[maybe_unused]] static const auto previous =
        KTMemIniFileDetail::SetRetryPolicy({0, 0, 1, [](int32_t) {}});
    const auto name = KTFuzz::WriteTempFile("set.ini", {Data, Size});
    Exercise(name);
    return 0;
}
