#pragma once
// The vocabulary of collection rules: the fields a library's rules may name, the conditions with
// their texts, the value lists of list fields, and one rule turned into a query condition.
//
// A stored rule names its column by text that may come from migrated or shared data, so a column
// reaches a query only as the field table spells it (RuleColumnName), and values only as bound
// parameters.
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.TypInfo.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/search/KT.MediaKindLists.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TktCollectionFieldType : uint8_t { cftNone, cftList, cftText, cftSearchText, cftNumber, cftDate };
KT_ENUM_INFO("KT.Collections", TktCollectionFieldType, cftNone, cftList, cftText, cftSearchText, cftNumber,
             cftDate)

enum class TktLibraryType : uint8_t { ltFolder, ltCollection, ltLibrary, ltOnline, ltNone };
KT_ENUM_INFO("KT.Collections", TktLibraryType, ltFolder, ltCollection, ltLibrary, ltOnline, ltNone)

enum class TktConditionMatch : uint8_t { All, Any };
KT_ENUM_INFO("KT.Collections", TktConditionMatch, All, Any)

// The ordinal is what a rule stores in "condition".
enum class TktConditionType : uint8_t {
    Is,
    IsNot,
    IsLessThan,
    IsGreaterThan,
    IsBetween,
    IsAfter,
    IsBefore,
    IsInTheLast,
    IsNotInTheLast,
    Contains,
    DoesNotContain,
    StartsWith,
    EndsWith
};
KT_ENUM_INFO("KT.Collections", TktConditionType, Is, IsNot, IsLessThan, IsGreaterThan, IsBetween, IsAfter,
             IsBefore, IsInTheLast, IsNotInTheLast, Contains, DoesNotContain, StartsWith, EndsWith)

// The condition texts by ordinal.
std::u16string_view ConditionText(TktConditionType Condition);
// The condition of a stored ordinal; none for a value outside the enumeration.
std::optional<TktConditionType> ConditionFromOrdinal(int64_t Ordinal);

// A stored rule field that no field of the library names.
class ECollectionRuleField : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(ECollectionRuleField)
};

struct TktCollectionValueItem {
    std::u16string Value;  // shown
    int32_t ValueType = 0; // stored
};

struct TktCollectionFieldItem {
    std::u16string FieldName; // the column of the library table
    std::u16string DisplayName;
    std::u16string DefaultValue1;
    std::u16string DefaultValue2;
    TktCollectionFieldType FieldType = TktCollectionFieldType::cftNone;
    std::vector<TktCollectionValueItem> ListValues;
    int32_t DefaultListIdx = -1;
};

class TktCollectionRules {
public:
    virtual ~TktCollectionRules() = default;

    int32_t FieldCount() const { return static_cast<int32_t>(FFieldItems.size()); }
    // An index outside the fields raises EListError "List index out of bounds (%d)".
    TktCollectionFieldItem GetFieldItem(int32_t Index) const;
    void SetFieldItem(int32_t Index, const TktCollectionFieldItem& Item);
    // The first field whose name equals FieldName ignoring case; -1 when none does.
    int32_t IndexOfField(std::u16string_view FieldName) const;
    // The column a stored rule field names, spelt as the field table spells it; a name no field
    // has raises ECollectionRuleField, so stored text never becomes a column by itself.
    std::u16string RuleColumnName(std::u16string_view FieldName) const;

    static std::vector<std::u16string> AssignListValues(const std::vector<TktCollectionValueItem>& List);
    static std::vector<std::u16string> FieldTypeConditions(TktCollectionFieldType FieldType);
    // Exact, case-sensitive; Is when no text matches.
    static TktConditionType StringToCondition(std::u16string_view Value);
    static int32_t ValueTypeToIndex(const std::vector<TktCollectionValueItem>& ListValues, int32_t ValueType);
    static int32_t IndexToValueType(const std::vector<TktCollectionValueItem>& ListValues, int32_t Index);
    // The condition of one rule on Field; values are bound as parameters. Date conditions and
    // unknown values are reported to the debug log and give an empty (neutral) expression.
    static TQueryExpr BuildCondition(const TQueryExpr& Field, TktConditionType Condition,
                                     const std::u16string& Value1, const std::u16string& Value2);

protected:
    void AddFieldItem(std::u16string FieldName, std::u16string DisplayName, std::u16string DefaultValue1,
                      std::u16string DefaultValue2, TktCollectionFieldType FieldType, int32_t DefaultListIdx,
                      std::vector<TktCollectionValueItem> Values);

private:
    std::vector<TktCollectionFieldItem> FFieldItems;
};

class TktSongCollectionRules : public TktCollectionRules {
public:
    TktSongCollectionRules();
};
class TktScriptureCollectionRules : public TktCollectionRules {
public:
    TktScriptureCollectionRules();
};
class TktMediaCollectionRules : public TktCollectionRules {
public:
    TktMediaCollectionRules();
};
class TktPresentationCollectionRules : public TktCollectionRules {
public:
    TktPresentationCollectionRules();
};

// One stored rule row: "field", "condition" (none when it cannot be read), "value1", "value2".
struct TktCollectionRuleRow {
    std::u16string Field;
    std::optional<int64_t> Condition;
    std::u16string Value1;
    std::u16string Value2;
};

// The query part of a rule set over a library table (the rules that the key tables do not answer).
struct TktRuleQuery {
    TQueryExpr Condition;                           // joined by and (All) or or (Any); empty when none
    std::optional<std::vector<int32_t>> MediaTypes; // "media_types" rules: the media kinds required
    bool Refused = false;                           // a rule named a field the library does not have
};

// Column gives the library table's column of a name from the field table. A rule on a field the
// library lacks is refused (logged, and left out); under match-all that leaves nothing to match,
// which Refused tells the caller.
TktRuleQuery BuildRuleQuery(const TktCollectionRules& Fields,
                            const std::function<TQueryExpr(std::u16string_view)>& Column,
                            TktConditionMatch Match, const std::vector<TktCollectionRuleRow>& Rules);
