#pragma once
// Test support: one fontconfig configuration of pinned font files, made current for the process,
// and documents built from runs of text in those fonts.
#include "richtext/fonts/KT.AdvEditFontFallback.h"
#include "richtext/format/KT.AdvEditScript.h"
#include "graphics/polygons/KT.PolygonWrap.h"
#include "richtext/model/KT.AdvEditTextData.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

inline void UsePinnedFonts() {
    static const bool done = [] {
        FcConfig* config = FcConfigCreate();
        for (const char* file : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoSansMath-Regular.ttf"})
            EXPECT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file))) << file;
        FcConfigSetCurrent(config);
        FcConfigDestroy(config); // the current configuration keeps its own reference
        TaeShapingFont::ClearCache();
        StartupFontTables(u""); // the default fallbacks and the font-link chain of these files
        std::atexit([] { FcFini(); }); // frees the configuration, so the leak check sees none
        return true;
    }();
    (void)done;
}

struct TRunSpec {
    std::u16string Text;
    std::u16string Font = u"DejaVu Sans";
    float Size = 20;
    bool Bold = false;
};

// Runs appended in order; a U+2029 inside a run's text starts a new paragraph.
inline std::unique_ptr<TaeTextData> MakeDoc(std::initializer_list<TRunSpec> Runs) {
    auto doc = std::make_unique<TaeTextData>();
    doc->Clear();
    for (const TRunSpec& r : Runs) {
        TaeTextAttributes a;
        a.SetFont(r.Font);
        a.SetSize(r.Size);
        a.SetBold(r.Bold);
        doc->AppendText(r.Text, &a);
    }
    doc->AddWYSIWYGParagraphIfNeeded();
    return doc;
}

inline std::shared_ptr<IktPolygonWrap> NewRectanglePolygonWrap(const TRectF& R) {
    return std::make_shared<TktPolygonWrap>(
        TktPolygons{{{R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}, {R.Left, R.Top}}});
}
