#include "richtext/format/KT.AdvEditFormatterWin.h"

#include "base/core/KT.Utf8.h"
#include "richtext/format/tests/KT.FormatTestFonts.h"

#include <gtest/gtest.h>

namespace {

class FormatterWin : public ::testing::Test {
protected:
    void SetUp() override { UsePinnedFonts(); }
    TaeTextFormatterWin F;
};

std::string Pieces(const TaeTextFormatterWin& F) {
    std::string s;
    for (const auto& p : F.GetFormattedEditItems()) {
        std::u16string t = p->GetText();
        for (auto& c : t)
            if (c == u'\u2029')
                c = u'|';
        s += "[" + KTStr::ToUTF8(t) + "]";
    }
    return s;
}

} // namespace

TEST_F(FormatterWin, Explore) {
    auto doc = MakeDoc({{u"Hello world"}});
    F.Format(*doc, 300.0f);
    EXPECT_EQ(Pieces(F), "[Hello][ ][world][|]");
    for (const auto& p : F.GetFormattedEditItems())
        std::printf("%s L%.1f T%.1f W%.1f H%.1f line %d off %d\n", KTStr::ToUTF8(p->GetText()).c_str(), p->GetLeft(),
                    p->GetTop(), p->GetWidth(), p->GetHeight(), p->GetLineIndex(), p->GetOffsetInText());
    std::printf("height %.1f lines %d\n", F.FormatHeight(), F.VisibleLineCount());
}
