#include "base/core/KT.Disposable.h"
#include "base/win/KT.Utils.WIN.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using enum TWinVersion;

TEST(KTUtilsWinVersion, ClassifiesVersionNumbers) {
    const struct {
        uint32_t Major, Minor, Build;
        TWinVersion Class;
    } cases[] = {
        {4, 10, 1998, Win98},   {4, 0, 1381, Unknown}, {5, 0, 2195, Win2000},  {5, 1, 2600, WinXP},
        {5, 2, 3790, WinXP},    {5, 3, 0, Unknown},    {6, 0, 6002, WinVista}, {6, 1, 7601, Win7},
        {6, 2, 9200, Win8},     {6, 3, 9600, Win8},    {6, 4, 9841, Unknown},  {10, 0, 19045, Win10},
        {10, 0, 21999, Win10},  {10, 0, 22000, Win11}, {10, 1, 0, Win11},      {11, 0, 0, Unknown},
        {3, 51, 1057, Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyWindowsVersion(c.Major, c.Minor, c.Build), c.Class)
            << c.Major << "." << c.Minor << "." << c.Build;
}

TEST(KTUtilsWinVersion, TheRunningSystemIsTheCurrentWindows) {
    EXPECT_EQ(WindowsVersionClass(), Win11);
    EXPECT_TRUE(IsWindowsVersion(Win11));
    EXPECT_FALSE(IsWindowsVersion(Win10));
    EXPECT_TRUE(IsWindowsVersionIn({Win10, Win11}));
    EXPECT_FALSE(IsWindowsVersionIn({WinVista, Win7}));
    EXPECT_FALSE(IsWindowsVersionIn({}));
}

TEST(KTUtilsWinHelpers, WithoutAWindowManagerEveryHelperFails) {
    const TWindowHandle window = 1;
    bool value = true;
    EXPECT_FALSE(SetDwmAttribute(window, DWMWA_DISALLOW_PEEK, 1));
    EXPECT_FALSE(SetDwmAttributeBool(window, DWMWA_DISALLOW_PEEK, true));
    EXPECT_FALSE(GetDwmAttributeBool(window, DWMWA_DISALLOW_PEEK, value));
    EXPECT_TRUE(value);
    EXPECT_FALSE(SetCaptionColor(window, 0xFF112233));
    EXPECT_FALSE(ChangeWindowExStyle(window, {WS_EX_TOOLWINDOW}, {}));
    EXPECT_FALSE(HideFromTaskbar(window));
    EXPECT_FALSE(ExcludeFromTaskbarAndPeek(window));
    EXPECT_FALSE(MakeClickThrough(window));
}

// Records the calls of the helpers; an attribute listed in FailAttributes fails.
class TFakeWindowManager : public TDisposable, public IWindowManagerPort {
public:
    uint32_t Style = 0;
    std::vector<std::string> Calls;
    std::map<uint32_t, uint32_t> Attributes;
    std::vector<uint32_t> FailAttributes;

    bool GetExStyle(TWindowHandle, uint32_t& S) override {
        Calls.push_back("GetExStyle");
        S = Style;
        return true;
    }
    bool SetExStyle(TWindowHandle, uint32_t S) override {
        Calls.push_back("SetExStyle");
        Style = S;
        return true;
    }
    bool SetAttribute(TWindowHandle, uint32_t Attribute, uint32_t Value) override {
        Calls.push_back("Set " + std::to_string(Attribute) + "=" + std::to_string(Value));
        for (uint32_t failing : FailAttributes)
            if (failing == Attribute)
                return false;
        Attributes[Attribute] = Value;
        return true;
    }
    bool GetAttribute(TWindowHandle, uint32_t Attribute, uint32_t& Value) override {
        const auto found = Attributes.find(Attribute);
        if (found == Attributes.end())
            return false;
        Value = found->second;
        return true;
    }
};

class KTUtilsWinPort : public testing::Test {
protected:
    void SetUp() override {
        FPort = KT::MakeShared<TFakeWindowManager>();
        SetWindowManagerPort(FPort);
    }
    void TearDown() override { SetWindowManagerPort(nullptr); }

    std::shared_ptr<TFakeWindowManager> FPort;
};

TEST_F(KTUtilsWinPort, StyleHelpersSetAndClearTheirBits) {
    FPort->Style = WS_EX_APPWINDOW | 0x100;
    EXPECT_TRUE(HideFromTaskbar(7));
    EXPECT_EQ(FPort->Style, WS_EX_TOOLWINDOW | 0x100);
    EXPECT_TRUE(MakeClickThrough(7));
    EXPECT_EQ(FPort->Style, WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | 0x100);
    EXPECT_TRUE(ChangeWindowExStyle(7, {0x1, 0x2}, {0x100, 0x2}));
    EXPECT_EQ(FPort->Style, WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | 0x1);
}

TEST_F(KTUtilsWinPort, CaptionColourSwapsRedAndBlueAndDropsAlpha) {
    // Alpha 255, red 17, green 34, blue 51.
    EXPECT_TRUE(SetCaptionColor(7, 0xFF112233));
    EXPECT_EQ(FPort->Attributes.at(DWMWA_CAPTION_COLOR), 17u | 34u << 8 | 51u << 16);
    bool value = false;
    EXPECT_TRUE(GetDwmAttributeBool(7, DWMWA_CAPTION_COLOR, value));
    EXPECT_TRUE(value);
}

TEST_F(KTUtilsWinPort, CaptionColourNeedsWindows11) {
    EXPECT_FALSE(KTUtilsWinDetail::SetCaptionColorRefOn(Win10, 7, 0x332211));
    EXPECT_TRUE(FPort->Calls.empty());
}

TEST_F(KTUtilsWinPort, ExcludeFromTaskbarAndPeekSetsFlip3DOnlyOnVistaAnd7) {
    const std::vector<std::string> win10Steps{"GetExStyle", "SetExStyle", "Set 12=1", "Set 11=1"};
    EXPECT_TRUE(KTUtilsWinDetail::ExcludeFromTaskbarAndPeekOn(Win10, 7));
    EXPECT_EQ(FPort->Calls, win10Steps);
    EXPECT_EQ(FPort->Style, WS_EX_TOOLWINDOW);

    FPort->Calls.clear();
    EXPECT_TRUE(KTUtilsWinDetail::ExcludeFromTaskbarAndPeekOn(Win7, 7));
    EXPECT_EQ(FPort->Calls,
              (std::vector<std::string>{"GetExStyle", "SetExStyle", "Set 8=2", "Set 12=1", "Set 11=1"}));
}

TEST_F(KTUtilsWinPort, ExcludeFromTaskbarAndPeekStopsAtTheFirstFailure) {
    FPort->FailAttributes = {DWMWA_EXCLUDED_FROM_PEEK};
    EXPECT_FALSE(ExcludeFromTaskbarAndPeek(7));
    EXPECT_EQ(FPort->Calls, (std::vector<std::string>{"GetExStyle", "SetExStyle", "Set 12=1"}));
}

} // namespace
