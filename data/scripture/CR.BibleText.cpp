/*
 * Cuts verses out of whole decoded books, searches words in memory and hands out word-wrap lists,
 * keeping three caches indexed by translation id. A lookup tries its cache under a shared lock,
 * does the slow work with no lock held, then stores the result under an exclusive lock, so two
 * threads may do the same work and the storing steps allow for it. Building word wraps calls back
 * into GetText for the verses. Catalog changes come in through a gate that is opened before
 * subscribing and closed by the destructor, so a late notification finds no object to call.
 */
#include "data/scripture/CR.BibleText.h"

#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "base/synchronization/KT.Sync.h"
#include "data/blobs/CR.BlobData.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/Bible_Model.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace {

// A book's text is far below this; a packed value claiming more is refused by the unpacker.
constexpr size_t BookUnpackLimit = size_t{16} << 20;

// A translation's book texts read so far, by book number; shared, so a verse is cut from a cached
// book without copying the book. A search reads verses all over the translation, so more than the
// last book is kept, up to BookCacheLimit units; past it the cache starts afresh.
constexpr size_t BookCacheLimit = size_t{32} << 20;

// Each translation has its own instance, so the limit holds per translation and not for the
// service. Units is the sum of the sizes of the books held and must change together with Books.
// Readers hold their own shared pointer, so dropping an entry does not end a text in use.
struct TBookTexts {
    std::vector<std::shared_ptr<const std::u16string>> Books;
    size_t Units = 0;

    std::shared_ptr<const std::u16string> Find(uint8_t BookNo) const {
        return BookNo < Books.size() ? Books[BookNo] : nullptr;
    }
    // The limit is tested before a replaced book is subtracted. With 33,000,000 units held, a text
    // of 1,000,000 would pass 33,554,432, so everything is dropped and Units restarts at
    // 1,000,000. Text must not be null.
    void Add(uint8_t BookNo, std::shared_ptr<const std::u16string> Text) {
        if (Units + Text->size() > BookCacheLimit)
            *this = {};
        if (Books.size() <= BookNo)
            Books.resize(BookNo + 1u);
        // Two threads that both missed the cache add the same book one after the other; without
        // this the book would be counted twice.
        if (Books[BookNo])
            Units -= Books[BookNo]->size();
        Units += Text->size();
        Books[BookNo] = std::move(Text);
    }
};

// The list is valid only for the inputs stored beside it; WrapsOf compares them before using it.
struct TWrapList {
    TWordWrapInputs Inputs;
    TWordWrapLists List;
};

// The book number is the rowid in the streams table. A missing row gives an empty text, just like
// a stream that decodes to nothing.
std::u16string ReadBookText(IAppDataAccess& Data, const TFilePath& FileName, int32_t BookNo) {
    const auto db = Data.OpenBible(FileName, TDataOpen::ReadOnly);
    BibleMdl::streams streams;
    const auto row = db->TryFetchOne(SelectFrom(streams.Entity())
                                         ->Select(streams.stream())
                                         ->Where(streams.rowid() == Param(BookNo))
                                         ->Limit(1));
    return row ? DecodeBookStream(row->GetByIndex(0).GetAsBytes()) : std::u16string();
}

// The words of one translation file with the verse keys of each, sorted by their ASCII-folded
// text; terms match as the file's LIKE would (ASCII letters without case, no wildcards).
class TWordIndex {
public:
    TWordIndex(IAppDataAccess& Data, const TFilePath& FileName) {
        BibleMdl::words words;
        const auto rows =
            Data.OpenBible(FileName, TDataOpen::ReadOnly)
                ->Fetch(SelectFrom(words.Entity())->Select(words.word())->Select(words.verse_info()));
        FEntries.reserve(static_cast<size_t>(rows->GetCount()));
        for (int32_t r = 0; r < rows->GetCount(); ++r) {
            const auto row = rows->GetItem(r);
            // The verse keys stay encoded until a term matches the word, so building the index
            // decodes none of them.
            FEntries.push_back({Folded(row->GetByIndex(0).GetAsString()), row->GetByIndex(1).GetAsBytes()});
        }
        std::sort(FEntries.begin(), FEntries.end(),
                  [](const TEntry& A, const TEntry& B) { return A.Word < B.Word; });
    }

    // Appends the verse keys of every word the term matches.
    void Find(const TBibleSearchTerm& Term, std::vector<int32_t>& Keys) const {
        const std::u16string text = Folded(Term.Text);
        const auto add = [&](const TEntry& E) {
            const std::vector<int32_t> keys = CRBlob::DecodeInt32s(E.VerseInfo);
            Keys.insert(Keys.end(), keys.begin(), keys.end());
        };
        // Words that begin with the text stand together in the sorted list, from lower_bound on.
        // For "lov" the walk covers "love" and "loved" and ends at "low". Equals walks the same
        // run but takes only words of the same length, which includes several entries that fold to
        // one word, such as "Lord" and "LORD".
        if (Term.Op == TStrOp::Equals || Term.Op == TStrOp::StartsWith) {
            auto it = std::lower_bound(FEntries.begin(), FEntries.end(), text,
                                       [](const TEntry& E, const std::u16string& T) { return E.Word < T; });
            for (; it != FEntries.end() && it->Word.starts_with(text); ++it)
                if (Term.Op == TStrOp::StartsWith || it->Word.size() == text.size())
                    add(*it);
            return;
        }
        // The sort order does not help with endings or inner text, so every word is tested; an
        // operator other than EndsWith counts as "contains" here.
        for (const TEntry& e : FEntries)
            if (Term.Op == TStrOp::EndsWith ? e.Word.ends_with(text)
                                            : e.Word.find(text) != std::u16string::npos)
                add(e);
    }

private:
    struct TEntry {
        std::u16string Word;
        TBytes VerseInfo;
    };
    static std::u16string Folded(std::u16string Text) {
        for (char16_t& c : Text)
            c = FoldAsciiChar(c);
        return Text;
    }
    std::vector<TEntry> FEntries;
};

class TBibleText final : public IBibleText {
public:
    TBibleText(std::shared_ptr<IAppDataAccess> Data, std::shared_ptr<IBibleCatalog> Catalog,
               std::shared_ptr<IWordWrapBuilder> WrapBuilder)
        : FData(std::move(Data)), FCatalog(std::move(Catalog)), FWrapBuilder(std::move(WrapBuilder)) {}

    // The handler holds the gate and not this object, so it may outlive the service. It runs with
    // the gate's mutex held, and that mutex is not recursive: nothing OnCatalogChanges calls may
    // deliver another change on the same thread.
    void Subscribe() {
        FCatalog->GetOnChange()->Add(FChangeSub,
                                     [gate = FGate](std::span<const TBibleCatalogChange> Changes) {
                                         std::lock_guard lock(gate->Mutex);
                                         if (gate->Text)
                                             gate->Text->OnCatalogChanges(Changes);
                                     });
    }
    // Taking the mutex waits for a handler that is running, and later ones find a null Text. The
    // mutex is released before the subscription goes, so a handler waiting at the gate can still
    // finish.
    ~TBibleText() override {
        {
            std::lock_guard lock(FGate->Mutex);
            FGate->Text = nullptr;
        }
        FChangeSub.reset();
    }

    // The whole book is read on a miss and the verse is cut from it afterwards. The local pointer
    // keeps the book alive once the lock is released, even if another thread clears the cache
    // meanwhile.
    std::u16string GetText(const TScriptureRef& Ref) override {
        const auto translation = FCatalog->GetTranslation(Ref.FTranslation);
        if (!translation)
            return {};
        std::shared_ptr<const std::u16string> text;
        {
            std::shared_lock lock(FLock);
            if (Ref.FTranslation < FBooks.size())
                text = FBooks[Ref.FTranslation].Find(Ref.FBookNo);
        }
        if (!text) {
            auto read = std::make_shared<const std::u16string>(
                ReadBookText(*FData, translation->FFileName, Ref.FBookNo));
            // An empty book is not cached, so the next call reads the file again.
            if (read->empty())
                return {};
            text = read;
            std::unique_lock lock(FLock);
            if (FBooks.size() <= Ref.FTranslation)
                FBooks.resize(Ref.FTranslation + 1u);
            FBooks[Ref.FTranslation].Add(Ref.FBookNo, std::move(read));
        }
        return BookVerseText(*text, Ref, translation->FHeader.AbbrevName);
    }

    // An unknown book number reaches the shared empty book and so gives an empty name.
    std::u16string GetBookName(const TScriptureRef& Ref, bool WantAbbrev) override {
        const auto translation = FCatalog->GetTranslation(Ref.FTranslation);
        if (!translation)
            return {};
        const TBibleBook& book = translation->Book(Ref.FBookNo);
        return WantAbbrev ? book.FAbbrevName : book.FName;
    }

    std::u16string GetReference(const TScriptureRef& Ref, bool WantAbbrev,
                                std::u16string_view Translation) override {
        return FormatScriptureRef(GetBookName(Ref, WantAbbrev), Ref.FChapterNo, Ref.FVerseNo, -1,
                                  Translation);
    }

    TWordWrapLists GetWordWrapForTranslation(int32_t Translation, std::u16string_view FontName,
                                             double FontSize, float Scale) override {
        const auto translation = FCatalog->GetTranslation(Translation);
        if (!translation)
            return {};
        return WrapsOf(*translation, FontName, FontSize, Scale);
    }

    // Gives one list per visible row, in the same order; rows of an unknown translation keep an
    // empty list. The ids must ascend within a run of rows of one translation, because the cursor
    // moves only forward until the translation changes.
    TWordWrapLists GetWordWrapForRow(std::span<const TScriptureID> VisibleIDs, std::u16string_view FontName,
                                     double FontSize, float Scale) override {
        TWordWrapLists result(VisibleIDs.size());
        // Being an lvalue of the same type as FScriptureIDs, it lets the reference below bind
        // without copying the id vector for each row.
        static const std::vector<TScriptureID> NoIDs;
        std::shared_ptr<const TBibleTranslation> translation;
        TWordWrapLists lists;
        int32_t current = -1;
        size_t cursor = 0;
        for (size_t i = 0; i < VisibleIDs.size(); ++i) {
            const int32_t translationID = ScriptureIDToRef(VisibleIDs[i]).FTranslation;
            if (translationID != current) {
                current = translationID;
                translation = FCatalog->GetTranslation(translationID);
                lists = translation ? WrapsOf(*translation, FontName, FontSize, Scale) : TWordWrapLists{};
                cursor = 0;
            }
            const std::vector<TScriptureID>& ids = translation ? translation->FScriptureIDs : NoIDs;
            // Wrap lists run parallel to the translation's sorted ids, so the position of an id is
            // the position of its list. With ids 10, 20, 30 and visible rows 20 and 30, the cursor
            // goes to 1 and then to 2.
            while (cursor < ids.size() && ids[cursor].FValue < VisibleIDs[i].FValue)
                ++cursor;
            if (cursor < lists.size())
                result[i] = lists[cursor];
        }
        return result;
    }

    // Collects the keys of each term first, then intersects them. Aborted is asked between terms
    // and not within the pass over the words, so a cancelled search still finishes the term it is
    // on.
    std::vector<int32_t> FindVerses(int32_t Translation, std::span<const TBibleSearchTerm> Terms,
                                    const std::function<bool()>& Aborted) override {
        const auto translation = Terms.empty() ? nullptr : FCatalog->GetTranslation(Translation);
        if (!translation)
            return {};
        const std::shared_ptr<const TWordIndex> index = WordIndexOf(*translation);
        std::vector<std::vector<int32_t>> found(Terms.size());
        for (size_t t = 0; t < Terms.size(); ++t) {
            if (Aborted && Aborted())
                return {};
            index->Find(Terms[t], found[t]);
        }
        std::vector<int32_t> answer;
        for (size_t t = 0; t < Terms.size(); ++t) {
            if (Aborted && Aborted())
                return {};
            std::sort(found[t].begin(), found[t].end());
            // A verse holding two words the term matches is found once.
            found[t].erase(std::unique(found[t].begin(), found[t].end()), found[t].end());
            // Both inputs of set_intersection must be sorted, which the steps above ensure. Keys
            // {8, 4, 8} become {4, 8}; a second term with {8, 12} leaves {8}. A single term passes
            // through the same steps, so its answer is ascending without repeats too.
            if (t == 0) {
                answer = std::move(found[0]);
            } else {
                std::vector<int32_t> both;
                std::set_intersection(answer.begin(), answer.end(), found[t].begin(), found[t].end(),
                                      std::back_inserter(both));
                answer = std::move(both);
            }
            if (answer.empty())
                return {};
        }
        return answer;
    }

    // The catalog is asked before FLock is taken, so the exclusive lock covers only the clearing
    // of the slots.
    void ReleaseUnused(const TTranslationSet& Displayed) override {
        std::vector<size_t> noted;
        std::vector<TFilePath> files;
        const int32_t count = FCatalog->GetCount();
        for (int32_t i = 0; i < count && i <= 255; ++i) {
            TInstalledBible item;
            if (!Displayed[static_cast<size_t>(i)] && FCatalog->TryGetItem(i, item)) {
                noted.push_back(static_cast<size_t>(i));
                files.push_back(item.FileName);
            }
        }
        if (noted.empty())
            return;
        {
            std::unique_lock lock(FLock);
            // Slots are emptied and not erased, since the position is the translation id. A search
            // under way keeps its word index through its own shared pointer.
            for (size_t i : noted) {
                if (i < FBooks.size())
                    FBooks[i] = {};
                if (i < FWraps.size())
                    FWraps[i] = {};
                if (i < FWordIndexes.size())
                    FWordIndexes[i] = nullptr;
            }
        }
        // The predicate owns a copy of the paths and does not depend on this call's locals.
        FData->PurgeConnections([files](const TFilePath& Path) {
            return std::any_of(files.begin(), files.end(),
                               [&](const TFilePath& F) { return F.Equals(Path); });
        });
    }

private:
    // The translation's word table, read once and searched in memory: the file's own index on the
    // word (idx_words_word) answers only case-sensitive comparisons, and terms match without
    // ASCII letter case, so every query would read all of the table.
    std::shared_ptr<const TWordIndex> WordIndexOf(const TBibleTranslation& Translation) {
        const auto id = static_cast<size_t>(Translation.FHeader.Translation);
        {
            std::shared_lock lock(FLock);
            if (id < FWordIndexes.size() && FWordIndexes[id])
                return FWordIndexes[id];
        }
        auto index = std::make_shared<const TWordIndex>(*FData, Translation.FFileName);
        std::unique_lock lock(FLock);
        if (FWordIndexes.size() <= id)
            FWordIndexes.resize(id + 1);
        // If another thread stored its index first, that one stays and this one is discarded, so
        // later callers share a single index.
        if (!FWordIndexes[id])
            FWordIndexes[id] = std::move(index);
        return FWordIndexes[id];
    }

    // Keeps one list per translation: asking with another font, size or scale replaces the former
    // one. The size check refuses a list that does not have one entry for each verse id.
    TWordWrapLists WrapsOf(const TBibleTranslation& Translation, std::u16string_view FontName,
                           double FontSize, float Scale) {
        if (!FWrapBuilder)
            return {};
        const TWordWrapInputs inputs =
            MakeWordWrapInputs(Translation, *FWrapBuilder, FontName, FontSize, Scale);
        const auto id = static_cast<size_t>(Translation.FHeader.Translation);
        {
            std::shared_lock lock(FLock);
            if (id < FWraps.size() && FWraps[id].Inputs == inputs &&
                FWraps[id].List.size() == Translation.FScriptureIDs.size())
                return FWraps[id].List;
        }
        // FLock must not be held here: the callback runs GetText, which locks FLock itself, and a
        // shared_mutex must not be locked again by a thread that already owns it.
        TWordWrapLists lists = GetCachedWordWraps(
            *FData, Translation, [this](const TScriptureRef& Ref) { return GetText(Ref); }, *FWrapBuilder,
            inputs);
        std::unique_lock lock(FLock);
        if (FWraps.size() <= id)
            FWraps.resize(id + 1);
        FWraps[id] = {inputs, lists};
        return lists;
    }

    // Connections are purged before a refresh, while the catalog can still name its files. The
    // caches go afterwards, because they are found by id alone and could not tell that an id now
    // means another file.
    void OnCatalogChanges(std::span<const TBibleCatalogChange> Changes) {
        const auto has = [&](TBibleCatalogChangeKind Kind) {
            return std::any_of(Changes.begin(), Changes.end(), [&](const auto& C) { return C.Kind == Kind; });
        };
        if (has(TBibleCatalogChangeKind::BeforeRefresh)) {
            std::vector<TFilePath> files;
            for (int32_t i = 0, count = FCatalog->GetCount(); i < count; ++i) {
                TInstalledBible item;
                if (FCatalog->TryGetItem(i, item))
                    files.push_back(item.FileName);
            }
            FData->PurgeConnections([files](const TFilePath& Path) {
                return std::any_of(files.begin(), files.end(),
                                   [&](const TFilePath& F) { return F.Equals(Path); });
            });
        }
        if (has(TBibleCatalogChangeKind::AfterRefresh)) {
            std::unique_lock lock(FLock);
            FBooks.clear();
            FWraps.clear();
            FWordIndexes.clear();
        }
    }

    const std::shared_ptr<IAppDataAccess> FData;
    const std::shared_ptr<IBibleCatalog> FCatalog;
    const std::shared_ptr<IWordWrapBuilder> FWrapBuilder;
    // Guards the vectors and not what they point to: book texts and word indexes are const once
    // stored and are used without the lock.
    std::shared_mutex FLock;
    std::vector<TBookTexts> FBooks;                              // by translation id; guarded by FLock
    std::vector<std::shared_ptr<const TWordIndex>> FWordIndexes; // by translation id; guarded by FLock
    std::vector<TWrapList> FWraps;                               // by translation id; guarded by FLock
    std::shared_ptr<ISubscription> FChangeSub;
    // Lives apart from the service so that the handler can check, under Mutex, whether the service
    // still exists.
    struct TGate {
        std::mutex Mutex;
        TBibleText* Text = nullptr;
    };
    const std::shared_ptr<TGate> FGate = std::make_shared<TGate>();

public:
    // Needs no lock because it runs before Subscribe, when no handler can reach the gate yet.
    void OpenGate() { FGate->Text = this; }
};

} // namespace

// Takes the upper half of the id and clears its two lowest bits: an upper half of 0x01020307 gives
// the key 0x01020304.
int32_t VerseKey(TScriptureID ID) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ID.FValue) >> 32) & ~3u);
}

// Offset and length count UTF-16 units of the decoded book, and negative values count as 0. In a
// text of 100 units, offset 90 with length 20 gives the last 10.
std::u16string BookVerseText(std::u16string_view BookText, const TScriptureRef& Ref,
                             std::u16string_view Abbrev) {
    const auto offset = static_cast<size_t>(std::max(Ref.FOffset, 0));
    if (offset >= BookText.size())
        return {};
    std::u16string verse(BookText.substr(offset, static_cast<size_t>(std::max(Ref.FVerseLength, 0))));
    // Brackets go only after the cut, because the offset and length count them.
    if (Abbrev == u"KJV")
        std::erase_if(verse, [](char16_t C) { return C == u'[' || C == u']'; });
    return verse;
}

std::u16string DecodeBookStream(const TBytes& Stream) {
    if (Stream.empty())
        return {};
    // The two leading bytes are dropped after unpacking, so they belong to the unpacked data. The
    // size check keeps the subtraction below from wrapping around.
    const TBytes bytes = UnpackBlob(Stream, BookUnpackLimit);
    if (bytes.size() < 2)
        return {};
    return KTStr::FromUTF8(
        std::string_view(reinterpret_cast<const char*>(bytes.data()) + 2, bytes.size() - 2));
}

std::shared_ptr<IBibleText> NewBibleText(std::shared_ptr<IAppDataAccess> Data,
                                         std::shared_ptr<IBibleCatalog> Catalog,
                                         std::shared_ptr<IWordWrapBuilder> WrapBuilder) {
    auto text = std::make_shared<TBibleText>(std::move(Data), std::move(Catalog), std::move(WrapBuilder));
    // The gate opens first; a change arriving between the two calls in the other order would be
    // ignored.
    text->OpenGate();
    text->Subscribe();
    return text;
}
