/*
 * Pins down how one field converts its stored value to and from numbers, text, dates, variants,
 * blobs, lists and bitmaps, depending on the field's type. A small test field supplies the storage
 * through GetData and SetData, and the base class does the conversions on top, so the tests can
 * compare the raw stored value with what the getters return. Getters fall back to zero values
 * where setters raise or store nothing, and tables of cases record these differences. Date tests
 * run in a fixed time zone because stored ticks are UTC while shown dates are local.
 */
#include "base/settings/KT.Fields.h"

#include "base/core/KT.DateTime.h"
#include "base/core/KT.DateUtils.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Instant.h"
#include "base/core/KT.Utf8.h"
#include "base/test/KT.TimeZoneScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using TFT = TktFieldType;

// A field over one value slot, as the property values keep theirs.
class TTestField : public TktBaseField {
public:
    explicit TTestField(TktFieldType AFieldType) : TktBaseField(AFieldType) {}
    // ClearLow reaches the storage through the virtual SetData. In the base destructor that call
    // would no longer arrive at this class, so the value has to be cleared here.
    ~TTestField() override { ClearLow(); }

    // A null field still fills the buffer with the zero value of its type and returns false.
    // Callers learn about null from the result, not from the buffer.
    bool GetData(TktFieldData* Buffer) const override {
        if (Buffer != nullptr)
            *Buffer = FNull ? ZeroFieldData(FieldType()) : FValue;
        return !FNull;
    }
    bool SetData(const TktFieldData* Buffer) override {
        // Counted before the refusal, so a rejected attempt shows up in the count too.
        ++SetDataCalls;
        if (!Accepts)
            return false;
        // A null pointer clears the field. The slot is reset as well, so no old value stays
        // behind.
        FNull = Buffer == nullptr;
        FValue = Buffer != nullptr ? *Buffer : TktFieldData();
        return true;
    }
    void SetModified(bool Value) override {
        ++SetModifiedCalls;
        // Only counts the call and passes it on, which lets a test prove that the base class goes
        // through the virtual method.
        TktBaseField::SetModified(Value);
    }

    // Stores a raw value without touching Modified.
    template <class V>
    TTestField& With(V Value) {
        // The variant alternative is named outright, so the stored type is exactly V and no
        // implicit conversion can pick another one.
        const TktFieldData data(std::in_place_type<V>, std::move(Value));
        SetData(&data);
        return *this;
    }
    const TktFieldData& Value() const { return FValue; }

    bool Accepts = true;
    int SetDataCalls = 0;
    int SetModifiedCalls = 0;

private:
    TktFieldData FValue;
    bool FNull = true;
};

template <class V>
TktFieldData Data(V Value) {
    return TktFieldData(std::in_place_type<V>, std::move(Value));
}

std::u16string ConvertErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    // Returned when nothing was thrown, so that a comparison with the expected message fails with
    // a readable text. Other exceptions pass through and fail the test.
    return u"<no EConvertError>";
}

// ---- Types ------------------------------------------------------------------------------------

TEST(KTFieldType, OrdinalsAndNamesAreFixed) {
    // The ordinals and the name table have to stay in step, because FieldTypeName looks names up
    // by number. Numbers outside 0 to 18 give an empty name.
    EXPECT_EQ(static_cast<int>(TFT::Null), 4);
    EXPECT_EQ(static_cast<int>(TFT::Blob), 8);
    EXPECT_EQ(static_cast<int>(TFT::PropSet), 14);
    EXPECT_EQ(static_cast<int>(TFT::IMG), 16);
    EXPECT_EQ(static_cast<int>(TFT::Matrix), 18);
    EXPECT_EQ(FieldTypeName(0), u"Int");
    EXPECT_EQ(FieldTypeName(15), u"RTF");
    EXPECT_EQ(FieldTypeName(18), u"Matrix");
    EXPECT_EQ(FieldTypeName(19), u"");
    EXPECT_EQ(FieldTypeName(-1), u"");
}

TEST(KTFieldType, BlobAndImageTypes) {
    std::u16string blobTypes;
    std::u16string imageTypes;
    for (int32_t i = 0; i <= 18; ++i) {
        // Runs through every ordinal so that a type wrongly added to or missing from either group
        // changes the collected text. Number lists and property sets count as blobs, while RTF and
        // Matrix do not.
        const TTestField field(static_cast<TFT>(i));
        if (field.IsBlobType())
            blobTypes += FieldTypeName(i) + u" ";
        if (IsImageFieldType(field.FieldType()))
            imageTypes += FieldTypeName(i) + u" ";
    }
    EXPECT_EQ(blobTypes, u"Blob Int32a Int64a JPEG BMP PNG PropSet IMG ");
    EXPECT_EQ(imageTypes, u"JPEG BMP PNG IMG ");
}

// ---- Getters ----------------------------------------------------------------------------------

struct TGetCase {
    const char* Name;
    std::function<void(TTestField&)> Fill;
    TFT Type;
    int32_t Integer;
    int64_t Int64;
    double Double;
    bool Boolean;
    uint8_t Byte;
    std::optional<std::u16string> String;
};

// Wraps a value in an action that stores it directly, bypassing the setters, so a getter case
// depends on no other conversion and starts with Modified unset.
template <class V>
std::function<void(TTestField&)> Raw(V Value) {
    return [Value](TTestField& Field) { Field.With<V>(Value); };
}

std::function<void(TTestField&)> Text(const char* Value) {
    return Raw<std::string>(Value);
}

const std::function<void(TTestField&)> Nothing = [](TTestField&) {};

// Getters never raise in these cases: text that is no number, such as "12abc", reads as 0. Integer
// getters also accept hexadecimal text, so "$FF" gives 255, while AsDouble gives 0 for it. The
// decimal text "1,5" works the other way round, with 1.5 as double and 0 as integer.
TEST(KTBaseField, GettersConvertByType) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Narrowing keeps the low bits: 300 as a byte is 300 - 256 = 44, and 2^32 + 7 as a 32-bit
    // integer is 7. For 1e20, subtracting 5 times 2^64 leaves 7766279631452241920. AsInteger cuts
    // fractions off, but AsByte rounds halves to the even number, so 2.5 gives 2 and 3.5 gives 4,
    // and -2.7 becomes -3, which is 253. Some pairs have no conversion: a Byte reads as false even
    // at 200, and RTF and DateTime give byte 0.
    const TGetCase cases[] = {
        {"Int -5", Raw<int32_t>(-5), TFT::Int, -5, -5, -5, true, 251, u"-5"},
        {"Int 256", Raw<int32_t>(256), TFT::Int, 256, 256, 256, true, 0, u"256"},
        {"Int 300", Raw<int32_t>(300), TFT::Int, 300, 300, 300, true, 44, u"300"},
        {"Int null", Nothing, TFT::Int, 0, 0, 0, false, 0, u"0"},
        {"Int64 2^32+7", Raw<int64_t>(4294967303), TFT::Int64, 7, 4294967303, 4294967303.0, true, 7,
         u"4294967303"},
        {"Int64 -1", Raw<int64_t>(-1), TFT::Int64, -1, -1, -1, true, 255, u"-1"},
        {"Numeric 2.5", Raw<double>(2.5), TFT::Numeric, 2, 2, 2.5, true, 2, u"2.5"},
        {"Numeric 3.5", Raw<double>(3.5), TFT::Numeric, 3, 3, 3.5, true, 4, u"3.5"},
        {"Numeric -2.7", Raw<double>(-2.7), TFT::Numeric, -2, -2, -2.7, true, 253, u"-2.7"},
        {"Numeric 0.4", Raw<double>(0.4), TFT::Numeric, 0, 0, 0.4, false, 0, u"0.4"},
        {"Numeric 1e20", Raw<double>(1e20), TFT::Numeric, 1661992960, 7766279631452241920, 1e20, true, 0,
         std::nullopt},
        {"Numeric NaN", Raw<double>(nan), TFT::Numeric, 0, 0, nan, true, 0, std::nullopt},
        {"Str 42", Text("42"), TFT::Str, 42, 42, 42, true, 42, u"42"},
        {"Str 12abc", Text("12abc"), TFT::Str, 0, 0, 0, false, 0, u"12abc"},
        {"Str $FF", Text("$FF"), TFT::Str, 255, 255, 0, false, 255, u"$FF"},
        {"Str 1,5", Text("1,5"), TFT::Str, 0, 0, 1.5, false, 0, u"1,5"},
        {"Str true", Text("true"), TFT::Str, 0, 0, 0, true, 0, u"true"},
        {"Str 300", Text("300"), TFT::Str, 300, 300, 300, true, 44, u"300"},
        {"Str 2^32", Text("4294967296"), TFT::Str, 0, 4294967296, 4294967296.0, true, 0, u"4294967296"},
        {"Str UTF-8", Text("\xC3\xA4"), TFT::Str, 0, 0, 0, false, 0, u"\u00E4"},
        {"RTF 300", Text("300"), TFT::RTF, 300, 300, 300, true, 0, u"300"},
        {"Boolean true", Raw<bool>(true), TFT::Boolean, 1, 1, 1, true, 1, u"True"},
        {"Boolean null", Nothing, TFT::Boolean, 0, 0, 0, false, 0, u"False"},
        {"Byte 200", Raw<uint8_t>(200), TFT::Byte, 200, 200, 200, false, 200, u"200"},
        {"DateTime 2^32+7", Raw<int64_t>(4294967303), TFT::DateTime, 7, 4294967303, 4294967303.0, true, 0,
         std::nullopt},
        {"Null", Nothing, TFT::Null, 0, 0, 0, false, 0, u""},
        {"JPEG", Nothing, TFT::JPEG, 0, 0, 0, false, 0, u""},
        {"Matrix", Nothing, TFT::Matrix, 0, 0, 0, false, 0, u""},
    };
    for (const TGetCase& c : cases) {
        TTestField field(c.Type);
        c.Fill(field);
        EXPECT_EQ(field.AsInteger(), c.Integer) << c.Name;
        EXPECT_EQ(field.AsInt64(), c.Int64) << c.Name;
        // NaN is unequal even to itself, so it needs a test of its own.
        if (std::isnan(c.Double)) {
            EXPECT_TRUE(std::isnan(field.AsDouble())) << c.Name;
        } else {
            EXPECT_EQ(field.AsDouble(), c.Double) << c.Name;
        }
        EXPECT_EQ(field.AsBoolean(), c.Boolean) << c.Name;
        EXPECT_EQ(field.AsByte(), c.Byte) << c.Name;
        if (c.String) {
            EXPECT_EQ(field.AsString(), *c.String) << c.Name;
        }
        // Reading must not mark the field as changed, whatever conversion was needed.
        EXPECT_FALSE(field.Modified()) << c.Name << ": a getter set Modified";
    }
}

// ---- Setters ----------------------------------------------------------------------------------

struct TSetCase {
    const char* Name;
    TFT Type;
    std::function<void(TktBaseField&)> Set;
    std::optional<TktFieldData> Stored; // nullopt: the value stays null
};

TEST(KTBaseField, SettersConvertStoreAndSetModified) {
    // Setters wrap and cut as well: 4294967305 is 2^32 + 9 and stores 9, and 1e20 wraps as in the
    // getters. A Byte takes 257.9 as 257 and then 1, so the fraction is cut here, not rounded as
    // AsByte does. A Boolean turns 0.5 into false for the same reason, and takes "TRUE" and "2" as
    // true but "yes" as false. Pairs without a conversion, such as a Boolean into a Byte, store
    // nothing.
    const TSetCase cases[] = {
        {"Int.AsInteger", TFT::Int, [](auto& f) { f.SetAsInteger(7); }, Data<int32_t>(7)},
        {"Int.AsInt64", TFT::Int, [](auto& f) { f.SetAsInt64(4294967305); }, Data<int32_t>(9)},
        {"Int.AsDouble", TFT::Int, [](auto& f) { f.SetAsDouble(-3.9); }, Data<int32_t>(-3)},
        {"Int.AsString hex", TFT::Int, [](auto& f) { f.SetAsString(u"$10"); }, Data<int32_t>(16)},
        {"Int.AsString signed", TFT::Int, [](auto& f) { f.SetAsString(u"-12"); }, Data<int32_t>(-12)},
        {"Int.AsBoolean", TFT::Int, [](auto& f) { f.SetAsBoolean(true); }, Data<int32_t>(1)},
        {"Int.AsByte", TFT::Int, [](auto& f) { f.SetAsByte(200); }, Data<int32_t>(200)},
        {"Int64.AsDouble", TFT::Int64, [](auto& f) { f.SetAsDouble(1e20); },
         Data<int64_t>(7766279631452241920)},
        {"Int64.AsString", TFT::Int64, [](auto& f) { f.SetAsString(u"-9000000000"); },
         Data<int64_t>(-9000000000)},
        {"Numeric.AsString", TFT::Numeric, [](auto& f) { f.SetAsString(u"2.25"); }, Data<double>(2.25)},
        {"Numeric.AsInteger", TFT::Numeric, [](auto& f) { f.SetAsInteger(3); }, Data<double>(3)},
        {"Numeric.AsBoolean", TFT::Numeric, [](auto& f) { f.SetAsBoolean(true); }, Data<double>(1)},
        {"Str.AsInt64", TFT::Str, [](auto& f) { f.SetAsInt64(-5); }, Data<std::string>("-5")},
        {"Str.AsDouble", TFT::Str, [](auto& f) { f.SetAsDouble(0.1); }, Data<std::string>("0.1")},
        {"Str.AsBoolean", TFT::Str, [](auto& f) { f.SetAsBoolean(false); }, Data<std::string>("False")},
        {"Str.AsByte", TFT::Str, [](auto& f) { f.SetAsByte(255); }, Data<std::string>("255")},
        {"Str.AsString", TFT::Str, [](auto& f) { f.SetAsString(u"\u00E4"); }, Data<std::string>("\xC3\xA4")},
        {"RTF.AsByte", TFT::RTF, [](auto& f) { f.SetAsByte(5); }, std::nullopt},
        {"RTF.AsInteger", TFT::RTF, [](auto& f) { f.SetAsInteger(5); }, Data<std::string>("5")},
        {"Boolean.AsInteger", TFT::Boolean, [](auto& f) { f.SetAsInteger(2); }, Data<bool>(true)},
        {"Boolean.AsDouble", TFT::Boolean, [](auto& f) { f.SetAsDouble(0.5); }, Data<bool>(false)},
        {"Boolean.AsString yes", TFT::Boolean, [](auto& f) { f.SetAsString(u"yes"); }, Data<bool>(false)},
        {"Boolean.AsString TRUE", TFT::Boolean, [](auto& f) { f.SetAsString(u"TRUE"); }, Data<bool>(true)},
        {"Boolean.AsString 2", TFT::Boolean, [](auto& f) { f.SetAsString(u"2"); }, Data<bool>(true)},
        {"Boolean.AsByte", TFT::Boolean, [](auto& f) { f.SetAsByte(0); }, Data<bool>(false)},
        {"Byte.AsInteger", TFT::Byte, [](auto& f) { f.SetAsInteger(300); }, Data<uint8_t>(44)},
        {"Byte.AsDouble", TFT::Byte, [](auto& f) { f.SetAsDouble(257.9); }, Data<uint8_t>(1)},
        {"Byte.AsString", TFT::Byte, [](auto& f) { f.SetAsString(u"-1"); }, Data<uint8_t>(255)},
        {"Byte.AsBoolean", TFT::Byte, [](auto& f) { f.SetAsBoolean(true); }, std::nullopt},
        {"DateTime.AsInteger", TFT::DateTime, [](auto& f) { f.SetAsInteger(5); }, Data<int64_t>(5)},
        {"DateTime.AsString", TFT::DateTime, [](auto& f) { f.SetAsString(u"123"); }, Data<int64_t>(123)},
        {"DateTime.AsBoolean", TFT::DateTime, [](auto& f) { f.SetAsBoolean(true); }, Data<int64_t>(1)},
        {"DateTime.AsByte", TFT::DateTime, [](auto& f) { f.SetAsByte(5); }, std::nullopt},
        {"JPEG.AsInteger", TFT::JPEG, [](auto& f) { f.SetAsInteger(1); }, std::nullopt},
        {"Null.AsString", TFT::Null, [](auto& f) { f.SetAsString(u"x"); }, std::nullopt},
        {"Float2.AsDouble", TFT::Float2, [](auto& f) { f.SetAsDouble(1); }, std::nullopt},
    };
    for (const TSetCase& c : cases) {
        TTestField field(c.Type);
        c.Set(field);
        if (c.Stored) {
            EXPECT_FALSE(field.IsNull()) << c.Name;
            // Variants are equal only if the alternative matches too, so the right number stored
            // under the wrong type fails here. The index in the message shows which type it was.
            EXPECT_TRUE(field.Value() == *c.Stored)
                << c.Name << ": stored alternative " << field.Value().index();
        } else {
            EXPECT_TRUE(field.IsNull()) << c.Name;
        }
        // Modified is set even when the type has no such conversion and the value stayed null.
        EXPECT_TRUE(field.Modified()) << c.Name;
    }
}

// Text is checked before anything is stored, so a failed SetAsString leaves both value and
// Modified alone. Text is also stricter than numbers: "4294967296" raises for an Int, where
// SetAsInt64 would wrap. A DateTime field takes its tick count as text, not a written date.
TEST(KTBaseField, UnparsableTextRaisesAndKeepsTheValue) {
    struct TCase {
        TFT Type;
        const char16_t* Text;
        const char16_t* Message;
    };
    const TCase cases[] = {
        {TFT::Int, u"12abc", u"'12abc' is not a valid integer value"},
        {TFT::Int, u"4294967296", u"'4294967296' is not a valid integer value"},
        {TFT::Int64, u"", u"'' is not a valid integer value"},
        {TFT::Byte, u"x", u"'x' is not a valid integer value"},
        {TFT::DateTime, u"2026-03-01", u"'2026-03-01' is not a valid integer value"},
        {TFT::Numeric, u"1.5.", u"'1.5.' is not a valid floating point value"},
    };
    for (const TCase& c : cases) {
        TTestField field(c.Type);
        // A known value and a cleared flag are needed first, otherwise an unchanged field could
        // not be told from one that was reset.
        field.SetAsInteger(1);
        field.SetModified(false);
        EXPECT_EQ(ConvertErrorOf([&] { field.SetAsString(c.Text); }), c.Message);
        EXPECT_EQ(field.AsInteger(), 1) << KTStr::ToUTF8(c.Text);
        EXPECT_FALSE(field.Modified()) << KTStr::ToUTF8(c.Text);
    }
}

TEST(KTBaseField, NumbersReadWithPointUserSeparatorThenComma) {
    struct TCase {
        const char16_t* Text;
        bool Ok;
        double Value;
    };
    // Only one character may act as decimal separator, and group separators are not accepted. That
    // is why "1,000.5" fails whichever of the two is tried.
    for (const TCase& c : {TCase{u"1.5", true, 1.5}, TCase{u"1,5", true, 1.5}, TCase{u"-2e3", true, -2000},
                           TCase{u"1,000.5", false, 0}, TCase{u"abc", false, 0}, TCase{u"", false, 0}}) {
        double value = -1;
        EXPECT_EQ(TrySettingsTextToFloat(c.Text, value), c.Ok) << KTStr::ToUTF8(c.Text);
        if (c.Ok) {
            EXPECT_EQ(value, c.Value) << KTStr::ToUTF8(c.Text);
        }
    }
    double value = 0;
    // This function tries just the separator it is given. Falling back from one separator to the
    // next is left to TrySettingsTextToFloat.
    EXPECT_FALSE(TryTextToFloatWith(u"1.5", u',', value)) << "a point is no decimal separator under ','";
    EXPECT_TRUE(TryTextToFloatWith(u"1,25", u',', value));
    EXPECT_EQ(value, 1.25);
}

TEST(KTBaseField, NumericTextRoundTrips) {
    // The values cover negative numbers, very small and very large exponents and many digits,
    // since each can lose precision or change form when written as text.
    for (double v : {0.1, -1234.5678, 1e-7, 6.02214076e23, 123456789012345.0}) {
        TTestField numeric(TFT::Numeric);
        numeric.SetAsDouble(v);
        TTestField text(TFT::Str);
        text.SetAsString(numeric.AsString());
        EXPECT_DOUBLE_EQ(text.AsDouble(), v) << KTStr::ToUTF8(numeric.AsString());
        // The text must stay free of commas, so that it can be read back under other regional
        // settings.
        EXPECT_EQ(numeric.AsString().find(u','), std::u16string::npos);
    }
}

TEST(KTBaseField, ClearAndModified) {
    TTestField field(TFT::Int);
    field.SetAsInteger(3);
    field.SetModified(false);
    // ClearLow drops only the value, while Clear also marks the field as changed, with exactly one
    // call of SetModified.
    field.ClearLow();
    EXPECT_TRUE(field.IsNull());
    EXPECT_FALSE(field.Modified()) << "ClearLow leaves Modified";
    field.SetAsInteger(3);
    field.SetModified(false);
    const int calls = field.SetModifiedCalls;
    field.Clear();
    EXPECT_TRUE(field.IsNull());
    EXPECT_TRUE(field.Modified());
    EXPECT_EQ(field.SetModifiedCalls, calls + 1) << "through the virtual SetModified";
}

// ---- Dates and times --------------------------------------------------------------------------

class KTBaseFieldTime : public testing::Test {
protected:
    // The sign in "Etc" zone names is reversed, so GMT-2 lies two hours ahead of UTC. A zone
    // without summer time keeps the expected offset the same for every date.
    TTimeZoneScope FZone{"Etc/GMT-2"}; // UTC+2 all year
    static constexpr int64_t TwoHours = 2 * TicksPerHour;
};

TEST_F(KTBaseFieldTime, DateTimeFieldsKeepUTCAndShowLocal) {
    const TDateTime local = DateWithTimeOf(2026, 3, 1, EncodeTime(14, 5, 0, 0));
    TTestField field(TFT::DateTime);
    field.SetAsDateTime(local);
    EXPECT_TRUE(field.Modified());
    // 14:05 local time is stored as 12:05 UTC, two hours of ticks less. The getters below add the
    // offset again or, in the UTC form, leave it out.
    EXPECT_EQ(std::get<int64_t>(field.Value()), DateTimeToTicks(local) - TwoHours);
    EXPECT_EQ(CompareDateTime(field.AsDateTime(), local), 0);
    EXPECT_EQ(CompareDateTime(field.AsDateTimeUTC(), TicksToDateTime(DateTimeToTicks(local) - TwoHours)), 0);
    // The text puts the local time first and the date after the comma.
    EXPECT_EQ(field.AsString(), FormatDateTime(u"tt", local) + u", " + FormatDateTime(u"ddddd", local));
    EXPECT_EQ(field.AsVariant().VarType(), varDate);
    EXPECT_DOUBLE_EQ(field.AsVariant().VDouble(), local.Value);

    TTestField utc(TFT::DateTime);
    utc.SetAsDateTimeUTC(local);
    // The UTC setter stores the given time without a shift, so the same input gives ticks two
    // hours higher than SetAsDateTime.
    EXPECT_EQ(std::get<int64_t>(utc.Value()), DateTimeToTicks(local));

    TTestField fromVariant(TFT::DateTime);
    fromVariant.SetAsVariant(TVariant(local));
    EXPECT_EQ(fromVariant.Value(), field.Value()) << "a date variant is local time";
}

// An Int64 field has no notion of local time: both date getters return the ticks as they were set,
// even in a zone two hours ahead.
TEST_F(KTBaseFieldTime, Int64FieldsAreUTCTicks) {
    const TDateTime value = EncodeDate(2000, 1, 2);
    TTestField field(TFT::Int64);
    field.SetAsDateTime(value);
    EXPECT_EQ(field.AsInt64(), DateTimeToTicks(value));
    EXPECT_EQ(CompareDateTime(field.AsDateTime(), value), 0);
    EXPECT_EQ(CompareDateTime(field.AsDateTimeUTC(), value), 0);
}

TEST_F(KTBaseFieldTime, NullOtherTypesAndSQLTime) {
    TTestField null(TFT::DateTime);
    EXPECT_EQ(null.AsDateTime().Value, ZeroDate.Value);
    EXPECT_EQ(null.AsDateTimeUTC().Value, ZeroDate.Value);
    EXPECT_EQ(null.AsString(), u"");

    TTestField integer(TFT::Int);
    // Stored without a setter, so that Modified is still false when the ignored date is checked
    // below.
    integer.With<int32_t>(5);
    // The stored 5 plays no part. A type without dates reads as tick 0, which the local getter
    // shifts by two hours and the UTC getter does not.
    EXPECT_EQ(CompareDateTime(integer.AsDateTime(), TicksToDateTime(TwoHours)), 0)
        << "1601-01-01 in local time";
    EXPECT_EQ(CompareDateTime(integer.AsDateTimeUTC(), TicksToDateTime(0)), 0);
    integer.SetAsDateTime(EncodeDate(2000, 1, 1));
    EXPECT_EQ(integer.AsInteger(), 5);
    EXPECT_FALSE(integer.Modified()) << "other types ignore a date without touching Modified";
    EXPECT_EQ(integer.AsSQLTime(), 0);

    TTestField ticks(TFT::DateTime);
    ticks.SetAsSQLTime(123);
    EXPECT_EQ(ticks.AsSQLTime(), 123);
    ticks.SetAsSQLTime(0);
    // The current time can't be compared exactly, so it is enclosed between one reading taken
    // before and one taken after.
    const int64_t before = TInstant::Now().Ticks();
    const int64_t now = ticks.AsSQLTime();
    EXPECT_GE(now, before) << "a stored 0 reads as the current instant";
    EXPECT_LE(now, TInstant::Now().Ticks());
}

// ---- Variants ---------------------------------------------------------------------------------

TEST(KTBaseField, VariantsConvertByType) {
    struct TCase {
        const char* Name;
        TFT Type;
        TVariant In;
        TktFieldData Stored;
        TVarType Out;
    };
    // Numbers wrap as in the setters: 4294967299 is 2^32 + 3 and stores 3, and 258 stores 2 in a
    // Byte. Out is the variant type read back, which depends on the field and not on what was put
    // in.
    const TCase cases[] = {
        {"Int", TFT::Int, TVariant(int64_t{4294967299}), Data<int32_t>(3), varInteger},
        {"Int64 from text", TFT::Int64, TVariant(u"42"), Data<int64_t>(42), varInt64},
        {"Numeric", TFT::Numeric, TVariant(2.5), Data<double>(2.5), varDouble},
        {"Str", TFT::Str, TVariant(12), Data<std::string>("12"), varUString},
        {"RTF", TFT::RTF, TVariant(u"{\\rtf}"), Data<std::string>("{\\rtf}"), varUString},
        {"Boolean", TFT::Boolean, TVariant(u"True"), Data<bool>(true), varBoolean},
        {"Byte", TFT::Byte, TVariant(258), Data<uint8_t>(2), varByte},
    };
    for (const TCase& c : cases) {
        TTestField field(c.Type);
        field.SetAsVariant(c.In);
        EXPECT_TRUE(field.Value() == c.Stored) << c.Name;
        EXPECT_TRUE(field.Modified()) << c.Name;
        EXPECT_EQ(field.AsVariant().VarType(), c.Out) << c.Name;
    }

    TTestField image(TFT::JPEG);
    // An image type can't take a variant and stays null, but is marked as modified all the same.
    // Read back, it gives an empty variant instead of a zero value.
    image.SetAsVariant(TVariant(5));
    EXPECT_TRUE(image.IsNull());
    EXPECT_TRUE(image.Modified());
    EXPECT_TRUE(image.AsVariant().IsEmpty());

    TTestField cleared(TFT::Int);
    cleared.SetAsInteger(4);
    cleared.SetModified(false);
    // A null variant clears the field and counts as a change. Reading it gives an integer variant,
    // so callers have to ask IsNull to tell null from 0.
    cleared.SetAsVariant(TVariant::Null());
    EXPECT_TRUE(cleared.IsNull());
    EXPECT_TRUE(cleared.Modified());
    EXPECT_EQ(cleared.AsVariant().VarType(), varInteger) << "a null value gives the storage's zero value";

    TTestField boolean(TFT::Boolean);
    // Unconvertible variants raise EConversionException, whereas unreadable text given to
    // SetAsString raises EConvertError.
    EXPECT_THROW(boolean.SetAsVariant(TVariant(u"maybe")), EConversionException);
    TTestField number(TFT::Int);
    EXPECT_THROW(number.SetAsVariant(TVariant(u"abc")), EConversionException);
}

// ---- Blobs and texts --------------------------------------------------------------------------

TEST(KTBaseField, BlobTextIsUtf8OrWindows1252UpToTheFirstNul) {
    struct TCase {
        std::string Bytes;
        std::u16string Text;
    };
    // The length 4 is given because the string would otherwise end at the NUL. The literal before
    // "e" is split so that the letter isn't read as part of the hexadecimal escape. The bytes 80
    // E9 are not valid UTF-8, so they are read as Windows-1252 and give the euro sign and an
    // accented e.
    const TCase cases[] = {
        {std::string("ab\0c", 4), u"ab"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         u"Gr\u00FC\u00DFe"},
        {"\x80\xE9", u"\u20AC\u00E9"},
        {"", u""},
    };
    for (const TCase& c : cases) {
        TTestField field(TFT::Blob);
        IMemoryStream* stream = field.GetBlobStream();
        ASSERT_NE(stream, nullptr);
        // Writing leaves the stream position at the end, so the getters have to read from the
        // start of the stream themselves.
        stream->WriteString(std::string_view(c.Bytes));
        EXPECT_EQ(field.AsString(), c.Text);
        EXPECT_EQ(field.AsUTF8String(), KTStr::ToUTF8(c.Text));
    }
}

TEST(KTBaseField, SettingBlobTextReplacesItsBytes) {
    TTestField field(TFT::Blob);
    field.SetAsUTF8String("longer old content");
    IMemoryStream* stream = field.GetBlobStream();
    // A position in the middle shows that the setter starts at 0 and cuts off the rest: 18 old
    // bytes become the three bytes C3 A4 62. Callers holding the stream pointer can keep it.
    stream->SetPosition(5);
    field.SetAsString(u"\u00E4b");
    EXPECT_TRUE(field.Modified());
    EXPECT_EQ(field.GetBlobStream(), stream) << "the same stream";
    EXPECT_EQ(stream->GetPosition(), 0);
    const auto bytes = stream->Bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\xC3\xA4"
                                                       "b")
        << "UTF-8 without byte order mark";
}

TEST(KTBaseField, Utf8FormsOfTheOtherTypes) {
    TTestField text(TFT::Str);
    text.SetAsUTF8String("\xC3\xA4");
    EXPECT_EQ(text.AsString(), u"\u00E4");
    TTestField integer(TFT::Int);
    integer.SetAsUTF8String("-17");
    EXPECT_EQ(integer.AsInteger(), -17);
    EXPECT_EQ(integer.AsUTF8String(), "-17");
    TTestField boolean(TFT::Boolean);
    boolean.SetAsBoolean(true);
    EXPECT_EQ(boolean.AsUTF8String(), "True");
    TTestField list(TFT::Int32a);
    // List types have no text form, so the text is dropped and reading gives an empty string.
    list.SetAsUTF8String("1");
    EXPECT_TRUE(list.IsNull());
    EXPECT_EQ(list.AsUTF8String(), "");
}

TEST(KTBaseField, DBStrings) {
    TTestField null(TFT::Str);
    // Null is the one result without quotes. Everything else is quoted, with quotes inside the
    // text doubled, true written as 1 and a DateTime written as its stored ticks instead of a
    // local date.
    EXPECT_EQ(null.AsDBString(), u"null");
    TTestField text(TFT::Str);
    text.SetAsString(u"it's");
    EXPECT_EQ(text.AsDBString(), u"'it''s'");
    TTestField boolean(TFT::Boolean);
    boolean.SetAsBoolean(true);
    EXPECT_EQ(boolean.AsDBString(), u"'1'");
    TTestField ticks(TFT::DateTime);
    ticks.SetAsInt64(-123);
    EXPECT_EQ(ticks.AsDBString(), u"'-123'");
    TTestField number(TFT::Numeric);
    number.SetAsDouble(0.5);
    EXPECT_EQ(number.AsDBString(), u"'0.5'");
}

TEST(KTBaseField, StringLists) {
    TTestField field(TFT::Str);
    field.SetAsString(u"a,\"b,c\",, d ");
    // Splits at commas only: quotes protect a comma, an empty part is kept, and the blanks around
    // d stay.
    EXPECT_EQ(field.CreateStringList(), (std::vector<std::u16string>{u"a", u"b,c", u"", u" d "}));
    field.SetUsingStringList({u"x", u"y"});
    // Writing puts each entry on a line of its own, including a line break after the last. Reading
    // splits at commas, not lines, so the two entries come back as one.
    EXPECT_EQ(field.AsString(), u"x\r\ny\r\n");
    EXPECT_EQ(field.CreateStringList(), (std::vector<std::u16string>{u"x\r\ny\r\n"}));
}

TEST(KTBaseField, SplitDelimitedTextIsStrict) {
    struct TCase {
        const char16_t* Text;
        std::vector<std::u16string> Fields;
    };
    // Empty text gives no fields, but a trailing separator adds an empty one. A quote counts only
    // at the start of a field, where a doubled quote stands for one and a missing end quote takes
    // the rest of the text. Text right after a closing quote starts a new field, so "a"b,c gives
    // three.
    const TCase cases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a,", {u"a", u""}},
        {u",a", {u"", u"a"}},
        {u"\"x\"\"y\"", {u"x\"y"}},
        {u"\"a\"b,c", {u"a", u"b", u"c"}},
        {u"\"open, quote", {u"open, quote"}},
        {u"a\"b,c", {u"a\"b", u"c"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SplitDelimitedText(c.Text, u','), c.Fields) << KTStr::ToUTF8(c.Text);
    EXPECT_EQ(SplitDelimitedText(u"a;b,c", u';'), (std::vector<std::u16string>{u"a", u"b,c"}));
}

// ---- Objects ----------------------------------------------------------------------------------

TEST(KTBaseField, HeldObjectsAreMadeOnceAndOnlyForTheirType) {
    // A getter for the wrong type returns null without touching the storage, so calling it to
    // probe a field is harmless.
    TTestField integer(TFT::Int);
    EXPECT_EQ(integer.GetBitmap(), nullptr);
    EXPECT_EQ(integer.GetInt32List(), nullptr);
    EXPECT_EQ(integer.GetBlobStream(), nullptr);
    EXPECT_EQ(integer.SetDataCalls, 0) << "nothing is created for another type";

    TTestField ints(TFT::Int32a);
    TktInt32List* list = ints.GetInt32List();
    ASSERT_NE(list, nullptr);
    list->Add(5);
    // The object is created and stored at the first request and returned again afterwards, so the
    // entry added through the first pointer is kept.
    EXPECT_EQ(ints.GetInt32List(), list);
    EXPECT_EQ(ints.GetInt64List(), nullptr);
    EXPECT_FALSE(ints.IsNull());
    EXPECT_FALSE(ints.Modified()) << "making the object is no change";

    TTestField int64s(TFT::Int64a);
    ASSERT_NE(int64s.GetInt64List(), nullptr);
    EXPECT_EQ(int64s.GetInt64List(), int64s.GetInt64List());

    TTestField image(TFT::IMG);
    TktBitmap* bitmap = image.GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->BitmapType(), TktBitmapType::btGUI);
    EXPECT_EQ(image.GetBitmap(), bitmap);

    TTestField refusing(TFT::PNG);
    // If the storage turns the new object down, the caller gets null and not an object that no
    // field holds.
    refusing.Accepts = false;
    EXPECT_EQ(refusing.GetBitmap(), nullptr);
    EXPECT_EQ(refusing.SetDataCalls, 1);
}

TEST(KTBaseField, ImageExtensions) {
    EXPECT_EQ(TTestField(TFT::JPEG).ImageExtension(), u".jpg");
    EXPECT_EQ(TTestField(TFT::BMP).ImageExtension(), u".bmp");
    EXPECT_EQ(TTestField(TFT::PNG).ImageExtension(), u".png");
    EXPECT_EQ(TTestField(TFT::Blob).ImageExtension(), u"");
    TTestField image(TFT::IMG);
    // For IMG the extension depends on the content: .png if the bitmap has transparency, .jpg if
    // it is opaque. Asking for it must not create a bitmap, which the call count of 0 confirms.
    EXPECT_EQ(image.ImageExtension(), u".png") << "no bitmap counts as an empty, transparent one";
    EXPECT_EQ(image.SetDataCalls, 0);
    image.GetBitmap()->Clear(4, 4); // opaque black
    EXPECT_EQ(image.ImageExtension(), u".jpg");
    image.GetBitmap()->SetSize(5, 5); // transparent black
    EXPECT_EQ(image.ImageExtension(), u".png");
}

TEST(KTBaseField, TakeDataSharesTheBitmapBetweenSameImageTypes) {
    TTestField source(TFT::PNG);
    TktBitmap* bitmap = source.GetBitmap();
    TTestField target(TFT::PNG);
    target.TakeData(source);
    EXPECT_EQ(target.GetBitmap(), bitmap);
    // Both fields now point to one bitmap, and FreeData has moved from the source to the target.
    // Locals are destroyed in reverse order, so the target goes first and the source must then
    // leave the bitmap alone.
    EXPECT_FALSE(source.FreeData());
    EXPECT_TRUE(target.FreeData());

    TTestField other(TFT::JPEG);
    TTestField png(TFT::PNG);
    png.GetBitmap();
    // Different image types don't share: the target stays null and the source keeps its FreeData
    // mark.
    other.TakeData(png);
    EXPECT_TRUE(other.IsNull());
    EXPECT_TRUE(png.FreeData());

    TTestField empty(TFT::PNG);
    TTestField receiver(TFT::PNG);
    receiver.TakeData(empty);
    EXPECT_TRUE(receiver.IsNull()) << "nothing to take";
}

TEST(KTBaseField, BitmapStreamForms) {
    TktBitmap bitmap(3, 2);
    bitmap.Clear(3, 2);
    auto stream = NewMemoryStream();
    // The extra byte in front shows that saving writes at the current position and that loading
    // starts there too, at 1, instead of going back to the beginning.
    stream->WriteByte(0x42);
    SaveBitmapToStream(bitmap, *stream, u".png");
    stream->SetPosition(1);
    TktBitmap loaded;
    ASSERT_TRUE(LoadBitmapFromStream(loaded, *stream));
    EXPECT_EQ(loaded.Width(), 3);
    EXPECT_EQ(loaded.Height(), 2);
    EXPECT_EQ(loaded.LoadDataType(), u".png");

    // Three bytes that match no image format give false, and the bitmap loaded before keeps its
    // size of 3. Saving an empty bitmap, in contrast, raises.
    auto junk = NewMemoryStream(TBytes{1, 2, 3});
    EXPECT_FALSE(LoadBitmapFromStream(loaded, *junk));
    EXPECT_EQ(loaded.Width(), 3) << "unknown bytes leave the bitmap";
    EXPECT_THROW(SaveBitmapToStream(TktBitmap(), *stream, u".png"), EBitmapSavingFailed);
}

} // namespace
