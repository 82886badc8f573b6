// Variant conversions, their settings, the order of variants and deferred values.
#include "base/core/KT.DateTime.h"
#include "base/core/KT.Utf8.h"
#include "base/types/KT.TypeEx.h"
#include "base/types/KT.Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

enum class TColour : uint8_t { Red, Green, Blue };
KT_ENUM_INFO("KT.Tests", TColour, Red, Green, Blue)

class IBar : public virtual IInterface {};
class IBaz : public virtual IInterface {};
class TBar : public TDisposable, public IBar {};

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Restores the process-wide variant settings that a test changes.
class VariantTest : public testing::Test {
protected:
    void TearDown() override {
        KTVar::SetNullStrictConvert(true);
        KTVar::SetNullAsStringValue(u"");
        KTVar::SetBooleanToStringRule(TBooleanToStringRule::bsrAsIs);
    }
};

template <class T>
struct TCase {
    TVariant Value;
    bool Ok;
    T Want;
};

std::string Label(const TVariant& V) {
    std::u16string text;
    return "code " + std::to_string(V.VarType()) +
           (KTVar::TryToStr(V, text) ? " " + KTStr::ToUTF8(text) : "");
}

// Runs a trying conversion over a table, then its raising form wherever the table expects failure.
template <class T, class Try, class Raise>
void RunTable(std::initializer_list<TCase<T>> Cases, Try&& TryConvert, Raise&& RaiseConvert) {
    for (const TCase<T>& c : Cases) {
        SCOPED_TRACE(Label(c.Value));
        T got{};
        ASSERT_EQ(TryConvert(c.Value, got), c.Ok);
        if (c.Ok)
            EXPECT_EQ(got, c.Want);
        else
            EXPECT_THROW(RaiseConvert(c.Value), EConversionException);
    }
}

template <class F>
std::u16string MessageOf(F&& Action) {
    try {
        Action();
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    }
    return u"<no exception>";
}

TVariant Intf() {
    return TVariant(std::shared_ptr<IBar>(KT::MakeShared<TBar>()));
}

TEST_F(VariantTest, ToInt64) {
    RunTable<int64_t>(
        {
            {TVariant(), true, 0},
            {TVariant::Null(), false, 0},
            {TVariant(int16_t{-3}), true, -3},
            {TVariant(true), true, -1},   // a Boolean variant is -1 as a number...
            {TVariant(u"True"), true, 1}, // ...while the text "True" is 1
            {TVariant(u"false"), true, 0},
            {TVariant(uint8_t{200}), true, 200},
            {TVariant(4000000000u), true, 4000000000},
            {TVariant(UINT64_MAX), true, -1},
            {TVariant(2.5), true, 2},
            {TVariant(3.5), true, 4},
            {TVariant(1e19), false, 0},
            {TVariant(2.5f), true, 2},
            {TVariant(TCurrency{35000}), true, 4},
            {TVariant(TDateTime(1.5)), true, 2},
            {TVariant(u"123"), true, 123},
            {TVariant(u"$10"), true, 16},
            {TVariant(u"1,000"), true, 1000},
            {TVariant(u" 2.5 "), true, 2},
            {TVariant(u"1e10"), true, 10000000000},
            {TVariant(u"1e400"), false, 0},
            {TVariant(u"abc"), false, 0},
            {Intf(), false, 0},
        },
        [](const TVariant& V, int64_t& Out) { return KTVar::TryToInt64(V, Out); },
        [](const TVariant& V) { return KTVar::ToInt64(V); });
}

TEST_F(VariantTest, ToDouble) {
    RunTable<double>(
        {
            {TVariant(), true, 0},
            {TVariant::Null(), false, 0},
            {TVariant(true), true, -1.0},
            {TVariant(u"True"), true, 1.0},
            {TVariant(u"1,234.5"), true, 1234.5},
            {TVariant(u" 0.1 "), true, 0.1},
            {TVariant(u"1."), true, 1.0},
            {TVariant(UINT64_MAX), true, 18446744073709551615.0},
            {TVariant(int64_t{-5}), true, -5.0},
            {TVariant(TCurrency{12345}), true, 1.2345},
            {TVariant(TDateTime(2.25)), true, 2.25},
            {TVariant(u"1e400"), false, 0},
            {TVariant(u"x"), false, 0},
            {Intf(), false, 0},
        },
        [](const TVariant& V, double& Out) { return KTVar::TryToDouble(V, Out); },
        [](const TVariant& V) { return KTVar::ToDouble(V); });
}

TEST_F(VariantTest, ToBool) {
    // No raising form: a failure is checked through the text's.
    RunTable<bool>(
        {
            {TVariant(), true, false},
            {TVariant(int32_t{0}), true, false},
            {TVariant(int32_t{2}), true, true},
            {TVariant(0.0), true, false},
            {TVariant(TCurrency{1}), true, true},
            {TVariant(TDateTime(0.0)), true, false},
            {TVariant(u"0"), true, false},
            {TVariant(u"-1"), true, true},
            {TVariant(u"true"), true, true},
            {TVariant(u"FALSE"), true, false},
            {TVariant(u"2"), true, true},
        },
        [](const TVariant& V, bool& Out) { return KTVar::TryToBool(V, Out); }, [](const TVariant&) {});
    bool b = false;
    for (const TVariant& v : {TVariant::Null(), TVariant(u"yes"), Intf()})
        EXPECT_FALSE(KTVar::TryToBool(v, b)) << Label(v);
}

TEST_F(VariantTest, ToStr) {
    RunTable<std::u16string>(
        {
            {TVariant(), true, u""},
            {TVariant::Null(), false, u""},
            {TVariant(int32_t{300}), true, u"300"},
            {TVariant(int32_t{200}), true, u"200"},
            {TVariant(int16_t{-129}), true, u"-129"},
            {TVariant(int8_t{-128}), true, u"-128"},
            {TVariant(uint16_t{65535}), true, u"65535"},
            {TVariant(UINT64_MAX), true, u"18446744073709551615"},
            {TVariant(INT64_MIN), true, u"-9223372036854775808"},
            {TVariant(0.1), true, u"0.1"},
            {TVariant(0.5f), true, u"0.5"},
            {TVariant(TCurrency{125000}), true, u"12.5"},
            {TVariant(TDateTime(45351.5)), true, u"2024-02-29 12:00:00"},
            {TVariant(TDateTime(3e6)), false, u""},
            {TVariant(true), true, u"True"},
            {TVariant(u"x"), true, u"x"},
            {Intf(), false, u""},
        },
        [](const TVariant& V, std::u16string& Out) { return KTVar::TryToStr(V, Out); },
        [](const TVariant& V) { return KTVar::ToStr(V); });
}

TEST_F(VariantTest, ToChar) {
    RunTable<char16_t>(
        {
            {TVariant(), true, u'\0'},
            {TVariant::Null(), false, u'\0'},
            {TVariant(int32_t{65}), true, u'A'},
            {TVariant(int32_t{0x10041}), true, u'A'},
            {TVariant(int8_t{-1}), true, u'\xFFFF'},
            {TVariant(65.0), true, u'A'},
            {TVariant(65.5), false, u'\0'},
            {TVariant(TCurrency{650000}), true, u'A'},
            {TVariant(TDateTime(65.0)), false, u'\0'},
            {TVariant(u""), true, u'\0'},
            {TVariant(u"hi"), true, u'h'},
            {TVariant(true), true, u'Y'},
            {TVariant(false), true, u'N'},
            {Intf(), false, u'\0'},
        },
        [](const TVariant& V, char16_t& Out) { return KTVar::TryToChar(V, Out); },
        [](const TVariant& V) { return KTVar::ToChar(V); });
}

TEST_F(VariantTest, ToEnum) {
    RunTable<TColour>(
        {
            {TVariant(), true, TColour::Red}, // the type's minimum
            {TVariant::Null(), false, TColour::Red},
            {TVariant(int32_t{2}), true, TColour::Blue},
            {TVariant(int32_t{3}), false, TColour::Red},
            {TVariant(UINT64_MAX), false, TColour::Red},
            {TVariant(true), true, TColour::Green},
            {TVariant(1.0), false, TColour::Red}, // floats never convert to an enumeration
            {TVariant(TCurrency{10000}), false, TColour::Red},
            {TVariant(TDateTime(1.0)), false, TColour::Red},
            {TVariant(u"blue"), true, TColour::Blue},
            {TVariant(u"x"), false, TColour::Red},
            {Intf(), false, TColour::Red},
        },
        [](const TVariant& V, TColour& Out) { return KTVar::TryToEnum(V, TypeInfo<TColour>(), &Out); },
        [](const TVariant& V) { return KTVar::ToEnum<TColour>(V); });
    bool b = false;
    EXPECT_TRUE(KTVar::TryToEnum(TVariant(u"y"), TypeInfo<bool>(), &b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(KTVar::TryToEnum(TVariant(int32_t{2}), TypeInfo<bool>(), &b));
    EXPECT_EQ(MessageOf([] { KTVar::ToEnum<TColour>(TVariant(TDateTime(1.0))); }),
              u"KTVar.ToEnum: cannot convert from Variant to TColour");
}

TEST_F(VariantTest, NullConvertsOnlyWhenStrictConversionIsOff) {
    KTVar::SetNullStrictConvert(false);
    KTVar::SetNullAsStringValue(u"NULL");
    const TVariant null = TVariant::Null();
    int64_t i = 9;
    double d = 9;
    bool b = true;
    char16_t c = u'x';
    TColour e = TColour::Blue;
    std::u16string s;
    EXPECT_TRUE(KTVar::TryToInt64(null, i));
    EXPECT_TRUE(KTVar::TryToDouble(null, d));
    EXPECT_TRUE(KTVar::TryToBool(null, b));
    EXPECT_TRUE(KTVar::TryToChar(null, c));
    EXPECT_TRUE(KTVar::TryToEnum(null, TypeInfo<TColour>(), &e));
    EXPECT_TRUE(KTVar::TryToStr(null, s));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_FALSE(b);
    EXPECT_EQ(c, u'\0');
    EXPECT_EQ(e, TColour::Red);
    EXPECT_EQ(s, u"NULL");
}

TEST_F(VariantTest, BooleanTextsFollowTheCaseRule) {
    KTVar::SetBooleanToStringRule(TBooleanToStringRule::bsrLower);
    EXPECT_EQ(KTVar::ToStr(TVariant(true)), u"true");
    KTVar::SetBooleanToStringRule(TBooleanToStringRule::bsrUpper);
    EXPECT_EQ(KTVar::ToStr(TVariant(false)), u"FALSE");
}

TEST_F(VariantTest, RaisingFormsNameRoutineAndTarget) {
    EXPECT_EQ(MessageOf([] { KTVar::ToInt64(TVariant(u"x")); }),
              u"KTVar.ToInt64: cannot convert from Variant to Int64");
    EXPECT_EQ(MessageOf([] { KTVar::ToDouble(Intf()); }),
              u"KTVar.ToDouble: cannot convert from Variant to Double");
    EXPECT_EQ(MessageOf([] { KTVar::ToChar(TVariant(0.5)); }),
              u"KTVar.ToChar: cannot convert from Variant to Char");
    EXPECT_EQ(MessageOf([] { KTVar::ToStr(TVariant::Null()); }),
              u"KTVar.ToStr: cannot convert from Variant to string");
    EXPECT_EQ(MessageOf([] { KTVar::ToIntf<IBar>(TVariant(1)); }),
              u"KTVar.ToIntf: cannot convert from Variant to IInterface");
}

TEST_F(VariantTest, ToIntfQueriesInterfaceVariantsOnly) {
    auto bar = KT::MakeShared<TBar>();
    std::shared_ptr<IBar> got;
    EXPECT_TRUE(KTVar::TryToIntf(TVariant(bar), TypeInfo<std::shared_ptr<IBar>>(), &got));
    EXPECT_EQ(got.get(), static_cast<IBar*>(bar.get()));
    std::shared_ptr<IBaz> baz;
    EXPECT_FALSE(KTVar::TryToIntf(TVariant(bar), TypeInfo<std::shared_ptr<IBaz>>(), &baz));
    EXPECT_FALSE(KTVar::TryToIntf(TVariant(), TypeInfo<std::shared_ptr<IBar>>(), &got));
    int32_t n = 0;
    EXPECT_EQ(MessageOf([&] { KTVar::TryToIntf(TVariant(bar), TypeInfo<int32_t>(), &n); }),
              u"KTIntf.TryCast: interface has no GUID");
}

TEST_F(VariantTest, CompareOrdersNumbersTextsOthersEmptyNull) {
    struct {
        TVariant Left, Right;
        int32_t Want;
    } cases[] = {
        {TVariant(int32_t{100}), TVariant(u"1"), -1}, // a number orders before any text
        {TVariant(u"1"), TVariant(int32_t{100}), 1},
        {TVariant::Null(), TVariant::Null(), 0},
        {TVariant(), TVariant(), 0},
        {TVariant(), TVariant::Null(), -1},
        {TVariant::Null(), TVariant(), 1},
        {TVariant(u"zzz"), Intf(), -1},
        {Intf(), TVariant(), -1},
        {TVariant(int32_t{1}), TVariant(2.5), -1},
        {TVariant(INT64_MAX), TVariant(UINT64_MAX), -1}, // exact, not through doubles
        {TVariant(UINT64_MAX), TVariant(UINT64_MAX - 1), 1},
        {TVariant(true), TVariant(int32_t{0}), -1},
        {TVariant(TCurrency{25000}), TVariant(2.5), 0},
        {TVariant(NaN), TVariant(1.0), 0},
        {TVariant(u"B"), TVariant(u"a"), -1}, // by code unit
        {TVariant(u"a"), TVariant(u"a"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KTVar::Compare(c.Left, c.Right), c.Want) << Label(c.Left) << " vs " << Label(c.Right);
    // Interfaces have no order and no text.
    EXPECT_EQ(MessageOf([] { KTVar::Compare(Intf(), Intf()); }),
              u"KTVar.ToStr: cannot convert from Variant to string");
}

TEST_F(VariantTest, DeferredValuesConvertOnDemand) {
    TTryVarAs none;
    int32_t n = 0;
    EXPECT_FALSE(none.TryAs(n));
    none.Init([](TVariant&) { return false; });
    EXPECT_FALSE(none.TryAs(n));

    TTryVarAs seven;
    seven.Init([](TVariant& V) {
        V = TVariant(u"7");
        return true;
    });
    EXPECT_TRUE(seven.TryAs(n));
    EXPECT_EQ(n, 7);
    TColour colour{};
    EXPECT_FALSE(seven.TryAs(colour));
    TVariant same;
    EXPECT_TRUE(seven.TryAs(same));
    EXPECT_EQ(same.VUString(), u"7");
    double d = 0;
    EXPECT_TRUE(seven.TryAs(d));
    EXPECT_EQ(d, 7.0);
}

TEST(Variant, HoldsEachValueUnderItsCode) {
    EXPECT_EQ(TVariant().VarType(), varEmpty);
    EXPECT_EQ(TVariant(int8_t{1}).VarType(), varShortInt);
    EXPECT_EQ(TVariant(uint16_t{1}).VarType(), varWord);
    EXPECT_EQ(TVariant(1).VarType(), varInteger);
    EXPECT_EQ(TVariant(1L).VarType(), varInt64);
    EXPECT_EQ(TVariant(1u).VarType(), varLongWord);
    EXPECT_EQ(TVariant(uint64_t{1}).VarType(), varUInt64);
    EXPECT_EQ(TVariant(TDate(1.0)).VarType(), varDate);
    EXPECT_EQ(TVariant(std::u16string_view(u"a")).VarType(), varUString);
    EXPECT_EQ(TypeInfo<TVariant>()->Kind, TTypeKind::tkVariant);
    EXPECT_TRUE(TypeInfo<TVariant>()->Managed);
}

} // namespace
