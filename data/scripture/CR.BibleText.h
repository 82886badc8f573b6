#pragma once
// The verse-text service: verse texts, book names and references of installed translations, the
// verses that hold search words, and the word-wrap lists of a translation or of visible rows.
// It keeps the books read (up to a bound) and the word-wrap lists of each translation; the caches
// are dropped after a catalog refresh, or for translations no longer shown.
#include "data/scripture/CR.BibleCatalog.h"
#include "data/scripture/CR.BibleWordWrap.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct TBibleSearchTerm {
    std::u16string Text;
    TStrOp Op = TStrOp::Equals;
};

// The verse key of a verse id: translation, book, chapter and verse in the upper 30 bits.
int32_t VerseKey(TScriptureID ID);

class IBibleText : public virtual IInterface {
public:
    virtual ~IBibleText() = default;
    virtual std::u16string GetText(const TScriptureRef& Ref) = 0;
    virtual std::u16string GetBookName(const TScriptureRef& Ref, bool WantAbbrev) = 0;
    virtual std::u16string GetReference(const TScriptureRef& Ref, bool WantAbbrev,
                                        std::u16string_view Translation) = 0;
    virtual TWordWrapLists GetWordWrapForTranslation(int32_t Translation, std::u16string_view FontName,
                                                     double FontSize, float Scale) = 0;
    virtual TWordWrapLists GetWordWrapForRow(std::span<const TScriptureID> VisibleIDs,
                                             std::u16string_view FontName, double FontSize, float Scale) = 0;
    // The verse keys of the verses that match every term, ascending (a single term keeps
    // duplicates); empty when Aborted answers true.
    virtual std::vector<int32_t> FindVerses(int32_t Translation, std::span<const TBibleSearchTerm> Terms,
                                            const std::function<bool()>& Aborted) = 0;
    virtual void ReleaseUnused(const TTranslationSet& Displayed) = 0;
};

// WrapBuilder may be null: the word-wrap operations then answer nothing.
std::shared_ptr<IBibleText> NewBibleText(std::shared_ptr<IAppDataAccess> Data,
                                         std::shared_ptr<IBibleCatalog> Catalog,
                                         std::shared_ptr<IWordWrapBuilder> WrapBuilder);

// The verse Ref locates in its book's text, clipped at the end; the brackets of the "KJV" text go.
std::u16string BookVerseText(std::u16string_view BookText, const TScriptureRef& Ref,
                             std::u16string_view Abbrev);
// The text of a book from its "stream" value: packed or not, two leading bytes, then UTF-8.
std::u16string DecodeBookStream(const TBytes& Stream);
