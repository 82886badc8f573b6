#pragma once
// Word-wrap lists of bible verses: segments between ICU line-break opportunities, each mandatory
// break its own 255 (the list format is in KT.WordWrapUtils.h).
#include "base/core/KT.Disposable.h"
#include "data/scripture/KT.TextBreaks.h"
#include "data/scripture/KT.WordWrapUtils.h"

#include <memory>
#include <string>
#include <string_view>

class IWordWrapEncoder {
public:
    virtual ~IWordWrapEncoder() = default;
    virtual TBytes Build(std::u16string_view Text) = 0;
};

// One font and size; equal segments are measured once per batch.
class IWordWrapBatch {
public:
    virtual ~IWordWrapBatch() = default;
    virtual TBytes Build(std::u16string_view Text) = 0;
};

class IWordWrapBuilder : public virtual IInterface {
public:
    virtual ~IWordWrapBuilder() = default;
    // The factor measuring works at for a surface scale.
    virtual float ScaleFactor(float Scale) = 0;
    virtual std::shared_ptr<IWordWrapBatch> NewBatch(std::u16string_view FontName, double FontSize,
                                                     float Scale) = 0;
};

// Without Breaks the encoder makes its own root-locale line iterator.
std::shared_ptr<IWordWrapEncoder> NewWordWrapEncoder(TWordWrapMeasure Measure,
                                                     std::shared_ptr<IBreakIterator> Breaks = nullptr);
// A batch over a measuring function, for builders whose fonts live above this layer.
std::shared_ptr<IWordWrapBatch> NewWordWrapBatch(TWordWrapMeasure Measure);

// ICU gives the mandatory breaks of a line iterator the statuses 100 to 199.
bool IsHardLineBreak(IBreakIterator& Breaks);
// Text without the line-break characters (LF, VT, FF, CR, NEL, LS, PS) at its end.
std::u16string TrimTrailingLineBreaks(std::u16string_view Text);
