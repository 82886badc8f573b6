// Property sets kept as group and property rows, in the five pairs of tables.
#include "data/support/KT.PropertySet.DB.h"
#include "data/support/tests/KT.SupportTestSupport.h"

#include "base/core/KT.DateTime.h"
#include "base/core/KT.Utf8.h"
#include "base/test/KT.TimeZoneScope.h"
#include "data/schema/PresDocument_DDL.h"
#include "data/schema/Transition_DDL.h"

#include <vector>

namespace {

TktPropertySet* Group(TktPropertySet& Set, const std::u16string& Name) {
    return Set.Field(Name, true, TktFieldType::PropSet)->GetPropSet();
}

std::u16string Text(const TktPropertySet& Set, const std::u16string& Section, const std::u16string& Key) {
    const TktPropertyValue* value = Set.Field(Section, Key);
    return value ? value->AsString() : u"<missing>";
}

} // namespace

class PropertySetRows : public TSupportTest {
protected:
    // The owners of the rows are left out: the tests are about the rows alone.
    std::shared_ptr<IDataSource> DocumentFor(TPropertyBagEntity Entity) {
        const TDataOpenSet opts = {TDataOpen::AllowCreate, TDataOpen::NoRefIntegrity};
        return Entity == TPropertyBagEntity::Info ? Open("fade.dfx", Transition_DDL(), opts)
                                                  : Open("PresentationLayouts.db", PresDocument_DDL(), opts);
    }
    int64_t Count(const std::shared_ptr<IDataSource>& DB, std::u16string_view Table) {
        return DB->FetchValue(RawRead(u"select count(*) from " + std::u16string(Table))).AsInt64Or(-1);
    }
};

TEST_F(PropertySetRows, EveryPairKeepsTheNestedSetsOfItsOwner) {
    for (TPropertyBagEntity entity :
         {TPropertyBagEntity::Element, TPropertyBagEntity::Slide, TPropertyBagEntity::Presentation,
          TPropertyBagEntity::PresentationGlobal, TPropertyBagEntity::Info}) {
        const std::u16string table(PropertyBagMdl::property::MemberOf(entity));
        SCOPED_TRACE(KTStr::ToUTF8(table));
        const auto db = DocumentFor(entity);
        TktPropertySet set;
        set.SetPropertyValue(u"top", TktFieldType::Str, u"not kept");
        Group(set, u"Font")->SetPropertyValue(u"Size", TktFieldType::Int, 24);
        Group(set, u"Font")->SetPropertyValue(u"Name", TktFieldType::Str, u"Arial, \"Bold\"\r\n");
        Group(set, u"Font")->SetPropertyValue(u"$temp", TktFieldType::Str, u"never written");
        Group(set, u"Font")->SetPropertyValue(u"@hidden", TktFieldType::Boolean, true);
        Group(set, u"Fill")->SetPropertyValue(u"Color", TktFieldType::Int64, int64_t{0x1FFFFFFFF});
        WritePropertySetRows(db, entity, 7, set);
        WritePropertySetRows(db, entity, 8, set); // another owner
        EXPECT_EQ(Count(db, PropertyBagMdl::property_group::MemberOf(entity)), 4);
        EXPECT_EQ(Count(db, table), 8);

        TktPropertySet read;
        ReadPropertySetRows(db, entity, 7, read, false);
        EXPECT_FALSE(read.Contains(u"top"));
        EXPECT_EQ(Text(read, u"Font", u"Size"), u"24");
        EXPECT_EQ(read.Field(u"Font", u"Size")->FieldType(), TktFieldType::Int);
        EXPECT_EQ(Text(read, u"Font", u"Name"), u"Arial, \"Bold\"\r\n");
        EXPECT_FALSE(read.Contains(u"Font", u"$temp"));
        EXPECT_FALSE(read.Contains(u"Font", u"@hidden"));
        EXPECT_EQ(Text(read, u"Fill", u"Color"), u"8589934591");

        TktPropertySet withAt;
        ReadPropertySetRows(db, entity, 7, withAt, true);
        EXPECT_EQ(withAt.Field(u"Font", u"@hidden")->FieldType(), TktFieldType::Boolean);
    }
}

TEST_F(PropertySetRows, NothingToKeepWritesNothing) {
    const auto db = DocumentFor(TPropertyBagEntity::Element);
    TktPropertySet set;
    set.SetPropertyValue(u"top", TktFieldType::Int, 1);
    WritePropertySetRows(db, TPropertyBagEntity::Element, 1, set);
    EXPECT_EQ(Count(db, u"element_property_group"), 0);

    Group(set, u"Only")->SetPropertyValue(u"$a", TktFieldType::Int, 1);
    WritePropertySetRows(db, TPropertyBagEntity::Element, 1, set);
    EXPECT_EQ(Count(db, u"element_property_group"), 1);
    EXPECT_EQ(Count(db, u"element_property"), 0);
    TktPropertySet read;
    ReadPropertySetRows(db, TPropertyBagEntity::Element, 1, read, true);
    ASSERT_TRUE(read.Contains(u"Only"));
    EXPECT_TRUE(read.Field(u"Only")->GetPropSet()->Dictionary().empty());
    TktPropertySet none;
    ReadPropertySetRows(db, TPropertyBagEntity::Element, 2, none, true);
    EXPECT_TRUE(none.Dictionary().empty());
}

TEST_F(PropertySetRows, ReadingMergesGroupsOfOneNameAndReplacesKeys) {
    const auto db = DocumentFor(TPropertyBagEntity::Slide);
    for (int64_t owner : {1, 2}) {
        TktPropertySet set;
        Group(set, u"Style")
            ->SetPropertyValue(u"Owner" + KTStr::FromUTF8(std::to_string(owner)), TktFieldType::Int,
                               static_cast<int32_t>(owner));
        Group(set, u"Style")->SetPropertyValue(u"Shared", TktFieldType::Int, static_cast<int32_t>(owner));
        WritePropertySetRows(db, TPropertyBagEntity::Slide, owner, set);
    }
    TktPropertySet read;
    Group(read, u"Style")->SetPropertyValue(u"Kept", TktFieldType::Str, u"yes");
    ReadPropertySetRows(db, TPropertyBagEntity::Slide, 0, read, false);
    EXPECT_EQ(Text(read, u"Style", u"Owner1"), u"1");
    EXPECT_EQ(Text(read, u"Style", u"Owner2"), u"2");
    EXPECT_EQ(Text(read, u"Style", u"Kept"), u"yes");
    EXPECT_NE(Text(read, u"Style", u"Shared"), u"<missing>");

    // The hook may rename a key or drop it.
    TktPropertySet hooked;
    ReadPropertySetRows(db, TPropertyBagEntity::Slide, 1, hooked, false,
                        [](const std::u16string& GroupName, std::u16string& Key) {
                            if (Key == u"Shared")
                                Key = GroupName + u".renamed";
                            else
                                Key.clear();
                        });
    EXPECT_EQ(Text(hooked, u"Style", u"Style.renamed"), u"1");
    EXPECT_EQ(hooked.Field(u"Style")->GetPropSet()->Dictionary().size(), 1u);
}

TEST_F(PropertySetRows, AStoredTypeThatIsNoFieldTypeRaisesNamingTableAndRow) {
    const auto db = DocumentFor(TPropertyBagEntity::Element);
    db->Exec(RawWrite(u"insert into element_property_group (rowid, link_id, group_name) values (1, 5, 'G')"));
    // The column holds a byte: -1 reads as 255.
    for (const auto& [type, shown] : {std::pair{u"19", u"19"}, {u"255", u"255"}, {u"-1", u"255"}}) {
        SCOPED_TRACE(KTStr::ToUTF8(type));
        db->Exec(RawWrite(u"delete from element_property"));
        db->Exec(
            RawWrite(std::u16string(u"insert into element_property (rowid, group_id, key, value, value_type) "
                                    u"values (42, 1, 'k', 'v', ") +
                     std::u16string(type) + u")"));
        TktPropertySet read;
        try {
            ReadPropertySetRows(db, TPropertyBagEntity::Element, 5, read, true);
            ADD_FAILURE() << "no error";
        } catch (const EKTException& e) {
            EXPECT_EQ(e.Message(),
                      u"ReadPropertySetRows: Property row 42 of element_property has the value type " +
                          std::u16string(shown) + u", which is no field type (0 to 18).");
        }
    }
}

// A date and time was written as its display text, which reading takes for integer ticks and
// refused: rows keep the ticks now, and rows of the older form still read. A null value, written
// as "0" or empty, read back as set: it is no row now.
TEST_F(PropertySetRows, DateTimesReadBackAsWrittenAndOlderDisplayTextsStillRead) {
    TTimeZoneScope zone("Etc/GMT+5");
    const auto db = DocumentFor(TPropertyBagEntity::Slide);
    const TDateTime when{EncodeDate(2024, 1, 17).Value + EncodeTime(21, 20, 0, 0).Value};
    TktPropertySet set;
    TktPropertyValue* stored = Group(set, u"Show")->Field(u"At", true, TktFieldType::DateTime);
    stored->SetAsDateTime(when);
    Group(set, u"Show")->Field(u"Never", true, TktFieldType::DateTime);
    Group(set, u"Show")->Field(u"Unset", true, TktFieldType::Int);
    WritePropertySetRows(db, TPropertyBagEntity::Slide, 1, set);
    // The older form, as the display text of the same value.
    db->Exec(
        RawWrite(u"insert into slide_property (group_id, key, value, value_type) select group_id, 'Old', '" +
                 stored->AsString() + u"', value_type from slide_property where key = 'At'"));

    TktPropertySet read;
    ReadPropertySetRows(db, TPropertyBagEntity::Slide, 1, read, false);
    EXPECT_EQ(read.Field(u"Show", u"At")->AsInt64(), stored->AsInt64());
    EXPECT_FALSE(read.Contains(u"Show", u"Never")) << "a null value is no row";
    EXPECT_FALSE(read.Contains(u"Show", u"Unset")) << "a null value is no row";
    EXPECT_NEAR(read.Field(u"Show", u"Old")->AsDateTime().Value, when.Value, 1e-8)
        << KTStr::ToUTF8(stored->AsString());
}

TEST_F(PropertySetRows, TextsHoldingNulKeepEveryCharacter) {
    const auto db = DocumentFor(TPropertyBagEntity::Slide);
    const std::u16string group(u"Sh\0w", 4);
    const std::u16string key(u"K\0ey", 4);
    const std::u16string value(u"a\0b\0", 4);
    TktPropertySet set;
    Group(set, group)->Field(key, true, TktFieldType::Str)->SetAsString(value);
    WritePropertySetRows(db, TPropertyBagEntity::Slide, 1, set);

    TktPropertySet read;
    ReadPropertySetRows(db, TPropertyBagEntity::Slide, 1, read, false);
    EXPECT_EQ(Text(read, group, key), value);
    EXPECT_FALSE(read.Contains(u"Sh", key)) << "the group name is not cut at the NUL";
}
