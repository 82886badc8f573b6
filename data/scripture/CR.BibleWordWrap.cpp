#include "data/scripture/CR.BibleWordWrap.h"

#include "base/core/KT.Utf8.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/BibleWraps3_Model.h"

#include <filesystem>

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

constexpr uint8_t StampMagic[4] = {'C', 'R', 'W', 'S'};
constexpr size_t StampSize = sizeof StampMagic + 16;

void AppendInt64(TBytes& Blob, int64_t Value) {
    for (int shift = 0; shift < 64; shift += 8)
        Blob.push_back(static_cast<uint8_t>(static_cast<uint64_t>(Value) >> shift));
}

int64_t ReadInt64(const uint8_t* Bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | Bytes[i];
    return static_cast<int64_t>(value);
}

// The stamp after the lists' end; none unless exactly a stamp follows them.
std::optional<TWordWrapFileStamp> StampAfter(const TBytes& Blob, const TWordWrapLists& Lists) {
    size_t end = 0;
    for (const TBytes& list : Lists)
        end += 2 + list.size();
    if (Blob.size() != end + StampSize ||
        !std::equal(std::begin(StampMagic), std::end(StampMagic), Blob.begin() + static_cast<ptrdiff_t>(end)))
        return std::nullopt;
    const uint8_t* at = Blob.data() + end + sizeof StampMagic;
    return TWordWrapFileStamp{ReadInt64(at), ReadInt64(at + 8)};
}

} // namespace

TWordWrapFileStamp WordWrapFileStamp(const TFilePath& FileName) {
    std::error_code error;
    const std::filesystem::path path(KTStr::ToUTF8(FileName.Text()));
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return {};
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return {};
    return {static_cast<int64_t>(size), static_cast<int64_t>(time.time_since_epoch().count())};
}

bool TWordWrapInputs::operator==(const TWordWrapInputs& Other) const {
    return Version == Other.Version && FontSize == Other.FontSize && Scale == Other.Scale &&
           File == Other.File && SameAsciiIgnoringCase(FontName, Other.FontName);
}

TWordWrapInputs MakeWordWrapInputs(const TBibleTranslation& Translation, IWordWrapBuilder& Builder,
                                   std::u16string_view FontName, double FontSize, float Scale) {
    return {Translation.FHeader.Version, std::u16string(FontName), FontSize, Builder.ScaleFactor(Scale),
            WordWrapFileStamp(Translation.FFileName)};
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
    return {Row.GetByIndex(0).GetAsInteger(),
            Row.GetByIndex(1).GetAsString(),
            Row.GetByIndex(2).GetAsDouble(),
            Row.GetByIndex(3).GetAsDouble(),
            {}};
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
        TWordWrapInputs stored = ReadWordWrapInputs(*row);
        const TBytes blob = row->GetByIndex(4).GetAsBytes();
        if (auto lists = UnpackWordWrapLists(blob, Translation.FScriptureIDs.size())) {
            const auto stamp = StampAfter(blob, *lists);
            if (stamp) {
                stored.File = *stamp;
                if (stored == Inputs)
                    return std::move(*lists);
            }
        }
    }
    TWordWrapLists lists = BuildLists(Translation, VerseText, Builder, Inputs);
    if (!Storable(lists))
        return lists; // rebuilt on every use rather than stored with a wrong length
    TBytes blob = PackWordWrapLists(lists);
    blob.insert(blob.end(), std::begin(StampMagic), std::end(StampMagic));
    AppendInt64(blob, Inputs.File.Size);
    AppendInt64(blob, Inputs.File.Time);
    db->Exec(InsertInto(cache.Entity())
                 ->OnDuplicateReplace()
                 ->Value(cache.translation(), Param(Translation.FHeader.Translation))
                 ->Value(cache.translation_version(), Param(Inputs.Version))
                 ->Value(cache.font_name(), Param(Inputs.FontName))
                 ->Value(cache.font_size(), Param(Inputs.FontSize))
                 ->Value(cache.font_scale(), Param(Inputs.Scale))
                 ->Value(cache.word_wrap_list(), Param(blob)));
    return lists;
}
