#pragma once
// Exact conversions between numbers and text, independent of the process locale: decimal text to
// the correctly rounded double, a double to the shortest text that reads back to the same double,
// and decimal text to and from the fixed-point currency value (a signed count of 0.0001 units).
// Values written to settings and databases therefore read back identically on every machine.
//
// Accepted syntax: leading spaces, an optional sign, digits with at most one ".", an optional
// exponent ("e" or "E", optional sign, digits). Nothing may follow, not even a blank.
#include <cstdint>
#include <string>
#include <string_view>

// Parses the decimal syntax above into a sign, the significant digits (ASCII, without leading and
// trailing zeros; empty for zero) and a decimal exponent: value = Digits x 10^Exponent. A written
// exponent saturates instead of overflowing once it exceeds 1600 plus the number of mantissa
// digits, so that no run of digits can shift a saturated exponent back into the double range.
bool ParseDecimalText(std::u16string_view Text, bool& Negative, std::string& Digits, int32_t& Exponent);

// The correctly rounded double (round half to even); "-0" gives negative zero, magnitudes beyond
// the double range give the signed infinity or zero. Invalid text gives False and 0.
bool TryTextToFloat(std::u16string_view Text, double& Value);
// As TryTextToFloat; invalid text raises EConvertError.
double TextToFloat(std::u16string_view Text);

// Rounded half to even to 0.0001. Invalid text or a value outside the signed 64-bit range of
// units gives False and 0.
bool TryTextToCurrency(std::u16string_view Text, int64_t& Value);

// "nan", "inf", "-inf", "0" for both zeros; otherwise the shortest round-trip digits, written
// positionally for decimal point positions from -6 to 21 and in exponent form beyond.
std::u16string FloatToText(double Value);
// The units as a decimal number without trailing fractional zeros: 125000 gives "12.5".
std::u16string CurrencyToText(int64_t Value);

// The shortest digits (no leading or trailing zeros) that read back to Value, the closest such
// when several qualify, and the position of the decimal point: Value = 0.Digits x 10^PointPos.
// Value must be positive and finite, else EInvalidArgumentException.
void ShortestDigits(double Value, std::string& Digits, int32_t& PointPos);

// "e-" and the absolute value for a negative number, else "e+" and the value.
std::u16string ExponentText(int32_t Exponent);
