// The hostile shapes through the round-trip property (the corpus replays as Fuzz.RTF).
#include "richtext/fuzz/KT.RTFFuzzCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(RTFFuzzReplay, HostileShapes) {
    const std::u16string cases[] = {
        u"{\\rtf1 \\u-10000?\\u-9000? lone surrogates}",
        u"{\\rtf1 a\\u0?b}",
        std::u16string(u"{\\rtf1 a") + u'\0' + u"b}",
        u"{\\rtf1{\\*\\ktfsreal 2",
        u"{\\rtf1\\uc99999999999999999999\\u65 x\\'",
        u"{\\rtf1\\fs-2147483648\\ktshadangle-2147483648\\ktlistlevel-2147483648 x}",
        u"\\",
        u"{\\rtf1{\\*\\ktfsreal 2000000000}x{\\*\\ktfsreal 1e30}y\\ktlistlevel5{\\*\\ktasfactor 1e-30}z}",
        u"{\\rtf1 {\\*\\ktcrtagguid G}\\ktcrtexttag{\\*\\ktcrtagguid {\\*\\ktcrtagguid H}}x}",
    };
    for (const std::u16string& rtf : cases) {
        std::string why;
        EXPECT_TRUE(RTFRoundTripHolds(rtf, &why)) << why;
    }
}

TEST(RTFFuzzReplay, AMegabyteOfOpeningBraces) {
    EXPECT_TRUE(RTFRoundTripHolds(std::u16string(1 << 20, u'{')));
}

TEST(RTFFuzzReplay, ALongParagraphOfEscapes) {
    std::u16string rtf = u"{\\rtf1 ";
    for (int i = 0; i < 200000; ++i)
        rtf += u"\\u" + std::u16string(i % 2 ? u"233" : u"-21504") + u"?";
    EXPECT_TRUE(RTFRoundTripHolds(rtf + u"}"));
}

} // namespace
