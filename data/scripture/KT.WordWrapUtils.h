#pragma once
// Word-wrap lists and plain-text wrapping.
//
// A word-wrap list records, for one text in one font, the widths of the pieces between which a line
// may break and where it must break, one byte string per text:
//   0 .. 253  ends a segment: its width is this value plus 254 for every 254 directly before it
//   254       adds 254 to the width of the segment it belongs to
//   255       a hard line break
// so the lines a text needs at any width are counted without measuring it again.
#include "base/core/KT.Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

using TWordWrapMeasure = std::function<float(std::u16string_view Text)>;

constexpr uint8_t WordWrapWidthStep = 254;
constexpr uint8_t WordWrapHardBreak = 255;

// A width rounded half to even, written as its 254 steps and the rest; negative widths count 0.
void AppendWordWrapWidth(TBytes& List, int32_t Width);
// The measured width of Text rounded half to even.
int32_t RoundedTextWidth(const TWordWrapMeasure& Measure, std::u16string_view Text);

// The word-break provider: hands a text out word by word. Offset is 1-based; the answer is either
// a run of carriage returns and line feeds (NewLine set) or a word with at most one trailing blank,
// and may be empty past the end of the text.
class IktWordBreaks {
public:
    virtual ~IktWordBreaks() = default;
    virtual std::u16string GetNextWordAtOffset(int32_t Offset, bool& NewLine) = 0;
};

using TktWordBreaksCreateMethod = std::shared_ptr<IktWordBreaks> (*)(std::u16string_view Text);

class TktWordBreaks {
public:
    TktWordBreaks() = delete;
    // Raises when no provider is registered.
    static std::shared_ptr<IktWordBreaks> Create(std::u16string_view Text);
    static void RegisterDefaultCreateMethod(TktWordBreaksCreateMethod Method);
};

// The provider of this platform: ICU's line-break opportunities and Unicode white space.
std::shared_ptr<IktWordBreaks> NewICUWordBreaks(std::u16string_view Text);

// A list whose segments are the words of the registered provider, each measured; one 255 per run
// of line breaks.
TBytes BuildWordWrapList(std::u16string_view Text, const TWordWrapMeasure& Measure);

// The lines List needs at Width. A segment wider than a line is cut: each further line takes
// Width - Overhang of it, or the whole Width when the overhang leaves nothing, so a narrow width
// always makes progress. The count saturates at the largest Int32.
int32_t WordWrapListLineCount(const TBytes& List, float Width, float Overhang);

// Text with CR LF inserted so that no line is wider than Width (a word wider than a line is split
// at characters, down to one character); runs of line breaks become one CR LF; none at the end.
std::u16string WrapTextToWidth(std::u16string_view Text, const TWordWrapMeasure& Measure, float Width);
