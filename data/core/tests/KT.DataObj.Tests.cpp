/*
 * Exercises field access from single search arguments up to lists of data objects. A TDataRow
 * holds the raw values; TPropValue reads and writes one of them with conversion and tells the
 * owning object before a real change. Value objects and data objects either clone a row or take
 * it, and taking leaves the source row empty. A data object uses the change notices to track its
 * state and modified fields, while a list makes its objects from raw rows on first use. Column
 * slices read one field across the rows, whether or not the objects exist yet.
 */
#include "data/core/KT.DataObj.h"

#include "data/test/KT.DataTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

// The ordinals matter to the enumeration tests: 2 reads as Blue, the text "1" reads as Green, and
// 3 is one past the end.
enum class TColour : uint8_t { Red, Green, Blue };
KT_ENUM_INFO("KT.DataObj.Tests", TColour, Red, Green, Blue)

template <class E>
std::u16string MessageOf(const std::function<void()>& Op) {
    // An exception of an unrelated class is not caught here and so fails the calling test. When Op
    // returns normally, the text at the end comes back instead, which equals none of the expected
    // messages.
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
    // The C++ type decides the kind, not the size of the value. Unsigned 32-bit numbers go to
    // Int64 because half their range does not fit a signed 32-bit field, float widens to double,
    // and an instant is carried as its tick count.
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
    // 4000000000 is above 2147483647, the largest signed 32-bit number, so a narrower variant
    // would have turned it negative.
    EXPECT_EQ(TDataValueArg(uint32_t{4000000000u}).FValue.VInt(), 4000000000);
    // The two UTF-8 bytes decode to one UTF-16 unit.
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
        // Null and empty fields get a marker of their own, so that they cannot be mistaken for a
        // field holding empty text.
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
    // These positions must follow the field order given to MakeRow in the constructor, since they
    // are passed on as row indexes.
    enum : int32_t { Id, Title, Data, Colour };

    PropValue()
        : FRow(MakeRow({{u"id", TFieldKind::Int64},
                        {u"title", TFieldKind::String},
                        {u"data", TFieldKind::Blob},
                        {u"colour", TFieldKind::Integer}})),
          FObj(std::make_shared<TFakeObj>(FRow)) {
        // Id and Title are set and Colour is made null, while Data stays empty as MakeRow left it.
        // The tests thus have a field in each of the three states.
        FRow.GetValuePtr(Id)->SetAsInt64(42);
        FRow.GetValuePtr(Title)->SetAsString(u"Be Thou My Vision");
        FRow.GetValuePtr(Colour)->Clear(TDataValueState::Null);
    }
    // Every call builds a new accessor onto the same row, so a write through one is seen by the
    // next.
    TPropValue Prop(int32_t Index) { return TPropValue(FObj, &FRow, Index); }

    // Declared before FObj because members are initialised in this order and TFakeObj binds a
    // reference to this row.
    TDataRow FRow;
    std::shared_ptr<TFakeObj> FObj;
};

TEST_F(PropValue, ReadsFallBackToDefaults) {
    // The GetAs forms return the zero value of their type for a null field, and the Or forms
    // return the caller's default. The same holds further down for text that does not convert: "Be
    // Thou My Vision" read as Int64 gives 0, or -1 when that is the default.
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
    // An Int64 field read as an instant supplies its number as ticks.
    EXPECT_EQ(Prop(Id).GetAsInstant().Ticks(), 42);
    EXPECT_EQ(Prop(Title).AsInstantOr(TInstant(7)).Ticks(), 7);
    EXPECT_EQ(Prop(Title).GetName(), u"title");
    EXPECT_EQ(Prop(Title).Kind(), TFieldKind::String);
    EXPECT_EQ(Prop(Title).State(), TDataValueState::Set);
}

TEST_F(PropValue, WritingTheSameValueTellsNobody) {
    // The result says that the field holds the requested value afterwards, not that it changed, so
    // an equal write returns true without calling BeforeMutate.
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
    // Seeing the old title and "42" proves the order of notice and write; with the steps swapped
    // the list would hold the new title and "43".
    EXPECT_THAT(FObj->ValuesSeen, ElementsAre(u"Be Thou My Vision", u"42"));
    EXPECT_EQ(Prop(Title).GetAsString(), u"Be thou my vision");
    EXPECT_EQ(Prop(Id).GetAsInt64(), 43);
}

TEST_F(PropValue, AValueTheFieldCannotTakeChangesNothingAndTellsNobody) {
    // The conversion has to be tried before the owner is told, or a rejected write would still
    // mark the owner as changed. 1e30 fails because Int64 ends near 9.2e18; text takes no bytes
    // and a blob takes no integer.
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
    // Colour was null already and caused no call, so the single entry expected next belongs to
    // Title.
    Prop(Title).SetNull();
    EXPECT_THAT(FObj->Calls, ElementsAre(Title));
    EXPECT_TRUE(Prop(Title).IsNull());
}

TEST_F(PropValue, BytesWrites) {
    EXPECT_TRUE(Prop(Data).SetAsBytes(TBytes{1, 2}));
    // Blobs are compared by content, so a different buffer holding 1 and 2 counts as the same
    // value and adds no call.
    EXPECT_TRUE(Prop(Data).SetAsBytes("\x01\x02", 2)); // the same bytes
    EXPECT_THAT(FObj->Calls, ElementsAre(Data));
    EXPECT_EQ(Prop(Data).GetAsBytes(), (TBytes{1, 2}));
    EXPECT_TRUE(Prop(Data).SetAsBytes(TBytes())); // an empty array means null
    EXPECT_TRUE(Prop(Data).IsNull());
    // The second entry comes from the step from {1, 2} to null; the equal write in between left no
    // trace.
    EXPECT_THAT(FObj->Calls, ElementsAre(Data, Data));
}

TEST_F(PropValue, AuxiliaryValuesTellNobody) {
    // Storage from Alloc is not released by the accessor, so each value made here is paired with a
    // Free once its accessor is no longer used.
    TAuxValue aux{u"score", TDataValue::Alloc(TFieldKind::Int64)};
    // An auxiliary value is not a field of the row and has no field index to report, so
    // BeforeMutate is not called although FObj is passed in.
    TPropValue value(FObj, &aux);
    EXPECT_TRUE(value.SetAsInt64(5));
    value.SetNull();
    EXPECT_TRUE(FObj->Calls.empty());
    EXPECT_EQ(value.GetName(), u"score");
    EXPECT_TRUE(value.IsNull());
    TDataValue::Free(aux.Data);

    // A value of kind Unknown takes no data: the write returns false and reads give the defaults
    // of their type.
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
    // An ordinal past the last enumerator makes the conversion fail instead of yielding a TColour
    // without a name.
    Prop(Colour).SetAsInteger(3);
    EXPECT_FALSE(Prop(Colour).TryAsEnum(colour));

    Prop(Colour).SetAsInteger(1);
    // The stored 1 is Green, so the first set contains it and the set holding just Red does not.
    // Text that cannot be read as a number gives false rather than an exception.
    EXPECT_TRUE(Prop(Colour).AsEnumInSet(TFlags<TColour>{TColour::Green, TColour::Blue}));
    EXPECT_FALSE(Prop(Colour).AsEnumInSet(TFlags<TColour>{TColour::Red}));
    EXPECT_FALSE(Prop(Title).AsEnumInSet(TFlags<TColour>{TColour::Red})); // not readable as Byte

    // The untyped form gets a bare pointer, so it relies on the type information to check that the
    // set's element type is the enumeration asked for. A set of another enumeration and a plain
    // integer are both refused.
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
    // The clone has to be made first, since TakeDataValue empties the row that both read from.
    const auto clone = KT::DataObj::TDataValue::CreateClone(row, 1);
    EXPECT_TRUE(row.Assigned());
    const auto taken = TakeDataValue(row, 1);
    EXPECT_FALSE(row.Assigned());
    // Both objects must behave alike however they got their row. The text "12" converts to numbers
    // on demand while the kind stays String.
    for (const std::shared_ptr<IDataValue>& value : {std::shared_ptr<IDataValue>(clone), taken}) {
        EXPECT_EQ(value->GetAsInteger(), 12);
        EXPECT_EQ(value->GetAsDouble(), 12.0);
        EXPECT_EQ(value->GetAsString(), u"12");
        EXPECT_EQ(value->GetKind(), TFieldKind::String);
        EXPECT_FALSE(value->GetIsNull());
        // Text has no reading as bytes, so the caller's default {9} comes back.
        EXPECT_EQ(value->AsBytesOr({9}), TBytes{9});
    }
}

TEST(DataValueObject, ABadFieldIndexLeavesTheRowWithItsOwner) {
    TDataRow row = MakeRow({{u"n", TFieldKind::Integer}});
    // With one field, index 0 is the sole valid one. The index must be checked before the row is
    // moved, or the caller would lose the row along with the exception.
    EXPECT_THROW(TakeDataValue(row, 1), EDataLibException);
    EXPECT_TRUE(row.Assigned());
}

TEST(DataValueObject, TheSharedEmptyValueReadsAsDefaults) {
    const auto empty = EmptyDataValue();
    // Both calls return the same object, so callers can share it and compare pointers. It reports
    // kind Integer although it holds nothing.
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
    // The value is written as text whatever its kind, after its kind and state.
    EXPECT_THAT(writer.Lines, ElementsAre(u"Prop Kind=Int64", u"Prop IsNull=False", u"Prop IsEmpty=False",
                                          u"Prop Value=-5"));
    TRecordingWriter emptyWriter;
    std::dynamic_pointer_cast<IInspectable>(EmptyDataValue())->InspectProps(emptyWriter);
    // Empty and null are separate states: this value reports IsNull=False with IsEmpty=True, and
    // its text is blank.
    EXPECT_THAT(emptyWriter.Lines, ElementsAre(u"Prop Kind=Integer", u"Prop IsNull=False",
                                               u"Prop IsEmpty=True", u"Prop Value="));
}

TEST(DataValueResult, AFetchWithoutARowReadsAsEmpty) {
    const TDataValueResult result = EmptyDataValue();
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_EQ(result.AsInt64Or(-1), -1);
    EXPECT_EQ(result.GetAsString(), u"");
    // Converting the result back gives the very object it was made from, not a copy.
    EXPECT_EQ(std::shared_ptr<IDataValue>(result), EmptyDataValue());

    // A result built from nothing reads like one built from the shared empty value, so callers
    // need no extra test before using it.
    const TDataValueResult nothing;
    EXPECT_TRUE(nothing.IsEmpty());
    EXPECT_EQ(nothing.AsIntegerOr(3), 3);
}

TEST(DataValueResult, ReadsTheValueObjectsField) {
    TDataRow row = MakeRow({{u"a", TFieldKind::Integer}, {u"colour", TFieldKind::String}});
    row.GetValuePtr(0)->SetAsInteger(9);
    row.GetValuePtr(1)->SetAsString(u"1");
    // Index 1 selects the colour field; the 9 in the first field would show up in the reads below
    // if the index were ignored.
    const TDataValueResult result = TakeDataValue(row, 1);
    EXPECT_FALSE(result.IsEmpty());
    EXPECT_EQ(result.GetAsInteger(), 1);
    EXPECT_EQ(result.AsStringOr(u"x"), u"1");
    EXPECT_EQ(result.AsBooleanOr(false), true);
    TColour colour = TColour::Red;
    // The text "1" is converted to a number first and then taken as an ordinal, which gives Green.
    EXPECT_TRUE(result.TryAsEnum(colour));
    EXPECT_EQ(colour, TColour::Green);
}

// ---- Column slices ----------------------------------------------------------------------------

class TRowList : public IDataRowList {
public:
    std::vector<TDataRow> Rows;
    int32_t GetCount() const override { return static_cast<int32_t>(Rows.size()); }
    // The pointer goes straight into Rows and is valid until that vector grows or is cleared. A
    // bad index raises std::out_of_range through at().
    TDataRow* GetItemRow(int32_t Index) override { return &Rows.at(Index); }
};

class PropSlice : public testing::Test {
protected:
    // Three rows whose "id" is 10, null and 30.
    PropSlice() : FRows(std::make_shared<TRowList>()) {
        // The 0 stands for the null row. The names become "row 1", "row 0" and "row 3", none of
        // which converts to a number; a later test depends on that.
        for (int64_t id : {10, 0, 30}) {
            TDataRow row = MakeRow({{u"name", TFieldKind::String}, {u"id", TFieldKind::Int64}});
            row.GetValuePtr(0)->SetAsString(u"row " +
                                            std::u16string(1, static_cast<char16_t>(u'0' + id / 10)));
            if (id != 0)
                row.GetValuePtr(1)->SetAsInt64(id);
            else
                row.GetValuePtr(1)->Clear(TDataValueState::Null);
            // The row is filled before it is moved into the list, because the local variable gives
            // up its contents here.
            FRows->Rows.push_back(std::move(row));
        }
    }
    // The index 1 is the position of id after name, and the slice reads by it.
    TPropSlice Ids() const { return TPropSlice(FRows, TFieldKind::Int64, u"id", 1); }

    std::shared_ptr<TRowList> FRows;
};

TEST_F(PropSlice, NullModeSkipsOrRaises) {
    // Skipping makes the result shorter than the list, so position 1 here is row 2. Error mode
    // names the row index instead and returns nothing.
    EXPECT_THAT(Ids().AsInt64s(TNullMode::Skip), ElementsAre(10, 30));
    EXPECT_EQ(MessageOf<EDataLibException>([&] { Ids().AsInt64s(TNullMode::Error); }),
              u"TFieldValuesAccessor: null value encountered at index 1 for field \"id\"");
    // The cast makes a mode outside the enumeration, which has to raise rather than pass silently
    // as one of the known modes.
    EXPECT_EQ(MessageOf<EUnhandledCaseException>([&] { Ids().AsInt64s(static_cast<TNullMode>(7)); }),
              u"AsInt64s: unhandled TNullMode case - <unknown>");
    EXPECT_THAT(Ids().AsStrings(TNullMode::Skip), ElementsAre(u"10", u"30"));
    EXPECT_THAT(Ids().AsIntegers(TNullMode::Skip), ElementsAre(10, 30));
    // AsBytes gives one small number per item here, not one blob per item.
    EXPECT_THAT(Ids().AsBytes(TNullMode::Skip), ElementsAre(10, 30));
    EXPECT_THAT(Ids().AsBooleans(TNullMode::Skip), ElementsAre(true, true));
}

TEST_F(PropSlice, OrFormsGiveOneValuePerItem) {
    // A null is replaced rather than dropped, so result positions match row indexes and can be
    // used side by side with them.
    EXPECT_THAT(Ids().AsInt64sOr(0), ElementsAre(10, 0, 30));
    EXPECT_THAT(Ids().AsDoublesOr(-1), ElementsAre(10.0, -1.0, 30.0));
    EXPECT_THAT(Ids().AsStringsOr(u"-"), ElementsAre(u"10", u"-", u"30"));
    const std::vector<TInstant> instants = Ids().AsInstantsOr(TInstant(1));
    ASSERT_EQ(instants.size(), 3u);
    EXPECT_EQ(instants[1].Ticks(), 1);
    EXPECT_EQ(instants[2].Ticks(), 30);
    const TPropSlice names(FRows, TFieldKind::String, u"name", 0);
    // The default also replaces values that are set but do not convert, such as "row 1".
    EXPECT_THAT(names.AsInt64sOr(-1), ElementsAre(-1, -1, -1));
}

TEST_F(PropSlice, AsArrayCopiesEachRow) {
    const auto values = Ids().AsArray();
    // Clearing the rows destroys the source data, so the reads below succeed just because AsArray
    // made copies. The null row keeps its place as a null value object.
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
    // Error mode raises for a null item, and without a list there is no item to raise for.
    EXPECT_TRUE(slice.AsStrings(TNullMode::Error).empty());
    EXPECT_TRUE(slice.AsInt64sOr(0).empty());
    // An index of -1 does no harm with an empty list because no row is ever asked for it.
    EXPECT_TRUE(TPropSlice(std::make_shared<TRowList>(), TFieldKind::Unknown, u"", -1).AsArray().empty());
}

} // namespace

// ---- Data objects -----------------------------------------------------------------------------

namespace {

using testing::HasSubstr;

template <class E>
std::string Utf8MessageOf(const std::function<void()>& Op) {
    // HasSubstr is given narrow literals in the tests below, so the UTF-16 message is converted to
    // match them.
    return KTStr::ToUTF8(MessageOf<E>(Op));
}

// A fetched row (id Int64, name String, score Integer) with id and name set and score null.
TDataRow FetchedRow(int64_t Id, std::u16string_view Name) {
    TDataRow row =
        MakeRow({{u"id", TFieldKind::Int64}, {u"name", TFieldKind::String}, {u"score", TFieldKind::Integer}});
    row.GetValuePtr(0)->SetAsInt64(Id);
    row.GetValuePtr(1)->SetAsString(Name);
    // Without this step the field would stay empty, which is a different state from null.
    row.GetValuePtr(2)->Clear(TDataValueState::Null);
    return row;
}

std::vector<bool> ModifiedFields(const IDataObj& Obj) {
    // The marks come in field order, so for a fetched row they stand for id, name and score.
    std::vector<bool> marks;
    for (int32_t i = 0; i < Obj.GetCount(); ++i)
        marks.push_back(Obj.GetFieldModified(i));
    return marks;
}

class DataObj : public testing::Test {
protected:
    // This must stay above FObj: members are initialised in order, and FObj takes its row from
    // here. Afterwards FSource holds no fields.
    TDataRow FSource = FetchedRow(7, u"Psalm 23");
    std::shared_ptr<IDataObj> FObj = TakeDataObj(FSource);
};

TEST_F(DataObj, TakeLeavesTheSourceEmptyAndCloneLeavesItAlone) {
    EXPECT_FALSE(FSource.Assigned());
    EXPECT_EQ(FSource.FieldCount(), 0);
    const TDataRow other = FetchedRow(8, u"x");
    const auto clone = CloneDataObj(other);
    EXPECT_TRUE(other.Assigned());
    EXPECT_EQ(clone->GetByIndex(0).GetAsInt64(), 8);
    EXPECT_EQ(clone->GetState(), TDataObjState::Existing);
}

TEST_F(DataObj, AChangedFieldMakesTheObjectModifiedAndOnlyThatFieldReports) {
    EXPECT_EQ(FObj->GetState(), TDataObjState::Existing);
    EXPECT_THAT(ModifiedFields(*FObj), ElementsAre(false, false, false));
    // The object relies on the accessor to filter out equal writes, so its state stays Existing.
    FObj->GetByName(u"id").SetAsInt64(7); // the same value: no change
    EXPECT_EQ(FObj->GetState(), TDataObjState::Existing);
    FObj->GetByName(u"id").SetAsInt64(9);
    EXPECT_EQ(FObj->GetState(), TDataObjState::Modified);
    EXPECT_THAT(ModifiedFields(*FObj), ElementsAre(true, false, false));
}

TEST_F(DataObj, WritingTheFetchedValueBackComparesWithTheSnapshot) {
    TPropValue name = FObj->GetByName(u"NAME");
    name.SetAsString(u"Psalm 24");
    name.SetAsString(u"Psalm 23");
    // The field is compared with the fetched text and is equal again, so it no longer counts as
    // modified. The object state is not wound back by such a write and stays Modified.
    EXPECT_FALSE(FObj->GetFieldModified(1));
    EXPECT_EQ(FObj->GetState(), TDataObjState::Modified);
    FObj->GetByIndex(2).SetAsInteger(5);
    EXPECT_TRUE(FObj->GetFieldModified(2)); // null against 5
}

TEST_F(DataObj, ExplicitMarksOverrideTheComparison) {
    FObj->GetByIndex(0).SetAsInt64(1);
    // The value is 1 against a fetched 7, so the comparison alone would say modified; the explicit
    // mark wins until the field changes again.
    FObj->SetFieldModified(0, false);
    EXPECT_FALSE(FObj->GetFieldModified(0));
    // A later change lets the comparison decide again.
    FObj->GetByIndex(0).SetAsInt64(2);
    EXPECT_TRUE(FObj->GetFieldModified(0));

    TDataRow row = FetchedRow(1, u"a");
    const auto other = TakeDataObj(row);
    other->SetFieldModified(1, true);
    // Marking an unchanged field is enough to move the object from Existing to Modified, and the
    // other fields remain unmarked.
    EXPECT_EQ(other->GetState(), TDataObjState::Modified);
    EXPECT_THAT(ModifiedFields(*other), ElementsAre(false, true, false));
}

TEST_F(DataObj, SetStateExistingMakesTheCurrentValuesTheBaseline) {
    FObj->GetByIndex(0).SetAsInt64(1);
    FObj->SetFieldModified(1, true);
    // This drops the explicit mark on name and makes 1 the new reference for id. Writing 7, the
    // value first fetched, therefore counts as a change afterwards.
    FObj->SetState(TDataObjState::Existing);
    EXPECT_THAT(ModifiedFields(*FObj), ElementsAre(false, false, false));
    FObj->GetByIndex(0).SetAsInt64(7);
    EXPECT_THAT(ModifiedFields(*FObj), ElementsAre(true, false, false));
}

TEST_F(DataObj, StatesWithoutSnapshot) {
    // The state is set without a preceding write, so there are no earlier values to compare with
    // and every field reports as modified. A deleted object reports none.
    FObj->SetState(TDataObjState::Modified);
    EXPECT_THAT(ModifiedFields(*FObj), ElementsAre(true, true, true));
    FObj->SetState(TDataObjState::Deleted);
    EXPECT_THAT(ModifiedFields(*FObj), ElementsAre(false, false, false));
    FObj->GetByIndex(0).SetAsInt64(3); // a deleted object stays deleted
    EXPECT_EQ(FObj->GetState(), TDataObjState::Deleted);

    TDataFieldBuilder builder;
    builder.Add(u"a", TFieldKind::Int64, u"");
    builder.Add(u"b", TFieldKind::String, u"");
    const auto fresh = TDataObj::CreateNew(builder.RowSize(), builder.Build());
    EXPECT_EQ(fresh->GetState(), TDataObjState::New);
    EXPECT_TRUE(fresh->GetByIndex(1).IsEmpty());
    // A new object has no fetched values either, so its fields count as modified even while they
    // are empty. Writing to it must not turn New into Modified.
    EXPECT_THAT(ModifiedFields(*fresh), ElementsAre(true, true));
    fresh->GetByIndex(0).SetAsInt64(1);
    EXPECT_EQ(fresh->GetState(), TDataObjState::New);
}

TEST_F(DataObj, TakeReplacesTheRowAndKeepsAuxiliaryValues) {
    FObj->GetByIndex(0).SetAsInt64(1);
    FObj->SetAux(u"rank", 3);
    TDataRow row = MakeRow({{u"title", TFieldKind::String}});
    row.GetValuePtr(0)->SetAsString(u"New");
    // The replaced row brings its own fields and a fresh Existing state, so the earlier change to
    // id leaves no mark. Auxiliary values are kept apart from the row and survive.
    FObj->Take(row);
    EXPECT_FALSE(row.Assigned());
    EXPECT_EQ(FObj->GetState(), TDataObjState::Existing);
    EXPECT_THAT(FObj->GetNames(), ElementsAre(u"title"));
    EXPECT_EQ(FObj->IndexOf(u"id"), -1); // the name lookup follows the new row
    EXPECT_EQ(FObj->GetByName(u"Title").GetAsString(), u"New");
    EXPECT_THAT(ModifiedFields(*FObj), ElementsAre(false));
    EXPECT_EQ(FObj->GetAux(u"rank").GetAsInt64(), 3);
}

TEST_F(DataObj, NamesAndIndexes) {
    EXPECT_EQ(FObj->IndexOf(u"SCORE"), 2);
    EXPECT_EQ(FObj->IndexOf(u"nope"), -1);
    EXPECT_TRUE(FObj->GetHasName(u"Name"));
    TPropValue accessor;
    EXPECT_FALSE(FObj->TryByName(u"nope", accessor));
    // A failed lookup leaves the accessor without a row, which callers can test instead of the
    // result.
    EXPECT_EQ(accessor.Row(), nullptr);
    ASSERT_TRUE(FObj->TryByName(u"Id", accessor));
    EXPECT_EQ(accessor.GetAsInt64(), 7);
    EXPECT_THAT(Utf8MessageOf<EKTException>([&] { FObj->GetByName(u"nope"); }),
                HasSubstr("TDataObj.GetByName"));
    // Valid indexes are 0 to 2; the checks cover both one past the end and -1, and the message
    // names the method that was called.
    EXPECT_THAT(Utf8MessageOf<EKTException>([&] { FObj->GetByIndex(3); }), HasSubstr("TDataObj.GetByIndex"));
    EXPECT_THAT(Utf8MessageOf<EKTException>([&] { FObj->GetFieldModified(-1); }),
                HasSubstr("TDataObj.GetFieldModified"));
    EXPECT_THAT(Utf8MessageOf<EKTException>([&] { FObj->SetFieldModified(3, true); }),
                HasSubstr("TDataObj.SetFieldModified"));
    // The rejected call with index 3 must not have marked the object as modified before raising.
    EXPECT_EQ(FObj->GetState(), TDataObjState::Existing);
}

TEST_F(DataObj, AuxiliaryValues) {
    // The clash is found without regard to case, since "NAME" would otherwise hide behind the
    // field "name" in lookups.
    EXPECT_EQ(MessageOf<EDataLibException>([&] { FObj->SetAux(u"NAME", 1); }),
              u"TDataObj.SetAux: \"NAME\" is already a field of this object");
    FObj->SetAux(u"rank", 5);
    // A plain int argument is stored as Int64 here, whereas the argument type itself gives kind
    // Integer.
    EXPECT_EQ(FObj->GetAux(u"RANK").Kind(), TFieldKind::Int64);
    // Setting the name again in another case replaces both value and kind, yet the entry keeps its
    // first spelling and its place in the list.
    FObj->SetAux(u"Rank", u"high");
    FObj->SetAux(u"flag", true);
    EXPECT_THAT(FObj->GetAuxNames(), ElementsAre(u"rank", u"flag"));
    EXPECT_EQ(FObj->GetAux(u"rank").Kind(), TFieldKind::String);
    EXPECT_EQ(FObj->GetAux(u"rank").GetAsString(), u"high");
    EXPECT_TRUE(FObj->GetAux(u"flag").GetAsBoolean());
    EXPECT_EQ(FObj->GetState(), TDataObjState::Existing); // auxiliary values are not fields

    FObj->ClearAux(u"RANK");
    FObj->ClearAux(u"unknown");
    // Clearing rank in another case removed it, clearing an unknown name did nothing, and flag is
    // what remains.
    EXPECT_EQ(FObj->GetAuxCount(), 1);
    EXPECT_FALSE(FObj->GetHasAux(u"rank"));
    TPropValue accessor;
    EXPECT_FALSE(FObj->TryAux(u"rank", accessor));
    EXPECT_TRUE(FObj->TryAux(u"FLAG", accessor));
}

TEST_F(DataObj, AnUnknownAuxiliaryNameReadsAsDefaultsAndKeepsNothing) {
    TPropValue missing = FObj->GetAux(u"nothing");
    EXPECT_EQ(missing.GetAsInt64(), 0);
    EXPECT_EQ(missing.GetAsString(), u"");
    EXPECT_EQ(missing.Kind(), TFieldKind::Unknown);
    // The accessor for an unknown name accepts these calls without keeping anything, so a reader
    // cannot create an entry by accident.
    missing.SetAsInt64(5);
    missing.SetNull();
    EXPECT_TRUE(FObj->GetAux(u"nothing").IsEmpty());
    EXPECT_EQ(FObj->GetAuxCount(), 0);
}

TEST_F(DataObj, AnAuxiliaryValueOfAnUnhandledKindRaisesAfterTheEntryIsMade) {
    TDataValueArg blob(int64_t(0));
    // The kind is overwritten by hand because the conversions tested above do not produce Blob.
    blob.FKind = TFieldKind::Blob;
    EXPECT_THROW(FObj->SetAux(u"data", blob), EUnhandledCaseException);
    // The entry exists before its value is stored, so after the exception the name is present with
    // an empty value and counts as one.
    EXPECT_TRUE(FObj->GetAux(u"data").IsEmpty());
    EXPECT_EQ(FObj->GetAuxCount(), 1);
}

TEST_F(DataObj, DumpWritesFieldsThenAux) {
    TRecordingWriter writer;
    dynamic_cast<IInspectable&>(*FObj).InspectProps(writer);
    // A null field is written as <null>, and no Aux section appears while there are no auxiliary
    // values.
    EXPECT_THAT(writer.Lines, ElementsAre(u"BeginObject Fields", u"Prop id=7", u"Prop name=Psalm 23",
                                          u"Prop score=<null>", u"EndObject"));
    FObj->SetAux(u"rank", 2);
    writer.Lines.clear();
    dynamic_cast<IInspectable&>(*FObj).InspectProps(writer);
    EXPECT_THAT(writer.Lines, testing::Contains(u"BeginObject Aux"));
    // The last line closes the Aux object, so its single entry is the one before it.
    EXPECT_EQ(writer.Lines[writer.Lines.size() - 2], u"Prop rank=2");
}

// ---- Data-object lists ------------------------------------------------------------------------

std::vector<TDataRow> SongRows() {
    std::vector<TDataRow> rows;
    rows.push_back(FetchedRow(10, u"Amazing Grace"));
    rows.push_back(FetchedRow(20, u"Be Thou My Vision"));
    rows.push_back(FetchedRow(30, u"amazing grace"));
    rows.push_back(FetchedRow(40, u"Psalm 23"));
    // Row 1 is the one row with a score. The names in rows 0 and 2 differ just in case, which the
    // folding tests need.
    rows[1].GetValuePtr(2)->SetAsInteger(4);
    return rows;
}

class DataObjList : public testing::Test {
protected:
    TDataObjListRef FList = NewDataObjList(SongRows());
    // GetItemRow is reached through the concrete class, so the shared list reference has to be
    // cast.
    TDataObjList& Lazy() { return dynamic_cast<TDataObjList&>(*FList); }
};

TEST_F(DataObjList, ItemsAreMadeOnFirstUseFromTheirRows) {
    EXPECT_EQ(FList->GetCount(), 4);
    // The raw pointer is fetched before the item is made, so that the test can watch the list's
    // own row being emptied.
    TDataRow* raw = Lazy().GetItemRow(3);
    EXPECT_EQ(raw->GetValuePtr(0)->Kind(), TFieldKind::Int64);
    const TDataObjRef item = FList->GetItem(3);
    EXPECT_FALSE(raw->Assigned()); // the list's own row was taken
    // Once the item exists, the list has to hand out the item's row, or slices would read an empty
    // one and miss later changes.
    EXPECT_EQ(Lazy().GetItemRow(3), &dynamic_cast<TDataObj&>(*item).Row());
    EXPECT_EQ(FList->GetItem(3), item);
    EXPECT_EQ(item->GetByName(u"id").GetAsInt64(), 40);
}

TEST_F(DataObjList, ColumnSlicesReadRawRows) {
    EXPECT_THAT(FList->ByField(0).AsInt64s(TNullMode::Skip), ElementsAre(10, 20, 30, 40));
    const TPropSlice scores = FList->ByField(u"SCORE");
    EXPECT_EQ(scores.Index(), 2);
    EXPECT_EQ(scores.Kind(), TFieldKind::Integer);
    // The slice keeps the spelling given by the caller, while the lookup itself ignores case.
    EXPECT_EQ(scores.Name(), u"SCORE");
    EXPECT_THAT(scores.AsIntegersOr(-1), ElementsAre(-1, 4, -1, -1));
    EXPECT_THAT(Utf8MessageOf<EKTException>([&] { FList->ByField(3); }),
                HasSubstr("TDataObjListBase.ByField"));
    EXPECT_THAT(Utf8MessageOf<EKTException>([&] { FList->ByField(u"nope"); }),
                HasSubstr("TDataObjListBase.ByField"));

    // An empty list has no row to check a name or index against, so neither raises; the slice gets
    // index -1 and no values.
    const TPropSlice empty = NewEmptyDataObjList()->ByField(u"id");
    EXPECT_EQ(empty.Index(), -1);
    EXPECT_TRUE(empty.AsStrings(TNullMode::Error).empty());
    EXPECT_TRUE(NewEmptyDataObjList()->ByField(5).AsStrings(TNullMode::Error).empty());
}

TEST_F(DataObjList, ValueSearches) {
    EXPECT_EQ(FList->IndexOf(0, int64_t(30)), 2);
    EXPECT_EQ(FList->IndexOf(0, 99), -1);
    const int32_t zero = 0;                // a literal 0 would also read as a null filter
    EXPECT_EQ(FList->IndexOf(2, zero), 0); // a null field matches the default
    // The argument kind need not match the field: a Byte 4 finds the Integer 4, and 20.0 finds the
    // Int64 20.
    EXPECT_EQ(FList->IndexOf(2, uint8_t(4)), 1);
    EXPECT_EQ(FList->IndexOf(0, 20.0), 1);
    EXPECT_EQ(FList->IndexOf(u"name", u"AMAZING GRACE"), 0); // text arguments fold
    EXPECT_EQ(FList->IndexOf(u"name", u"amazing grace", TStrFold::Unicode), 0);
    // Without folding, "Amazing Grace" in row 0 no longer matches and the search goes on to the
    // lower-case name in row 2.
    EXPECT_EQ(FList->IndexOf(u"name", u"amazing grace", TStrFold::None), 2);
    // The filter is tried in list order, and 30 in row 2 is the first id above 25.
    EXPECT_EQ(FList->IndexOf(u"id", TPropFilter([](const TPropValue& V) { return V.GetAsInt64() > 25; })), 2);
    EXPECT_EQ(NewEmptyDataObjList()->IndexOf(u"id", 1), -1);
    // A name that no field has raises once there is an item to look at; the empty list above
    // returned -1 for its search instead.
    EXPECT_THAT(Utf8MessageOf<EKTException>([&] { FList->IndexOf(u"nope", 1); }),
                HasSubstr("TDataObj.GetByIndex"));
}

TEST_F(DataObjList, UnsupportedArgumentKinds) {
    // The kind is forced after construction to reach the two cases that have no comparison, and
    // each raises with its own text.
    TDataValueArg arg(int64_t(0));
    arg.FKind = TFieldKind::Blob;
    EXPECT_THAT(Utf8MessageOf<ENotSupportedException>([&] { FList->IndexOf(0, arg); }),
                HasSubstr("blob field"));
    arg.FKind = TFieldKind::Unknown;
    EXPECT_THAT(Utf8MessageOf<ENotSupportedException>([&] { FList->IndexOf(0, arg); }),
                HasSubstr("unknown field kind"));
}

TEST_F(DataObjList, FindAndTryFind) {
    EXPECT_EQ(FList->Find(0, int64_t(20))->GetByIndex(1).GetAsString(), u"Be Thou My Vision");
    EXPECT_EQ(FList->Find(u"name", u"psalm 23", TStrFold::Unicode), FList->GetItem(3));
    const std::u16string byIndex = MessageOf<EDataLibException>([&] { FList->Find(0, int64_t(5)); });
    // The message ends with the way the field was given, as FieldIndex for a position and as Field
    // for a name.
    EXPECT_TRUE(byIndex.starts_with(u"Find: item not found in list")) << KTStr::ToUTF8(byIndex);
    EXPECT_TRUE(byIndex.ends_with(u"FieldIndex = 0")) << KTStr::ToUTF8(byIndex);
    const std::u16string byName = MessageOf<EDataLibException>([] { NewEmptyDataObjList()->Find(u"id", 5); });
    EXPECT_TRUE(byName.ends_with(u"Field = id")) << KTStr::ToUTF8(byName);

    // Starting with a real item shows that a failed TryFind sets the result to null instead of
    // leaving the old object there.
    TDataObjRef found = FList->GetItem(0);
    EXPECT_FALSE(FList->TryFind(0, int64_t(5), found));
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(FList->TryFind(u"name", u"PSALM 23", found, TStrFold::Unicode));
    EXPECT_EQ(found->GetByIndex(0).GetAsInt64(), 40);
}

TEST_F(DataObjList, FindAllSharesTheObjects) {
    // Text folds by default, so this finds rows 0 and 2; position 1 of the result is therefore
    // item 2 of the original list.
    const TDataObjListRef graces = FList->FindAll(u"name", u"Amazing Grace");
    ASSERT_EQ(graces->GetCount(), 2);
    graces->GetItem(1)->GetByIndex(0).SetAsInt64(31);
    // The id 31 arrives in the original list because both lists refer to one object, and its state
    // changes there as well.
    EXPECT_EQ(FList->GetItem(2)->GetByIndex(0).GetAsInt64(), 31);
    EXPECT_EQ(FList->GetItem(2)->GetState(), TDataObjState::Modified);
    EXPECT_EQ(FList->FindAll(0, int64_t(99))->GetCount(), 0);
    EXPECT_EQ(NewEmptyDataObjList()->FindAll(u"nope", 1)->GetCount(), 0);
}

TEST_F(DataObjList, SetStateReachesEveryItem) {
    // No item has been made yet, so the state must also reach those still held as raw rows.
    FList->SetState(TDataObjState::Deleted);
    for (const TDataObjRef& item : FList->ToArray())
        EXPECT_EQ(item->GetState(), TDataObjState::Deleted);
}

TEST_F(DataObjList, EnumerationSortAndDeletionKeepItemsWithTheirRows) {
    std::vector<int64_t> ids;
    for (auto e = FList->GetEnumerator(); e->MoveNext();)
        ids.push_back(e->GetCurrent()->GetByIndex(0).GetAsInt64());
    EXPECT_THAT(ids, ElementsAre(10, 20, 30, 40));

    const TDataObjListRef other = NewDataObjList(SongRows());
    // Just the last item is made, which leaves a mix of one object and three raw rows. Deleting
    // must shift both sides together, or an item would end up beside another row.
    other->GetItem(3);
    other->Delete(0); // the raw rows move with their items
    EXPECT_THAT(other->ByField(0).AsInt64s(TNullMode::Skip), ElementsAre(20, 30, 40));
    // The key is the id and the comparer is reversed, so the order becomes 40, 30, 20. The slice
    // afterwards reads through the rows and shows that they moved with their items.
    other->Sort(KTComparer::ByKey<TDataObjRef, int64_t>([](const TDataObjRef& Obj) {
                    return Obj->GetByIndex(0).GetAsInt64();
                })->Reversed());
    EXPECT_THAT(other->ByField(0).AsInt64s(TNullMode::Skip), ElementsAre(40, 30, 20));
}

TEST(DataObjListOf, HoldsTheGivenObjectsInOrder) {
    TDataRow a = FetchedRow(1, u"a");
    TDataRow b = FetchedRow(2, u"b");
    // The objects are passed as b, a, so ids 2, 1 show that the list keeps the given order and
    // does not sort.
    const TDataObjListRef list = NewDataObjListOf({TakeDataObj(b), TakeDataObj(a)});
    EXPECT_THAT(list->ByField(u"id").AsInt64s(TNullMode::Error), ElementsAre(2, 1));
    EXPECT_EQ(list->Find(u"name", u"a")->GetByIndex(0).GetAsInt64(), 1);
}

} // namespace
