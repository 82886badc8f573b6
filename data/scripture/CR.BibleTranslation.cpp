/*
 * Reads one translation file into memory and answers chapter and verse counts from that copy. Load
 * resets the object, reads the header and goes on to the books and verse ids only if there is one.
 * Books are stored at the index of their number, so a lookup is a range check and an access.
 * Numbers out of range lead to an empty book or a count of 0, which spares callers their own
 * checks.
 */
#include "data/scripture/CR.BibleTranslation.h"

#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/Bible_Model.h"

#include <algorithm>

namespace {

// Book numbers live in 7 bits of a verse id.
constexpr int64_t BookNoLimit = 128;

// The first pass finds the highest usable number to size the table, the second fills it. Rowids 1,
// 2, 40 and 200 give 41 entries: 200 does not fit in 7 bits and is skipped, and 3 to 39 stay
// empty. Without rows only entry 0 exists.
void ReadBibleBooks(IDataSource& DB, TBibleTranslation& Translation) {
    BibleMdl::books books;
    const auto rows = DB.Fetch(SelectFrom(books.Entity())
                                   ->Select(books.rowid())
                                   ->Select(books.name())
                                   ->Select(books.abbrev_name())
                                   ->Select(books.alt_name())
                                   ->Select(books.book_info()));
    int64_t highest = 0;
    for (int32_t i = 0; i < rows->GetCount(); ++i) {
        const int64_t id = rows->GetItem(i)->GetByIndex(0).GetAsInt64();
        if (id < BookNoLimit)
            highest = std::max(highest, id);
    }
    Translation.FBooks.assign(static_cast<size_t>(highest + 1), TBibleBook{});
    for (int32_t i = 0; i < rows->GetCount(); ++i) {
        const auto row = rows->GetItem(i);
        const int64_t id = row->GetByIndex(0).GetAsInt64();
        if (id < 1 || id > highest)
            continue;
        TBibleBook& book = Translation.FBooks[static_cast<size_t>(id)];
        book.FBookNo = static_cast<int32_t>(id);
        book.FName = row->GetByIndex(1).GetAsString();
        book.FAbbrevName = row->GetByIndex(2).GetAsString();
        book.FAltName = row->GetByIndex(3).GetAsString();
        book.FBookInfo = row->GetByIndex(4).GetAsBytes();
    }
}

void ReadBibleScriptureIDs(IDataSource& DB, TBibleTranslation& Translation) {
    BibleMdl::books books;
    const auto rows = DB.Fetch(SelectFrom(books.Entity())->Select(books.verse_info()));
    for (int32_t i = 0; i < rows->GetCount(); ++i) {
        const TBytes bytes = rows->GetItem(i)->GetByIndex(0).GetAsBytes();
        // Each id is 8 bytes, lowest byte first, whatever the byte order of the machine: 04 03
        // followed by six zeros is 0x0304, or 772. An incomplete group at the end is ignored.
        for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
            uint64_t value = 0;
            for (size_t b = 0; b < 8; ++b)
                value |= static_cast<uint64_t>(bytes[at + b]) << (8 * b);
            Translation.FScriptureIDs.emplace_back(static_cast<int64_t>(value));
        }
    }
    // The rows come in no stated order, and the word-wrap lookup walks these ids with a cursor
    // that only moves forward.
    std::sort(Translation.FScriptureIDs.begin(), Translation.FScriptureIDs.end(),
              [](TScriptureID A, TScriptureID B) { return A.FValue < B.FValue; });
}

} // namespace

// With the bytes 3, 31, 25, 24, chapter 2 has 25 verses and chapter 4 has 0. The second bound
// covers information that names more chapters than it has bytes for.
int32_t TBibleBook::VerseCount(int32_t Chapter) const {
    if (Chapter <= 0 || FBookInfo.empty() || Chapter > FBookInfo[0] ||
        static_cast<size_t>(Chapter) >= FBookInfo.size())
        return 0;
    return FBookInfo[static_cast<size_t>(Chapter)];
}

const TBibleBook& TBibleTranslation::Book(int32_t BookNo) const {
    // Static, so the returned reference stays valid after the call.
    static const TBibleBook empty;
    if (BookNo < 1 || static_cast<size_t>(BookNo) >= FBooks.size())
        return empty;
    return FBooks[static_cast<size_t>(BookNo)];
}

int32_t TBibleTranslation::ChapterCount(int32_t BookNo) const {
    const TBytes& info = Book(BookNo).FBookInfo;
    return info.empty() ? 0 : info[0];
}

int32_t TBibleTranslation::VerseCount(int32_t BookNo, int32_t Chapter) const {
    return Book(BookNo).VerseCount(Chapter);
}

bool ReadBibleHeader(IDataSource& DB, TBibleHeader& Header) {
    // Cleared first, so that a false answer leaves nothing from an earlier read.
    Header = {};
    BibleMdl::header header;
    const auto row = DB.TryFetchOne(SelectFrom(header.Entity())
                                        ->Select(header.id())
                                        ->Select(header.name())
                                        ->Select(header.abbrev_name())
                                        ->Select(header.lang_code())
                                        ->Select(header.plugin_version())
                                        ->Select(header.license())
                                        ->Select(header.copyright())
                                        ->Limit(1));
    if (!row)
        return false;
    // The mask keeps the id within 0 to 127; a stored 130 becomes 2. The column indexes here
    // follow the order of the Select calls above.
    Header.Translation = row->GetByIndex(0).GetAsInteger() & 0x7F;
    Header.Name = row->GetByIndex(1).GetAsString();
    Header.AbbrevName = row->GetByIndex(2).GetAsString();
    Header.LangCode = row->GetByIndex(3).GetAsString();
    Header.Version = row->GetByIndex(4).GetAsByte();
    Header.License = row->GetByIndex(5).GetAsString();
    Header.Copyright = row->GetByIndex(6).GetAsString();
    return true;
}

void TBibleTranslation::Load(IAppDataAccess& Data, const TFilePath& FileName) {
    *this = TBibleTranslation{};
    // Set before the file is opened, so it is kept even when opening or reading fails.
    FFileName = FileName;
    const auto db = Data.OpenBible(FileName, TDataOpen::ReadOnly);
    if (!ReadBibleHeader(*db, FHeader))
        return;
    ReadBibleBooks(*db, *this);
    ReadBibleScriptureIDs(*db, *this);
}
