#pragma once
// Typed scripture references matched part by part (translation, book, chapter, verse, last verse)
// against the verses a list shows, and the ordering of such lists.
#include "data/scripture/CR.BibleCatalog.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

struct TBibleMatch {
    bool Found = false;
    std::u16string Name; // translation and book matches: the name that matched
    TScriptureRef Ref;
};

enum class TBibleSortOrder : uint8_t { Ascending, Descending };
enum class TBibleSortField : uint8_t { Book, Translation };

class IBibleLookup {
public:
    virtual ~IBibleLookup() = default;
    using TIDs = std::span<const TScriptureID>;
    virtual TBibleMatch MatchTranslation(std::u16string_view Partial, const TScriptureRef& Ref,
                                         TIDs VisibleIDs) = 0;
    virtual TBibleMatch MatchBook(std::u16string_view Partial, const TScriptureRef& Ref, TIDs VisibleIDs) = 0;
    virtual TBibleMatch MatchChapter(std::u16string_view Partial, const TScriptureRef& Ref, TIDs VisibleIDs,
                                     TBibleSortOrder Order) = 0;
    virtual TBibleMatch MatchVerse(std::u16string_view Partial, const TScriptureRef& Ref, TIDs VisibleIDs,
                                   TBibleSortOrder Order) = 0;
    virtual TBibleMatch MatchThruVerse(std::u16string_view Partial, const TScriptureRef& Ref, TIDs VisibleIDs,
                                       TBibleSortOrder Order) = 0;
    // Moves each row's word-wrap list along with its id.
    virtual void Sort(std::vector<TScriptureID>& IDs, std::vector<TBytes>& Wraps, TBibleSortField Field,
                      TBibleSortOrder Order) = 0;
    virtual int32_t FindIndex(const TScriptureRef& Ref, TIDs VisibleIDs, TBibleSortField Field,
                              TBibleSortOrder Order) = 0;
};

std::shared_ptr<IBibleLookup> NewBibleLookup(std::shared_ptr<IBibleCatalog> Catalog);
