#include "base/win/KT.ClipboardTypes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace KTClipboardTypes;

TEST(ClipboardTypes, TheSystemFormatsAreRegisteredFirstUnderTheirNames) {
    const TktClipboardFormat formats[] = {CF_RTF(), CF_SHELLIDLIST(), CF_PRESENTATIONDATA(), CF_SOURCEID()};
    const std::u16string_view names[] = {u"Rich Text Format", u"Shell IDList Array",
                                         u"Cantorellia Presentation Data",
                                         u"Cantorellia Clipboard Source ID"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(formats[i], FirstRegisteredFormat + i);
        std::u16string name;
        ASSERT_TRUE(GetClipboardFormatName(formats[i], name));
        EXPECT_EQ(name, names[i]);
        EXPECT_EQ(RegisterClipboardFormat(names[i]), formats[i]);
    }
    RegisterClipboardFormats(); // again: nothing changes
    EXPECT_EQ(CF_RTF(), FirstRegisteredFormat);
}

TEST(ClipboardTypes, RegisteringANameTwiceGivesTheSameNumberWhateverTheCase) {
    const TktClipboardFormat format = RegisterClipboardFormat(u"Test Format Ümlaut");
    EXPECT_GE(format, FirstRegisteredFormat);
    EXPECT_EQ(RegisterClipboardFormat(u"TEST FORMAT üMLAUT"), format);
    EXPECT_NE(RegisterClipboardFormat(u"Test Format Other"), format);
    std::u16string name;
    ASSERT_TRUE(GetClipboardFormatName(format, name));
    EXPECT_EQ(name, u"Test Format Ümlaut"); // as first registered
}

TEST(ClipboardTypes, StandardAndUnknownFormatsHaveNoName) {
    std::u16string name = u"unchanged";
    EXPECT_FALSE(GetClipboardFormatName(CF_TEXT, name));
    EXPECT_FALSE(GetClipboardFormatName(CF_UNICODETEXT, name));
    EXPECT_FALSE(GetClipboardFormatName(0xFFFF, name));
    EXPECT_EQ(name, u"unchanged");
    EXPECT_EQ(RegisterClipboardFormat(u""), 0);
}

} // namespace
