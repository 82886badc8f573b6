#include "data/scripture/KT.WordWrapUtils.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Numbers.h"
#include "data/scripture/KT.TextBreaks.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace {

std::atomic<TktWordBreaksCreateMethod> DefaultCreateMethod{nullptr};

bool IsCRLF(char16_t C) {
    return C == u'\r' || C == u'\n';
}

// Unicode's White_Space property, which is closed and small.
bool IsUWhiteSpace(char16_t C) {
    return (C >= 0x09 && C <= 0x0D) || C == 0x20 || C == 0x85 || C == 0xA0 || C == 0x1680 ||
           (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 || C == 0x202F || C == 0x205F ||
           C == 0x3000;
}

class TktWordBreaksICU final : public IktWordBreaks {
public:
    explicit TktWordBreaksICU(std::u16string_view Text) : FText(Text), FSoftBreak(Text.size(), false) {
        if (FText.empty())
            return;
        const auto breaks = NewBreakIterator(TBreakKind::Line, u"");
        breaks->SetText(FText);
        for (int32_t at = breaks->First(); at >= 0; at = breaks->Next())
            if (static_cast<size_t>(at) < FText.size())
                FSoftBreak[static_cast<size_t>(at)] = true;
    }

    std::u16string GetNextWordAtOffset(int32_t Offset, bool& NewLine) override {
        NewLine = false;
        const int64_t size = static_cast<int64_t>(FText.size());
        if (Offset < 1 || Offset > size)
            return {};
        const size_t start = static_cast<size_t>(Offset - 1);
        if (IsCRLF(FText[start])) {
            size_t end = start;
            while (end < FText.size() && IsCRLF(FText[end]))
                ++end;
            NewLine = true;
            return FText.substr(start, end - start);
        }
        size_t at = FSoftBreak[start] ? start + 1 : start;
        while (at < FText.size() && !IsUWhiteSpace(FText[at]) && !FSoftBreak[at] && !IsCRLF(FText[at]))
            ++at;
        if (at < FText.size() && IsUWhiteSpace(FText[at]) && !IsCRLF(FText[at]))
            ++at;
        return FText.substr(start, at - start);
    }

private:
    std::u16string FText;
    std::vector<bool> FSoftBreak; // a line may break before this unit
};

// Walks Text word by word: Word(text) for words, LineBreak() once per run of line breaks.
template <class W, class L>
void ForEachWord(std::u16string_view Text, W&& Word, L&& LineBreak) {
    const auto words = TktWordBreaks::Create(Text);
    int32_t pos = 1;
    while (pos <= static_cast<int32_t>(Text.size())) {
        bool newLine = false;
        const std::u16string word = words->GetNextWordAtOffset(pos, newLine);
        int32_t advance = static_cast<int32_t>(word.size());
        if (newLine) {
            LineBreak();
        } else if (!word.empty()) {
            advance = Word(word);
            if (advance == 0)
                continue; // the word goes again, on a new line
        }
        pos += std::max(advance, 1);
    }
}

} // namespace

void AppendWordWrapWidth(TBytes& List, int32_t Width) {
    int32_t rest = std::max(Width, 0);
    for (; rest >= WordWrapWidthStep; rest -= WordWrapWidthStep)
        List.push_back(WordWrapWidthStep);
    List.push_back(static_cast<uint8_t>(rest));
}

int32_t RoundedTextWidth(const TWordWrapMeasure& Measure, std::u16string_view Text) {
    return RoundEven(Measure(Text));
}

std::shared_ptr<IktWordBreaks> TktWordBreaks::Create(std::u16string_view Text) {
    const TktWordBreaksCreateMethod method = DefaultCreateMethod.load(std::memory_order_acquire);
    if (!method)
        throw TraceRaise(EKTException(u"No default WordBreaks object loaded. Include KT.WordWrapUtils.WIN or "
                                      u"KT.WordWrapUtils.MAC in your uses clause."));
    return method(Text);
}

void TktWordBreaks::RegisterDefaultCreateMethod(TktWordBreaksCreateMethod Method) {
    DefaultCreateMethod.store(Method, std::memory_order_release);
}

std::shared_ptr<IktWordBreaks> NewICUWordBreaks(std::u16string_view Text) {
    return std::make_shared<TktWordBreaksICU>(Text);
}

TBytes BuildWordWrapList(std::u16string_view Text, const TWordWrapMeasure& Measure) {
    TBytes list;
    ForEachWord(
        Text,
        [&](const std::u16string& Word) {
            AppendWordWrapWidth(list, RoundedTextWidth(Measure, Word));
            return static_cast<int32_t>(Word.size());
        },
        [&] { list.push_back(WordWrapHardBreak); });
    return list;
}

int32_t WordWrapListLineCount(const TBytes& List, float Width, float Overhang) {
    if (List.empty() || !(Width > 0))
        return 0;
    // What one more line takes of a segment wider than a line; never nothing.
    const double step =
        Width - Overhang > 0 ? static_cast<double>(Width) - Overhang : static_cast<double>(Width);
    constexpr double limit = std::numeric_limits<int32_t>::max();
    double lines = 1;
    double lineWidth = 0;
    for (size_t i = 0; i < List.size() && lines < limit;) {
        if (List[i] == WordWrapHardBreak) {
            lines += 1;
            lineWidth = 0;
            ++i;
            continue;
        }
        double w = 0;
        while (i < List.size() && List[i] == WordWrapWidthStep) {
            w += WordWrapWidthStep;
            ++i;
        }
        if (i < List.size() && List[i] != WordWrapHardBreak)
            w += List[i++];
        if (w <= 0)
            continue;
        if (lineWidth + w > Width && lineWidth > 0) {
            lines += 1;
            lineWidth = 0;
        }
        if (w > Width) {
            // The part that fits stays on this line; every further line takes one step of the rest.
            const double more = std::ceil((w - Width) / step);
            lines += more;
            w -= more * step;
        }
        if (w > 0) {
            if (lineWidth + w > Width) { // a negative overhang can leave more than a line
                lines += 1;
                lineWidth = 0;
            }
            lineWidth += w;
        }
    }
    return static_cast<int32_t>(std::min(lines, limit));
}

std::u16string WrapTextToWidth(std::u16string_view Text, const TWordWrapMeasure& Measure, float Width) {
    std::u16string result;
    std::u16string line;
    int32_t lineWidth = 0;
    const auto endLine = [&] {
        result += line;
        result += u"\r\n";
        line.clear();
        lineWidth = 0;
    };
    ForEachWord(
        Text,
        [&](std::u16string Word) {
            const int32_t w = RoundedTextWidth(Measure, Word);
            if (lineWidth + w <= Width) {
                line += Word;
                lineWidth += w;
                return static_cast<int32_t>(Word.size());
            }
            if (line.empty()) {
                while (Word.size() >= 2 && RoundedTextWidth(Measure, Word) > Width)
                    Word.pop_back();
                line = Word;
                endLine();
                return static_cast<int32_t>(Word.size());
            }
            endLine();
            return 0; // placed again on the new line
        },
        endLine);
    endLine();
    while (result.size() >= 2 && result.ends_with(u"\r\n"))
        result.resize(result.size() - 2);
    return result;
}
