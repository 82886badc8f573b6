// The fontconfig fallback search: faces ordered by fontconfig for the run's family, kept when
// they hold the first character the run needs.
#include "richtext/format/KT.AdvEditFallbackSearch.h"

#include "base/core/KT.Utf8.h"

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The first character that is neither white space nor a control or format character.
char32_t FirstNeed(const std::u16string& Text) {
    for (size_t i = 0; i < Text.size();) {
        UChar32 c;
        U16_NEXT(Text.data(), i, Text.size(), c);
        if (!u_isUWhiteSpace(c) && !u_iscntrl(c) && u_charType(c) != U_FORMAT_CHAR)
            return static_cast<char32_t>(c);
    }
    return 0;
}

class TFontconfigSearch final : public IaeFontFallbackSearch {
public:
    bool StartFontFallbackSearch(const std::u16string& BaseFont, const std::u16string& Text) override {
        FFaces.clear();
        FNext = 0;
        const char32_t need = FirstNeed(Text);
        if (need != 0)
            Collect(BaseFont, need);
        return NextFontFallback();
    }
    bool Open() const override { return FNext <= FFaces.size() && !FFaces.empty() && FOpen; }
    bool NextFontFallback() override {
        FOpen = FNext < FFaces.size();
        if (FOpen)
            FFontName = FFaces[FNext++];
        return FOpen;
    }
    const std::u16string& FontName() const override { return FFontName; }

private:
    // The family reaches fontconfig only as a value, never as pattern text.
    void Collect(const std::u16string& BaseFont, char32_t Need) {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern)
            return;
        const std::string family = KTStr::ToUTF8(BaseFont);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* fonts = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
        if (!fonts)
            return;
        for (int i = 0; i < fonts->nfont; ++i) {
            FcCharSet* charset = nullptr;
            FcChar8* name = nullptr;
            if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
                !FcCharSetHasChar(charset, Need) ||
                FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch)
                continue;
            const std::u16string face = KTStr::FromUTF8(reinterpret_cast<const char*>(name));
            if (face != BaseFont && std::find(FFaces.begin(), FFaces.end(), face) == FFaces.end())
                FFaces.push_back(face);
        }
        FcFontSetDestroy(fonts);
    }

    std::vector<std::u16string> FFaces;
    size_t FNext = 0;
    bool FOpen = false;
    std::u16string FFontName;
};

std::mutex FactoryLock;
TaeFontFallbackSearchFactory& Factory() {
    static TaeFontFallbackSearchFactory factory;
    return factory;
}

} // namespace

void SetFontFallbackSearchFactory(TaeFontFallbackSearchFactory F) {
    std::lock_guard guard(FactoryLock);
    Factory() = std::move(F);
}

std::unique_ptr<IaeFontFallbackSearch> NewFontFallbackSearch() {
    std::lock_guard guard(FactoryLock);
    if (Factory())
        return Factory()();
    return std::make_unique<TFontconfigSearch>();
}
