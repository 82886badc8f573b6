/*
 * Turns stored collection rules into a query condition and holds the field tables that decide
 * which columns a rule may name. A library's constructor fills its table through AddFieldItem.
 * BuildRuleQuery then takes the rows in turn: it reads the condition ordinal, asks RuleColumnName
 * for the column, lets BuildCondition make the expression and joins that to what it has so far.
 * Rules on media_types bypass the table and are gathered as numbers. The field table is the only
 * state of the rule classes, and texts, ordinals and enumeration agree by position alone.
 */
#include "data/search/KT.Collections.h"

#include "base/containers/KT.Objects.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"

#include <array>

namespace {

using CT = TktConditionType;
using FT = TktCollectionFieldType;

// Indexed by the ordinal of TktConditionType, so the order must follow the enumeration. The size
// is also the upper bound in ConditionFromOrdinal: with 13 texts, 12 is EndsWith and 13 is no
// condition.
constexpr std::array<std::u16string_view, 13> ConditionTexts = {u"is",
                                                                u"is not",
                                                                u"is less than",
                                                                u"is greater than",
                                                                u"is between",
                                                                u"is after",
                                                                u"is before",
                                                                u"is in the last",
                                                                u"is not in the last",
                                                                u"contains",
                                                                u"does not contain",
                                                                u"starts with",
                                                                u"ends with"};

void CheckIndex(int32_t Index, size_t Count) {
    if (Index < 0 || static_cast<size_t>(Index) >= Count)
        throw TraceRaise(EListError(Format(u"List index out of bounds (%d)", {Index})));
}

bool SameIgnoringCase(std::u16string_view A, std::u16string_view B) {
    return KTStr::Same(A, B, TStrFold::Unicode);
}

// Reported, never raised: a rule the query cannot express simply contributes nothing.
template <class E>
void ReportUnbuilt(E&& Ex) {
    KTLog::WriteException(TLogSeverity::Debug, u"TktCollectionRules.BuildCondition", u"rule left out", &Ex);
}

} // namespace

// There is no range check here: a stored number has to pass ConditionFromOrdinal before it can be
// used as a condition.
std::u16string_view ConditionText(TktConditionType Condition) {
    return ConditionTexts[static_cast<size_t>(Condition)];
}

// The range is tested on the full 64-bit number, before the cast. The enumeration is one byte
// wide, so an unchecked 256 would wrap to 0 and read as Is.
std::optional<TktConditionType> ConditionFromOrdinal(int64_t Ordinal) {
    if (Ordinal < 0 || Ordinal >= static_cast<int64_t>(ConditionTexts.size()))
        return std::nullopt;
    return static_cast<TktConditionType>(Ordinal);
}

// Gives a copy, so a change to it reaches the table only through SetFieldItem.
TktCollectionFieldItem TktCollectionRules::GetFieldItem(int32_t Index) const {
    CheckIndex(Index, FFieldItems.size());
    return FFieldItems[static_cast<size_t>(Index)];
}

// Replaces the whole entry, FieldName included. RuleColumnName hands that name out as a column, so
// it must be one the library table has.
void TktCollectionRules::SetFieldItem(int32_t Index, const TktCollectionFieldItem& Item) {
    CheckIndex(Index, FFieldItems.size());
    FFieldItems[static_cast<size_t>(Index)] = Item;
}

int32_t TktCollectionRules::IndexOfField(std::u16string_view FieldName) const {
    for (size_t i = 0; i < FFieldItems.size(); ++i)
        if (SameIgnoringCase(FFieldItems[i].FieldName, FieldName))
            return static_cast<int32_t>(i);
    return -1;
}

std::u16string TktCollectionRules::RuleColumnName(std::u16string_view FieldName) const {
    const int32_t index = IndexOfField(FieldName);
    // The name is stored text and may hold half a surrogate pair, which is replaced so that the
    // message stays well-formed UTF-16.
    if (index < 0)
        throw TraceRaise(ECollectionRuleField(
            Format(u"Unknown collection rule field \"%s\"", {KTStr::ReplaceUnpairedSurrogates(FieldName)})));
    // The table's spelling is returned, not the argument: a rule stored with "TITLE" gives
    // "title".
    return FFieldItems[static_cast<size_t>(index)].FieldName;
}

void TktCollectionRules::AddFieldItem(std::u16string FieldName, std::u16string DisplayName,
                                      std::u16string DefaultValue1, std::u16string DefaultValue2,
                                      TktCollectionFieldType FieldType, int32_t DefaultListIdx,
                                      std::vector<TktCollectionValueItem> Values) {
    // The braces fill TktCollectionFieldItem in member order, where the value list comes before
    // the default index, the reverse of the parameter order here.
    FFieldItems.push_back({std::move(FieldName), std::move(DisplayName), std::move(DefaultValue1),
                           std::move(DefaultValue2), FieldType, std::move(Values), DefaultListIdx});
}

std::vector<std::u16string>
TktCollectionRules::AssignListValues(const std::vector<TktCollectionValueItem>& List) {
    std::vector<std::u16string> result;
    result.reserve(List.size());
    for (const auto& item : List)
        result.push_back(item.Value);
    return result;
}

// The position in the result is not the condition's ordinal: for cftText, position 0 is
// "contains", whose ordinal is 9. A chosen text is turned back by StringToCondition. cftNone gives
// an empty list.
std::vector<std::u16string> TktCollectionRules::FieldTypeConditions(TktCollectionFieldType FieldType) {
    std::vector<CT> conditions;
    switch (FieldType) {
    case FT::cftList:
        conditions = {CT::Is, CT::IsNot};
        break;
    case FT::cftText:
        conditions = {CT::Contains, CT::DoesNotContain, CT::Is, CT::IsNot, CT::StartsWith, CT::EndsWith};
        break;
    case FT::cftSearchText:
        conditions = {CT::Contains, CT::DoesNotContain};
        break;
    case FT::cftNumber:
        conditions = {CT::Is, CT::IsNot, CT::IsLessThan, CT::IsGreaterThan, CT::IsBetween};
        break;
    case FT::cftDate:
        conditions = {CT::Is,          CT::IsNot,          CT::IsAfter,  CT::IsBefore,
                      CT::IsInTheLast, CT::IsNotInTheLast, CT::IsBetween};
        break;
    case FT::cftNone:
        break;
    }
    std::vector<std::u16string> texts;
    for (CT c : conditions)
        texts.emplace_back(ConditionText(c));
    return texts;
}

TktConditionType TktCollectionRules::StringToCondition(std::u16string_view Value) {
    for (size_t i = 0; i < ConditionTexts.size(); ++i)
        if (ConditionTexts[i] == Value)
            return static_cast<CT>(i);
    return CT::Is;
}

// Turns the stored number into a position in the list, as the two may differ: in the aspect_type
// list the value 2 (Stretch) stands at position 1. The first match wins, and -1 means the number
// is not listed.
int32_t TktCollectionRules::ValueTypeToIndex(const std::vector<TktCollectionValueItem>& ListValues,
                                             int32_t ValueType) {
    for (size_t i = 0; i < ListValues.size(); ++i)
        if (ListValues[i].ValueType == ValueType)
            return static_cast<int32_t>(i);
    return -1;
}

// The way back from position to stored number. The -1 that ValueTypeToIndex gives for an unlisted
// number raises EListError here, so it has to be handled before this call.
int32_t TktCollectionRules::IndexToValueType(const std::vector<TktCollectionValueItem>& ListValues,
                                             int32_t Index) {
    CheckIndex(Index, ListValues.size());
    return ListValues[static_cast<size_t>(Index)].ValueType;
}

TQueryExpr TktCollectionRules::BuildCondition(const TQueryExpr& Field, TktConditionType Condition,
                                              const std::u16string& Value1, const std::u16string& Value2) {
    // A function rather than a ready value, so that a parameter is made only in the branches that
    // use one; the conditions that are left out create none.
    const auto v1 = [&] { return Param(Value1); };
    switch (Condition) {
    case CT::Is:
        // Is and IsNot compare by Like and NotLike, with the bound value passed through
        // LikePattern, not by plain equality.
        return Field.Like(LikePattern()->Value(v1()));
    case CT::IsNot:
        return Field.NotLike(LikePattern()->Value(v1()));
    case CT::IsLessThan:
        return Field < v1();
    case CT::IsGreaterThan:
        return Field > v1();
    case CT::IsBetween:
        return Field.Between(v1(), Param(Value2));
    case CT::IsAfter:
    case CT::IsBefore:
    case CT::IsInTheLast:
    case CT::IsNotInTheLast:
        ReportUnbuilt(
            ENotSupportedException(u"TktCollectionRules.BuildCondition", TypeInfo<CT>(), &Condition));
        return {};
    case CT::Contains:
        return Field.Contains(v1());
    case CT::DoesNotContain:
        return Field.NotContains(v1());
    case CT::StartsWith:
        return Field.StartsWith(v1());
    case CT::EndsWith:
        return Field.EndsWith(v1());
    }
    // Reached only with a value outside the enumeration. BuildRuleQuery cannot cause that, since
    // ConditionFromOrdinal has already turned such numbers away.
    ReportUnbuilt(EUnhandledCaseException(u"TktCollectionRules.BuildCondition", TypeInfo<CT>(), &Condition));
    return {};
}

// Fields without a value list take -1 as their default list index. The field type decides which
// conditions FieldTypeConditions offers: "words" gets only the two contains conditions, "title"
// all six for text.
TktSongCollectionRules::TktSongCollectionRules() {
    AddFieldItem(u"title", u"Title", {}, {}, FT::cftText, -1, {});
    AddFieldItem(u"author", u"Author", {}, {}, FT::cftText, -1, {});
    AddFieldItem(u"copyright", u"Copyright", {}, {}, FT::cftText, -1, {});
    AddFieldItem(u"administrator", u"Administrator", {}, {}, FT::cftText, -1, {});
    AddFieldItem(u"words", u"Words", {}, {}, FT::cftSearchText, -1, {});
    AddFieldItem(u"any field", u"Any Field", {}, {}, FT::cftSearchText, -1, {});
}

// With a single field in the table, a stored rule on "title", say, is refused for this library.
TktScriptureCollectionRules::TktScriptureCollectionRules() {
    AddFieldItem(u"ScriptureText", u"Scripture Text", {}, {}, FT::cftSearchText, -1, {});
}

TktMediaCollectionRules::TktMediaCollectionRules() {
    AddFieldItem(u"title", u"Title", {}, {}, FT::cftText, -1, {});
    AddFieldItem(u"author", u"Author", {}, {}, FT::cftText, -1, {});
    AddFieldItem(u"description", u"Description", {}, {}, FT::cftSearchText, -1, {});
    AddFieldItem(u"tags", u"Tags", {}, {}, FT::cftSearchText, -1, {});
    AddFieldItem(u"filename", u"Filename", {}, {}, FT::cftText, -1, {});
    // Rules are looked up by the first name, "folder"; "Directory" is only the display name and
    // would not be found.
    AddFieldItem(u"folder", u"Directory", {}, {}, FT::cftText, -1, {});
    AddFieldItem(u"usage_type", u"Media Usage", {}, {}, FT::cftList, 0,
                 {{u"Automatic", 0}, {u"Background", 1}, {u"Foreground", 2}});
    // The numbers are what is stored and the order is what is shown, so Stretch (2) may stand
    // before Maintain (1). The default 0 is a position in this list, not a stored number.
    AddFieldItem(u"aspect_type", u"Aspect Ratio", {}, {}, FT::cftList, 0,
                 {{u"Automatic", 0}, {u"Stretch", 2}, {u"Maintain", 1}, {u"Zoom", 3}});
    AddFieldItem(u"repeating_type", u"Repeating", {}, {}, FT::cftList, 0,
                 {{u"Automatic", 0}, {u"True", 1}, {u"False", 2}});
}

// There are no list fields here, so a rule on "usage_type", which the media table knows, is
// refused.
TktPresentationCollectionRules::TktPresentationCollectionRules() {
    AddFieldItem(u"title", u"Title", {}, {}, FT::cftText, -1, {});
    AddFieldItem(u"author", u"Author", {}, {}, FT::cftText, -1, {});
    AddFieldItem(u"copyright", u"Copyright", {}, {}, FT::cftText, -1, {});
    AddFieldItem(u"description", u"Description", {}, {}, FT::cftSearchText, -1, {});
    AddFieldItem(u"tags", u"Tags", {}, {}, FT::cftSearchText, -1, {});
    AddFieldItem(u"filename", u"Filename", {}, {}, FT::cftText, -1, {});
    AddFieldItem(u"folder", u"Directory", {}, {}, FT::cftText, -1, {});
}

TktRuleQuery BuildRuleQuery(const TktCollectionRules& Fields,
                            const std::function<TQueryExpr(std::u16string_view)>& Column,
                            TktConditionMatch Match, const std::vector<TktCollectionRuleRow>& Rules) {
    TktRuleQuery query;
    for (const TktCollectionRuleRow& rule : Rules) {
        // Tested before the condition and the field table: these rules need no readable condition,
        // and as no table lists "media_types", RuleColumnName would refuse them.
        if (SameIgnoringCase(rule.Field, u"media_types")) {
            const auto kinds = ParseMediaKindList(rule.Value1);
            // The list is created even when no number could be read. An empty list thus says that
            // such a rule was present, while no list says there was none.
            if (!query.MediaTypes)
                query.MediaTypes.emplace();
            // Several rules add up whatever Match says: "(1,2)" and "(2)" give 1, 2, 2.
            query.MediaTypes->insert(query.MediaTypes->end(), kinds.begin(), kinds.end());
            continue;
        }
        // A condition that is missing or out of range drops the rule before its field is looked
        // at, so such a rule never sets Refused.
        const auto condition = rule.Condition ? ConditionFromOrdinal(*rule.Condition) : std::nullopt;
        if (!condition)
            continue;
        std::u16string column;
        try {
            column = Fields.RuleColumnName(rule.Field);
        } catch (const ECollectionRuleField& E) {
            // Only an unknown field is caught, and the remaining rules are still built. Any other
            // exception leaves the function.
            KTLog::ErrorException(u"BuildRuleQuery", E);
            query.Refused = true;
            continue;
        }
        const TQueryExpr part =
            TktCollectionRules::BuildCondition(Column(column), *condition, rule.Value1, rule.Value2);
        // Joined from left to right, starting with an empty expression. With All, the rules A, B
        // and C become ((A and B) and C); a rule that BuildCondition left out adds an empty part,
        // which changes nothing.
        query.Condition =
            Match == TktConditionMatch::All ? (query.Condition && part) : (query.Condition || part);
    }
    return query;
}
