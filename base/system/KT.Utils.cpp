#include "base/system/KT.Utils.h"

#include "base/core/KT.DateTime.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Instant.h"
#include "base/core/KT.NumText.h"
#include "base/core/KT.StringUtils.h"
#include "base/core/KT.Types.h"
#include "base/core/KT.Utf8.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <pthread.h>
#include <string_view>
#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <uuid/uuid.h>

namespace {

void AppendHex(std::u16string& Text, uint64_t Value, int Digits) {
    static constexpr char16_t HexDigits[] = u"0123456789ABCDEF";
    for (int shift = (Digits - 1) * 4; shift >= 0; shift -= 4)
        Text += HexDigits[(Value >> shift) & 0xF];
}

uint32_t BigEndianAt(const uint8_t* Bytes, int Count) {
    uint32_t value = 0;
    for (int i = 0; i < Count; ++i)
        value = value << 8 | Bytes[i];
    return value;
}

// Halves go to the even neighbour; X - trunc(X) is exact, so ties are recognised exactly.
double RoundHalfEven(double X) {
    const double truncated = std::trunc(X);
    if (std::fabs(X - truncated) != 0.5)
        return std::round(X);
    return std::fmod(truncated, 2.0) == 0.0 ? truncated : truncated + std::copysign(1.0, X);
}

double RoundedInMode(double X, TRoundingMode Mode) {
    switch (Mode) {
    case TRoundingMode::rmNearest:
        return RoundHalfEven(X);
    case TRoundingMode::rmDown:
        return std::floor(X);
    case TRoundingMode::rmUp:
        return std::ceil(X);
    case TRoundingMode::rmTruncate:
        return std::trunc(X);
    }
    RaiseUnhandledCase(u"RoundWithMode", Mode);
}

// 10^Digits as IntPower computes it: exact for whole powers up to 10^22, and the reciprocal of
// the positive power for negative Digits.
double PowerOfTen(int32_t Digits) {
    double power = 1.0;
    for (int64_t i = 0, n = std::abs(static_cast<int64_t>(Digits)); i < n && std::isfinite(power); ++i)
        power *= 10.0;
    return Digits < 0 ? 1.0 / power : power;
}

// Kept out of line and out of interprocedural analysis so that the compiler cannot move the
// arithmetic across the rounding-mode switch around the call.
[[gnu::noipa]] double SimpleRoundCore(double X, int32_t Digits) {
    const double factor = PowerOfTen(Digits);
    return X < 0 ? std::trunc(X / factor - 0.5) * factor : std::trunc(X / factor + 0.5) * factor;
}

// Round-to-nearest for the scope's lifetime; the previous mode comes back afterwards.
class TRoundToNearestScope {
public:
    TRoundToNearestScope() : FPrevious(std::fegetround()) {
        if (FPrevious != FE_TONEAREST)
            std::fesetround(FE_TONEAREST);
    }
    ~TRoundToNearestScope() {
        if (FPrevious != FE_TONEAREST && FPrevious >= 0)
            std::fesetround(FPrevious);
    }
    TRoundToNearestScope(const TRoundToNearestScope&) = delete;
    TRoundToNearestScope& operator=(const TRoundToNearestScope&) = delete;

private:
    int FPrevious;
};

std::u16string DecimalText(int64_t Value) {
    const std::string text = std::to_string(Value);
    return std::u16string(text.begin(), text.end());
}

std::u16string DecimalText(uint64_t Value) {
    const std::string text = std::to_string(Value);
    return std::u16string(text.begin(), text.end());
}

// Number text written with "." shown with the user's decimal separator.
std::u16string WithUserDecimalSeparator(std::u16string Text) {
    const char16_t separator = UserDecimalSeparator();
    for (char16_t& c : Text)
        if (c == u'.')
            c = separator;
    return Text;
}

bool IsSignedIntType(TVarType Type) {
    return Type == varSmallint || Type == varInteger || Type == varShortInt || Type == varInt64;
}

bool IsUnsignedIntType(TVarType Type) {
    return Type == varByte || Type == varWord || Type == varLongWord || Type == varUInt64;
}

int32_t ReadOSBits() {
    utsname name{};
    if (uname(&name) != 0)
        return sizeof(void*) == 8 ? 64 : 32;
    const std::string_view machine(name.machine);
    return machine == "x86_64" || machine == "aarch64" ? 64 : 32;
}

} // namespace

namespace {

// GUIDs take their random bytes from the kernel a block at a time, so one system call serves 256
// of them (each GUID alone cost one, and table models make one per query). A child process after
// fork takes a block of its own, so that parent and child never hand out the same bytes.
std::atomic<uint64_t> ForkGeneration{0};

struct TGUIDRandom {
    uint8_t Bytes[4096];
    size_t Used = sizeof Bytes;
    uint64_t Generation = 0;
};

bool FillFromKernel(uint8_t* Bytes, size_t Size) {
    for (size_t done = 0; done < Size;) {
        const ssize_t got = getrandom(Bytes + done, Size - done, 0);
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

void RandomGUIDBytes(uuid_t Bytes) {
    static const bool registered = pthread_atfork(nullptr, nullptr, [] { ForkGeneration.fetch_add(1); }) == 0;
    thread_local TGUIDRandom pool;
    const uint64_t generation = ForkGeneration.load(std::memory_order_relaxed);
    if (pool.Used + sizeof(uuid_t) > sizeof pool.Bytes || pool.Generation != generation || !registered) {
        if (!registered || !FillFromKernel(pool.Bytes, sizeof pool.Bytes)) {
            uuid_generate_random(Bytes);
            return;
        }
        pool.Used = 0;
        pool.Generation = generation;
    }
    std::memcpy(Bytes, pool.Bytes + pool.Used, sizeof(uuid_t));
    std::memset(pool.Bytes + pool.Used, 0, sizeof(uuid_t));
    pool.Used += sizeof(uuid_t);
    Bytes[6] = static_cast<uint8_t>((Bytes[6] & 0x0F) | 0x40); // version 4: random
    Bytes[8] = static_cast<uint8_t>((Bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant
}

} // namespace

TGUID NewGUID() {
    uuid_t bytes;
    RandomGUIDBytes(bytes);
    TGUID guid;
    guid.D1 = BigEndianAt(bytes, 4);
    guid.D2 = static_cast<uint16_t>(BigEndianAt(bytes + 4, 2));
    guid.D3 = static_cast<uint16_t>(BigEndianAt(bytes + 6, 2));
    std::memcpy(guid.D4, bytes + 8, sizeof guid.D4);
    return guid;
}

std::u16string GUIDToIdText(const TGUID& GUID) {
    std::u16string text;
    text.reserve(38);
    text += u"1-";
    AppendHex(text, GUID.D1, 8);
    text += u'-';
    AppendHex(text, GUID.D2, 4);
    text += u'-';
    AppendHex(text, GUID.D3, 4);
    text += u'-';
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            text += u'-';
        AppendHex(text, GUID.D4[i], 2);
    }
    return text;
}

std::u16string NewGUIDString() {
    return GUIDToIdText(NewGUID());
}

std::vector<std::u16string> NewGUIDStrings(int32_t N) {
    std::vector<std::u16string> ids;
    if (N <= 0)
        return ids;
    ids.reserve(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i)
        ids.push_back(NewGUIDString());
    return ids;
}

std::u16string Base36Text(uint64_t Value) {
    if (Value == 0)
        return {};
    std::u16string text = UInt64ToBase36(Value);
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return text;
}

int64_t RoundWithMode(double X, TRoundingMode Mode) {
    const double rounded = RoundedInMode(X, Mode);
    // 2^63 is the first double beyond the range; a NaN fails both comparisons.
    if (!(rounded >= -0x1p63 && rounded < 0x1p63))
        throw TraceRaise(
            EInvalidArgumentException(u"RoundWithMode", u"X", SafeFormat(u"%g is no 64-bit integer", {X})));
    return static_cast<int64_t>(rounded);
}

double SimpleRoundToNearest(double X, int32_t Digits) {
    TRoundToNearestScope nearest;
    return SimpleRoundCore(X, Digits);
}

int32_t RoundEven(double X) noexcept {
    if (std::isnan(X))
        return 0;
    return static_cast<int32_t>(std::clamp(std::nearbyint(X), -2147483648.0, 2147483647.0));
}

double DivideToFloat(int32_t A, int32_t B) noexcept {
    return static_cast<double>(A) / static_cast<double>(B);
}

int32_t BitCount(uint32_t Value) noexcept {
    return std::popcount(Value);
}

bool IsBetween(float V, float A, float B) noexcept {
    return (A <= V && V <= B) || (B <= V && V <= A);
}

int32_t GridStep(int32_t Value, int32_t Grid, int32_t Steps) {
    if (Grid == 0)
        throw TraceRaise(EDivByZero());
    // In 64 bits: no overflow in the remainder (INT32_MIN mod -1) or in the step arithmetic.
    const int64_t value = Value, grid = Grid, steps = Steps;
    const int64_t remainder = value % grid;
    int64_t result;
    if (remainder <= 0)
        result = value + grid * steps;
    else
        result = value - remainder + grid * (steps >= 0 ? steps : steps + 1);
    return static_cast<int32_t>(result);
}

int32_t OSBits() {
    static const int32_t bits = ReadOSBits();
    return bits;
}

std::u16string ExeFileName() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    return KTStr::FromUTF8(std::string_view(buffer, static_cast<size_t>(length)));
}

void ZeroMem(void* Buffer, size_t Count) noexcept {
    if (Count > 0)
        std::memset(Buffer, 0, Count);
}

bool VariantToText(const TVariant& V, std::u16string& S) {
    const TVarType type = V.VarType();
    if (IsSignedIntType(type)) {
        S = DecimalText(V.VInt());
        return true;
    }
    if (IsUnsignedIntType(type)) {
        S = DecimalText(V.VUInt());
        return true;
    }
    switch (type) {
    case varEmpty:
        S.clear();
        return true;
    case varNull:
        S = KTVar::NullAsStringValue();
        return true;
    case varSingle:
        // Seven significant digits: a single holds no more, and 0.1f reads "0.1".
        S = WithUserDecimalSeparator(Format(u"%.7g", {static_cast<double>(V.VSingle())}));
        return true;
    case varDouble:
        S = WithUserDecimalSeparator(Format(u"%g", {V.VDouble()}));
        return true;
    case varCurrency:
        S = WithUserDecimalSeparator(CurrencyToText(V.VCurrency().Units));
        return true;
    case varDate:
        S = FormatDateTime(u"ddddd", TDateTime(V.VDouble()));
        return true;
    case varBoolean:
        S = V.VBoolean() ? u"True" : u"False";
        return true;
    case varUString:
        S = V.VUString();
        return true;
    default: {
        std::u16string text;
        if (!KTVar::TryToStr(V, text))
            return false;
        S = std::move(text);
        return true;
    }
    }
}
