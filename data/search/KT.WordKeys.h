#pragma once
// The keyword index of the library: the words of every song, media item, presentation, theme and
// shape, each with the mask of the fields it occurs in, kept in the key database of its kind
// (tables word_list and word_key). Writers replace, update and delete an item's keys; searches run
// one query per word over the key tables and intersect the items in memory; collection rules are
// answered from the same tables where they can be, and by one query on the library table otherwise.
//
// Words and rule values reach SQL only as bound parameters, and a rule's column only as the
// library's field table spells it.
#include "base/settings/KT.SelectorData.h"
#include "data/core/KT.DataObj.h"
#include "data/core/KT.DataSource.h"
#include "data/models/CR.PresentationDefs.h"
#include "data/models/Keys_Model.h"
#include "data/models/Resource_Model.h"
#include "data/search/KT.SearchUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TktBaseDataSet;
class TktInt64List;
class TktThread;

// A column of the library table and the key mask its words carry.
struct TktWordKeyFieldAndMask {
    std::u16string Field;
    int32_t Mask = 0;
};

struct TktWordKeyTextAndMask {
    std::u16string Text;
    int32_t Mask = 0;
    static TktWordKeyTextAndMask Create(std::u16string AText, int32_t AMask) {
        return {std::move(AText), AMask};
    }
};

// Rich text to plain text, one line per paragraph. The rich-text layer sits above this one, so a
// writer that passes rich text hands its converter in.
using TktRTFToPlainText = std::function<std::u16string(const std::u16string& RTF)>;

// The texts of one item, each with its field mask, in the order added.
class TktWordKeyTextAndMasksBuilder {
public:
    explicit TktWordKeyTextAndMasksBuilder(TktRTFToPlainText RTFToPlainText = nullptr)
        : FRTFToPlainText(std::move(RTFToPlainText)) {}

    // An empty text adds nothing. Rich text without a converter raises EInvalidOperation.
    void Add(const std::u16string& Text, int32_t Mask, bool IsRTF);
    // Nothing when the data set or object has no such field.
    void Add(const TktBaseDataSet& DataSet, std::u16string_view Field, int32_t Mask, bool IsRTF);
    void Add(const std::shared_ptr<IDataObj>& DataObj, std::u16string_view Field, int32_t Mask, bool IsRTF);
    const std::vector<TktWordKeyTextAndMask>& Data() const noexcept { return Builder; }

    std::vector<TktWordKeyTextAndMask> Builder;

private:
    TktRTFToPlainText FRTFToPlainText;
};

// The key-field tables of the libraries.
std::span<const TktWordKeyFieldAndMask> SongKeyFields();
std::span<const TktWordKeyFieldAndMask> PresentationKeyFields(); // presentations and themes
std::span<const TktWordKeyFieldAndMask> MediaKeyFields();

// Raises EUnhandledCaseException "PresentationTypeToCRKeys" for a kind without keys.
TKeysMdl PresentationTypeToCRKeys(TPresentationKind Kind);
// Raises ENotSupportedException for Shapes (shape libraries have no collections).
TResourceMdl KeysToResource(TKeysMdl Keys);

// The words of the texts with the OR of the masks of the texts they occur in, in order of first
// appearance: cut as a search cuts the texts it looks in (TktSearchData::Tokens), so every word
// typed as it is written finds its key.
struct TktWordKeyWords {
    std::vector<std::u16string> Words;
    std::vector<int32_t> Masks;
};
TktWordKeyWords CutWordKeys(std::span<const TktWordKeyTextAndMask> Texts);

// DB is the library database with the key database of Keys attached (or the key database itself).
void AddWordKeys(const std::shared_ptr<IDataSource>& DB, TKeysMdl Keys, int64_t RowID,
                 std::span<const TktWordKeyTextAndMask> Texts);
// Deletes the item's keys first, in the same statement list.
void ReplaceWordKeys(const std::shared_ptr<IDataSource>& DB, TKeysMdl Keys, int64_t RowID,
                     std::span<const TktWordKeyTextAndMask> Texts);
// Refreshes the fields of the table whose column the data set marks modified; nothing when none is.
void UpdateWordKeys(const std::shared_ptr<IDataSource>& DB, TKeysMdl Keys, const TktBaseDataSet& DataSet,
                    int64_t RowID, std::span<const TktWordKeyFieldAndMask> Fields);
void DeleteWordKeys(const std::shared_ptr<IDataSource>& DB, TPresentationKind Kind,
                    std::span<const int64_t> RowIDs);

// IDs holds the candidates on entry and those with every search word in a field of Mask on return.
// A search without words clears the list when its text is empty and leaves it otherwise; an abort
// before the fetch leaves it unchanged.
void SearchWordKeys(const TktThread* Thread, const std::shared_ptr<IDataSource>& DB, TKeysMdl Keys,
                    const TktSearchData& Search, int32_t Mask, TktInt64List& IDs);
// Keeps the ids whose row has one value holding every quoted phrase of the search.
void FilterByPhrases(const TktThread* Thread, const std::shared_ptr<IDataObjList>& Rows,
                     const TktSearchData& Search, TktInt64List& IDs);

// ---- Collection rules ---------------------------------------------------------------------------

// Equal ignoring case, or equal after the first "." of each.
bool SameKeyFieldName(std::u16string_view A, std::u16string_view B);

// Each library's member computation for one collection: its row ("match_type"), its rules
// ("field", "condition", "value1", "value2") and the list the members go into.
using TktCollectionLoadResultsProc = std::function<void(
    const TktThread* Thread, TktDataSourceDataBase& Data, const std::shared_ptr<IDataObj>& Collection,
    const std::shared_ptr<IDataObjList>& Rules, TktInt64List& Results)>;

// One rule answered from the key tables: true when it was (a contains or does-not-contain rule).
bool EvaluateKeywordRule(const TktThread* Thread, const std::shared_ptr<IDataSource>& DB, TKeysMdl Keys,
                         const TktDataSourceDataBase& Data, bool MatchAll,
                         const std::shared_ptr<IDataObj>& Rule, TktInt64List& Results,
                         std::span<const TktWordKeyFieldAndMask> KeyFields);

// The members by rules of one collection, among the data's visible ids. A rule on a field the
// library does not have is refused (logged): it matches nothing.
void LoadRuleResults(const TktThread* Thread, const std::shared_ptr<IDataSource>& DB, TKeysMdl Keys,
                     const TktDataSourceDataBase& Data, const std::shared_ptr<IDataObj>& Collection,
                     const std::shared_ptr<IDataObjList>& Rules, TktInt64List& Results,
                     std::span<const TktWordKeyFieldAndMask> KeyFields);
