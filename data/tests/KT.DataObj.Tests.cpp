#include "KT.DataObj.h"

#include "KT.DataTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

enum class TColour : uint8_t { Red, Green, Blue };
KT_ENUM_INFO("KT.DataObj.Tests", TColour, Red, Green, Blue)

template <class E>
std::u16string MessageOf(const std::function<void()>& Op) {
    try {
        Op();
    } catch (const E& e) {
        return e.Message();
    }
    return u"<no exception of the expected class>";
}

// ---- Search arguments -------------------------------------------------------------------------

TEST(DataValueArg, TakesKindAndValueFromTheConvertedType) {
    struct TCase {
        TDataValueArg Arg;
        TFieldKind Kind;
        TVarType VarType;
    };
    const TCase cases[] = {
        {int32_t{-3}, TFieldKind::Integer, varInteger},
        {int64_t{1} << 40, TFieldKind::Int64, varInt64},
        {uint32_t{4000000000u}, TFieldKind::Int64, varInt64},
        {uint8_t{7}, TFieldKind::Byte, varByte},
        {true, TFieldKind::Boolean, varBoolean},
        {1.5f, TFieldKind::Float, varDouble},
        {2.5, TFieldKind::Float, varDouble},
        {TDateTime(3.25), TFieldKind::DateTime, varDate},
        {u"text", TFieldKind::String, varUString},
        {std::u16string(u"text"), TFieldKind::String, varUString},
        {"\xc3\xa9", TFieldKind::String, varUString},
        {TInstant(123), TFieldKind::Int64, varInt64},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Arg.FKind, c.Kind);
        EXPECT_EQ(c.Arg.FValue.VarType(), c.VarType);
    }
    EXPECT_EQ(TDataValueArg(uint32_t{4000000000u}).FValue.VInt(), 4000000000);
    EXPECT_EQ(TDataValueArg("\xc3\xa9").FValue.VUString(), u"\u00e9");
    EXPECT_EQ(TDataValueArg(TInstant(123)).FValue.VInt(), 123);
    EXPECT_EQ(TDataValueArg(TDateTime(3.25)).FValue.VDouble(), 3.25);
}

// ---- Property values --------------------------------------------------------------------------

// Records each BeforeMutate with the field's value at that moment.
class TFakeObj : public IInternal_DataObj {
public:
    explicit TFakeObj(TDataRow& Row) : FRow(Row) {}
    void BeforeMutate(int32_t FieldIndex) override {
        Calls.push_back(FieldIndex);
        ValuesSeen.push_back(FRow.GetValuePtr(FieldIndex)->IsSet()
                                 ? TDataAccessor{FRow.GetValuePtr(FieldIndex)}.GetAsString()
                                 : u"<not set>");
    }
    std::vector<int32_t> Calls;
    std::vector<std::u16string> ValuesSeen;

private:
    TDataRow& FRow;
};

class PropValue : public testing::Test {
protected:
    enum : int32_t { Id, Title, Data, Colour };

    PropValue()
        : FRow(MakeRow({{u"id", TFieldKind::Int64},
                        {u"title", TFieldKind::String},
                        {u"data", TFieldKind::Blob},
                        {u"colour", TFieldKind::Integer}})),
          FObj(std::make_shared<TFakeObj>(FRow)) {
        FRow.GetValuePtr(Id)->SetAsInt64(42);
        FRow.GetValuePtr(Title)->SetAsString(u"Be Thou My Vision");
        FRow.GetValuePtr(Colour)->Clear(TDataValueState::Null);
    }
    TPropValue Prop(int32_t Index) { return TPropValue(FObj, &FRow, Index); }

    TDataRow FRow;
    std::shared_ptr<TFakeObj> FObj;
};

TEST_F(PropValue, ReadsFallBackToDefaults) {
    EXPECT_EQ(Prop(Colour).GetAsInteger(), 0);
    EXPECT_EQ(Prop(Colour).AsIntegerOr(-1), -1);
    EXPECT_TRUE(Prop(Colour).IsNull());
    EXPECT_TRUE(Prop(Data).IsEmpty());
    EXPECT_TRUE(Prop(Data).IsNullOrEmpty());
    EXPECT_FALSE(Prop(Id).IsNullOrEmpty());
    EXPECT_EQ(Prop(Id).GetAsString(), u"42");
    EXPECT_EQ(Prop(Id).AsUTF8StringOr("x"), "42");
    EXPECT_EQ(Prop(Title).GetAsInt64(), 0);
    EXPECT_EQ(Prop(Title).AsInt64Or(-1), -1);
    EXPECT_EQ(Prop(Data).GetAsBytes(), TBytes());
    EXPECT_EQ(Prop(Id).GetAsInstant().Ticks(), 42);
    EXPECT_EQ(Prop(Title).AsInstantOr(TInstant(7)).Ticks(), 7);
    EXPECT_EQ(Prop(Title).GetName(), u"title");
    EXPECT_EQ(Prop(Title).Kind(), TFieldKind::String);
    EXPECT_EQ(Prop(Title).State(), TDataValueState::Set);
}

TEST_F(PropValue, WritingTheSameValueTellsNobody) {
    EXPECT_TRUE(Prop(Title).SetAsString(u"Be Thou My Vision"));
    EXPECT_TRUE(Prop(Id).SetAsString(u"42")); // equal after conversion
    EXPECT_TRUE(Prop(Id).SetAsDouble(42.0));
    EXPECT_TRUE(Prop(Id).SetAsInstant(TInstant(42)));
    EXPECT_TRUE(Prop(Colour).SetAsBytes(TBytes())); // null already
    EXPECT_TRUE(FObj->Calls.empty());
}

TEST_F(PropValue, ARealChangeTellsTheOwnerBeforeTheValueChanges) {
    EXPECT_TRUE(Prop(Title).SetAsString(u"Be thou my vision"));
    EXPECT_TRUE(Prop(Id).SetAsInt64(43));
    EXPECT_THAT(FObj->Calls, ElementsAre(Title, Id));
    EXPECT_THAT(FObj->ValuesSeen, ElementsAre(u"Be Thou My Vision", u"42"));
    EXPECT_EQ(Prop(Title).GetAsString(), u"Be thou my vision");
    EXPECT_EQ(Prop(Id).GetAsInt64(), 43);
}

TEST_F(PropValue, AValueTheFieldCannotTakeChangesNothingAndTellsNobody) {
    EXPECT_FALSE(Prop(Id).SetAsString(u"forty-two"));
    EXPECT_FALSE(Prop(Id).SetAsDouble(1e30));
    EXPECT_FALSE(Prop(Title).SetAsBytes("ab", 2));
    EXPECT_FALSE(Prop(Data).SetAsInteger(5));
    EXPECT_TRUE(FObj->Calls.empty());
    EXPECT_EQ(Prop(Id).GetAsInt64(), 42);
    EXPECT_EQ(Prop(Title).GetAsString(), u"Be Thou My Vision");
    EXPECT_TRUE(Prop(Data).IsEmpty());
}

TEST_F(PropValue, SetNullTellsTheOwnerOnlyWhenTheValueWasNotNull) {
    Prop(Colour).SetNull();
    EXPECT_TRUE(FObj->Calls.empty());
    Prop(Title).SetNull();
    EXPECT_THAT(FObj->Calls, ElementsAre(Title));
    EXPECT_TRUE(Prop(Title).IsNull());
}

TEST_F(PropValue, BytesWrites) {
    EXPECT_TRUE(Prop(Data).SetAsBytes(TBytes{1, 2}));
    EXPECT_TRUE(Prop(Data).SetAsBytes("\x01\x02", 2)); // the same bytes
    EXPECT_THAT(FObj->Calls, ElementsAre(Data));
    EXPECT_EQ(Prop(Data).GetAsBytes(), (TBytes{1, 2}));
    EXPECT_TRUE(Prop(Data).SetAsBytes(TBytes())); // an empty array means null
    EXPECT_TRUE(Prop(Data).IsNull());
    EXPECT_THAT(FObj->Calls, ElementsAre(Data, Data));
}

TEST_F(PropValue, AuxiliaryValuesTellNobody) {
    TAuxValue aux{u"score", TDataValue::Alloc(TFieldKind::Int64)};
    TPropValue value(FObj, &aux);
    EXPECT_TRUE(value.SetAsInt64(5));
    value.SetNull();
    EXPECT_TRUE(FObj->Calls.empty());
    EXPECT_EQ(value.GetName(), u"score");
    EXPECT_TRUE(value.IsNull());
    TDataValue::Free(aux.Data);

    TAuxValue unknown{u"missing", TDataValue::Alloc(TFieldKind::Unknown)};
    TPropValue nothing(FObj, &unknown);
    EXPECT_FALSE(nothing.SetAsInt64(5));
    EXPECT_EQ(nothing.GetAsString(), u"");
    EXPECT_EQ(nothing.GetAsInt64(), 0);
    TDataValue::Free(unknown.Data);
}

TEST_F(PropValue, EnumerationsStoredAsIntegers) {
    TColour colour = TColour::Red;
    EXPECT_FALSE(Prop(Colour).TryAsEnum(colour)); // null
    Prop(Colour).SetAsInteger(2);
    EXPECT_TRUE(Prop(Colour).TryAsEnum(colour));
    EXPECT_EQ(colour, TColour::Blue);
    Prop(Colour).SetAsInteger(3);
    EXPECT_FALSE(Prop(Colour).TryAsEnum(colour));

    Prop(Colour).SetAsInteger(1);
    EXPECT_TRUE(Prop(Colour).AsEnumInSet(TFlags<TColour>{TColour::Green, TColour::Blue}));
    EXPECT_FALSE(Prop(Colour).AsEnumInSet(TFlags<TColour>{TColour::Red}));
    EXPECT_FALSE(Prop(Title).AsEnumInSet(TFlags<TColour>{TColour::Red})); // not readable as Byte

    const TFlags<TFieldKind> kinds{TFieldKind::Integer};
    EXPECT_EQ(MessageOf<EDataLibException>([&] {
                  Prop(Colour).AsEnumInSet(&kinds, TypeInfo<TFlags<TFieldKind>>(), TypeInfo<TColour>());
              }),
              u"TPropValue.AsEnumInSet: \"TFlags<TFieldKind>\" is not a set of \"TColour\"");
    const int32_t notASet = 0;
    EXPECT_THROW(Prop(Colour).AsEnumInSet(&notASet, TypeInfo<int32_t>(), TypeInfo<TColour>()),
                 EDataLibException);
}

// ---- Value objects ----------------------------------------------------------------------------

TEST(DataValueObject, TakeLeavesTheSourceEmptyAndCloneLeavesItAlone) {
    TDataRow row = MakeRow({{u"n", TFieldKind::Integer}, {u"text", TFieldKind::String}});
    row.GetValuePtr(1)->SetAsString(u"12");
    const auto clone = KT::DataObj::TDataValue::CreateClone(row, 1);
    EXPECT_TRUE(row.Assigned());
    const auto taken = TakeDataValue(row, 1);
    EXPECT_FALSE(row.Assigned());
    for (const std::shared_ptr<IDataValue>& value : {std::shared_ptr<IDataValue>(clone), taken}) {
        EXPECT_EQ(value->GetAsInteger(), 12);
        EXPECT_EQ(value->GetAsDouble(), 12.0);
        EXPECT_EQ(value->GetAsString(), u"12");
        EXPECT_EQ(value->GetKind(), TFieldKind::String);
        EXPECT_FALSE(value->GetIsNull());
        EXPECT_EQ(value->AsBytesOr({9}), TBytes{9});
    }
}

TEST(DataValueObject, ABadFieldIndexLeavesTheRowWithItsOwner) {
    TDataRow row = MakeRow({{u"n", TFieldKind::Integer}});
    EXPECT_THROW(TakeDataValue(row, 1), EDataLibException);
    EXPECT_TRUE(row.Assigned());
}

TEST(DataValueObject, TheSharedEmptyValueReadsAsDefaults) {
    const auto empty = EmptyDataValue();
    EXPECT_EQ(empty, EmptyDataValue());
    EXPECT_EQ(empty->GetKind(), TFieldKind::Integer);
    EXPECT_TRUE(empty->GetIsEmpty());
    EXPECT_EQ(empty->GetAsInt64(), 0);
    EXPECT_EQ(empty->GetAsString(), u"");
    EXPECT_EQ(empty->GetAsInstant().Ticks(), 0);
    EXPECT_EQ(empty->AsInstantOr(TInstant(5)).Ticks(), 5);
    EXPECT_EQ(empty->AsUTF8StringOr("none"), "none");
}

TEST(DataValueObject, DumpWritesKindStateAndText) {
    TDataRow row = MakeRow({{u"n", TFieldKind::Int64}});
    row.GetValuePtr(0)->SetAsInt64(-5);
    const auto value = KT::DataObj::TDataValue::CreateTake(row, 0);
    TRecordingWriter writer;
    value->InspectProps(writer);
    EXPECT_THAT(writer.Lines, ElementsAre(u"Prop Kind=Int64", u"Prop IsNull=False", u"Prop IsEmpty=False",
                                          u"Prop Value=-5"));
    TRecordingWriter emptyWriter;
    std::dynamic_pointer_cast<IInspectable>(EmptyDataValue())->InspectProps(emptyWriter);
    EXPECT_THAT(emptyWriter.Lines, ElementsAre(u"Prop Kind=Integer", u"Prop IsNull=False",
                                               u"Prop IsEmpty=True", u"Prop Value="));
}

TEST(DataValueResult, AFetchWithoutARowReadsAsEmpty) {
    const TDataValueResult result = EmptyDataValue();
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_EQ(result.AsInt64Or(-1), -1);
    EXPECT_EQ(result.GetAsString(), u"");
    EXPECT_EQ(std::shared_ptr<IDataValue>(result), EmptyDataValue());

    const TDataValueResult nothing;
    EXPECT_TRUE(nothing.IsEmpty());
    EXPECT_EQ(nothing.AsIntegerOr(3), 3);
}

TEST(DataValueResult, ReadsTheValueObjectsField) {
    TDataRow row = MakeRow({{u"a", TFieldKind::Integer}, {u"colour", TFieldKind::String}});
    row.GetValuePtr(0)->SetAsInteger(9);
    row.GetValuePtr(1)->SetAsString(u"1");
    const TDataValueResult result = TakeDataValue(row, 1);
    EXPECT_FALSE(result.IsEmpty());
    EXPECT_EQ(result.GetAsInteger(), 1);
    EXPECT_EQ(result.AsStringOr(u"x"), u"1");
    EXPECT_EQ(result.AsBooleanOr(false), true);
    TColour colour = TColour::Red;
    EXPECT_TRUE(result.TryAsEnum(colour));
    EXPECT_EQ(colour, TColour::Green);
}

// ---- Column slices ----------------------------------------------------------------------------

class TRowList : public IDataRowList {
public:
    std::vector<TDataRow> Rows;
    int32_t GetCount() const override { return static_cast<int32_t>(Rows.size()); }
    TDataRow* GetItemRow(int32_t Index) override { return &Rows.at(Index); }
};

class PropSlice : public testing::Test {
protected:
    // Three rows whose "id" is 10, null and 30.
    PropSlice() : FRows(std::make_shared<TRowList>()) {
        for (int64_t id : {10, 0, 30}) {
            TDataRow row = MakeRow({{u"name", TFieldKind::String}, {u"id", TFieldKind::Int64}});
            row.GetValuePtr(0)->SetAsString(u"row " +
                                            std::u16string(1, static_cast<char16_t>(u'0' + id / 10)));
            if (id != 0)
                row.GetValuePtr(1)->SetAsInt64(id);
            else
                row.GetValuePtr(1)->Clear(TDataValueState::Null);
            FRows->Rows.push_back(std::move(row));
        }
    }
    TPropSlice Ids() const { return TPropSlice(FRows, TFieldKind::Int64, u"id", 1); }

    std::shared_ptr<TRowList> FRows;
};

TEST_F(PropSlice, NullModeSkipsOrRaises) {
    EXPECT_THAT(Ids().AsInt64s(TNullMode::Skip), ElementsAre(10, 30));
    EXPECT_EQ(MessageOf<EDataLibException>([&] { Ids().AsInt64s(TNullMode::Error); }),
              u"TFieldValuesAccessor: null value encountered at index 1 for field \"id\"");
    EXPECT_EQ(MessageOf<EUnhandledCaseException>([&] { Ids().AsInt64s(static_cast<TNullMode>(7)); }),
              u"AsInt64s: unhandled TNullMode case - <unknown>");
    EXPECT_THAT(Ids().AsStrings(TNullMode::Skip), ElementsAre(u"10", u"30"));
    EXPECT_THAT(Ids().AsIntegers(TNullMode::Skip), ElementsAre(10, 30));
    EXPECT_THAT(Ids().AsBytes(TNullMode::Skip), ElementsAre(10, 30));
    EXPECT_THAT(Ids().AsBooleans(TNullMode::Skip), ElementsAre(true, true));
}

TEST_F(PropSlice, OrFormsGiveOneValuePerItem) {
    EXPECT_THAT(Ids().AsInt64sOr(0), ElementsAre(10, 0, 30));
    EXPECT_THAT(Ids().AsDoublesOr(-1), ElementsAre(10.0, -1.0, 30.0));
    EXPECT_THAT(Ids().AsStringsOr(u"-"), ElementsAre(u"10", u"-", u"30"));
    const std::vector<TInstant> instants = Ids().AsInstantsOr(TInstant(1));
    ASSERT_EQ(instants.size(), 3u);
    EXPECT_EQ(instants[1].Ticks(), 1);
    EXPECT_EQ(instants[2].Ticks(), 30);
    const TPropSlice names(FRows, TFieldKind::String, u"name", 0);
    EXPECT_THAT(names.AsInt64sOr(-1), ElementsAre(-1, -1, -1));
}

TEST_F(PropSlice, AsArrayCopiesEachRow) {
    const auto values = Ids().AsArray();
    FRows->Rows.clear();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0]->GetAsInt64(), 10);
    EXPECT_TRUE(values[1]->GetIsNull());
    EXPECT_EQ(values[2]->GetAsString(), u"30");
}

TEST(PropSliceEmpty, AnEmptySliceReadsNothing) {
    const TPropSlice slice;
    EXPECT_EQ(slice.Kind(), TFieldKind::Unknown);
    EXPECT_EQ(slice.Index(), -1);
    EXPECT_TRUE(slice.AsStrings(TNullMode::Error).empty());
    EXPECT_TRUE(slice.AsInt64sOr(0).empty());
    EXPECT_TRUE(TPropSlice(std::make_shared<TRowList>(), TFieldKind::Unknown, u"", -1).AsArray().empty());
}

} // namespace
