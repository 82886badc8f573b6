#pragma once
// The faces to try when a run's font lacks a glyph. The font layer's fallback table fills this
// through SetFontFallbackSearchFactory; until it does, fontconfig's own ordering of the faces
// that hold the text's first character serves.
#include <functional>
#include <memory>
#include <string>

class IaeFontFallbackSearch {
public:
    virtual ~IaeFontFallbackSearch() = default;
    // True with FontName set when a first face exists.
    virtual bool StartFontFallbackSearch(const std::u16string& BaseFont, const std::u16string& Text) = 0;
    virtual bool Open() const = 0;
    virtual bool NextFontFallback() = 0;
    virtual const std::u16string& FontName() const = 0;
};

using TaeFontFallbackSearchFactory = std::function<std::unique_ptr<IaeFontFallbackSearch>()>;
// An empty factory restores the fontconfig search.
void SetFontFallbackSearchFactory(TaeFontFallbackSearchFactory Factory);
std::unique_ptr<IaeFontFallbackSearch> NewFontFallbackSearch();
