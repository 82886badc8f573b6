#include "base/core/KT.Exceptions.h"
#include "base/core/KT.NumText.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string U8(std::u16string_view Text) {
    return KTStr::ToUTF8(Text);
}

double Parsed(std::u16string_view Text) {
    double value = -1;
    EXPECT_TRUE(TryTextToFloat(Text, value)) << U8(Text);
    return value;
}

TEST(KTNumTextParse, SplitsSignDigitsAndExponent) {
    struct TCase {
        std::u16string Text;
        bool Negative;
        std::string Digits;
        int32_t Exponent;
    };
    for (auto& c : std::vector<TCase>{{u"0", false, "", 0},
                                      {u"-0.000", true, "", -3},
                                      {u"  +12.50", false, "125", -1},
                                      {u"1200", false, "12", 2},
                                      {u"0.0012", false, "12", -4},
                                      {u".5", false, "5", -1},
                                      {u"5.", false, "5", 0},
                                      {u"1.5E-3", false, "15", -4},
                                      {u"-7e+2", true, "7", 2},
                                      {u"1e99999999999999999999", false, "1", 9999}}) {
        bool negative = false;
        std::string digits = "x";
        int32_t exponent = 99;
        ASSERT_TRUE(ParseDecimalText(c.Text, negative, digits, exponent)) << U8(c.Text);
        EXPECT_EQ(negative, c.Negative) << U8(c.Text);
        EXPECT_EQ(digits, c.Digits) << U8(c.Text);
        EXPECT_EQ(exponent, c.Exponent) << U8(c.Text);
    }
}

TEST(KTNumTextParse, RejectsMalformedText) {
    for (std::u16string_view text :
         {u"", u" ", u".", u"-", u"+.", u"1e", u"e5", u"1e+", u"1.5 ", u"1..5", u"1.5.", u"--1", u"\t1",
          u"1,5", u"inf", u"nan", u"0x10", u"1_000", u"\u0661"}) {
        bool negative = true;
        std::string digits = "9";
        int32_t exponent = 9;
        EXPECT_FALSE(ParseDecimalText(text, negative, digits, exponent)) << U8(text);
        double value = 1;
        EXPECT_FALSE(TryTextToFloat(text, value)) << U8(text);
        EXPECT_EQ(value, 0.0);
        int64_t units = 1;
        EXPECT_FALSE(TryTextToCurrency(text, units)) << U8(text);
        EXPECT_EQ(units, 0);
    }
}

TEST(KTNumTextFloat, ReadsCorrectlyRoundedValues) {
    EXPECT_EQ(Parsed(u"0.1"), 0.1);
    EXPECT_EQ(Parsed(u" 1.5"), 1.5);
    EXPECT_EQ(Parsed(u"-2.5e0"), -2.5);
    EXPECT_EQ(Parsed(u"179769313486231570814527423731704356798070e267"), std::numeric_limits<double>::max());
    EXPECT_EQ(Parsed(u"2.2250738585072014e-308"), std::numeric_limits<double>::min());
    // Halfway between 1 and the next double: ties go to even, anything above goes up.
    EXPECT_EQ(Parsed(u"1.00000000000000011102230246251565404236316680908203125"), 1.0);
    EXPECT_EQ(Parsed(u"1.00000000000000011102230246251565404236316680908203126"), std::nextafter(1.0, 2.0));
    EXPECT_EQ(Parsed(u"1.000000000000000111022302462515654042363100000000001"), 1.0);
    // A tie, then the same tie with a non-zero 41st digit far behind it.
    EXPECT_EQ(Parsed(u"9007199254740993"), 9007199254740992.0);
    EXPECT_EQ(Parsed(u"9007199254740993" + std::u16string(24, u'0') + u"1e-25"), 9007199254740994.0);
}

TEST(KTNumTextFloat, ReachesInfinityZeroAndSubnormals) {
    const double tiniest = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ(Parsed(u"2.5e-324"), tiniest);
    EXPECT_EQ(Parsed(u"2.4e-324"), 0.0);
    EXPECT_EQ(Parsed(u"1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Parsed(u"-1e309"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Parsed(u"1.8e308"), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::signbit(Parsed(u"-1e-400")));
    EXPECT_TRUE(std::signbit(Parsed(u"-0")));
    EXPECT_FALSE(std::signbit(Parsed(u"0e5")));
    // Huge digit runs with an exponent that brings them back into range.
    EXPECT_EQ(Parsed(std::u16string(1000, u'1') + u"e-999"), 1.1111111111111112);
    EXPECT_EQ(Parsed(u"0." + std::u16string(500, u'0') + u"1e510"), 1e9);
}

TEST(KTNumTextFloat, SaturatedExponentsStayOutOfRangeWhateverTheDigits) {
    // Once the exponent saturated at a fixed 1600, 2,000 fractional zeros made 1e20000 read as 0.1.
    const std::u16string zeros(2000, u'0');
    const double infinity = std::numeric_limits<double>::infinity();
    struct TCase {
        std::u16string Text;
        double Value;
    };
    for (const TCase& c : std::vector<TCase>{{u"0." + zeros + u"1e20000", infinity},
                                             {u"-0." + zeros + u"1e99999999999", -infinity},
                                             {u"0." + zeros + u"1e2001", 1.0},
                                             {u"1" + zeros + u"e-20000", 0.0},
                                             {u"1" + zeros + u"e-2000", 1.0},
                                             {u"1." + zeros + u"e-20000", 0.0}}) {
        EXPECT_EQ(Parsed(c.Text), c.Value) << U8(c.Text.substr(c.Text.size() - 12));
    }
    int64_t units = 0;
    EXPECT_FALSE(TryTextToCurrency(u"0." + zeros + u"1e20000", units));
    EXPECT_TRUE(TryTextToCurrency(u"1" + zeros + u"e-20000", units));
    EXPECT_EQ(units, 0);
}

TEST(KTNumTextFloat, TextToFloatRaisesTheConversionError) {
    EXPECT_EQ(TextToFloat(u"12.25"), 12.25);
    try {
        TextToFloat(u"it's");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'it''s' is not a valid floating point value");
    }
}

TEST(KTNumTextFloat, WritesTheShortestTextInTheLayoutForItsMagnitude) {
    struct TCase {
        double Value;
        std::u16string Text;
    };
    for (auto& c : std::vector<TCase>{{0.1, u"0.1"},
                                      {1e20, u"100000000000000000000"},
                                      {1e21, u"1e+21"},
                                      {1.5e21, u"1.5e+21"},
                                      {1e-7, u"0.0000001"},
                                      {1e-8, u"1e-8"},
                                      {1.5e-7, u"0.00000015"},
                                      {1.25e-8, u"1.25e-8"},
                                      {std::numeric_limits<double>::denorm_min(), u"5e-324"},
                                      {std::numeric_limits<double>::max(), u"1.7976931348623157e+308"},
                                      {-0.0, u"0"},
                                      {0.0, u"0"},
                                      {-2.5, u"-2.5"},
                                      {123.456, u"123.456"},
                                      {100, u"100"},
                                      {0.3, u"0.3"},
                                      {0.1 + 0.2, u"0.30000000000000004"},
                                      {9007199254740992.0, u"9007199254740992"},
                                      // Exact ties between the two closest shortest texts keep the lower one.
                                      {1125899906842624.75, u"1125899906842624.7"},
                                      {1125899906842624.25, u"1125899906842624.2"},
                                      {2251799813685249.5, u"2251799813685249.5"},
                                      {std::numeric_limits<double>::quiet_NaN(), u"nan"},
                                      {std::numeric_limits<double>::infinity(), u"inf"},
                                      {-std::numeric_limits<double>::infinity(), u"-inf"}})
        EXPECT_EQ(FloatToText(c.Value), c.Text) << c.Value;
}

TEST(KTNumTextFloat, ShortestDigitsGivesDigitsAndPointPosition) {
    std::string digits;
    int32_t point = 0;
    ShortestDigits(1234.5, digits, point);
    EXPECT_EQ(digits, "12345");
    EXPECT_EQ(point, 4);
    ShortestDigits(0.001, digits, point);
    EXPECT_EQ(digits, "1");
    EXPECT_EQ(point, -2);
    // 2^-1074 has the bounds of a power of two: 5e-324 is the shortest text inside them.
    ShortestDigits(std::numeric_limits<double>::denorm_min(), digits, point);
    EXPECT_EQ(digits, "5");
    EXPECT_EQ(point, -323);
    for (double bad :
         {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(ShortestDigits(bad, digits, point), EInvalidArgumentException) << bad;
}

TEST(KTNumTextFloat, TextRoundTripsEveryDouble) {
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value))
            continue;
        double back = 0;
        ASSERT_TRUE(TryTextToFloat(FloatToText(value), back)) << U8(FloatToText(value));
        ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(value == 0 ? 0.0 : value))
            << U8(FloatToText(value));
    }
}

TEST(KTNumTextExponent, WritesTheSignAlways) {
    EXPECT_EQ(ExponentText(21), u"e+21");
    EXPECT_EQ(ExponentText(0), u"e+0");
    EXPECT_EQ(ExponentText(-8), u"e-8");
    EXPECT_EQ(ExponentText(std::numeric_limits<int32_t>::min()), u"e-2147483648");
}

TEST(KTNumTextCurrency, RoundsHalfToEvenAtTheFourthPlace) {
    struct TCase {
        std::u16string Text;
        int64_t Units;
    };
    for (auto& c : std::vector<TCase>{{u"0", 0},
                                      {u"-0", 0},
                                      {u"0e99999", 0},
                                      {u"12.5", 125000},
                                      {u"0.0001", 1},
                                      {u"0.00005", 0},
                                      {u"0.00015", 2},
                                      {u"0.00025", 2},
                                      {u"0.000250001", 3},
                                      {u"0.00004999", 0},
                                      {u"-0.00015", -2},
                                      {u"0.000001", 0},
                                      {u"1e-30", 0},
                                      {u"1e3", 10000000},
                                      {u"922337203685477.5807", std::numeric_limits<int64_t>::max()},
                                      {u"-922337203685477.5808", std::numeric_limits<int64_t>::min()},
                                      {u"922337203685477.58074", std::numeric_limits<int64_t>::max()}}) {
        int64_t units = -1;
        EXPECT_TRUE(TryTextToCurrency(c.Text, units)) << U8(c.Text);
        EXPECT_EQ(units, c.Units) << U8(c.Text);
    }
}

TEST(KTNumTextCurrency, RejectsValuesOutOfRange) {
    for (std::u16string_view text :
         {u"922337203685477.5808", u"-922337203685477.5809", u"922337203685477.58075", u"1e15",
          u"999999999999999.99994", u"10000000000000000000", u"1e99999"}) {
        int64_t units = 5;
        EXPECT_FALSE(TryTextToCurrency(text, units)) << U8(text);
        EXPECT_EQ(units, 0);
    }
}

TEST(KTNumTextCurrency, WritesTextWithoutTrailingZeros) {
    struct TCase {
        int64_t Units;
        std::u16string Text;
    };
    for (auto& c : std::vector<TCase>{{125000, u"12.5"},
                                      {1, u"0.0001"},
                                      {-30000, u"-3"},
                                      {0, u"0"},
                                      {-1, u"-0.0001"},
                                      {101010, u"10.101"},
                                      {std::numeric_limits<int64_t>::max(), u"922337203685477.5807"},
                                      {std::numeric_limits<int64_t>::min(), u"-922337203685477.5808"}}) {
        EXPECT_EQ(CurrencyToText(c.Units), c.Text) << c.Units;
        int64_t back = 0;
        EXPECT_TRUE(TryTextToCurrency(c.Text, back));
        EXPECT_EQ(back, c.Units);
    }
}

} // namespace
