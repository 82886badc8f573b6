#include "data/scripture/CR.WordWrap.h"

#include <unordered_map>

namespace {

bool IsLineBreakChar(char16_t C) {
    return (C >= 0x0A && C <= 0x0D) || C == 0x85 || C == 0x2028 || C == 0x2029;
}

class TWordWrapEncoder final : public IWordWrapEncoder {
public:
    TWordWrapEncoder(TWordWrapMeasure Measure, std::shared_ptr<IBreakIterator> Breaks)
        : FMeasure(std::move(Measure)),
          FBreaks(Breaks ? std::move(Breaks) : NewBreakIterator(TBreakKind::Line, u"root")) {}

    TBytes Build(std::u16string_view Text) override {
        TBytes list;
        list.reserve(50);
        FBreaks->SetText(Text);
        int32_t start = FBreaks->First();
        for (int32_t end = FBreaks->Next(); end >= 0; start = end, end = FBreaks->Next()) {
            if (start < 0 || end < start || static_cast<size_t>(end) > Text.size())
                break;
            const std::u16string_view segment =
                Text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
            if (IsHardLineBreak(*FBreaks)) {
                const std::u16string trimmed = TrimTrailingLineBreaks(segment);
                if (!trimmed.empty())
                    Append(list, trimmed);
                list.push_back(WordWrapHardBreak);
            } else {
                Append(list, std::u16string(segment));
            }
        }
        list.shrink_to_fit();
        return list;
    }

private:
    void Append(TBytes& List, const std::u16string& Segment) {
        auto found = FCache.find(Segment);
        if (found == FCache.end())
            found = FCache.emplace(Segment, RoundedTextWidth(FMeasure, Segment)).first;
        AppendWordWrapWidth(List, found->second);
    }

    TWordWrapMeasure FMeasure;
    std::shared_ptr<IBreakIterator> FBreaks;
    std::unordered_map<std::u16string, int32_t> FCache; // rounded widths of segments measured
};

class TWordWrapBatch final : public IWordWrapBatch {
public:
    explicit TWordWrapBatch(TWordWrapMeasure Measure) : FEncoder(NewWordWrapEncoder(std::move(Measure))) {}
    TBytes Build(std::u16string_view Text) override { return FEncoder->Build(Text); }

private:
    std::shared_ptr<IWordWrapEncoder> FEncoder;
};

} // namespace

std::shared_ptr<IWordWrapEncoder> NewWordWrapEncoder(TWordWrapMeasure Measure,
                                                     std::shared_ptr<IBreakIterator> Breaks) {
    return std::make_shared<TWordWrapEncoder>(std::move(Measure), std::move(Breaks));
}

std::shared_ptr<IWordWrapBatch> NewWordWrapBatch(TWordWrapMeasure Measure) {
    return std::make_shared<TWordWrapBatch>(std::move(Measure));
}

bool IsHardLineBreak(IBreakIterator& Breaks) {
    const int32_t status = Breaks.RuleStatus();
    return status >= 100 && status < 200;
}

std::u16string TrimTrailingLineBreaks(std::u16string_view Text) {
    size_t size = Text.size();
    while (size > 0 && IsLineBreakChar(Text[size - 1]))
        --size;
    return std::u16string(Text.substr(0, size));
}
