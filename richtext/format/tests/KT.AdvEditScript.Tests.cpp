#include "richtext/format/KT.AdvEditScript.h"

#include "richtext/format/tests/KT.FormatTestFonts.h"

TEST(AdvEditScript, PinnedFontsResolve) {
    UsePinnedFonts();
    auto font = TaeShapingFont::Get(u"DejaVu Sans", false, false, 20, 96);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Em(), 27);
}
