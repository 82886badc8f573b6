/*
 * Runs GoogleTest cases against typed data cells and the rows built from them. Conversions are
 * driven by a table: a cell is allocated for one kind, seeded through a setter, then read or
 * written as another type, and the result is compared with the row of the table. The tests after
 * it cover what a table cannot show, such as Null against Empty, deep copies, text with NUL
 * characters and the exact wording of errors. The last group goes up a level, from the offsets the
 * field builder computes to rows that are initialised, moved, cloned and freed, and to the loader
 * and accessor that work on one field of a row.
 */
#include "data/core/KT.DataRow.h"

#include "data/test/KT.DataTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A cell in its own storage, released at the end of the test.
class TCell {
public:
    // The cell starts Empty. Its kind is fixed here, and the setters convert to that kind rather
    // than change it.
    explicit TCell(TFieldKind Kind) : FCell(TDataValue::Alloc(Kind)) {}
    ~TCell() { TDataValue::Free(FCell); }
    // Copying is ruled out because two owners would each pass the same cell to Free.
    TCell(const TCell&) = delete;
    TCell& operator=(const TCell&) = delete;
    TDataValue& operator*() const { return *FCell; }
    TDataValue* operator->() const { return FCell; }

private:
    // Owned: obtained from Alloc in the constructor and handed back to Free in the destructor.
    PDataValue FCell;
};

// Raw bytes standing for a cell with a kind byte no enumeration value has.
struct TBadCell {
    // The state byte comes first, then the kind byte, here 42. The state has to be Set, since
    // reads of a cell that is not Set just return false. Ten bytes is the size of the widest cell,
    // a header of 2 and a payload of 8, and the remaining bytes are zero.
    alignas(8) unsigned char Bytes[10] = {static_cast<unsigned char>(TDataValueState::Set), 42};
    TDataValue& operator*() { return *reinterpret_cast<TDataValue*>(Bytes); }
};

// ---- The conversion table ---------------------------------------------------------------------

// A value of one of the types the cells read and write; std::monostate stands for "not Set".
using TAny = std::variant<std::monostate, bool, uint8_t, int32_t, int64_t, double, TDateTime, std::u16string,
                          std::string, TBytes>;

// Calls the setter that belongs to the type held in the variant and passes on its result. A
// monostate counts as success without touching the cell, so a table row without a seed still gets
// past the ASSERT_TRUE on seeding.
bool SetAny(TDataValue& Cell, const TAny& Value) {
    return std::visit(
        [&Cell](const auto& V) -> bool {
            using T = std::decay_t<decltype(V)>;
            // The types are compared exactly, so an int32_t goes to SetAsInteger and not to a
            // wider setter that would also accept it. A type added to TAny without a branch here
            // would fall to the last one and silently set nothing.
            if constexpr (std::is_same_v<T, bool>)
                return Cell.SetAsBoolean(V);
            else if constexpr (std::is_same_v<T, uint8_t>)
                return Cell.SetAsByte(V);
            else if constexpr (std::is_same_v<T, int32_t>)
                return Cell.SetAsInteger(V);
            else if constexpr (std::is_same_v<T, int64_t>)
                return Cell.SetAsInt64(V);
            else if constexpr (std::is_same_v<T, double>)
                return Cell.SetAsDouble(V);
            else if constexpr (std::is_same_v<T, TDateTime>)
                return Cell.SetAsDateTime(V);
            else if constexpr (std::is_same_v<T, std::u16string>)
                return Cell.SetAsString(V);
            else if constexpr (std::is_same_v<T, std::string>)
                return Cell.SetAsUTF8String(V);
            else if constexpr (std::is_same_v<T, TBytes>)
                return Cell.SetAsBytes(V);
            else
                return true; // leave the cell as it is
        },
        Value);
}

// Reads the cell as the type of Probe.
bool GetAny(const TDataValue& Cell, const TAny& Probe, TAny& Value) {
    // Only the type held by Probe matters here; its value is ignored. A table row can therefore
    // pass its expected value as the probe. A monostate probe matches no getter and gives false.
    return std::visit(
        [&Cell, &Value](const auto& P) -> bool {
            using T = std::decay_t<decltype(P)>;
            // Value-initialised, so a getter that fails without writing leaves a defined zero or
            // empty value to hand on.
            T v{};
            bool ok = false;
            if constexpr (std::is_same_v<T, bool>)
                ok = Cell.GetAsBoolean(v);
            else if constexpr (std::is_same_v<T, uint8_t>)
                ok = Cell.GetAsByte(v);
            else if constexpr (std::is_same_v<T, int32_t>)
                ok = Cell.GetAsInteger(v);
            else if constexpr (std::is_same_v<T, int64_t>)
                ok = Cell.GetAsInt64(v);
            else if constexpr (std::is_same_v<T, double>)
                ok = Cell.GetAsDouble(v);
            else if constexpr (std::is_same_v<T, TDateTime>)
                ok = Cell.GetAsDateTime(v);
            else if constexpr (std::is_same_v<T, std::u16string>)
                ok = Cell.GetAsString(v);
            else if constexpr (std::is_same_v<T, std::string>)
                ok = Cell.GetAsUTF8String(v);
            else if constexpr (std::is_same_v<T, TBytes>)
                ok = Cell.GetAsBytes(v);
            // Written even when the getter failed, so callers must look at the result before they
            // use Value.
            Value = v;
            return ok;
        },
        Probe);
}

// The cell's value in its own kind, or monostate when it is not Set.
TAny Stored(const TDataValue& Cell) {
    // Indexed by the numeric value of TFieldKind, so the entries must stay in the order of that
    // enumeration, with monostate standing at Unknown. A kind inserted or moved there needs the
    // same change here. There is no std::string entry because UTF-8 text is stored as a String or
    // Blob cell and is read back in that form.
    static const TAny probes[] = {std::monostate(), bool(),      uint8_t(),        int32_t(), int64_t(),
                                  double(),         TDateTime(), std::u16string(), TBytes()};
    TAny value;
    // Null and Empty both come back as monostate, so a table row expecting None does not tell them
    // apart. Unknown has to leave here too, because its monostate probe makes GetAny return false
    // and would fail the expectation below.
    if (!Cell.IsSet() || Cell.Kind() == TFieldKind::Unknown)
        return value;
    // A Set cell must be readable in its own kind; a failure here is reported under the name of
    // the table row being run.
    EXPECT_TRUE(GetAny(Cell, probes[static_cast<int>(Cell.Kind())], value));
    return value;
}

// Which half of a conversion a table row tests: reading a seeded cell as another type, or writing
// another type into it.
enum class TOp { Get, Set };

// One row of the table. Kind and Seed prepare the cell, Op and Value say what is done to it, and
// Ok and After say what must come of it.
struct TConversion {
    // Put into the scoped trace, so a failed expectation inside the loop says which row it belongs
    // to.
    const char* Name;
    TFieldKind Kind;
    TAny Seed; // stored first by the setter of its type; monostate leaves the cell Empty
    TOp Op;
    TAny Value; // Get: the expected value, of the requested type; Set: the value given
    // The result the getter or setter under test must return, not that of the seeding, which has
    // to succeed in every row.
    bool Ok;
    TAny After; // Set: the cell's own value afterwards
};

using K = TFieldKind;
using u16 = std::u16string;
// These short names keep a table row on one line. They are visible in the whole unnamed namespace,
// so a later test cannot use Get or Set for something else without hiding them.
constexpr auto Get = TOp::Get;
constexpr auto Set = TOp::Set;
// Means "no seed" as Seed and "the cell is not Set" as After. It must stay above the table, whose
// initialisation copies it.
const TAny None;

// Values spell out their type because that type selects the getter or setter. Floats are truncated
// before the range check: 255.9 fits a byte as 255, while 256.0 is refused. Date-times count days,
// so 2.5 is noon on 1900-01-01, two and a half days after 1899-12-30. Date text is handled
// unevenly: a date-time cell accepts it when written, but a text cell read as a date-time must
// hold a day number. Empty text stays Set in a String cell, yet leaves a Blob cell not Set.
const TConversion Conversions[] = {
    // Reads of a Boolean cell.
    {"bool as bool", K::Boolean, true, Get, true, true, None},
    {"bool as byte", K::Boolean, true, Get, uint8_t{1}, true, None},
    {"bool as int", K::Boolean, true, Get, int32_t{1}, true, None},
    {"bool as int64", K::Boolean, false, Get, int64_t{0}, true, None},
    {"bool as double", K::Boolean, true, Get, 1.0, true, None},
    {"bool as date-time", K::Boolean, true, Get, TDateTime(1.0), true, None},
    {"bool as text", K::Boolean, true, Get, u16(u"True"), true, None},
    {"bool as UTF-8", K::Boolean, false, Get, std::string("False"), true, None},
    {"bool as bytes", K::Boolean, true, Get, TBytes(), false, None},
    // Reads of integer cells.
    {"byte as bool", K::Byte, uint8_t{200}, Get, true, true, None},
    {"byte as int", K::Byte, uint8_t{200}, Get, int32_t{200}, true, None},
    {"byte as text", K::Byte, uint8_t{200}, Get, u16(u"200"), true, None},
    {"int as byte in range", K::Integer, int32_t{255}, Get, uint8_t{255}, true, None},
    {"int as byte out of range", K::Integer, int32_t{300}, Get, uint8_t{}, false, None},
    {"negative int as byte", K::Integer, int32_t{-1}, Get, uint8_t{}, false, None},
    {"int 0 as bool", K::Integer, int32_t{0}, Get, false, true, None},
    {"int as double", K::Integer, int32_t{-7}, Get, -7.0, true, None},
    {"int64 as text", K::Int64, int64_t{-5}, Get, u16(u"-5"), true, None},
    {"int64 as int out of range", K::Int64, int64_t{5000000000}, Get, int32_t{}, false, None},
    {"int64 as int", K::Int64, int64_t{-5}, Get, int32_t{-5}, true, None},
    {"int64 as bytes", K::Int64, int64_t{1}, Get, TBytes(), false, None},
    // Reads of floating-point cells truncate toward zero, checked.
    {"float as int", K::Float, 2.9, Get, int32_t{2}, true, None},
    {"negative float as int64", K::Float, -2.9, Get, int64_t{-2}, true, None},
    {"float below 1 as bool", K::Float, 0.7, Get, false, true, None},
    {"float as bool", K::Float, -1.5, Get, true, true, None},
    {"float as byte in range", K::Float, 255.9, Get, uint8_t{255}, true, None},
    {"float as byte out of range", K::Float, 256.0, Get, uint8_t{}, false, None},
    {"float beyond int64", K::Float, 1e19, Get, int64_t{}, false, None},
    {"float as text", K::Float, 0.1, Get, u16(u"0.1"), true, None},
    {"float as date-time", K::Float, 2.5, Get, TDateTime(2.5), true, None},
    {"date-time as double", K::DateTime, TDateTime(2.75), Get, 2.75, true, None},
    {"date-time as text", K::DateTime, TDateTime(2.5), Get, u16(u"1900-01-01 12:00:00"), true, None},
    {"date-time as int", K::DateTime, TDateTime(45000.9), Get, int32_t{45000}, true, None},
    // Reads of text cells parse the text.
    {"text as int", K::String, u16(u"42"), Get, int32_t{42}, true, None},
    {"text as double", K::String, u16(u"42"), Get, 42.0, true, None},
    {"text as byte out of range", K::String, u16(u"300"), Get, uint8_t{}, false, None},
    {"bad text as int64", K::String, u16(u"12x"), Get, int64_t{}, false, None},
    {"lower-case true as bool", K::String, u16(u"true"), Get, true, true, None},
    {"text 0 as bool", K::String, u16(u"0"), Get, false, true, None},
    {"bad text as bool", K::String, u16(u"maybe"), Get, false, false, None},
    {"text as date-time is a day number", K::String, u16(u"2.5"), Get, TDateTime(2.5), true, None},
    {"date text as date-time", K::String, u16(u"1900-01-01"), Get, TDateTime(), false, None},
    {"text as UTF-8", K::String, u16(u"\u00e9"), Get, std::string("\xc3\xa9"), true, None},
    {"text as bytes", K::String, u16(u"ab"), Get, TBytes(), false, None},
    // Reads of blob cells.
    {"blob as bytes", K::Blob, TBytes{1, 2, 3}, Get, TBytes{1, 2, 3}, true, None},
    {"blob as text stops at NUL", K::Blob, TBytes{'a', 'b', 0, 'c'}, Get, u16(u"ab"), true, None},
    {"UTF-8 blob as text", K::Blob, TBytes{0xC3, 0xA9, 0, 'c'}, Get, u16(u"\u00e9"), true, None},
    {"non-UTF-8 blob as text", K::Blob, TBytes{0x80, 'A', 0xE9}, Get, u16(u"\u20acA\u00e9"), true, None},
    {"blob as UTF-8", K::Blob, TBytes{'h', 'i'}, Get, std::string("hi"), true, None},
    {"blob as int64", K::Blob, TBytes{'1'}, Get, int64_t{}, false, None},
    {"blob as bool", K::Blob, TBytes{'1'}, Get, false, false, None},
    // Cells that are not Set read as nothing.
    {"empty int as int64", K::Integer, None, Get, int64_t{}, false, None},
    {"empty text as text", K::String, None, Get, u16(), false, None},
    {"empty blob as bytes", K::Blob, None, Get, TBytes(), false, None},
    {"unknown as text", K::Unknown, None, Get, u16(), false, None},
    // Writes convert to the cell's kind; a refused value leaves the cell as it was.
    {"int64 300 into byte", K::Byte, uint8_t{7}, Set, int64_t{300}, false, uint8_t{7}},
    {"int64 255 into byte", K::Byte, uint8_t{7}, Set, int64_t{255}, true, uint8_t{255}},
    {"int -1 into byte", K::Byte, uint8_t{7}, Set, int32_t{-1}, false, uint8_t{7}},
    {"double into byte", K::Byte, uint8_t{7}, Set, 2.9, true, uint8_t{2}},
    {"text into byte", K::Byte, uint8_t{7}, Set, u16(u"12"), true, uint8_t{12}},
    {"bool into byte", K::Byte, None, Set, true, true, uint8_t{1}},
    {"double into int", K::Integer, None, Set, 2.9, true, int32_t{2}},
    {"negative double into int", K::Integer, None, Set, -2.9, true, int32_t{-2}},
    {"huge double into int", K::Integer, int32_t{1}, Set, 1e19, false, int32_t{1}},
    {"int64 beyond int", K::Integer, int32_t{1}, Set, int64_t{5000000000}, false, int32_t{1}},
    {"text into int", K::Integer, None, Set, u16(u"-7"), true, int32_t{-7}},
    {"byte into int64", K::Int64, None, Set, uint8_t{9}, true, int64_t{9}},
    {"bad text into int64", K::Int64, int64_t{3}, Set, u16(u"12x"), false, int64_t{3}},
    {"huge double into int64", K::Int64, int64_t{3}, Set, 1e19, false, int64_t{3}},
    {"lower-case true into bool", K::Boolean, false, Set, u16(u"true"), true, true},
    {"text 0 into bool", K::Boolean, true, Set, u16(u"0"), true, false},
    {"bad text into bool", K::Boolean, true, Set, u16(u"maybe"), false, true},
    {"double below 1 into bool", K::Boolean, true, Set, 0.7, true, false},
    {"int64 into bool", K::Boolean, None, Set, int64_t{2}, true, true},
    {"text into float", K::Float, None, Set, u16(u"2.5"), true, 2.5},
    {"bad text into float", K::Float, 1.0, Set, u16(u"abc"), false, 1.0},
    {"bool into float", K::Float, None, Set, true, true, 1.0},
    {"int64 into date-time", K::DateTime, None, Set, int64_t{3}, true, TDateTime(3.0)},
    {"invariant date text into date-time", K::DateTime, None, Set, u16(u"1900-01-01 12:00:00"), true,
     TDateTime(2.5)},
    {"bad text into date-time", K::DateTime, TDateTime(1.0), Set, u16(u"someday"), false, TDateTime(1.0)},
    {"bool into text", K::String, None, Set, false, true, u16(u"False")},
    {"int64 into text", K::String, None, Set, int64_t{-5}, true, u16(u"-5")},
    {"double into text", K::String, None, Set, 0.1, true, u16(u"0.1")},
    {"date-time into text is a day number", K::String, None, Set, TDateTime(2.5), true, u16(u"2.5")},
    {"empty text into text", K::String, u16(u"x"), Set, u16(), true, u16()},
    {"UTF-8 into text", K::String, None, Set, std::string("\xc3\xa9"), true, u16(u"\u00e9")},
    {"text with NUL into text", K::String, None, Set, u16(u"a\0b", 3), true, u16(u"a\0b", 3)},
    {"bytes into text", K::String, u16(u"x"), Set, TBytes{1}, false, u16(u"x")},
    {"text into blob", K::Blob, None, Set, u16(u"ab"), true, TBytes{'a', 'b'}},
    {"empty text into blob", K::Blob, TBytes{1}, Set, u16(), true, None},
    {"UTF-8 into blob", K::Blob, None, Set, std::string("\xc3\xa9"), true, TBytes{0xC3, 0xA9}},
    {"no bytes into blob", K::Blob, TBytes{1}, Set, TBytes(), true, None},
    {"int64 into blob", K::Blob, TBytes{1}, Set, int64_t{1}, false, TBytes{1}},
    {"text into unknown", K::Unknown, None, Set, u16(u"x"), false, None},
    {"int64 into unknown", K::Unknown, None, Set, int64_t{1}, false, None},
};

// Every row gets a cell of its own, so no row depends on what an earlier one left behind.
TEST(DataValue, ConvertsBetweenKindsAsTheConversionTableSays) {
    for (const TConversion& c : Conversions) {
        SCOPED_TRACE(c.Name);
        TCell cell(c.Kind);
        // A failed seed would make the rest of the row meaningless. ASSERT_TRUE returns from the
        // whole test, so the rows after it are not run either.
        ASSERT_TRUE(SetAny(*cell, c.Seed));
        if (c.Op == Get) {
            TAny value;
            EXPECT_EQ(GetAny(*cell, c.Value, value), c.Ok);
            // After a refused read the output is left unchecked; the table gives only a
            // placeholder of the requested type there.
            if (c.Ok) {
                EXPECT_TRUE(value == c.Value);
            }
        } else {
            EXPECT_EQ(SetAny(*cell, c.Value), c.Ok);
            // Checked for refused writes as well, which is how the table proves that a failure
            // keeps the old value: 300 into a byte cell holding 7 must leave 7.
            EXPECT_TRUE(Stored(*cell) == c.After);
        }
    }
}

// ---- Other cell behaviour ---------------------------------------------------------------------

TEST(DataValue, SizeOfIsThePayloadWidthPlusTheHeader) {
    // Indexed by kind. The header takes 2 bytes, one for the state and one for the kind, so an
    // Unknown cell is just 2, a Boolean 2 + 1 = 3, an Integer 2 + 4 = 6 and an Int64 2 + 8 = 10.
    const int32_t expected[] = {2, 3, 3, 6, 10, 10, 10, 10, 10};
    for (int kind = 0; kind <= static_cast<int>(TFieldKind::Blob); ++kind)
        EXPECT_EQ(TDataValue::SizeOf(static_cast<TFieldKind>(kind)), expected[kind]) << kind;
}

TEST(DataValue, NullCellReadsAsNothingAndEqualsOnlyNullCells) {
    TCell nullInt(TFieldKind::Integer), nullText(TFieldKind::String), empty(TFieldKind::Integer);
    // Storing 5 first makes the test meaningful: once the cell is Null, none of the getters may
    // still deliver the old number.
    nullInt->SetAsInteger(5);
    nullInt->Clear(TDataValueState::Null);
    nullText->Clear(TDataValueState::Null);
    int64_t i = 0;
    std::u16string s;
    bool b = false;
    EXPECT_FALSE(nullInt->GetAsInt64(i));
    EXPECT_FALSE(nullInt->GetAsString(s));
    EXPECT_FALSE(nullInt->GetAsBoolean(b));
    EXPECT_TRUE(nullInt->IsNull());
    // Two Null cells are equal even though one is an Integer and the other a String, so the kind
    // is not compared for them.
    EXPECT_TRUE(nullInt->Equal(*nullText));
    // Null and Empty are different states. Neither holds a value, but code that compares cells
    // must not treat them as the same.
    EXPECT_FALSE(nullInt->Equal(*empty));
}

TEST(DataValue, EqualComparesStateKindAndValue) {
    TCell upper(TFieldKind::String), lower(TFieldKind::String), noText(TFieldKind::String);
    upper->SetAsString(u"A");
    lower->SetAsString(u"a");
    // Empty text is still a value: this cell is Set and differs from "A" by its content.
    noText->SetAsString(u"");
    EXPECT_FALSE(upper->Equal(*lower));
    EXPECT_FALSE(upper->Equal(*noText));
    lower->SetAsString(u"A");
    EXPECT_TRUE(upper->Equal(*lower));

    TCell int32(TFieldKind::Integer), int64(TFieldKind::Int64);
    int32->SetAsInteger(1);
    int64->SetAsInt64(1);
    // Both hold 1, but Equal does not convert between kinds. Comparing an Integer with an Int64
    // takes a conversion by the caller first.
    EXPECT_FALSE(int32->Equal(*int64));

    TCell blobA(TFieldKind::Blob), blobB(TFieldKind::Blob), emptyBlob(TFieldKind::Blob);
    blobA->SetAsBytes(TBytes{1, 2});
    blobB->SetAsBytes(TBytes{1, 2});
    emptyBlob->SetAsBlob(NewBytesBlob(nullptr, 0)); // Set, without a blob
    // The two blobs were made separately, so this equality comes from their bytes and not from a
    // shared reference.
    EXPECT_TRUE(blobA->Equal(*blobB));
    EXPECT_FALSE(blobA->Equal(*emptyBlob));
    // Same length with a different last byte, which a comparison of sizes alone would miss.
    blobB->SetAsBytes(TBytes{1, 3});
    EXPECT_FALSE(blobA->Equal(*blobB));
}

TEST(DataValue, AssignMakesAnIndependentDeepCopy) {
    TCell source(TFieldKind::String), copy(TFieldKind::String);
    source->SetAsString(u"Amazing Grace");
    copy->Assign(*source);
    // Overwriting the source after the copy shows that the copy has text of its own; shared text
    // would now read "changed" or be gone.
    source->SetAsString(u"changed");
    std::u16string text;
    EXPECT_TRUE(copy->GetAsString(text));
    EXPECT_EQ(text, u"Amazing Grace");

    TCell blob(TFieldKind::Blob), blobCopy(TFieldKind::Blob);
    blob->SetAsBytes(TBytes{7, 8});
    blobCopy->Assign(*blob);
    std::shared_ptr<IBlob> a, b;
    blob->GetAsBlob(a);
    blobCopy->GetAsBlob(b);
    // Comparing shared_ptr values compares addresses, so this holds only if both cells refer to
    // the very same blob object.
    EXPECT_EQ(a, b); // blobs are immutable: the copy shares the reference
    // Assigning a cell to itself must keep its text. An Assign that released the target's text
    // before copying from the source would lose it here.
    copy->Assign(*copy);
    EXPECT_TRUE(copy->GetAsString(text));
    EXPECT_EQ(text, u"Amazing Grace");
}

TEST(DataValue, TextHoldingNulKeepsEveryCharacterThroughCopyAndCompare) {
    // The length is passed because building from the literal alone would stop at the first NUL and
    // give just "a". The final NUL is one of the four characters.
    const std::u16string text(u"a\0b\0", 4);
    TCell cell(TFieldKind::String), copy(TFieldKind::String), other(TFieldKind::String);
    cell->SetAsString(text);
    copy->Assign(*cell);
    // Differs from the first text only at index 2, behind the NUL at index 1. A comparison that
    // stopped at a NUL would call the two equal.
    other->SetAsString(std::u16string(u"a\0c\0", 4));
    std::u16string read;
    EXPECT_TRUE(copy->GetAsString(read));
    EXPECT_EQ(read, text);
    std::string utf8;
    EXPECT_TRUE(cell->GetAsUTF8String(utf8));
    EXPECT_EQ(utf8, std::string("a\0b\0", 4));
    EXPECT_TRUE(cell->Equal(*copy));
    EXPECT_FALSE(cell->Equal(*other)) << "texts differing after a NUL are different";
}

TEST(DataValue, BlobCellsHoldNoEmptyBlob) {
    TCell cell(TFieldKind::Blob);
    // An empty blob is accepted and the cell becomes Set, but it keeps a null reference in place
    // of the blob.
    EXPECT_TRUE(cell->SetAsBlob(NewBytesBlob(nullptr, 0)));
    // Starts as a real blob so that the nullptr expected below can only have been written by
    // GetAsBlob. The text further down starts as "x" for the same reason.
    std::shared_ptr<IBlob> blob = NewBytesBlob("x", 1);
    // Success with a null pointer is a valid outcome, so callers must test the pointer as well as
    // the result before using the blob.
    EXPECT_TRUE(cell->GetAsBlob(blob));
    EXPECT_EQ(blob, nullptr);
    std::u16string text = u"x";
    EXPECT_TRUE(cell->GetAsString(text));
    EXPECT_EQ(text, u"");
    // Passing no blob at all is different from passing an empty one: the cell becomes Empty, and
    // the read after it fails instead of giving nullptr with success.
    EXPECT_TRUE(cell->SetAsBlob(nullptr));
    EXPECT_TRUE(cell->IsEmpty());
    EXPECT_FALSE(cell->GetAsBlob(blob));
}

TEST(DataValue, InvalidKindRaisesUnhandledCaseNamingTheOperation) {
    TBadCell bad;
    int64_t i = 0;
    std::u16string s;
    TBytes bytes;
    // Pairs an operation with the method name its error must carry. The name can differ from the
    // method called: SetAsBytes reports SetAsBlob, Equal reports Equals and Clear reports
    // FreeData, so those are the names to expect in a message.
    const std::vector<std::pair<std::u16string, std::function<void()>>> ops = {
        {u"TDataValue.GetAsInt64", [&] { (*bad).GetAsInt64(i); }},
        {u"TDataValue.GetAsString", [&] { (*bad).GetAsString(s); }},
        {u"TDataValue.GetAsBytes", [&] { (*bad).GetAsBytes(bytes); }},
        {u"TDataValue.SetAsDouble", [&] { (*bad).SetAsDouble(1); }},
        {u"TDataValue.SetAsByte", [&] { (*bad).SetAsByte(1); }},
        {u"TDataValue.SetAsBlob", [&] { (*bad).SetAsBytes(TBytes{1}); }},
        {u"TDataValue.Equals", [&] { (*bad).Equal(*bad); }},
        {u"TDataValue.FreeData", [&] { (*bad).Clear(TDataValueState::Empty); }},
        {u"TDataValue.Assign",
         [&] {
             // Here the target is a proper Integer cell and only the source is bad, so the error
             // comes from the kind of the cell being copied.
             TCell cell(TFieldKind::Integer);
             cell->Assign(*bad);
         }},
    };
    for (const auto& [method, op] : ops) {
        try {
            op();
            // Reached only when the operation returned normally. An exception of another type is
            // not caught here and makes GoogleTest fail the test.
            ADD_FAILURE() << "no exception for " << KTStr::ToUTF8(method);
        } catch (const EUnhandledCaseException& e) {
            // The number 42 has no name in the enumeration, so the message shows <unknown> in its
            // place.
            EXPECT_EQ(e.Message(), method + u": unhandled TFieldKind case - <unknown>");
        }
    }
}

TEST(DataValue, RawOperationsRefuseMisuse) {
    TCell cell(TFieldKind::Integer);
    EXPECT_THROW(
        {
            try {
                // The cell is still Empty, so a missing output pointer is refused even when there
                // is no value to copy.
                cell->GetData(nullptr);
            } catch (const EInternalException& e) {
                EXPECT_EQ(e.Message(), u"TDataValue.GetData: internal error - Value required");
                // Rethrown so that the surrounding EXPECT_THROW still sees the exception after its
                // text has been checked.
                throw;
            }
        },
        EInternalException);
    TCell unknown(TFieldKind::Unknown);
    const int32_t one = 1;
    // An Unknown cell has no payload to write to, so raw writes raise. Reading one, below, just
    // returns false, even with a null pointer.
    EXPECT_THROW(unknown->SetData(&one), EInternalException);
    EXPECT_FALSE(unknown->GetData(nullptr)); // nothing to read, nothing refused
}

TEST(DataValue, CheckedConversionsFollowTheAccessMode) {
    int64_t result = 0;
    // The arguments are the value, the default, the result and the mode. 1e19 is above the int64
    // range, so the call fails, but the result still receives the default: it goes from 0 to -1.
    EXPECT_FALSE(TDataValue::CheckedFromFloat(1e19, -1, result, TValueAccessMode::Failure));
    EXPECT_EQ(result, -1);
    // In this mode the same overflow counts as success, so the return value alone does not tell a
    // converted number from the default.
    EXPECT_TRUE(TDataValue::CheckedFromFloat(1e19, -1, result, TValueAccessMode::Default));
    EXPECT_EQ(result, -1);
    EXPECT_THROW(TDataValue::CheckedFromFloat(1e19, -1, result, TValueAccessMode::Error),
                 EConversionException);
    try {
        // The text must be unparsable, since the mode matters only once a conversion has failed.
        // Mode 9 is outside the enumeration and must raise rather than pass for one of the known
        // modes.
        TDataValue::CheckedFromStr(u"x", int64_t{0}, result, static_cast<TValueAccessMode>(9));
        ADD_FAILURE();
    } catch (const EUnhandledCaseException& e) {
        EXPECT_THAT(KTStr::ToUTF8(e.Message()),
                    HasSubstr("TDataValue.CheckedFromStr: unhandled TValueAccessMode"));
    }
    // The int64 range is not symmetric. -2^63 is exactly INT64_MIN and converts, while +2^63 is
    // one more than INT64_MAX and must fail. INT64_MAX itself rounds up to 2^63 as a double, so a
    // check written as "not greater than INT64_MAX" would let that value through.
    EXPECT_TRUE(TDataValue::CheckedFromFloat(-9.2233720368547758e18, 0, result, TValueAccessMode::Failure));
    EXPECT_EQ(result, INT64_MIN);
    EXPECT_FALSE(TDataValue::CheckedFromFloat(9.2233720368547758e18, 0, result, TValueAccessMode::Failure));
}

// ---- Fields and rows --------------------------------------------------------------------------

TEST(DataFieldBuilder, LaysCellsOutAtAlignedOffsets) {
    using K = TFieldKind;
    // The kinds to add in order, the offset expected for each, and the total size of the row.
    struct TCase {
        std::vector<TFieldKind> Kinds;
        std::vector<int32_t> Offsets;
        int32_t RowSize;
    };
    // In the second case the Int64 cell fills bytes 0 to 9, the String moves up to the next
    // multiple of 8 at 16 and ends at 26, and the Integer moves up to a multiple of 4 at 28 and
    // ends at 34. The row size is the end of the last cell, with no padding after it. An Unknown
    // field still takes its 2 header bytes, as at offset 6 in the last case.
    const TCase cases[] = {
        {{}, {}, 0},
        {{K::Int64, K::String, K::Integer}, {0, 16, 28}, 34},
        {{K::Boolean, K::Int64}, {0, 8}, 18},
        {{K::Byte, K::Byte, K::Integer}, {0, 4, 8}, 14},
        {{K::Integer, K::Unknown, K::Byte, K::Blob}, {0, 6, 8, 16}, 26},
    };
    for (const TCase& c : cases) {
        TDataFieldBuilder builder;
        for (TFieldKind kind : c.Kinds)
            builder.Add(u"f", kind, u"");
        const TDataFields fields = builder.Build();
        std::vector<int32_t> offsets;
        for (const TDataField& field : *fields)
            offsets.push_back(field.FOffset);
        EXPECT_EQ(offsets, c.Offsets);
        EXPECT_EQ(builder.RowSize(), c.RowSize);
    }
}

TEST(DataRow, IndexOfFoldsCaseAndTakesTheFirstMatch) {
    // The two names are equal once case is folded, so a lookup by name finds only the first; the
    // second field can be reached by its index.
    TDataRow row = MakeRow({{u"Title", TFieldKind::String}, {u"TITLE", TFieldKind::Integer}});
    EXPECT_EQ(row.IndexOf(u"title"), 0);
    EXPECT_EQ(row.IndexOf(u"author"), -1);
    // The first argument is the method name to show in the error if the field is unknown; it plays
    // no part in the lookup.
    EXPECT_EQ(row.CheckFieldName(u"M", u"tItLe"), 0);
    EXPECT_THAT(row.GetNames(), ElementsAre(u"Title", u"TITLE"));
}

TEST(DataRow, FieldErrorsNameTheMethod) {
    TDataRow row =
        MakeRow({{u"a", TFieldKind::Integer}, {u"b", TFieldKind::Integer}, {u"c", TFieldKind::Integer}});
    // Runs an operation and returns the text of the library exception it raises, so a whole
    // message can be compared in one expectation.
    const auto message = [](const std::function<void()>& Op) {
        try {
            Op();
        } catch (const EDataLibException& e) {
            return e.Message();
        }
        // Returned when nothing was thrown. It matches none of the expected messages, so the
        // comparison fails and shows what happened.
        return std::u16string(u"<no EDataLibException>");
    };
    // The upper bound in the message is the field count and is exclusive: with three fields, index
    // 3 is already refused, as the loader shows below.
    EXPECT_EQ(message([&] { row.GetValuePtr(7); }),
              u"TDataRow.GetValuePtr: field index 7 out of bounds (0, 3)");
    EXPECT_EQ(message([&] { row.GetValuePtr(-1); }),
              u"TDataRow.GetValuePtr: field index -1 out of bounds (0, 3)");
    // The caller's method name is passed through, so the error names the operation the user called
    // instead of the helper that found the problem.
    EXPECT_EQ(message([&] { row.CheckFieldName(u"TDataObj.GetByName", u"x"); }),
              u"TDataObj.GetByName: unknown field \"x\"");
    TDataLoader loader;
    EXPECT_EQ(message([&] { loader.Init(row, 3); }), u"LoadData: field index 3 out of bounds (0, 3)");
}

TEST(DataRow, InitTakeDataAndClear) {
    TDataFieldBuilder builder;
    builder.Add(u"id", TFieldKind::Int64, u"INTEGER");
    builder.Add(u"name", TFieldKind::String, u"TEXT");
    TDataRow row;
    row.Init(builder);
    // The Int64 cell takes bytes 0 to 9, the String cell starts at the next multiple of 8, which
    // is 16, and 16 + 10 = 26.
    EXPECT_EQ(row.Size(), 26);
    EXPECT_EQ(row.GetValuePtr(1)->Kind(), TFieldKind::String);
    EXPECT_TRUE(row.GetValuePtr(0)->IsEmpty());
    // A row that already has its cells must not be initialised again; it has to be given up first,
    // as TakeData does below.
    EXPECT_THROW(row.Init(builder), EInternalException);

    row.GetValuePtr(0)->SetAsInt64(5);
    row.GetValuePtr(1)->SetAsString(u"x");
    // Clear empties the cells but keeps the fields, so the row can be filled again without another
    // Init.
    row.Clear();
    EXPECT_EQ(row.FieldCount(), 2);
    EXPECT_TRUE(row.GetValuePtr(0)->IsEmpty());
    EXPECT_TRUE(row.GetValuePtr(1)->IsEmpty());

    row.GetValuePtr(1)->SetAsString(u"moved");
    // The cells and the fields move to the new row together, leaving the old one unassigned with a
    // field count of 0.
    TDataRow taken = row.TakeData();
    EXPECT_FALSE(row.Assigned());
    EXPECT_EQ(row.FieldCount(), 0);
    std::u16string text;
    EXPECT_TRUE(taken.GetValuePtr(1)->GetAsString(text));
    EXPECT_EQ(text, u"moved");
    try {
        // The row has nothing left to give, and a second take raises instead of returning an empty
        // row.
        row.TakeData();
        ADD_FAILURE();
    } catch (const EInternalException& e) {
        EXPECT_EQ(e.Message(), u"TDataRow.TakeData: internal error - row is not assigned");
    }
    row.Init(builder); // a moved-from row may start again
    EXPECT_EQ(row.FieldCount(), 2);
}

TEST(DataRow, InitRefusesABlockTooSmallForItsFields) {
    TDataFieldBuilder builder;
    builder.Add(u"id", TFieldKind::Int64, u"");
    TDataRow row;
    // One Int64 cell needs 10 bytes and the block is given as 5. The refusal must also leave the
    // row unassigned, not half set up.
    EXPECT_THROW(row.Init(5, builder.Build()), EInternalException);
    EXPECT_FALSE(row.Assigned());
}

TEST(DataRow, DeepCloneOwnsItsTextAndBlobs) {
    TDataRow row =
        MakeRow({{u"text", TFieldKind::String}, {u"data", TFieldKind::Blob}, {u"n", TFieldKind::Int64}});
    row.GetValuePtr(0)->SetAsString(u"How Great Thou Art");
    row.GetValuePtr(1)->SetAsBytes(TBytes{1, 2, 3});
    // Null carries no data, but the clone must reproduce the state and not turn it into Empty.
    row.GetValuePtr(2)->Clear(TDataValueState::Null);
    TDataRow clone = row.DeepClone();
    EXPECT_EQ(clone.Fields(), row.Fields());
    // The original is released before the clone is read, so text or blob data that still belonged
    // to the original would show up as a failure.
    row.Free();
    std::u16string text;
    TBytes bytes;
    EXPECT_TRUE(clone.GetValuePtr(0)->GetAsString(text));
    EXPECT_EQ(text, u"How Great Thou Art");
    EXPECT_TRUE(clone.GetValuePtr(1)->GetAsBytes(bytes));
    EXPECT_EQ(bytes, (TBytes{1, 2, 3}));
    EXPECT_TRUE(clone.GetValuePtr(2)->IsNull());
    // Cloning no data gives no data, whatever size is passed with it; it is not an error.
    EXPECT_EQ(TDataRow::DeepCloneData(nullptr, 10, clone.Fields()), nullptr);
}

TEST(DataRow, FreeRowsEmptiesTheArray) {
    std::vector<TDataRow> rows;
    rows.push_back(MakeRow({{u"t", TFieldKind::String}}));
    rows.push_back(MakeRow({{u"t", TFieldKind::String}}));
    // One row owns text and the other holds an Empty cell, so FreeRows has to deal with both.
    rows[0].GetValuePtr(0)->SetAsString(u"a");
    FreeRows(rows);
    EXPECT_TRUE(rows.empty());
}

TEST(DataLoaderAndAccessor, LoaderFillsAndAccessorReadsWithDefaults) {
    TDataRow row = MakeRow({{u"n", TFieldKind::Integer}, {u"b", TFieldKind::Blob}});
    TDataLoader loader;
    loader.Init(row, 0);
    // SetNull acts on field 0, the one chosen by the latest Init. The loader is then pointed at
    // field 1 and used again.
    loader.SetNull();
    loader.Init(row, 1);
    EXPECT_TRUE(loader.SetAsBytes("ab", 2));

    TDataAccessor n, b;
    n.Init(row, 0);
    b.Init(row, 1);
    EXPECT_TRUE(n.IsNull());
    // A plain getter turns Null into 0, so it cannot tell Null from a stored zero. IsNull or a
    // getter with a default is needed where that matters.
    EXPECT_EQ(n.GetAsInteger(), 0);
    EXPECT_EQ(n.AsIntegerOr(-1), -1);
    EXPECT_EQ(n.AsStringOr(u"none"), u"none");
    EXPECT_EQ(n.Kind(), TFieldKind::Integer);
    EXPECT_EQ(b.GetAsString(), u"ab");
    EXPECT_EQ(b.GetAsUTF8String(), "ab");
    // The default also stands in for a value that does not convert: the cell is Set, but a blob
    // cannot be read as an int64.
    EXPECT_EQ(b.AsInt64Or(7), 7);
    EXPECT_EQ(b.GetAsBytes(), (TBytes{'a', 'b'}));
}

} // namespace
