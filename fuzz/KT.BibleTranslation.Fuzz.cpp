// Bible translation files from outside: the bytes as a translation database, read as the
// catalog and the verse-text service read it (header, books, verse ids, book streams, the word
// index). Invariants: verse ids come back sorted; every verse text lies within its declared
// length; book numbers out of range give empty books.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Utf8.h"
#include "data/blobs/CR.BlobData.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/Bible_Model.h"
#include "data/scripture/CR.BibleText.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <algorithm>
#include <fstream>
#include <stdlib.h>

namespace {

// One folder for the run, the input rewritten into one file of it.
struct TWorld {
    std::shared_ptr<IAppDataAccess> Access;
    TFilePath File;
    TWorld() {
        char folder[] = "/tmp/bible-fuzz-XXXXXX";
        KT_FUZZ_CHECK(mkdtemp(folder) != nullptr);
        TcrAppDataRootPaths roots;
        for (auto& root : roots)
            root = TFilePath(KTStr::FromUTF8(folder));
        Access = NewAppDataAccess(NewSQLiteEngine(), roots);
        File = TFilePath(KTStr::FromUTF8(std::string(folder) + "/input.crb"));
    }
};

void Read(IAppDataAccess& Access, const TFilePath& File) {
    TBibleTranslation translation;
    translation.Load(Access, File);
    KT_FUZZ_CHECK(std::is_sorted(translation.FScriptureIDs.begin(), translation.FScriptureIDs.end(),
                                 [](TScriptureID A, TScriptureID B) { return A.FValue < B.FValue; }));
    KT_FUZZ_CHECK(translation.Book(-1).FName.empty() && translation.Book(100000).FName.empty());
    for (int32_t book = 0; book < static_cast<int32_t>(translation.FBooks.size()); ++book)
        for (int32_t chapter = -1; chapter <= translation.ChapterCount(book) + 1; ++chapter)
            KT_FUZZ_CHECK(translation.VerseCount(book, chapter) <= 255);
    const auto db = Access.OpenBible(File, TDataOpen::ReadOnly);
    BibleMdl::streams streams;
    int32_t bookNo = -1;
    std::u16string text;
    for (TScriptureID id : translation.FScriptureIDs) {
        const TScriptureRef ref = ScriptureIDToRef(id);
        if (ref.FBookNo != bookNo) {
            bookNo = ref.FBookNo;
            const auto row = db->TryFetchOne(SelectFrom(streams.Entity())
                                                 ->Select(streams.stream())
                                                 ->Where(streams.rowid() == Param(bookNo))
                                                 ->Limit(1));
            text = row ? DecodeBookStream(row->GetByIndex(0).GetAsBytes()) : std::u16string();
        }
        const std::u16string verse = BookVerseText(text, ref, translation.FHeader.AbbrevName);
        KT_FUZZ_CHECK(verse.size() <= static_cast<size_t>(ref.FVerseLength));
    }
    BibleMdl::words words;
    const auto rows =
        db->Fetch(SelectFrom(words.Entity())->Select(words.word())->Select(words.verse_info())->Limit(1000));
    for (int32_t i = 0; i < rows->GetCount(); ++i)
        KT_FUZZ_CHECK(CRBlob::DecodeInt32s(rows->GetItem(i)->GetByIndex(1).GetAsBytes()).size() <
                      (size_t{1} << 28));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    static TWorld world;
    {
        std::ofstream out(KTStr::ToUTF8(world.File.Text()), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
    }
    KTFuzz::Refusable([&] { Read(*world.Access, world.File); });
    world.Access->PurgeConnections(nullptr);
    return 0;
}
