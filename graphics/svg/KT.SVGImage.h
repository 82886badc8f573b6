#pragma once
// TktSVGImage: one SVG document held as the text it was loaded from (saving writes it back
// unchanged), parsed lazily when a size, view box or rendering is asked for, and rendered into
// bitmaps at any size: centred keeping its ratio, or stretched.
//
// Documents are parsed from memory without a base file, so they cannot pull in other files or
// URLs, and a document that declares an entity is refused. A document the parser refuses is empty
// and is never queried or drawn. Width and Height lie within the bitmap size limits, whatever size
// the document declares.
#include "base/core/KT.Geometry.h"
#include "base/io/KT.Streams.h"
#include "graphics/bitmap/KT.Bitmap.h"

#include <memory>
#include <string>
#include <vector>

class TktSVGImage {
public:
    TktSVGImage();
    ~TktSVGImage();
    TktSVGImage(const TktSVGImage&) = delete;
    TktSVGImage& operator=(const TktSVGImage&) = delete;

    // The text lines as loaded; setting them marks the document for parsing.
    std::vector<std::u16string> SVG() const;
    void SetSVG(const std::vector<std::u16string>& Lines);
    // The element drawn as the root; empty for the whole document.
    const std::u16string& RootID() const noexcept { return FRootID; }
    void SetRootID(const std::u16string& Value);

    void LoadFromFile(std::u16string_view FileName);
    void LoadFromStream(IInStream& Stream);
    void SaveToStream(IOutStream& Stream) const;
    // The other image's text and root id.
    void Assign(const TktSVGImage& Source);

    // Width / height of the document; 0 for a zero height or an empty document.
    double AspectRatio();
    bool Empty();
    // The root's view box, else (0, 0, width, height) of the document.
    TRectF ViewBox();
    int32_t Width();
    int32_t Height();
    TPointF Size();

    // The bitmap becomes Width x Height transparent BGRA, then receives the picture: centred
    // keeping its ratio, or stretched to the whole size.
    void RenderToBitmap(TktBitmap& Bitmap, int32_t AWidth, int32_t AHeight, bool MaintainAspect);

    // Whether a parse has happened since the text or root id last changed (for tests).
    bool NeedsParsing() const noexcept { return FNeedsParsing; }

private:
    struct THandle;
    void EnsureParsed();
    // The rectangle drawn: the root element's extent, or the view box.
    bool SourceRect(TRectF& Rect);

    std::string FText;
    std::u16string FRootID;
    bool FNeedsParsing = true;
    std::unique_ptr<THandle> FHandle;
};
