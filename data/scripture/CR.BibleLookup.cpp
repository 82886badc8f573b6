/*
 * Matches partly typed translation names, book names, chapters and verses against a list of
 * visible scripture ids, and sorts that list or finds a reference in it. The ids are compared by
 * bit fields, so the comparers choose how much of a reference counts. The binary search needs the
 * list in the order of its comparer, which is why callers pass their sort order along. A match
 * first tries the current reference and turns to the visible ids when that doesn't fit. Names and
 * verse counts come from the catalog.
 */
#include "data/scripture/CR.BibleLookup.h"

#include "base/core/KT.Utf8.h"
#include "base/i18n/KT.Collator.h"
#include "base/types/KT.TypeEx.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Cuts out bits Low to High, both included: 42 to 56 shifts by 42 and keeps 15 bits. The shift is
// done unsigned, so a set top bit isn't smeared into the result. As used below, translation is 57
// to 63, book 50 to 56, chapter 42 to 49 and verse 34 to 41.
int64_t Field(TScriptureID ID, int Low, int High) {
    const uint64_t bits = static_cast<uint64_t>(ID.FValue) >> Low;
    return static_cast<int64_t>(bits & ((uint64_t{1} << (High - Low + 1)) - 1));
}
// Reduces the 64-bit difference to -1, 0 or 1 before it is narrowed to 32 bits, where a plain cast
// could lose the sign.
int32_t Sign(int64_t V) {
    return V < 0 ? -1 : V > 0 ? 1 : 0;
}
// Ignores translation and verse, so the same chapter in two translations compares equal.
int32_t CompareBookChapter(TScriptureID A, TScriptureID B) {
    return Sign(Field(A, 42, 56) - Field(B, 42, 56));
}
int32_t CompareBookChapterVerse(TScriptureID A, TScriptureID B) {
    return Sign(Field(A, 34, 56) - Field(B, 34, 56));
}
int32_t CompareTranBookChapter(TScriptureID A, TScriptureID B) {
    return Sign(Field(A, 42, 63) - Field(B, 42, 63));
}

using TCompare = std::function<int32_t(TScriptureID, TScriptureID)>;

// Finds the first entry equal to Key. In 10, 20, 20, 30, 40 the key 20 narrows to mid 0, and the
// check of the next entry gives index 1. Key 25 is absent: the answer is -1, or with Nearest index
// 2, the entry before the gap. IDs must be sorted by C.
int32_t Search(std::span<const TScriptureID> IDs, const TCompare& C, TScriptureID Key, bool Nearest) {
    const auto n = static_cast<int32_t>(IDs.size());
    if (n == 0)
        return -1;
    int32_t lo = 0, hi = n - 1, mid = hi / 2;
    while (lo + 1 < hi) {
        if (C(IDs[static_cast<size_t>(mid)], Key) < 0)
            lo = mid;
        else
            hi = mid;
        mid = lo + (hi - lo) / 2;
    }
    const auto at = [&](int32_t I) { return IDs[static_cast<size_t>(I)]; };
    // The loop stops with two neighbours left, so the entry after mid still has to be looked at.
    // If both are equal the earlier one wins, which keeps the result at the first of a run.
    if (mid + 1 < n && C(at(mid + 1), Key) == 0)
        return C(at(mid), at(mid + 1)) == 0 ? mid : mid + 1;
    if (Nearest)
        return mid;
    return C(at(mid), Key) == 0 ? mid : -1;
}

// Empty text, text that isn't a number and values beyond 32 bits give false and leave Value as it
// was.
bool ToNumber(std::u16string_view Text, int32_t& Value) {
    int64_t v = 0;
    if (Text.empty() || !KTType::TryStrToInt64(Text, v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    Value = static_cast<int32_t>(v);
    return true;
}

// Only one period goes: "1. Sam." becomes "1 Sam.".
std::u16string WithoutFirstPeriod(std::u16string_view Text) {
    std::u16string s(Text);
    if (const size_t dot = s.find(u'.'); dot != std::u16string::npos)
        s.erase(dot, 1);
    return s;
}

class TBibleLookup final : public IBibleLookup {
public:
    explicit TBibleLookup(std::shared_ptr<IBibleCatalog> Catalog)
        : FCatalog(std::move(Catalog)),
          FExact(NewCollator(TICULocaleID::Root(), false, {TCollatorOption::IgnoreCase})),
          FFolded(NewCollator(TICULocaleID::Root(), false,
                              {TCollatorOption::IgnoreCase, TCollatorOption::IgnoreAccents})) {}

    TBibleMatch MatchTranslation(std::u16string_view Partial, const TScriptureRef& Ref,
                                 TIDs VisibleIDs) override {
        TBibleMatch match{false, {}, Ref};
        if (TranslationName(Ref.FTranslation, Partial, match.Name)) {
            match.Found = true;
            return match;
        }
        int32_t previous = 0;
        for (TScriptureID id : VisibleIDs) {
            const int32_t t = static_cast<int32_t>(Field(id, 57, 63));
            // Skips repeats that stand next to each other. In a list ordered by book a translation
            // comes up again and is tested again, which costs time but doesn't change the result.
            if (t == previous)
                continue;
            previous = t;
            if (TranslationName(t, Partial, match.Name)) {
                match.Found = true;
                match.Ref = ScriptureIDToRef(id);
                return match;
            }
        }
        return match;
    }

    TBibleMatch MatchBook(std::u16string_view Partial, const TScriptureRef& Ref, TIDs VisibleIDs) override {
        TBibleMatch match{false, {}, Ref};
        std::u16string name;
        // Only a full score of 4 keeps the current reference outright. With a lower score the
        // visible ids decide, and the current book has to win there like the others.
        if (BookScore(Ref.FTranslation, Ref.FBookNo, Partial, name) == 4)
            return {true, name, Ref};
        int32_t best = 0;
        int64_t previous = 0;
        for (TScriptureID id : VisibleIDs) {
            const int64_t pair = Field(id, 50, 63);
            if (pair == previous)
                continue;
            previous = pair;
            const TScriptureRef ref = ScriptureIDToRef(id);
            const int32_t score = BookScore(ref.FTranslation, ref.FBookNo, Partial, name);
            // Strictly greater, so the first of several equally good books is kept. Nothing beats
            // 4, so the scan can stop there.
            if (score > best) {
                best = score;
                match = {true, name, ref};
                if (score == 4)
                    break;
            }
        }
        return match;
    }

    TBibleMatch MatchChapter(std::u16string_view Partial, const TScriptureRef& Ref, TIDs VisibleIDs,
                             TBibleSortOrder Order) override {
        TBibleMatch match{false, {}, Ref};
        int32_t n = 0;
        if (!ToNumber(Partial, n))
            return match;
        // The chapter already shown counts as found without a search, and the reference comes back
        // unchanged.
        if (n == Ref.FChapterNo) {
            match.Found = true;
            return match;
        }
        const auto translation = n > 0 ? FCatalog->GetTranslation(Ref.FTranslation) : nullptr;
        if (translation)
            if (const auto hit = Probe(Partial, n, Ref, VisibleIDs, Order, true, *translation)) {
                match.Found = true;
                match.Ref = ScriptureIDToRef(*hit);
            }
        return match;
    }

    TBibleMatch MatchVerse(std::u16string_view Partial, const TScriptureRef& Ref, TIDs VisibleIDs,
                           TBibleSortOrder Order) override {
        TBibleMatch match{false, {}, Ref};
        int32_t n = 0;
        if (!ToNumber(Partial, n))
            return match;
        if (n == Ref.FVerseNo) {
            match.Found = true;
            return match;
        }
        if (const auto hit = VerseHit(Partial, n, Ref, VisibleIDs, Order)) {
            match.Found = true;
            match.Ref = ScriptureIDToRef(*hit);
        }
        return match;
    }

    TBibleMatch MatchThruVerse(std::u16string_view Partial, const TScriptureRef& Ref, TIDs VisibleIDs,
                               TBibleSortOrder Order) override {
        TBibleMatch match{false, {}, Ref};
        int32_t n = 0;
        if (!ToNumber(Partial, n))
            return match;
        // A FThruVerse of 0 stands for no end verse, so a typed 0 must not match it.
        if (Ref.FThruVerse != 0 && n == Ref.FThruVerse) {
            match.Found = true;
            return match;
        }
        if (const auto hit = VerseHit(Partial, n, Ref, VisibleIDs, Order)) {
            match.Found = true;
            // Takes over just the verse number of the hit; the rest of the reference, its start
            // verse included, stays.
            match.Ref.FThruVerse = ScriptureIDToRef(*hit).FVerseNo;
        }
        return match;
    }

    void Sort(std::vector<TScriptureID>& IDs, std::vector<TBytes>& Wraps, TBibleSortField SortField,
              TBibleSortOrder Order) override {
        if (IDs.empty())
            return;
        // Sorts positions instead of the ids, so that the same order can be applied to Wraps,
        // whose entry i goes with id i.
        std::vector<size_t> order(IDs.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::vector<std::u16string> abbrevs(IDs.size());
        // Fetched once per id up front, as GetItems locks the catalog and copies a whole record,
        // too much for each comparison.
        for (size_t i = 0; i < IDs.size(); ++i)
            abbrevs[i] = FCatalog->GetItems(static_cast<int32_t>(Field(IDs[i], 57, 63))).Header.AbbrevName;
        const auto compare = [&](size_t A, size_t B) {
            int32_t r = 0;
            const int32_t byName = Sign(FExact->Compare(abbrevs[A], abbrevs[B]));
            const int32_t byRef = CompareBookChapterVerse(IDs[A], IDs[B]);
            // The key not chosen breaks ties of the chosen one. Descending turns the final result
            // round, so the tie-breaker is reversed as well. Entries equal in both come out in no
            // fixed order.
            r = SortField == TBibleSortField::Translation ? (byName != 0 ? byName : byRef)
                                                          : (byRef != 0 ? byRef : byName);
            return Order == TBibleSortOrder::Descending ? -r : r;
        };
        std::sort(order.begin(), order.end(), [&](size_t A, size_t B) { return compare(A, B) < 0; });
        std::vector<TScriptureID> ids(IDs.size());
        std::vector<TBytes> wraps = Wraps;
        for (size_t i = 0; i < order.size(); ++i) {
            ids[i] = IDs[order[i]];
            if (i < Wraps.size() && order[i] < Wraps.size())
                wraps[i] = std::move(Wraps[order[i]]);
        }
        IDs = std::move(ids);
        if (Wraps.size() == IDs.size())
            Wraps = std::move(wraps);
    }

    int32_t FindIndex(const TScriptureRef& Ref, TIDs VisibleIDs, TBibleSortField SortField,
                      TBibleSortOrder Order) override {
        TCompare compare;
        if (SortField == TBibleSortField::Book)
            compare = [](TScriptureID A, TScriptureID B) {
                if (const int32_t r = CompareBookChapter(A, B))
                    return r;
                // Lets a passage stand for the verses it spans. With A at verse 4 and a span of 3,
                // a B at verse 6 compares as equal, since 4 < 6 and 6 <= 7; a B at verse 8 does
                // not.
                const int64_t va = Field(A, 34, 41), sa = Field(A, 29, 33), vb = Field(B, 34, 41);
                return va < vb && vb <= va + sa ? 0 : Sign(va - vb);
            };
        else
            compare = CompareTranBookChapter;
        // Swapping the arguments reverses the order. The lambda needs its own copy of the old
        // comparer, since by reference it would end up calling itself.
        if (Order == TBibleSortOrder::Descending)
            compare = [inner = compare](TScriptureID A, TScriptureID B) { return inner(B, A); };
        return Search(VisibleIDs, compare, Ref.ToScriptureID(), false);
    }

private:
    // Tries the abbreviation before the full name, ignoring case and accents. An empty Partial
    // accepts the abbreviation at once. Name is written only on success.
    bool TranslationName(int32_t Translation, std::u16string_view Partial, std::u16string& Name) {
        TInstalledBible item;
        if (!FCatalog->TryGetItem(Translation, item))
            return false;
        for (const std::u16string* name : {&item.Header.AbbrevName, &item.Header.Name})
            if (Partial.empty() || FFolded->ComparePrefix(*name, Partial) == 0) {
                Name = *name;
                return true;
            }
        return false;
    }

    // Ranks how a book fits: 4 and 3 for its name, 2 and 1 for its alternative name, the higher of
    // each pair with accents and periods respected. Empty text, a translation that can't be loaded
    // or a book it lacks gives 0 and an empty Name.
    int32_t BookScore(int32_t Translation, int32_t BookNo, std::u16string_view Partial,
                      std::u16string& Name) {
        Name.clear();
        const auto translation = Partial.empty() ? nullptr : FCatalog->GetTranslation(Translation);
        if (!translation)
            return 0;
        const TBibleBook& book = translation->Book(BookNo);
        if (book.FBookNo == 0)
            return 0;
        // A typed "1. Sa" becomes "1 Sa" and so fits "1 Samuel" with score 3. Text ending in a
        // period leaves this empty, and as begins refuses an empty prefix, only scores 4 and 2
        // remain possible.
        const std::u16string dotless =
            Partial.back() == u'.' ? std::u16string() : WithoutFirstPeriod(Partial);
        const auto begins = [&](const ICollator& C, std::u16string_view Text, std::u16string_view Prefix) {
            return !Prefix.empty() && C.ComparePrefix(Text, Prefix) == 0;
        };
        if (begins(*FExact, book.FName, Partial))
            return Name = book.FName, 4;
        if (begins(*FFolded, WithoutFirstPeriod(book.FName), dotless))
            return Name = book.FName, 3;
        if (begins(*FExact, book.FAltName, Partial))
            return Name = book.FAltName, 2;
        if (begins(*FFolded, WithoutFirstPeriod(book.FAltName), dotless))
            return Name = book.FAltName, 1;
        return 0;
    }

    // Numbers of 0 or less end here, before a translation is loaded.
    std::optional<TScriptureID> VerseHit(std::u16string_view Partial, int32_t N, const TScriptureRef& Ref,
                                         TIDs VisibleIDs, TBibleSortOrder Order) {
        const auto translation = N > 0 ? FCatalog->GetTranslation(Ref.FTranslation) : nullptr;
        if (!translation)
            return std::nullopt;
        return Probe(Partial, N, Ref, VisibleIDs, Order, false, *translation);
    }

    // Chapters (or verses) N, then 10N, 20N, ... within the book's chapters (the chapter's verses).
    std::optional<TScriptureID> Probe(std::u16string_view Partial, int32_t N, const TScriptureRef& Ref,
                                      TIDs VisibleIDs, TBibleSortOrder Order, bool Chapters,
                                      const TBibleTranslation& Translation) {
        const int32_t limit = Chapters ? Translation.ChapterCount(Ref.FBookNo)
                                       : Translation.VerseCount(Ref.FBookNo, Ref.FChapterNo);
        TCompare compare = Chapters ? TCompare(CompareBookChapter) : TCompare(CompareBookChapterVerse);
        if (Order == TBibleSortOrder::Descending)
            compare = [inner = compare](TScriptureID A, TScriptureID B) { return inner(B, A); };
        // Confirms a candidate, as the search only gives a neighbour. The book must agree, for
        // verses the chapter too, and the number must begin with the typed text: "1" accepts 12,
        // while "05" doesn't accept 5. The translation isn't compared.
        const auto hit = [&](size_t I, const TScriptureRef& Probe) {
            if (I >= VisibleIDs.size())
                return false;
            const TScriptureRef ref = ScriptureIDToRef(VisibleIDs[I]);
            if (ref.FBookNo != Probe.FBookNo || (!Chapters && ref.FChapterNo != Probe.FChapterNo))
                return false;
            const std::u16string number =
                KTStr::FromUTF8(std::to_string(Chapters ? ref.FChapterNo : ref.FVerseNo));
            return number.size() >= Partial.size() &&
                   KTStr::Same(number.substr(0, Partial.size()), Partial, TStrFold::Unicode);
        };
        // With N = 3 and a limit of 50 this probes 3 and 30 and stops at 60. The round numbers
        // lead to entries such as 31 when 3 itself isn't visible. N is tried even above the limit,
        // and 64 bits keep the product from overflowing.
        for (int64_t k = 0, number = N; k == 0 || number <= limit; ++k, number = int64_t{10} * N * k) {
            // The number is cut to 8 bits, so 300 probes as 44; the text comparison in hit then
            // rejects 44 for "300".
            TScriptureRef probe = Ref;
            (Chapters ? probe.FChapterNo : probe.FVerseNo) = static_cast<uint8_t>(number & 0xFF);
            const int32_t i = Search(VisibleIDs, compare, probe.ToScriptureID(), true);
            if (i >= 0) {
                // For a missing number the search may stop just before the gap, so the entry after
                // it is tried as well.
                if (hit(static_cast<size_t>(i), probe))
                    return VisibleIDs[static_cast<size_t>(i)];
                if (hit(static_cast<size_t>(i) + 1, probe))
                    return VisibleIDs[static_cast<size_t>(i) + 1];
            }
            // With N = 0 the number would stay 0 and the loop would never end.
            if (N <= 0)
                break;
        }
        return std::nullopt;
    }

    const std::shared_ptr<IBibleCatalog> FCatalog;
    // Respects accents and ignores case; used for the higher book scores and for sorting
    // abbreviations.
    const std::shared_ptr<ICollator> FExact;
    const std::shared_ptr<ICollator> FFolded;
};

} // namespace

std::shared_ptr<IBibleLookup> NewBibleLookup(std::shared_ptr<IBibleCatalog> Catalog) {
    return std::make_shared<TBibleLookup>(std::move(Catalog));
}
