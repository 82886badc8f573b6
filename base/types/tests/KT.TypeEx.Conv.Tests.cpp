// Conversions between described types: one table per conversion, each case run in both modes.
#include "base/core/KT.DateTime.h"
#include "base/core/KT.FormatSettings.h"
#include "base/core/KT.Utf8.h"
#include "base/types/KT.TypeEx.h"
#include "base/types/KT.Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using enum TTypeKind;

// The byte of storage can hold ordinals past Blue, which is 2. ToText casts 7 into the type to get
// a value that exists but has no name.
enum class TColour : uint8_t { Red, Green, Blue };
KT_ENUM_INFO("KT.Tests", TColour, Red, Green, Blue)
enum class TWide : int64_t { A }; // no ordinal the descriptors know
// Ordinals run from 0 to 5, so the 7 and -1 in ToEnumerations fall outside the range on either
// side.
enum class TSix { S0, S1, S2, S3, S4, S5 };
KT_ENUM_INFO("KT.Tests", TSix, S0, S1, S2, S3, S4, S5)
enum class T8 : uint8_t { V0, V1, V2, V3, V4, V5, V6, V7 };
// Ordinals 0 to 7 here against 0 to 15 in T16: W1 and W5 have counterparts in a set of T8, W9 has
// none.
KT_ENUM_INFO("KT.Tests", T8, V0, V1, V2, V3, V4, V5, V6, V7)
enum class T16 : uint8_t { W0, W1, W2, W3, W4, W5, W6, W7, W8, W9, W10, W11, W12, W13, W14, W15 };
KT_ENUM_INFO("KT.Tests", T16, W0, W1, W2, W3, W4, W5, W6, W7, W8, W9, W10, W11, W12, W13, W14, W15)

struct TNamed {
    std::u16string Name;
    int32_t Id;
    KT_RECORD_INFO("KT.Tests", TNamed, Name, Id)
};

// Virtual inheritance means a class that implements both IBar and IBaz still has a single
// IInterface base, so the conversion to it stays unambiguous.
class IBar : public virtual IInterface {
public:
    virtual int32_t Bar() const = 0;
};
// TBar does not implement this interface, which makes it the target for casts that must fail on a
// live object.
class IBaz : public virtual IInterface {};
class TBar : public TDisposable, public IBar {
public:
    int32_t Bar() const override { return 7; }
};
class TPlain { // no shared ownership: no interface can be taken from a bare pointer
public:
    virtual ~TPlain() = default;
};
// Unlike TPlain it has a ToString, so ToText expects "titled" for a pointer to it, where a TPlain
// pointer gives the class name.
class TTitled {
public:
    virtual ~TTitled() = default;
    std::u16string ToString() const { return u"titled"; }
};

// One more than INT64_MAX and exact as a double, so it is the smallest positive double that does
// not fit int64_t. Its negation is exactly INT64_MIN and does fit.
const double TwoPow63 = 9223372036854775808.0;
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// A value of any type with its descriptor, and a way to make a fresh variable of that type.
struct TValue {
    // A shared_ptr<void> made from make_shared<T> remembers how to destroy a T, so the value is
    // released properly although its type is no longer visible here.
    std::shared_ptr<void> Data;
    PTypeInfo Info = nullptr;
    // A plain function pointer is enough because the lambda in Of captures nothing. Each call
    // makes a new value-initialized variable, so numbers start at zero and strings empty.
    std::shared_ptr<void> (*Fresh)() = nullptr;

    // T is known here and then survives just in the descriptor and in the Fresh lambda. That lets
    // rows with unrelated types share one table.
    template <class T>
    static TValue Of(T V) {
        return {std::make_shared<T>(std::move(V)), TypeInfo<T>(),
                [] { return std::shared_ptr<void>(std::make_shared<T>()); }};
    }
};

// T is deduced from the argument, so a row writes V<int8_t>(-5) where a bare literal would give
// int. The type of the value decides which conversion the row exercises.
template <class T>
TValue V(T Value) {
    return TValue::Of<T>(std::move(Value));
}
// For a bare literal this non-template overload wins over the template, which would otherwise
// store a pointer to characters. An explicit V<std::u16string>(...) still goes to the template.
TValue V(const char16_t* Text) {
    return TValue::Of<std::u16string>(Text);
}

// The text of a value; sets and arrays, which have none, list their items.
std::u16string Text(const void* Value, PTypeInfo Info) {
    std::u16string text;
    // The branches below append to text, so they rely on a failed attempt leaving it empty.
    if (KTType::DoTryToStr(Value, Info, text, false))
        return text;
    if (Info->Kind == tkSet) {
        std::vector<int32_t> ords;
        // The raising mode is used and the result ignored: a set that cannot be listed ends the
        // test with an exception instead of giving a short list. A set of 1 and 5 becomes "[1 5
        // ]".
        KTType::DoTryToOrds(Value, Info, ords, true);
        for (int32_t o : ords)
            text += KTType::ToStr(o) + u" ";
        return u"[" + text + u"]";
    }
    if (Info->Kind == tkArray || Info->Kind == tkDynArray) {
        // A static array lies directly at Value and its length is in the descriptor. A dynamic
        // array is a container object, so its length and its first element must be asked for
        // through Ops.
        const bool isStatic = Info->Kind == tkArray;
        const size_t n = isStatic ? Info->ElCount : Info->Ops.Length(Value);
        // Ops.Data takes a non-const pointer, hence the cast; the elements are just read here.
        const auto* data =
            static_cast<const char*>(isStatic ? Value : Info->Ops.Data(const_cast<void*>(Value)));
        // ElSize is the step in bytes, so element 2 of an int32_t array is at byte 8. The
        // recursion uses the element's own descriptor, so nested arrays and sets show as nested
        // brackets.
        for (size_t i = 0; i < n; ++i)
            text += Text(data + i * Info->ElSize, Info->ElType) + u" ";
        return u"[" + text + u"]";
    }
    // A TNamed ends up here, so its rows are labelled with this text, and
    // SameTypeCopiesEvenWithoutConversion compares its fields directly instead.
    return u"<no text>";
}

struct TConvCase {
    TValue Src;
    TValue Want; // its type is the destination; its value the expected result when Ok
    bool Ok;
};

// Converts in the trying mode and then in the raising mode: a success gives the same value in
// both (compared by text); a failure raises.
void RunConversions(std::initializer_list<TConvCase> Cases) {
    int row = 0;
    for (const TConvCase& c : Cases) {
        // The trace lives until the end of the loop body, so each failure in this pass names its
        // row, source value and destination type.
        SCOPED_TRACE("row " + std::to_string(row++) + ": " +
                     KTStr::ToUTF8(Text(c.Src.Data.get(), c.Src.Info)) + " to " +
                     KTStr::ToUTF8(c.Want.Info->Name));
        // Each mode gets its own destination. With a shared one, a value left by the trying mode
        // could hide a raising mode that writes nothing.
        auto tried = c.Want.Fresh();
        // A wrong result here leaves RunConversions, so later rows of the table are not run, but
        // the calling test goes on with its remaining checks.
        ASSERT_EQ(KTType::DoTryTo(c.Src.Data.get(), c.Src.Info, tried.get(), c.Want.Info, false), c.Ok);
        auto raised = c.Want.Fresh();
        if (!c.Ok) {
            EXPECT_ANY_THROW(KTType::DoTryTo(c.Src.Data.get(), c.Src.Info, raised.get(), c.Want.Info, true));
            // A failing row has no expected value; its Want serves just to name the destination
            // type.
            continue;
        }
        EXPECT_TRUE(KTType::DoTryTo(c.Src.Data.get(), c.Src.Info, raised.get(), c.Want.Info, true));
        // The types are erased, so == is not available. Comparing text also lets the NaN row pass:
        // NaN is unequal to itself, but both sides read "nan".
        EXPECT_EQ(Text(tried.get(), c.Want.Info), Text(c.Want.Data.get(), c.Want.Info));
        EXPECT_EQ(Text(raised.get(), c.Want.Info), Text(c.Want.Data.get(), c.Want.Info));
    }
}

// Returns the message so that a test can compare the whole wording. An exception not derived from
// std::exception passes through and fails the test by itself.
template <class F>
std::u16string MessageOf(F&& Action) {
    try {
        Action();
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    }
    // A call that should raise but does not then shows up as a readable text mismatch.
    return u"<no exception>";
}

// Messages name enumeration values through the library's value-to-text handler; tests elsewhere
// replace or clear it, so each test here puts it back.
class TypeConversions : public testing::Test {
protected:
    // The order matters: the handler is cleared first so that ClassCreate does not meet one left
    // by another test. Without a handler, expected texts such as "case - tkDynArray" would not
    // come out.
    void SetUp() override {
        KTLog::ClearToStrHandler();
        KTType::ClassCreate();
    }
};

// Fractions go to the nearest integer, ties to even. TCurrency counts ten-thousandths, so 25000 is
// 2.5 and gives 2, as the double does. The double 2^63 is one too large and fails, while -2^63 is
// exactly INT64_MIN.
TEST_F(TypeConversions, ToIntegers) {
    // Text may have leading spaces and a $ or 0x prefix, but a trailing space or letter fails, and
    // so does empty text. Narrow destinations are range checked: -128 fits int8_t, -129 does not.
    // Variants differ from plain values: a true variant gives -1 where a bool gives 1, the text
    // "True" gives 1, and an empty variant gives 0.
    RunConversions({
        {V<int8_t>(-5), V<int64_t>(-5), true},
        {V<uint32_t>(4000000000u), V<int64_t>(4000000000), true},
        {V(TColour::Blue), V<int32_t>(2), true},
        {V(true), V<int32_t>(1), true},
        {V('A'), V<int32_t>(65), true},
        {V(u'\u03A9'), V<int32_t>(0x3A9), true},
        {V(2.5), V<int64_t>(2), true}, // ties to even
        {V(3.5), V<int64_t>(4), true},
        {V(-2.5), V<int64_t>(-2), true},
        {V(1.5f), V<int64_t>(2), true},
        {V(TCurrency{25000}), V<int64_t>(2), true},
        {V(TDateTime(1.75)), V<int32_t>(2), true},
        {V(TwoPow63), V<int64_t>(0), false},
        {V(-TwoPow63), V<int64_t>(INT64_MIN), true},
        {V(NaN), V<int64_t>(0), false},
        {V(u"42"), V<int32_t>(42), true},
        {V(u"  -7"), V<int32_t>(-7), true},
        {V(u"$FF"), V<int32_t>(255), true},
        {V(u"0x10"), V<int32_t>(16), true},
        {V(u"-9223372036854775808"), V<int64_t>(INT64_MIN), true},
        {V(u"9223372036854775808"), V<int64_t>(0), false},
        {V(u"12a"), V<int32_t>(0), false},
        {V(u"7 "), V<int32_t>(0), false},
        {V(u""), V<int32_t>(0), false},
        {V(UINT64_MAX), V<int64_t>(0), false},
        {V<uint64_t>(INT64_MAX), V<int64_t>(INT64_MAX), true},
        {V(int64_t{-1}), V(UINT64_MAX), true}, // an unsigned 64-bit destination keeps the bits
        {V<int32_t>(300), V<uint8_t>(0), false},
        {V<int32_t>(255), V<uint8_t>(255), true},
        {V<int32_t>(-1), V<uint32_t>(0), false},
        {V<int64_t>(4294967295), V<uint32_t>(4294967295u), true},
        {V(u"-129"), V<int8_t>(0), false},
        {V(u"-128"), V<int8_t>(-128), true},
        {V(TVariant(u"True")), V<int64_t>(1), true},
        {V(TVariant(true)), V<int64_t>(-1), true},
        {V(TVariant()), V<int16_t>(0), true},
        {V(TNamed{u"x", 1}), V<int32_t>(0), false},
    });
}

// The largest float is about 3.4e38, so 3.0e38 fits and 1e39 fails. Infinity and NaN are refused
// when they come from another type into double, yet pass in a same-type copy, and infinity passes
// into long double.
TEST_F(TypeConversions, ToFloats) {
    // Currency rows work in units of 1/10000: "0.00015" is 1.5 units and becomes 2, 1.23456 is
    // 12345.6 units and becomes 12346, and 1e15 would need 1e19 units, more than INT64_MAX. Dates
    // count days, so 18:00 adds 0.75. A text with just a time is no TDate, and 29 February fails
    // in 2023.
    RunConversions({
        {V<int32_t>(-3), V(-3.0), true},
        {V(UINT64_MAX), V(18446744073709551615.0), true},
        {V(TCurrency{12345}), V(1.2345), true},
        {V(u"0.1"), V(0.1), true},
        {V(u"abc"), V(0.0), false},
        {V(u'A'), V(65.0), true},
        {V(TVariant(true)), V(-1.0), true},
        {V(1e39), V(0.0f), false},
        {V(3.0e38), V(3.0e38f), true},
        {V(static_cast<long double>(Inf)), V(0.0), false},
        {V(std::numeric_limits<float>::quiet_NaN()), V(0.0), false},
        {V(NaN), V(NaN), true}, // the same type copies without a test
        {V(u"1e400"), V(0.0), false},
        {V(Inf), V(static_cast<long double>(Inf)), true}, // extended: stored without a test
        {V(u"0.00015"), V(TCurrency{2}), true},           // text straight to currency: half to even
        {V(u"922337203685477.5807"), V(TCurrency{INT64_MAX}), true},
        {V(u"922337203685477.5808"), V(TCurrency{}), false},
        {V(u"x"), V(TCurrency{}), false},
        {V(1.23456), V(TCurrency{12346}), true},
        {V(1e15), V(TCurrency{}), false},
        {V(u"2024-02-29 18:00"), V(TDateTime(EncodeDate(2024, 2, 29) + 0.75)), true},
        {V(u"2023-02-29"), V(TDate()), false},
        {V(u"12:00"), V(TTime(0.5)), true},
        {V(u"12:00"), V(TDate()), false},
    });
}

// A floating source must be finite and whole: 65.0 gives A, while 65.5, NaN and infinity fail. A
// bool becomes Y or N rather than its ordinal, but Green becomes the character with code 1.
TEST_F(TypeConversions, ToCharacters) {
    // Text gives its first character, and empty text succeeds with the zero character. The 8-bit
    // row keeps 0x41 of 0x0141. A variant follows its content: the number 66.0 gives B, but a date
    // with the same value is refused.
    RunConversions({
        {V<int32_t>(65), V(u'A'), true},
        {V<int32_t>(0x10041), V(u'A'), true}, // low 16 bits
        {V(65.0), V(u'A'), true},
        {V(65.5), V(u'\0'), false},
        {V(NaN), V(u'\0'), false},
        {V(Inf), V(u'\0'), false},
        {V(true), V(u'Y'), true},
        {V(false), V(u'N'), true},
        {V(TColour::Green), V(u'\1'), true},
        {V(u""), V(u'\0'), true},
        {V(u"xyz"), V(u'x'), true},
        {V('z'), V(u'z'), true},
        {V(u'\u0141'), V('A'), true}, // an 8-bit destination keeps the low byte
        {V(TVariant(66.0)), V(u'B'), true},
        {V(TVariant(TDateTime(66.0))), V(u'\0'), false},
        {V(std::vector<int32_t>{}), V(u'\0'), false},
    });
    // The message starts with the method that gave up, here an inner step and not To, and names
    // both types as their descriptors do: double is Double and char16_t is Char.
    EXPECT_EQ(MessageOf([] { KTType::To<char16_t>(65.5); }),
              u"KTType.DoTryDoubleToChar: cannot convert from Double to Char");
}

// A named enumeration takes integers within its range and names in any letter case, but neither
// floating values nor characters. An empty variant gives ordinal 0, which is Red.
TEST_F(TypeConversions, ToEnumerations) {
    // Boolean is an enumeration by kind but follows wider rules: any of the non-zero numbers tried
    // gives true, and single letters work. The word "yes" fails although "y" succeeds, since the
    // accepted words are the names True and False.
    RunConversions({
        {V<int32_t>(2), V(TColour::Blue), true},
        {V<int64_t>(1), V(TColour::Green), true},
        {V<int32_t>(7), V(TSix::S0), false},
        {V<int32_t>(-1), V(TSix::S0), false},
        {V(u"Green"), V(TColour::Green), true},
        {V(u"gREEN"), V(TColour::Green), true},
        {V(u"Purple"), V(TColour::Red), false},
        {V(1.0), V(TColour::Red), false},
        {V(u'G'), V(TColour::Red), false},
        {V(TVariant(2)), V(TColour::Blue), true},
        {V(TVariant(7)), V(TColour::Red), false},
        {V(TVariant()), V(TColour::Red), true},
        {V(TVariant(u"Blue")), V(TColour::Blue), true},
        // Booleans: numbers, the words in any case, or one letter.
        {V(2.0), V(true), true},
        {V(0.0), V(false), true},
        {V<int32_t>(5), V(true), true},
        {V(u"yes"), V(false), false},
        {V(u"y"), V(true), true},
        {V(u"1"), V(true), true},
        {V(u"FALSE"), V(false), true},
        {V(u"n"), V(false), true},
        {V(u'T'), V(true), true},
        {V(u'x'), V(false), false},
    });
    EXPECT_EQ(MessageOf([] { KTType::To<TSix>(7); }), u"KTType.DoTryTo: cannot convert from Integer to TSix");
}

// UINT64_MAX has no text, while INT64_MIN does. An enumeration value without a name fails, but
// TWide, whose kind is unknown, succeeds with "<unknown>". TCurrency{125000} is 12.5 after
// division by 10000.
TEST_F(TypeConversions, ToText) {
    TPlain plain;
    TTitled titled;
    auto bar = KT::MakeShared<TBar>();
    // Null objects and null interfaces both read as "nil". A live object gives its ToString text
    // or else its class name, so the pointers to plain and titled take different routes.
    RunConversions({
        {V<int32_t>(-12), V<std::u16string>(u"-12"), true},
        {V(INT64_MIN), V<std::u16string>(u"-9223372036854775808"), true},
        {V(UINT64_MAX), V<std::u16string>(u""), false},
        {V('a'), V<std::u16string>(u"a"), true},
        {V(u'\u00E9'), V<std::u16string>(u"\u00E9"), true},
        {V(true), V<std::u16string>(u"True"), true},
        {V(TColour::Blue), V<std::u16string>(u"Blue"), true},
        {V(static_cast<TColour>(7)), V<std::u16string>(u""), false},
        {V(0.1), V<std::u16string>(u"0.1"), true},
        {V(1e21), V<std::u16string>(u"1e+21"), true},
        {V(0.5f), V<std::u16string>(u"0.5"), true},
        {V(NaN), V<std::u16string>(u"nan"), true},
        {V(TCurrency{125000}), V<std::u16string>(u"12.5"), true},
        {V(static_cast<TPlain*>(nullptr)), V<std::u16string>(u"nil"), true},
        {V(&plain), V<std::u16string>(u"TPlain"), true},
        {V(&titled), V<std::u16string>(u"titled"), true},
        {V(std::shared_ptr<IBar>()), V<std::u16string>(u"nil"), true},
        {V(TVariant(200)), V<std::u16string>(u"200"), true},
        {V(TWide::A), V<std::u16string>(u"<unknown>"), true},
        {V(TNamed{}), V<std::u16string>(u""), false},
    });
    // A live interface has no text in either mode, and the raising mode does not raise for it.
    std::u16string text = u"old";
    // The descriptor passed below is that of shared_ptr<IBar>, so the address must point at
    // exactly such a variable and not at bar, whose type is different.
    const std::shared_ptr<IBar> intf = bar;
    EXPECT_FALSE(KTType::DoTryToStr(&intf, TypeInfo<std::shared_ptr<IBar>>(), text, true));
    // The variable held "old" before the call, so an empty result shows that a failure clears the
    // destination.
    EXPECT_EQ(text, u"");
    // An array, unlike a live interface, does raise. The kind is spelled out by the handler that
    // SetUp installs.
    EXPECT_EQ(MessageOf([] { KTType::ToStr(std::vector<int32_t>{}); }),
              u"KTType.DoTryToStr: unhandled TTypeKind case - tkDynArray");
}

// Items travel by ordinal and not by name: W1 and W5 arrive as V1 and V5. One item that cannot be
// placed, such as W9, fails the whole set.
TEST_F(TypeConversions, SetsFromSetsScalarsAndArrays) {
    using F8 = TFlags<T8>;
    // A single integer or enumeration value becomes a set of one item. Array elements are
    // converted first, so the text "2" alone would be usable, but "x" is no number and fails the
    // row.
    RunConversions({
        {V(TFlags<T16>{T16::W1, T16::W5}), V(F8{T8::V1, T8::V5}), true},
        {V(TFlags<T16>{T16::W1, T16::W9}), V(F8{}), false},
        {V<int32_t>(3), V(F8{T8::V3}), true},
        {V(T8::V6), V(F8{T8::V6}), true},
        {V(std::vector<int32_t>{1, 3, 70}), V(F8{T8::V1, T8::V3}), true}, // 70 lies beyond the stored bytes
        {V(std::array<T8, 2>{T8::V0, T8::V2}), V(F8{T8::V0, T8::V2}), true},
        {V(std::vector<std::u16string>{u"2", u"x"}), V(F8{}), false},
    });
    // A value outside the element type is no set, but no error either.
    F8 set{T8::V0};
    const int32_t nine = 9;
    // The raising mode is on and yet the call returns false: 9 is past V7, the last item. This
    // case needs its own check because RunConversions expects every failure to raise.
    EXPECT_FALSE(KTType::DoTryTo(&nine, TypeInfo<int32_t>(), &set, TypeInfo<F8>(), true));
    // The set started with V0, so being empty shows that it was cleared and not merely left alone.
    EXPECT_TRUE(set.Empty());
    // The same ordinal 9 does raise when it comes from another set, and the message gives the
    // bounds 0 to 7 with the offending item.
    EXPECT_EQ(MessageOf([] {
                  KTType::To<F8>(TFlags<T16>{T16::W1, T16::W9});
              }),
              u"KTType.DoTrySetToSet: cannot convert from TFlags<T16> to TFlags<T8> - item out of bounds ( "
              u"DstMin: 0, "
              u"DstMax: 7, Value: 9 )");
}

TEST_F(TypeConversions, SetsAndArraysToOrdinals) {
    // Sets list their ordinals in ascending order, so {V5, V1} gives 1 and 5. Arrays keep their
    // own order, so {Blue, Red} gives 2 and 0. An element of 2^40 does not fit the 32-bit result,
    // and floating values are refused even when whole.
    struct {
        TValue Src;
        bool Ok;
        std::vector<int32_t> Ords;
    } cases[] = {
        {V(TFlags<T8>{T8::V5, T8::V1}), true, {1, 5}},
        {V(std::vector<uint8_t>{3, 4}), true, {3, 4}},
        {V(std::array<TColour, 2>{TColour::Blue, TColour::Red}), true, {2, 0}},
        {V(std::vector<int64_t>{1, int64_t{1} << 40}), false, {}},
        {V(std::vector<double>{1.0}), false, {}},
        {V(2.0), false, {}},
    };
    for (auto& c : cases) {
        std::vector<int32_t> ords;
        // Stops the test on a wrong result, since the checks after it depend on which way the row
        // went.
        ASSERT_EQ(KTType::DoTryToOrds(c.Src.Data.get(), c.Src.Info, ords, false), c.Ok);
        if (c.Ok)
            EXPECT_EQ(ords, c.Ords);
        else
            EXPECT_ANY_THROW(KTType::DoTryToOrds(c.Src.Data.get(), c.Src.Info, ords, true));
    }
    std::vector<int32_t> ords;
    const double d = 2;
    // The destination appears under the descriptor name of std::vector<int32_t>, as DoTryToOrds
    // has no destination descriptor among its arguments.
    EXPECT_EQ(MessageOf([&] { KTType::DoTryToOrds(&d, TypeInfo<double>(), ords, true); }),
              u"KTType.DoTryToOrds: cannot convert from Double to TArray<System.Integer>");
}

// A static array takes a source only when the counts agree: three items fill A3, one item does
// not. A dynamic array takes its length from the source, so {V3, V7} gives two elements.
TEST_F(TypeConversions, StaticAndDynamicArrays) {
    using A3 = std::array<int32_t, 3>;
    // Each element is converted by the rules for single values: the texts "4" and "5" become 4 and
    // 5, while 300 does not fit a byte and fails the whole array. A single number is not treated
    // as an array of one.
    RunConversions({
        {V(TFlags<T8>{T8::V1, T8::V2, T8::V6}), V(A3{1, 2, 6}), true},
        {V(TFlags<T8>{T8::V1}), V(A3{}), false},
        {V(TFlags<T8>{T8::V0, T8::V2}), V(std::array<T8, 2>{T8::V0, T8::V2}), true},
        {V(TFlags<T8>{T8::V3, T8::V7}), V(std::vector<int64_t>{3, 7}), true},
        {V(std::vector<int32_t>{1, 2, 3}), V(std::array<int64_t, 3>{1, 2, 3}), true},
        {V(std::vector<int32_t>{1, 2, 3}), V(std::array<int64_t, 2>{}), false},
        {V(std::array<std::u16string, 2>{u"4", u"5"}), V(std::vector<int16_t>{4, 5}), true},
        {V(std::vector<int32_t>{1, 300}), V(std::vector<uint8_t>{}), false},
        {V<int32_t>(1), V(A3{}), false},
        {V<int32_t>(1), V(std::vector<int32_t>{}), false},
    });
    // Three items for four places: a short source is refused, not padded with zeros. The set route
    // and the array route below report this under their own method names.
    EXPECT_EQ(MessageOf([] {
                  KTType::To<std::array<int32_t, 4>>(TFlags<T8>{T8::V1, T8::V2, T8::V6});
              }),
              u"KTType.DoTrySetToStaticArray: element count mismatch");
    EXPECT_EQ(MessageOf([] { KTType::To<std::array<int32_t, 2>>(std::vector<int32_t>{1}); }),
              u"KTType.DoTryToStaticArray: element count mismatch");
    // The first failing element stops the conversion; earlier ones stay written.
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(KTType::TryTo(std::vector<int32_t>{9, 300, 8}, bytes));
    // The destination had already been given three elements when 300 failed, and 8 was never
    // converted, hence 9 followed by two zeros.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 0, 0}));
}

TEST_F(TypeConversions, Interfaces) {
    auto bar = KT::MakeShared<TBar>();
    TPlain plain;
    std::shared_ptr<IBar> viaObject;
    // Just a bare pointer is passed, so the shared interface must be obtained from the object's
    // existing shared ownership. TPlain has none, and the same request fails for it below.
    EXPECT_TRUE(KTType::TryTo(static_cast<TBar*>(bar.get()), viaObject));
    EXPECT_EQ(viaObject->Bar(), 7);
    std::shared_ptr<IBar> viaVariant;
    EXPECT_TRUE(KTType::TryTo(TVariant(bar), viaVariant));
    // Equality of shared pointers means the same object: both routes lead to bar and neither makes
    // a copy.
    EXPECT_EQ(viaVariant, viaObject);

    std::shared_ptr<IBaz> baz;
    EXPECT_FALSE(KTType::TryTo(std::shared_ptr<IBar>(bar), baz));
    EXPECT_FALSE(KTType::TryTo(&plain, viaObject));
    EXPECT_FALSE(KTType::TryTo(std::shared_ptr<IBaz>(), viaObject));
    // viaObject held bar before the two failing calls, so this shows that the old interface is not
    // left behind after a failure.
    EXPECT_EQ(viaObject, nullptr);
    // The source is reported as IInterface although an IBar was passed.
    EXPECT_EQ(MessageOf([&] { KTType::To<std::shared_ptr<IBaz>>(std::shared_ptr<IBar>(bar)); }),
              u"KTIntf.Cast: cannot convert from IInterface to IBaz");
    // An integer has no route to an interface at all, so the message speaks of an unhandled kind
    // instead of a failed cast.
    EXPECT_EQ(MessageOf([] { KTType::To<std::shared_ptr<IBaz>>(1); }),
              u"KTType.DoTryToIntf: unhandled TTypeKind case - tkInteger");
}

TEST_F(TypeConversions, SameTypeCopiesEvenWithoutConversion) {
    auto bar = KT::MakeShared<TBar>();
    const TNamed named{u"n", 3};
    TNamed namedCopy;
    // A record has no general conversion, but with equal source and destination types the value is
    // copied whole, string included.
    EXPECT_TRUE(KTType::TryTo(named, namedCopy));
    EXPECT_EQ(namedCopy.Name, u"n");
    EXPECT_EQ(namedCopy.Id, 3);

    const TVariant v(bar);
    TVariant vCopy;
    // Taken after v has its reference, so the increase of one checked below belongs to vCopy
    // alone.
    const long before = bar.use_count();
    EXPECT_TRUE(KTType::TryTo(v, vCopy));
    EXPECT_EQ(bar.use_count(), before + 1);
    // Both variants refer to the same object: the copy shares it and does not clone it.
    EXPECT_EQ(vCopy.VUnknown(), v.VUnknown());

    TNamed other;
    EXPECT_FALSE(KTType::TryTo(1, other)); // a record has no conversion from anything else
    EXPECT_FALSE(KTType::TryTo(1, vCopy));
}

TEST_F(TypeConversions, MissingTypeInformationAndRoundingLimits) {
    int32_t n = 0;
    // Missing type information is an ordinary failure in the trying mode. The raising mode names
    // the argument that is null, source or destination.
    EXPECT_FALSE(KTType::DoTryTo(&n, nullptr, &n, TypeInfo<int32_t>(), false));
    EXPECT_EQ(MessageOf([&] { KTType::DoTryTo(&n, nullptr, &n, TypeInfo<int32_t>(), true); }),
              u"SrcInfo is not assigned");
    EXPECT_EQ(MessageOf([&] { KTType::DoTryTo(&n, TypeInfo<int32_t>(), &n, nullptr, true); }),
              u"DstInfo is not assigned");

    int64_t v = 0;
    EXPECT_FALSE(KTType::DoTryRound(TwoPow63, v, false));
    EXPECT_EQ(MessageOf([&] { KTType::DoTryRound(TwoPow63, v, true); }),
              u"KTType.DoTryRound: cannot convert from Double to Int64");
    // Truncation drops the fraction towards zero, so -2.9 gives -2 where rounding would give -3.
    EXPECT_TRUE(KTType::DoTryTrunc(-2.9, v, false));
    EXPECT_EQ(v, -2);
    // A text that cannot be parsed is quoted in the message, in place of the two type names used
    // for other failures.
    EXPECT_EQ(MessageOf([] { KTType::To<int32_t>(u"12a"); }), u"'12a' is not a valid integer value");
    EXPECT_EQ(MessageOf([] { KTType::To<TDate>(u"2023-13-01"); }), u"'2023-13-01' is not a valid date");
}

TEST_F(TypeConversions, DateAndTimeTexts) {
    const TFormatSettings us = TFormatSettings::Invariant(); // mm/dd/yyyy, AM and PM
    // Both the date pattern and the separator must change: with "dd.mm.yyyy" and a dot, 29.02.2024
    // is read and 29/02/2024 is refused.
    TFormatSettings de = TFormatSettings::Invariant();
    de.ShortDateFormat = u"dd.mm.yyyy";
    de.DateSeparator = u'.';
    // Copied from de, so dates use dots as well. The text "18.30" then has a separator that fits a
    // date and a time, and the table expects the time.
    TFormatSettings fi = de;
    fi.TimeSeparator = u'.';
    // Times are fractions of a day: 6:30 PM is 18.5 hours, about 0.7708.
    const double evening = 18.5 / 24;
    struct {
        std::u16string_view Text;
        TTemporalType Temporal;
        // A reference, so the settings objects above must outlive the table; being locals of the
        // same test, they do.
        const TFormatSettings& Settings;
        bool Ok;
        // Days from 1899-12-30, with 45351 for 2024-02-29. Before that day the fraction still
        // counts forward from midnight: 1899-12-29 06:00 is day -1 with a quarter day, written
        // -1.25 and not -0.75. Unread in rows that fail.
        double Value;
    } parsed[] = {
        {u"2024-02-29", TTemporalType::ttDate, de, true, 45351}, // the fixed form reads in every locale
        {u" 1899-12-30 ", TTemporalType::ttDate, us, true, 0},
        {u"1899-12-29 06:00", TTemporalType::ttDateTime, us, true, -1.25},
        {u"2024-2-3", TTemporalType::ttDateTime, us, true, 45325},
        {u"06:00:00.5", TTemporalType::ttTime, us, true, (6 * 3600 + 0.5) / 86400},
        {u"24:00", TTemporalType::ttTime, us, false, 0},
        {u"2024-02-29", TTemporalType::ttTime, us, false, 0},
        {u"10000-01-01", TTemporalType::ttDate, us, false, 0},
        {u"2024-02-29T10:00", TTemporalType::ttDateTime, us, false, 0},
        {u"02/29/2024", TTemporalType::ttDate, us, true, 45351},
        {u"2/3/24", TTemporalType::ttDate, us, true, 45325}, // two-digit years lie near now
        {u"02/30/2024", TTemporalType::ttDate, us, false, 0},
        {u"6:30 PM", TTemporalType::ttTime, us, true, evening},
        {u"12:00 am", TTemporalType::ttTime, us, true, 0},
        {u"13:00 PM", TTemporalType::ttTime, us, false, 0},
        {u"02/29/2024 06:30:00 PM", TTemporalType::ttDateTime, us, true, 45351 + evening},
        {u"29.02.2024", TTemporalType::ttDate, de, true, 45351},
        {u"29/02/2024", TTemporalType::ttDate, de, false, 0},
        {u"18.30", TTemporalType::ttDateTime, fi, true, evening},
    };
    for (const auto& c : parsed) {
        double value = 0;
        EXPECT_EQ(KTType::TryStrToTemporal(c.Text, c.Temporal, value, c.Settings), c.Ok)
            << KTStr::ToUTF8(c.Text);
        if (c.Ok) {
            // Allows for rounding in the last digits, as sums like 45351 + 18.5/24 are not exact.
            EXPECT_DOUBLE_EQ(value, c.Value) << KTStr::ToUTF8(c.Text);
        }
    }
    // The parts written depend on the value: a whole number gives a date alone, a value within day
    // zero a time alone, and others both. Zero therefore reads "00:00:00" and not 1899-12-30.
    struct {
        double Value;
        std::u16string_view Text;
    } written[] = {
        {45351, u"2024-02-29"}, {45351.75, u"2024-02-29 18:00:00"}, {0.5, u"12:00:00"},
        {0, u"00:00:00"},       {-1.25, u"1899-12-29 06:00:00"},
    };
    for (const auto& c : written) {
        std::u16string text;
        EXPECT_TRUE(KTType::TryTemporalToStr(c.Value, text));
        EXPECT_EQ(text, c.Text);
    }
    std::u16string text;
    // The last day of year 9999 is number 2958465, so 3000000 lies past the four-digit years.
    EXPECT_FALSE(KTType::TryTemporalToStr(3e6, text));
    EXPECT_FALSE(KTType::TryTemporalToStr(NaN, text));
}

} // namespace
