#include "data/scripture/KT.TextBreaks.h"

#include "base/core/KT.Utf8.h"
#include "base/i18n/KT.ICU.h"

namespace {

class TICUBreakIterator final : public IBreakIterator {
public:
    TICUBreakIterator(TBreakKind Kind, std::u16string_view Locale) {
        const std::u16string locale = Locale.empty() ? std::u16string(u"root") : std::u16string(Locale);
        const std::string locale8 = KTStr::ToUTF8(locale);
        UErrorCode status = U_ZERO_ERROR;
        FIterator = ICU::ubrk_open(static_cast<UBreakIteratorType>(Kind), locale8.c_str(), u"", 0, &status);
        if (!ICUSucceeded(status) || !FIterator) {
            if (FIterator)
                ICU::ubrk_close(FIterator);
            throw TraceRaise(
                ETextBreaksError(Format(u"Unable to open break iterator for %s [%d, %s]",
                                        {locale, static_cast<int32_t>(status), ICUErrorName(status)})));
        }
    }
    ~TICUBreakIterator() override {
        if (FIterator)
            ICU::ubrk_close(FIterator);
    }
    TICUBreakIterator(const TICUBreakIterator&) = delete;
    TICUBreakIterator& operator=(const TICUBreakIterator&) = delete;

    void SetText(std::u16string_view Text) override {
        FText = Text;
        UErrorCode status = U_ZERO_ERROR;
        ICU::ubrk_setText(FIterator, FText.c_str(), static_cast<int32_t>(FText.size()), &status);
        if (!ICUSucceeded(status))
            throw TraceRaise(ETextBreaksError(Format(u"Unable to set break iterator text [%d, %s]",
                                                     {static_cast<int32_t>(status), ICUErrorName(status)})));
    }
    int32_t First() override { return ICU::ubrk_first(FIterator); }
    int32_t Last() override { return ICU::ubrk_last(FIterator); }
    int32_t Current() override { return ICU::ubrk_current(FIterator); }
    int32_t Next() override { return ICU::ubrk_next(FIterator); }
    int32_t Previous() override { return ICU::ubrk_previous(FIterator); }
    int32_t Following(int32_t Offset) override { return ICU::ubrk_following(FIterator, Offset); }
    int32_t Preceding(int32_t Offset) override { return ICU::ubrk_preceding(FIterator, Offset); }
    bool IsBoundary(int32_t Offset) override { return ICU::ubrk_isBoundary(FIterator, Offset) != 0; }
    int32_t RuleStatus() override { return ICU::ubrk_getRuleStatus(FIterator); }

private:
    UBreakIterator* FIterator = nullptr;
    std::u16string FText; // ICU reads this buffer while the text is set
};

} // namespace

std::shared_ptr<IBreakIterator> NewBreakIterator(TBreakKind Kind, std::u16string_view Locale) {
    TktICUDependecies::CheckForErrors();
    return std::make_shared<TICUBreakIterator>(Kind, Locale);
}
