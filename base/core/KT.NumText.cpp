#include "base/core/KT.NumText.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.StringUtils.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// A written exponent stops growing once it exceeds this plus the number of mantissa digits: the
// point shift of the digits (at most their count) can then no longer bring it back into range.
constexpr int64_t ExponentSaturation = 1600;
// Beyond this many decimal places from the point, a double is infinite or zero.
constexpr int64_t DecimalRangeLimit = 400;

bool IsAsciiDigit(char16_t C) {
    return C >= u'0' && C <= u'9';
}

int32_t ClampToInt32(int64_t Value) {
    if (Value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (Value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(Value);
}

// Reads "e" [sign] digits at Pos; False when the exponent has no digit.
bool ParseExponent(std::u16string_view Text, size_t& Pos, int64_t MantissaDigits, int64_t& Exponent) {
    const int64_t saturation = ExponentSaturation + MantissaDigits;
    Exponent = 0;
    if (Pos >= Text.size() || (Text[Pos] != u'e' && Text[Pos] != u'E'))
        return true;
    ++Pos;
    bool negative = false;
    if (Pos < Text.size() && (Text[Pos] == u'-' || Text[Pos] == u'+'))
        negative = Text[Pos++] == u'-';
    const size_t first = Pos;
    for (; Pos < Text.size() && IsAsciiDigit(Text[Pos]); ++Pos)
        if (Exponent <= saturation)
            Exponent = Exponent * 10 + (Text[Pos] - u'0');
    if (Pos == first)
        return false;
    if (negative)
        Exponent = -Exponent;
    return true;
}

std::u16string AsciiToText(std::string_view Ascii) {
    return std::u16string(Ascii.begin(), Ascii.end());
}

double SignedZeroOrInfinity(bool Negative, bool Infinite) {
    const double magnitude = Infinite ? std::numeric_limits<double>::infinity() : 0.0;
    return Negative ? -magnitude : magnitude;
}

// Digits x 10^Exponent correctly rounded; the caller has ruled out zero and magnitudes far out
// of range.
double DigitsToDouble(const std::string& Digits, int32_t Exponent) {
    std::string scientific = Digits;
    scientific += 'e';
    scientific += std::to_string(Exponent);
    double value = 0;
    const auto result = std::from_chars(scientific.data(), scientific.data() + scientific.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return SignedZeroOrInfinity(false, static_cast<int64_t>(Digits.size()) + Exponent > 0);
    if (result.ec != std::errc() || result.ptr != scientific.data() + scientific.size())
        RaiseInternalError(u"TryTextToFloat", u"digit text rejected by the converter");
    return value;
}

// Digits[0, Count) as a number; Count is at most 19 digits.
uint64_t LeadingDigitsValue(const std::string& Digits, int64_t Count) {
    uint64_t value = 0;
    for (int64_t i = 0; i < Count; ++i)
        value = value * 10 + static_cast<uint64_t>(Digits[static_cast<size_t>(i)] - '0');
    return value;
}

// The units of Digits x 10^Shifted with at most 19 integer digits, rounded half to even.
uint64_t RoundedUnits(const std::string& Digits, int64_t Shifted, int64_t IntegerDigits) {
    const int64_t count = static_cast<int64_t>(Digits.size());
    if (Shifted >= 0) {
        uint64_t value = LeadingDigitsValue(Digits, count);
        for (int64_t i = 0; i < Shifted; ++i)
            value *= 10;
        return value;
    }
    if (IntegerDigits < 0)
        return 0; // below half a unit: the first dropped digit is an implied zero
    uint64_t value = LeadingDigitsValue(Digits, IntegerDigits);
    const int next = Digits[static_cast<size_t>(IntegerDigits)] - '0';
    // Trailing zeros are never stored, so any digit after the next one is non-zero.
    const bool laterNonZero = IntegerDigits + 1 < count;
    if (next > 5 || (next == 5 && (laterNonZero || (value & 1) != 0)))
        ++value;
    return value;
}

// Value == (Digits - 1/2) x 10^Unit exactly, with Digits an integer below 10^17 and Unit < 0.
// Only such values can sit midway between two shortest candidates: writing the value as
// Odd x 2^Exp, the midpoint (2 Digits - 1) / (2^(1-Unit) 5^-Unit) needs Exp = Unit - 1 and
// Odd x 5^-Unit = 2 Digits - 1.
bool IsUpperOfTie(double Value, uint64_t Digits, int32_t Unit) {
    if (Unit >= 0 || Unit < -25)
        return false; // 5^25 x Odd already exceeds every 17-digit midpoint
    int exponent = 0;
    auto odd = static_cast<uint64_t>(std::ldexp(std::frexp(Value, &exponent), 53));
    exponent -= 53;
    while ((odd & 1) == 0) {
        odd >>= 1;
        ++exponent;
    }
    if (exponent != Unit - 1)
        return false;
    unsigned __int128 scaled = odd;
    for (int32_t i = 0; i < -Unit; ++i)
        scaled *= 5;
    return scaled == static_cast<unsigned __int128>(2 * Digits - 1);
}

bool ReadsBackAs(const std::string& Digits, int32_t Unit, double Value) {
    const std::string text = Digits + "e" + std::to_string(Unit);
    double read = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), read);
    return result.ec == std::errc() && read == Value;
}

// to_chars breaks an exact tie between the two closest shortest candidates towards the even one;
// the system's texts keep the lower one whenever it also reads back.
void PreferLowerOnTie(double Value, std::string& Digits, int32_t PointPos) {
    const int32_t unit = PointPos - static_cast<int32_t>(Digits.size());
    uint64_t digits = 0;
    std::from_chars(Digits.data(), Digits.data() + Digits.size(), digits);
    if (!IsUpperOfTie(Value, digits, unit))
        return;
    const std::string lower = std::to_string(digits - 1);
    if (lower.size() == Digits.size() && lower.back() != '0' && ReadsBackAs(lower, unit, Value))
        Digits = lower;
}

} // namespace

bool ParseDecimalText(std::u16string_view Text, bool& Negative, std::string& Digits, int32_t& Exponent) {
    Negative = false;
    Digits.clear();
    Exponent = 0;
    size_t pos = 0;
    while (pos < Text.size() && Text[pos] == u' ')
        ++pos;
    if (pos < Text.size() && (Text[pos] == u'-' || Text[pos] == u'+'))
        Negative = Text[pos++] == u'-';

    int64_t exponent = 0;
    int64_t digitCount = 0;
    bool afterPoint = false;
    for (; pos < Text.size(); ++pos) {
        const char16_t c = Text[pos];
        if (c == u'.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!IsAsciiDigit(c))
            break;
        ++digitCount;
        if (afterPoint)
            --exponent;
        if (c != u'0' || !Digits.empty())
            Digits += static_cast<char>(c);
    }
    int64_t written = 0;
    if (digitCount == 0 || !ParseExponent(Text, pos, digitCount, written) || pos != Text.size()) {
        Negative = false;
        Digits.clear();
        return false;
    }
    exponent += written;
    while (!Digits.empty() && Digits.back() == '0') {
        Digits.pop_back();
        ++exponent;
    }
    Exponent = ClampToInt32(exponent);
    return true;
}

bool TryTextToFloat(std::u16string_view Text, double& Value) {
    Value = 0;
    bool negative = false;
    std::string digits;
    int32_t exponent = 0;
    if (!ParseDecimalText(Text, negative, digits, exponent))
        return false;
    const int64_t magnitude = static_cast<int64_t>(digits.size()) + exponent;
    if (digits.empty() || magnitude < -DecimalRangeLimit)
        Value = SignedZeroOrInfinity(negative, false);
    else if (magnitude > DecimalRangeLimit)
        Value = SignedZeroOrInfinity(negative, true);
    else
        Value = negative ? -DigitsToDouble(digits, exponent) : DigitsToDouble(digits, exponent);
    return true;
}

double TextToFloat(std::u16string_view Text) {
    double value = 0;
    if (!TryTextToFloat(Text, value))
        RaiseConvertErrorFmt(u"%s is not a valid floating point value", {QuoteSingle(Text)});
    return value;
}

bool TryTextToCurrency(std::u16string_view Text, int64_t& Value) {
    Value = 0;
    bool negative = false;
    std::string digits;
    int32_t exponent = 0;
    if (!ParseDecimalText(Text, negative, digits, exponent))
        return false;
    if (digits.empty())
        return true; // zero, whatever its exponent
    const int64_t shifted = static_cast<int64_t>(exponent) + 4;
    const int64_t integerDigits = static_cast<int64_t>(digits.size()) + shifted;
    if (integerDigits > 19)
        return false;
    const uint64_t units = RoundedUnits(digits, shifted, integerDigits);
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (units > limit)
        return false;
    // Two's-complement wrap gives the most negative value for 2^63.
    Value = negative ? static_cast<int64_t>(0 - units) : static_cast<int64_t>(units);
    return true;
}

void ShortestDigits(double Value, std::string& Digits, int32_t& PointPos) {
    if (!(Value > 0) || !std::isfinite(Value))
        RaiseInvalidArgument(u"ShortestDigits", u"Value", u"not a positive finite number");
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::scientific);
    // Shortest scientific form: "d[.ddd]e(+|-)xx".
    const std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
    const size_t e = text.find('e');
    Digits.clear();
    for (char c : text.substr(0, e))
        if (c != '.')
            Digits += c;
    const size_t exponentStart = text[e + 1] == '+' ? e + 2 : e + 1;
    int32_t exponent = 0;
    std::from_chars(text.data() + exponentStart, text.data() + text.size(), exponent);
    PointPos = exponent + 1;
    PreferLowerOnTie(Value, Digits, PointPos);
}

std::u16string FloatToText(double Value) {
    if (std::isnan(Value))
        return u"nan";
    if (std::isinf(Value))
        return Value < 0 ? u"-inf" : u"inf";
    if (Value == 0)
        return u"0";
    std::string digits;
    int32_t point = 0;
    ShortestDigits(std::fabs(Value), digits, point);
    const int32_t count = static_cast<int32_t>(digits.size());
    std::string text = Value < 0 ? "-" : "";
    if (point < -6 || point > 21) {
        text += digits[0];
        if (count > 1)
            text.append(".").append(digits, 1);
        return AsciiToText(text) + ExponentText(point - 1);
    }
    if (point <= 0)
        text.append("0.").append(static_cast<size_t>(-point), '0').append(digits);
    else if (point < count)
        text.append(digits, 0, static_cast<size_t>(point))
            .append(".")
            .append(digits, static_cast<size_t>(point));
    else
        text.append(digits).append(static_cast<size_t>(point - count), '0');
    return AsciiToText(text);
}

std::u16string CurrencyToText(int64_t Value) {
    const uint64_t magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    std::string text = Value < 0 ? "-" : "";
    text += std::to_string(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction + 10000).substr(1); // exactly four digits
        while (digits.back() == '0')
            digits.pop_back();
        text.append(".").append(digits);
    }
    return AsciiToText(text);
}

std::u16string ExponentText(int32_t Exponent) {
    const int64_t value = Exponent;
    return AsciiToText((value < 0 ? "e-" : "e+") + std::to_string(value < 0 ? -value : value));
}
