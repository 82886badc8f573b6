#pragma once
// Small system helpers: unique id texts, base-36 numbers, rounding under a chosen rounding mode,
// bit counts, grid steps, variant-to-text conversion and the running program's own path.
//
// The folder of the running program is ExeFolder (KT.PathText.h).
#include "base/core/KT.PathText.h"
#include "base/core/KT.TypInfo.h"
#include "base/types/KT.Variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- Unique ids -------------------------------------------------------------------------------

// A GUID in the usual field layout: its text reads D1-D2-D3-D4[0..1]-D4[2..7].
struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};

    friend bool operator==(const TGUID&, const TGUID&) = default;
};

// A new random (version 4) GUID.
TGUID NewGUID();
// "1-" and the GUID in upper-case hexadecimal with dashes: 38 characters. These ids name stored
// objects throughout the system.
std::u16string GUIDToIdText(const TGUID& GUID);
std::u16string NewGUIDString();
// N new id texts; none for N <= 0.
std::vector<std::u16string> NewGUIDStrings(int32_t N);

// ---- Numbers ----------------------------------------------------------------------------------

// Digits 0-9 and A-Z, most significant first; empty for 0.
std::u16string Base36Text(uint64_t Value);

// The floating-point rounding modes, in the order of their stored values.
enum class TRoundingMode : uint8_t { rmNearest, rmDown, rmUp, rmTruncate };
KT_ENUM_INFO("KT.Utils", TRoundingMode, rmNearest, rmDown, rmUp, rmTruncate)

// X rounded to an integer as the processor rounds in Mode (rmNearest: halves to the even
// neighbour). The calling thread's rounding mode is neither read nor changed. A result outside the
// 64-bit range, or a NaN, raises EInvalidArgumentException.
int64_t RoundWithMode(double X, TRoundingMode Mode);
// X rounded to a multiple of 10^Digits (Digits -2: hundredths), halves away from zero:
// Int(X / P + 0.5) * P, or Int(X / P - 0.5) * P below 0, computed in round-to-nearest mode; the
// thread's previous rounding mode is restored.
double SimpleRoundToNearest(double X, int32_t Digits);
// X rounded half to even to a 32-bit integer without touching the rounding mode; values beyond the
// 32-bit range give its ends (sizes and coordinates read from outside may be any finite number),
// NaN gives 0.
int32_t RoundEven(double X) noexcept;
// A / B in double precision (a zero B gives an infinity or NaN).
double DivideToFloat(int32_t A, int32_t B) noexcept;
int32_t BitCount(uint32_t Value) noexcept;
// A <= V <= B or B <= V <= A.
bool IsBetween(float V, float A, float B) noexcept;
// From a value on a grid line (or a negative value) Steps whole grid steps; from a value between
// grid lines, the first line in the step's direction counts as one step and Steps 0 snaps down.
// A zero Grid raises EDivByZero.
int32_t GridStep(int32_t Value, int32_t Grid, int32_t Steps);

// 64 when the operating system runs on a 64-bit processor (x86-64 or ARM64), else 32; read once.
int32_t OSBits();

// ---- Program and memory -----------------------------------------------------------------------

// The full path of the running program; empty when the system cannot tell.
std::u16string ExeFileName();
void ZeroMem(void* Buffer, size_t Count) noexcept;

// Clears Strings and adds Items in order between BeginUpdate and EndUpdate (EndUpdate also runs
// when an Add raises). Strings is any list with BeginUpdate, EndUpdate, Clear and Add.
template <class TStrings, class TItems>
void FillStrings(TStrings& Strings, const TItems& Items) {
    struct TUpdateScope {
        TStrings& List;
        explicit TUpdateScope(TStrings& L) : List(L) { List.BeginUpdate(); }
        ~TUpdateScope() { List.EndUpdate(); }
    } scope(Strings);
    Strings.Clear();
    for (const auto& item : Items)
        Strings.Add(item);
}

// ---- Variants ---------------------------------------------------------------------------------

// The display text of a variant: empty for empty, the null text (KTVar::NullAsStringValue) for
// null, decimal integers, "True"/"False", texts as they are; floats, currency and dates (the date
// part only) written with the user's locale settings. Interfaces go through KTVar::TryToStr;
// False (S unchanged) when that fails.
bool VariantToText(const TVariant& V, std::u16string& S);
