#include "data/scripture/CR.BibleWordWrap.h"

#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/BibleWraps3_Model.h"

namespace {

bool SameAsciiIgnoringCase(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size())
        return false;
    const auto fold = [](char16_t C) { return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C + 32) : C; };
    for (size_t i = 0; i < A.size(); ++i)
        if (fold(A[i]) != fold(B[i]))
            return false;
    return true;
}

TWordWrapLists BuildLists(const TBibleTranslation& Translation, const TVerseTextFunc& VerseText,
                          IWordWrapBuilder& Builder, const TWordWrapInputs& Inputs) {
    const auto batch = Builder.NewBatch(Inputs.FontName, Inputs.FontSize, static_cast<float>(Inputs.Scale));
    TWordWrapLists lists;
    lists.reserve(Translation.FScriptureIDs.size());
    for (TScriptureID id : Translation.FScriptureIDs)
        lists.push_back(batch->Build(VerseText(ScriptureIDToRef(id))));
    return lists;
}

bool Storable(const TWordWrapLists& Lists) {
    for (const TBytes& list : Lists)
        if (list.size() > WordWrapListLimit)
            return false;
    return true;
}

} // namespace

bool TWordWrapInputs::operator==(const TWordWrapInputs& Other) const {
    return Version == Other.Version && FontSize == Other.FontSize && Scale == Other.Scale &&
           SameAsciiIgnoringCase(FontName, Other.FontName);
}

TWordWrapInputs MakeWordWrapInputs(const TBibleTranslation& Translation, IWordWrapBuilder& Builder,
                                   std::u16string_view FontName, double FontSize, float Scale) {
    return {Translation.FHeader.Version, std::u16string(FontName), FontSize, Builder.ScaleFactor(Scale)};
}

TBytes PackWordWrapLists(const TWordWrapLists& Lists) {
    size_t size = 0;
    for (const TBytes& list : Lists) {
        if (list.size() > WordWrapListLimit)
            throw TraceRaise(
                EWordWrapCacheError(Format(u"A word-wrap list of %d bytes is too long to be stored",
                                           {static_cast<int64_t>(list.size())})));
        size += 2 + list.size();
    }
    TBytes blob;
    blob.reserve(size);
    for (const TBytes& list : Lists) {
        blob.push_back(static_cast<uint8_t>(list.size() & 0xFF));
        blob.push_back(static_cast<uint8_t>(list.size() >> 8));
        blob.insert(blob.end(), list.begin(), list.end());
    }
    return blob;
}

std::optional<TWordWrapLists> UnpackWordWrapLists(const TBytes& Blob, size_t Count) {
    TWordWrapLists lists;
    // Every entry takes at least its 2-byte length: a count the blob cannot hold is refused
    // before anything is reserved.
    if (Count > Blob.size() / 2)
        return std::nullopt;
    lists.reserve(Count);
    size_t at = 0;
    for (size_t i = 0; i < Count; ++i) {
        if (Blob.size() - at < 2)
            return std::nullopt;
        const size_t length = Blob[at] | (static_cast<size_t>(Blob[at + 1]) << 8);
        at += 2;
        if (Blob.size() - at < length)
            return std::nullopt;
        lists.emplace_back(Blob.begin() + static_cast<ptrdiff_t>(at),
                           Blob.begin() + static_cast<ptrdiff_t>(at + length));
        at += length;
    }
    return lists;
}

TWordWrapInputs ReadWordWrapInputs(IDataObj& Row) {
    return {Row.GetByIndex(0).GetAsInteger(), Row.GetByIndex(1).GetAsString(),
            Row.GetByIndex(2).GetAsDouble(), Row.GetByIndex(3).GetAsDouble()};
}

TWordWrapLists GetCachedWordWraps(IAppDataAccess& Data, const TBibleTranslation& Translation,
                                  const TVerseTextFunc& VerseText, IWordWrapBuilder& Builder,
                                  const TWordWrapInputs& Inputs) {
    CheckModelVersion(BibleWraps3Mdl::ModelVersion);
    Data.Create(TcrAppData::BibleWraps3);
    const auto db = Data.OpenBibleWraps({});
    BibleWraps3Mdl::word_wrap_cache cache;
    const auto row =
        db->TryFetchOne(SelectFrom(cache.Entity())
                            ->Select(cache.translation_version())
                            ->Select(cache.font_name())
                            ->Select(cache.font_size())
                            ->Select(cache.font_scale())
                            ->Select(cache.word_wrap_list())
                            ->Where(cache.translation() == Param(Translation.FHeader.Translation))
                            ->Limit(1));
    if (row) {
        if (ReadWordWrapInputs(*row) == Inputs)
            if (auto lists =
                    UnpackWordWrapLists(row->GetByIndex(4).GetAsBytes(), Translation.FScriptureIDs.size()))
                return std::move(*lists);
    }
    TWordWrapLists lists = BuildLists(Translation, VerseText, Builder, Inputs);
    if (!Storable(lists))
        return lists; // rebuilt on every use rather than stored with a wrong length
    db->Exec(InsertInto(cache.Entity())
                 ->OnDuplicateReplace()
                 ->Value(cache.translation(), Param(Translation.FHeader.Translation))
                 ->Value(cache.translation_version(), Param(Inputs.Version))
                 ->Value(cache.font_name(), Param(Inputs.FontName))
                 ->Value(cache.font_size(), Param(Inputs.FontSize))
                 ->Value(cache.font_scale(), Param(Inputs.Scale))
                 ->Value(cache.word_wrap_list(), Param(PackWordWrapLists(lists))));
    return lists;
}
