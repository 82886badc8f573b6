#include "base/core/KT.DateTime.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Instant.h"
#include "base/core/KT.StringUtils.h"
#include "base/system/KT.PathText.Build.h"
#include "base/system/KT.Utils.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using enum TRoundingMode;

bool IsUpperHexDigit(char16_t C) {
    return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'F');
}

// Sets the thread's rounding mode for the test and puts the default back afterwards.
class TRoundingModeGuard {
public:
    explicit TRoundingModeGuard(int Mode) { std::fesetround(Mode); }
    ~TRoundingModeGuard() { std::fesetround(FE_TONEAREST); }
};

TEST(KTUtilsGUID, NewIdTextHasTheStoredShape) {
    const std::u16string id = NewGUIDString();
    ASSERT_EQ(id.size(), 38u);
    EXPECT_EQ(id.substr(0, 2), u"1-");
    for (size_t i = 2; i < id.size(); ++i) {
        if (i == 10 || i == 15 || i == 20 || i == 25)
            EXPECT_EQ(id[i], u'-') << i;
        else
            EXPECT_TRUE(IsUpperHexDigit(id[i])) << i;
    }
    // A random GUID: version 4, and the RFC 4122 variant in the first digit of the fourth group.
    EXPECT_EQ(id[16], u'4');
    EXPECT_NE(std::u16string_view(u"89AB").find(id[21]), std::u16string_view::npos);
}

TEST(KTUtilsGUID, NewIdsAreUnique) {
    const std::vector<std::u16string> ids = NewGUIDStrings(2000);
    ASSERT_EQ(ids.size(), 2000u);
    EXPECT_EQ(std::set<std::u16string>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_TRUE(NewGUIDStrings(0).empty());
    EXPECT_TRUE(NewGUIDStrings(-3).empty());
}

// Random bytes are drawn ahead in blocks: a forked child must not hand out its parent's next ones.
TEST(KTUtilsGUID, AForkedChildMakesGUIDsOfItsOwn) {
    (void)NewGUIDString(); // the parent has bytes drawn ahead
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const TGUID guid = NewGUID();
        const ssize_t written = write(pipeFds[1], &guid, sizeof guid);
        _exit(written == static_cast<ssize_t>(sizeof guid) ? 0 : 1);
    }
    close(pipeFds[1]);
    TGUID fromChild{};
    EXPECT_EQ(read(pipeFds[0], &fromChild, sizeof fromChild), static_cast<ssize_t>(sizeof fromChild));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_NE(GUIDToIdText(NewGUID()), GUIDToIdText(fromChild));
}

TEST(KTUtilsGUID, IdTextWritesTheFieldsInOrderWithLeadingZeros) {
    const TGUID guid{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(GUIDToIdText(guid), u"1-01234567-89AB-CDEF-0123-456789ABCDEF");
    EXPECT_EQ(GUIDToIdText(TGUID{1, 2, 3, {0, 0, 0, 0, 0, 0, 0, 4}}),
              u"1-00000001-0002-0003-0000-000000000004");
}

TEST(KTUtilsNumbers, Base36TextIsUpperCaseAndEmptyForZero) {
    const struct {
        uint64_t Value;
        std::u16string_view Text;
    } cases[] = {{0, u""},    {1, u"1"},     {35, u"Z"},
                 {36, u"10"}, {1295, u"ZZ"}, {std::numeric_limits<uint64_t>::max(), u"3W5E11264SGSF"}};
    for (const auto& c : cases)
        EXPECT_EQ(Base36Text(c.Value), c.Text) << c.Value;
}

TEST(KTUtilsRounding, RoundWithModeTable) {
    const struct {
        double X;
        int64_t Nearest, Down, Up, Truncate;
    } cases[] = {
        {2.5, 2, 2, 3, 2},
        {3.5, 4, 3, 4, 3},
        {-2.5, -2, -3, -2, -2},
        {-3.5, -4, -4, -3, -3},
        {2.4, 2, 2, 3, 2},
        {-2.6, -3, -3, -2, -2},
        {0.5, 0, 0, 1, 0},
        {-0.5, 0, -1, 0, 0},
        {7.0, 7, 7, 7, 7},
        {0.49999999999999994, 0, 0, 1, 0},
        {-0x1p63, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min(),
         std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundWithMode(c.X, rmNearest), c.Nearest) << c.X;
        EXPECT_EQ(RoundWithMode(c.X, rmDown), c.Down) << c.X;
        EXPECT_EQ(RoundWithMode(c.X, rmUp), c.Up) << c.X;
        EXPECT_EQ(RoundWithMode(c.X, rmTruncate), c.Truncate) << c.X;
    }
}

TEST(KTUtilsRounding, RoundWithModeRefusesValuesWithoutAnInteger) {
    EXPECT_THROW(RoundWithMode(std::nan(""), rmNearest), EInvalidArgumentException);
    EXPECT_THROW(RoundWithMode(0x1p63, rmDown), EInvalidArgumentException);
    EXPECT_THROW(RoundWithMode(-0x1p63 - 4096, rmUp), EInvalidArgumentException);
    EXPECT_THROW(RoundWithMode(std::numeric_limits<double>::infinity(), rmTruncate),
                 EInvalidArgumentException);
    EXPECT_THROW(RoundWithMode(1.0, static_cast<TRoundingMode>(9)), EUnhandledCaseException);
}

TEST(KTUtilsRounding, RoundWithModeLeavesTheThreadModeAlone) {
    TRoundingModeGuard upward(FE_UPWARD);
    EXPECT_EQ(RoundWithMode(2.5, rmNearest), 2);
    EXPECT_EQ(RoundWithMode(2.7, rmDown), 2);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
}

TEST(KTUtilsRounding, SimpleRoundToNearestSendsHalvesAwayFromZero) {
    const struct {
        double X;
        int32_t Digits;
        double Expected;
    } cases[] = {
        {2.5, 0, 3.0},
        {-2.5, 0, -3.0},
        {2.4999, 0, 2.0},
        {1250.0, 2, 1300.0},
        {-1250.0, 2, -1300.0},
        {1.23456, -2, 1.23},
        {-1.235, -2, -1.24},
        {0.0, -4, 0.0},
        // X / 0.01 is just below 100.5 in binary: the division, not a multiplication, decides.
        {1.005, -2, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SimpleRoundToNearest(c.X, c.Digits), c.Expected) << c.X << " " << c.Digits;
    EXPECT_NEAR(SimpleRoundToNearest(4.0 / 3.0, -4), 1.3333, 1e-12);
}

TEST(KTUtilsRounding, SimpleRoundToNearestRoundsInNearestModeAndRestoresTheOldMode) {
    TRoundingModeGuard downward(FE_DOWNWARD);
    // 0.49999999999999994 + 0.5 lies halfway between 1 - 2^-53 and 1: nearest gives 1, down 1 - 2^-53.
    const double result = SimpleRoundToNearest(0.49999999999999994, 0);
    const int modeAfter = std::fegetround();
    EXPECT_EQ(result, 1.0);
    EXPECT_EQ(modeAfter, FE_DOWNWARD);
}

TEST(KTUtilsNumbers, GridStepTable) {
    const struct {
        int32_t Value, Grid, Steps, Expected;
    } cases[] = {
        {7, 5, 1, 10},  {10, 5, 1, 15},
        {7, 5, 0, 5},   {7, 5, -1, 5},
        {7, 5, -2, 0},  {10, 5, -1, 5},
        {10, 5, 0, 10}, {0, 5, 2, 10},
        {-7, 5, 1, -2}, {-10, 5, -1, -15},
        {12, 5, 3, 25}, {std::numeric_limits<int32_t>::min(), -1, 0, std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridStep(c.Value, c.Grid, c.Steps), c.Expected)
            << c.Value << " " << c.Grid << " " << c.Steps;
    EXPECT_THROW(GridStep(7, 0, 1), EDivByZero);
}

TEST(KTUtilsNumbers, BitCountDivideAndBetween) {
    EXPECT_EQ(BitCount(0), 0);
    EXPECT_EQ(BitCount(0x80000001u), 2);
    EXPECT_EQ(BitCount(0xFFFFFFFFu), 32);

    EXPECT_EQ(DivideToFloat(1, 4), 0.25);
    EXPECT_EQ(DivideToFloat(-7, 2), -3.5);
    EXPECT_TRUE(std::isinf(DivideToFloat(1, 0)));

    EXPECT_TRUE(IsBetween(1, 0, 2));
    EXPECT_TRUE(IsBetween(1, 2, 0));
    EXPECT_TRUE(IsBetween(2, 0, 2));
    EXPECT_TRUE(IsBetween(0, 2, 0));
    EXPECT_FALSE(IsBetween(3, 0, 2));
    EXPECT_FALSE(IsBetween(-0.5f, 2, 0));
    EXPECT_FALSE(IsBetween(std::nanf(""), 0, 2));
}

TEST(KTUtilsProgram, ExeFileNameLiesInExeFolder) {
    const std::u16string exe = ExeFileName();
    const std::u16string folder = ExeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(exe.substr(0, folder.size()), folder);
    EXPECT_EQ(exe.substr(folder.size()), u"base_system_tests");
}

TEST(KTUtilsProgram, OSBitsOfThisMachine) {
#if defined(__x86_64__) || defined(__aarch64__)
    EXPECT_EQ(OSBits(), 64);
#else
    EXPECT_TRUE(OSBits() == 32 || OSBits() == 64);
#endif
}

TEST(KTUtilsProgram, ZeroMemClearsExactlyCountBytes) {
    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    ZeroMem(bytes + 1, 4);
    ZeroMem(nullptr, 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), (std::vector<uint8_t>{1, 0, 0, 0, 0, 6}));
}

// A string list that records its update brackets.
struct TFakeStrings {
    std::vector<std::u16string> Items{u"old"};
    std::vector<std::string> Calls;
    bool FailOnAdd = false;

    void BeginUpdate() { Calls.push_back("Begin"); }
    void EndUpdate() { Calls.push_back("End"); }
    void Clear() { Items.clear(); }
    void Add(const std::u16string& S) {
        if (FailOnAdd)
            throw std::runtime_error("add failed");
        Items.push_back(S);
    }
};

TEST(KTUtilsStrings, FillStringsReplacesTheItemsInsideOneUpdate) {
    TFakeStrings strings;
    FillStrings(strings, std::vector<std::u16string>{u"a", u"b"});
    EXPECT_EQ(strings.Items, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(strings.Calls, (std::vector<std::string>{"Begin", "End"}));

    TFakeStrings failing;
    failing.FailOnAdd = true;
    EXPECT_THROW(FillStrings(failing, std::vector<std::u16string>{u"a"}), std::runtime_error);
    EXPECT_EQ(failing.Calls, (std::vector<std::string>{"Begin", "End"}));
}

TEST(KTUtilsVariant, VariantToTextByType) {
    const std::u16string point(1, UserDecimalSeparator());
    const struct {
        TVariant V;
        std::u16string Text;
    } cases[] = {
        {TVariant(), u""},
        {TVariant(static_cast<int16_t>(-12)), u"-12"},
        {TVariant(int32_t{-2147483647 - 1}), u"-2147483648"},
        {TVariant(static_cast<int8_t>(-5)), u"-5"},
        {TVariant(int64_t{-9007199254740993}), u"-9007199254740993"},
        {TVariant(uint8_t{255}), u"255"},
        {TVariant(uint16_t{65535}), u"65535"},
        {TVariant(uint32_t{4294967295u}), u"4294967295"},
        {TVariant(std::numeric_limits<uint64_t>::max()), u"18446744073709551615"},
        {TVariant(1.5), u"1" + point + u"5"},
        {TVariant(0.1f), u"0" + point + u"1"},
        {TVariant(1.0 / 3.0), u"0" + point + u"333333333333333"},
        {TVariant(TCurrency{125000}), u"12" + point + u"5"},
        {TVariant(true), u"True"},
        {TVariant(false), u"False"},
        {TVariant(u"text"), u"text"},
    };
    for (const auto& c : cases) {
        std::u16string text = u"unchanged";
        EXPECT_TRUE(VariantToText(c.V, text)) << c.V.VarType();
        EXPECT_EQ(text, c.Text) << c.V.VarType();
    }
}

TEST(KTUtilsVariant, NullGivesTheNullTextAndDatesOnlyTheirDate) {
    std::u16string text = u"unchanged";
    EXPECT_TRUE(VariantToText(TVariant::Null(), text));
    EXPECT_EQ(text, KTVar::NullAsStringValue());

    const TDateTime date = EncodeDate(2024, 3, 5);
    EXPECT_TRUE(VariantToText(TVariant(TDateTime(date + 0.75)), text));
    EXPECT_EQ(text, FormatDateTime(u"ddddd", date));
    EXPECT_FALSE(text.empty());
}

struct TSomething : public virtual IInterface {};

TEST(KTUtilsVariant, AnInterfaceWithoutTextFailsAndLeavesTheText) {
    std::u16string text = u"unchanged";
    EXPECT_FALSE(VariantToText(TVariant(std::make_shared<TSomething>()), text));
    EXPECT_EQ(text, u"unchanged");
}

} // namespace
