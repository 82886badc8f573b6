// Data sets filled from outside text: a table with a column of every type takes each part of
// the input as the text of one column, in turn, over a few records, and every column is read
// back in every form. A Str column gives its (valid UTF-8) text back whole; every column's text, stored
// again, gives the same text; sorting and locating work on what was stored.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Utf8.h"
#include "base/settings/KT.DataSet.h"

namespace {

void AddEveryType(TktDataSet& Set) {
    for (int32_t ordinal = 0; !FieldTypeName(ordinal).empty(); ++ordinal)
        Set.AddField(FieldTypeName(ordinal), static_cast<TktFieldType>(ordinal));
}

void ReadEveryForm(TktField& Field) {
    KTFuzz::Refusable([&] { Field.AsInteger(); });
    KTFuzz::Refusable([&] { Field.AsInt64(); });
    KTFuzz::Refusable([&] { Field.AsDouble(); });
    KTFuzz::Refusable([&] { Field.AsBoolean(); });
    KTFuzz::Refusable([&] { Field.AsDateTime(); });
    KTFuzz::Refusable([&] { Field.AsVariant(); });
    KTFuzz::Refusable([&] { Field.AsDBString(); });
    KTFuzz::Refusable([&] { Field.CreateStringList(); });
}

// The text a column shows, stored again, shows the same.
void CheckTextStable(TktField& Field) {
    std::u16string text;
    if (!KTFuzz::Refusable([&] { text = Field.AsString(); }))
        return;
    if (!KTFuzz::Refusable([&] { Field.SetAsString(text); }))
        return;
    KT_FUZZ_CHECK(Field.AsString() == text);
}

void Store(TktField& Field, std::string_view Text) {
    if (!KTFuzz::Refusable([&] { Field.SetAsUTF8String(Text); }))
        return;
    // A Str value is kept as NUL-terminated UTF-8: other text is not kept as it was, by design.
    if (Field.FieldType() == TktFieldType::Str && KTStr::IsValidUTF8(Text) && Text.find('\0') == Text.npos)
        KT_FUZZ_CHECK(Field.AsUTF8String() == Text);
    ReadEveryForm(Field);
    CheckTextStable(Field);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    TktDataSet set;
    AddEveryType(set);
    KTFuzz::TParts parts({Data, Size});
    const uint8_t layout = parts.NextByte();
    const int32_t records = 1 + layout % 4;
    for (int32_t r = 0; r < records; ++r)
        set.AddRecord();
    for (int32_t i = 0; !parts.Rest().empty(); ++i) {
        const auto text = KTFuzz::CharsOf(parts.Next());
        set.SetRecNo(1 + i % records);
        Store(*set.GetField((i + layout) % set.FieldCount()), text);
    }
    KTFuzz::Refusable([&] { set.Sort(u"Str", layout & 1, layout & 2, u"Int", layout & 4); });
    KTFuzz::Refusable([&] { set.LocateFieldData(u"Str", u"a"); });
    KTFuzz::Refusable([&] { set.LocateFieldData(u"Int64", 1); });
    return 0;
}
