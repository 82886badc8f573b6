#include "data/support/KT.PropertySet.DB.h"

#include "base/core/KT.DateTime.h"
#include "base/core/KT.Exceptions.h"
#include "base/types/KT.TypeEx.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr std::u16string_view ReadContext = u"ReadPropertySetRows";
constexpr uint8_t LastFieldType = static_cast<uint8_t>(TktFieldType::Matrix);

bool IsWrittenKey(std::u16string_view Key) {
    return !Key.empty() && Key[0] != u'$';
}

bool IsReadKey(std::u16string_view Key, bool IncludeAt) {
    return IsWrittenKey(Key) && (IncludeAt || Key[0] != u'@');
}

// The keys of a set in its enumeration order: insertion order for an ordered set.
std::vector<std::u16string> KeysOf(const TktPropertySet& Set) {
    if (const TktPropertyOrderList* ordered = Set.OrderedList())
        return *ordered;
    std::vector<std::u16string> keys;
    keys.reserve(Set.Dictionary().size());
    for (const auto& [key, value] : Set.Dictionary())
        keys.push_back(key);
    return keys;
}

struct TPropertyRows {
    std::vector<int64_t> GroupIds;
    std::vector<std::u16string> Keys;
    std::vector<std::u16string> Values;
    TBytes Types;
};

// A date and time is kept as its ticks, which read back exactly and in any locale; other values
// as their text.
std::u16string RowText(const TktPropertyValue& Value) {
    if (Value.FieldType() != TktFieldType::DateTime || Value.IsNull())
        return Value.AsString();
    const std::string digits = std::to_string(Value.AsInt64());
    return std::u16string(digits.begin(), digits.end());
}

// Rows of older versions hold a date and time as its display text ("9:20:00 PM, 1/17/2024", the
// time, then the short date, in the user's formats and local time).
void SetDateTimeFromRow(TktPropertyValue& Value, std::u16string_view Text) {
    if (Text.empty())
        return; // null
    int64_t ticks = 0;
    if (KTType::TryStrToInt64(Text, ticks)) {
        Value.SetAsSQLTime(ticks);
        return;
    }
    const size_t comma = Text.rfind(u", ");
    double local = 0;
    if (comma == std::u16string_view::npos ||
        !KTType::TryStrToTemporal(std::u16string(Text.substr(comma + 2)) + u" " +
                                      std::u16string(Text.substr(0, comma)),
                                  TTemporalType::ttDateTime, local))
        RaiseConvertErrorFmt(u"'%s' is not a valid date and time", {Text});
    Value.SetAsDateTime(TDateTime(local));
}

void AppendRows(int64_t GroupId, TktPropertySet& Group, TPropertyRows& Rows) {
    for (const std::u16string& key : KeysOf(Group)) {
        const TktPropertyValue* value = Group.Field(key);
        // A null value is left out: read back, the reader's default still applies.
        if (!value || value->IsNull() || !IsWrittenKey(key))
            continue;
        Rows.GroupIds.push_back(GroupId);
        Rows.Keys.push_back(key);
        Rows.Values.push_back(RowText(*value));
        Rows.Types.push_back(static_cast<uint8_t>(value->FieldType()));
    }
}

TktFieldType FieldTypeOf(TPropertyBagEntity Entity, const std::shared_ptr<IDataObj>& Row) {
    const int32_t stored = Row->GetByIndex(3).GetAsInteger();
    if (stored < 0 || stored > LastFieldType)
        RaiseKTErrorCtx(
            ReadContext, u"Property row %d of %s has the value type %d, which is no field type (0 to %d).",
            {Row->GetByIndex(4).GetAsInt64(), std::u16string(PropertyBagMdl::property::MemberOf(Entity)),
             stored, static_cast<int32_t>(LastFieldType)});
    return static_cast<TktFieldType>(stored);
}

} // namespace

void WritePropertySetRows(const std::shared_ptr<IDataSource>& DB, TPropertyBagEntity Entity, int64_t LinkID,
                          const TktPropertySet& Set) {
    std::vector<std::u16string> names;
    std::vector<TktPropertySet*> groups;
    for (const std::u16string& key : KeysOf(Set)) {
        TktPropertyValue* value = Set.Field(key);
        if (value && value->FieldType() == TktFieldType::PropSet) {
            names.push_back(key);
            groups.push_back(value->GetPropSet());
        }
    }
    if (names.empty())
        return;
    PropertyBagMdl::property_group group;
    const std::vector<int64_t> ids = DB->ExecIds(InsertInto(group.Entity(DB, Entity))
                                                     ->Value(group.link_id(), LinkID)
                                                     ->Value(group.group_name(), BatchParam(names)));
    TPropertyRows rows;
    for (size_t i = 0; i < groups.size() && i < ids.size(); ++i)
        AppendRows(ids[i], *groups[i], rows);
    if (rows.GroupIds.empty())
        return;
    PropertyBagMdl::property property;
    DB->Exec(InsertInto(property.Entity(DB, Entity))
                 ->Value(property.group_id(), BatchParam(rows.GroupIds))
                 ->Value(property.key(), BatchParam(rows.Keys))
                 ->Value(property.value(), BatchParam(rows.Values))
                 ->Value(property.value_type(), BatchParam(rows.Types)));
}

void ReadPropertySetRows(const std::shared_ptr<IDataSource>& DB, TPropertyBagEntity Entity, int64_t LinkID,
                         TktPropertySet& Set, bool IncludeAt, const TPropertyKeyHook& KeyHook) {
    PropertyBagMdl::property_group group;
    auto groupQuery = SelectFrom(group.Entity(DB, Entity))->Select(group.rowid())->Select(group.group_name());
    if (LinkID != 0)
        groupQuery->Where(group.link_id() == LinkID);
    const std::shared_ptr<IDataObjList> groups = DB->Fetch(groupQuery);
    if (!groups || groups->GetIsEmpty())
        return;
    std::vector<int64_t> ids;
    for (int32_t i = 0; i < groups->GetCount(); ++i)
        ids.push_back(groups->GetItem(i)->GetByIndex(0).GetAsInt64());

    PropertyBagMdl::property property;
    const std::shared_ptr<IDataObjList> properties =
        DB->Fetch(SelectFrom(property.Entity(DB, Entity))
                      ->Select(property.group_id())
                      ->Select(property.key())
                      ->Select(property.value())
                      ->Select(property.value_type())
                      ->Select(property.rowid())
                      ->Where(In(property.group_id(), TQueryExprs(ids))));
    std::unordered_map<int64_t, std::vector<std::shared_ptr<IDataObj>>> byGroup;
    for (int32_t i = 0; i < properties->GetCount(); ++i) {
        std::shared_ptr<IDataObj> row = properties->GetItem(i);
        byGroup[row->GetByIndex(0).GetAsInt64()].push_back(std::move(row));
    }

    for (int32_t i = 0; i < groups->GetCount(); ++i) {
        const std::u16string name = groups->GetItem(i)->GetByIndex(1).GetAsString();
        TktPropertySet* nested = Set.Field(name, true, TktFieldType::PropSet)->GetPropSet();
        for (const std::shared_ptr<IDataObj>& row : byGroup[ids[i]]) {
            std::u16string key = row->GetByIndex(1).GetAsString();
            if (KeyHook)
                KeyHook(name, key);
            if (!IsReadKey(key, IncludeAt))
                continue;
            auto value = std::make_unique<TktPropertyValue>(FieldTypeOf(Entity, row));
            if (value->FieldType() == TktFieldType::DateTime)
                SetDateTimeFromRow(*value, row->GetByIndex(2).GetAsString());
            else
                value->SetAsString(row->GetByIndex(2).GetAsString());
            nested->SetField(key, std::move(value));
        }
    }
}
