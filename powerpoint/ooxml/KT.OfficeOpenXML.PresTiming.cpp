#include "powerpoint/ooxml/KT.OfficeOpenXML.PresTiming.h"

#include "base/settings/KT.PropertySet.h"

#include <cmath>
#include <cstdlib>

namespace {

std::u16string TextField(const TktPropertySet* Set, const std::u16string& Key) {
    if (Set == nullptr)
        return {};
    const TVariant value = Set->GetPropertyValue(Key, TVariant(u""));
    return value.VarType() == varUString ? value.VUString() : std::u16string();
}

bool SameIgnoringCase(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i) {
        const char16_t a = A[i] >= u'a' && A[i] <= u'z' ? static_cast<char16_t>(A[i] - 32) : A[i];
        const char16_t b = B[i] >= u'a' && B[i] <= u'z' ? static_cast<char16_t>(B[i] - 32) : B[i];
        if (a != b)
            return false;
    }
    return true;
}

// EMU to pixels at 96 per inch, halves to even.
int32_t EmuToPixels(int32_t Emu) {
    const float pixels = static_cast<float>(Emu) * 96.0f / 914400.0f;
    return static_cast<int32_t>(std::nearbyint(pixels));
}

} // namespace

void TktCalcOOXSlideTiming::PresentationBegin(TOOXProps CoreProperties) {
    FAuthor = TextField(CoreProperties, u"creator");
    FTitle = TextField(CoreProperties, u"title");
}

void TktCalcOOXSlideTiming::SldMasterIdBegin(int64_t Id, TOOXText MasterPart, bool&) {
    TktCalcOOXContextSlide& entry = FContext.Masters.emplace_back();
    entry.SlideType = TktCalcOOXSlideType::Master;
    entry.Id = Id;
    entry.Path = MasterPart;
    entry.Timing.Minimum = FMinSlideTime;
    FCurrentSlide = &entry;
}

void TktCalcOOXSlideTiming::SldLayoutIdBegin(int64_t Id, TOOXText LayoutPart, TOOXText MasterPart, bool&) {
    FCurrentLayoutMaster = FCurrentSlide;
    TktCalcOOXContextSlide& entry = FContext.Layouts.emplace_back();
    entry.SlideType = TktCalcOOXSlideType::Layout;
    entry.Id = Id;
    entry.Path = LayoutPart;
    entry.InheritPath = MasterPart;
    FCurrentSlide = &entry;
}

void TktCalcOOXSlideTiming::SlideLayoutAttributes(const TktOOXSlideLayoutAttributes& Attributes) {
    if (FCurrentSlide != nullptr)
        FCurrentSlide->LayoutShowPLAnim = Attributes.showMasterPhAnim;
}

void TktCalcOOXSlideTiming::SldLayoutIdEnd() {
    FCurrentSlide = FCurrentLayoutMaster;
    FCurrentLayoutMaster = nullptr;
}

void TktCalcOOXSlideTiming::NotesMasterIdBegin(TOOXText NotesMasterPart, bool&) {
    TktCalcOOXContextSlide& entry = FContext.NotesMasters.emplace_back();
    entry.SlideType = TktCalcOOXSlideType::NotesMaster;
    entry.Path = NotesMasterPart;
    FCurrentSlide = &entry;
}

void TktCalcOOXSlideTiming::NotesSlideBegin(TOOXText NotesSlidePart, TOOXText NotesMasterPart, bool&) {
    TktCalcOOXContextSlide& entry = FContext.NotesSlides.emplace_back();
    entry.SlideType = TktCalcOOXSlideType::NotesSlide;
    entry.Path = NotesSlidePart;
    entry.InheritPath = NotesMasterPart;
    FCurrentSlide = &entry;
}

void TktCalcOOXSlideTiming::SldIdBegin(int64_t Id, TOOXText SlidePart, TOOXText LayoutPart,
                                       TOOXText NotesSlidePart, bool Hidden, bool&) {
    TktCalcOOXContextSlide& entry = FContext.Slides.emplace_back();
    entry.SlideType = TktCalcOOXSlideType::Slide;
    entry.Hidden = Hidden;
    entry.Id = Id;
    entry.Path = SlidePart;
    entry.InheritPath = LayoutPart;
    entry.NotesPath = NotesSlidePart;
    entry.Timing.Minimum = FMinSlideTime;
    entry.Timing.AdvanceAfterTime = -1;
    FCurrentSlide = &entry;
}

void TktCalcOOXSlideTiming::TransitionBegin(bool, int64_t AdvTm, ST_TransitionSpeed Spd, bool&) {
    if (FCurrentSlide == nullptr)
        return;
    FCurrentSlide->Timing.AdvanceAfterTime = AdvTm;
    FCurrentSlide->Timing.Transition.Speed = Spd;
}

void TktCalcOOXSlideTiming::TransitionType(ST_SlideTransition Kind, TOOXProps) {
    if (FCurrentSlide == nullptr)
        return;
    TktOOXSlideTransition& transition = FCurrentSlide->Timing.Transition;
    transition.HasEffect = true;
    transition.IsCut = Kind == ST_SlideTransition::cut;
    if (!transition.Valid) {
        transition.TransitionDuration = transition.Speed == ST_TransitionSpeed::fast  ? 500
                                        : transition.Speed == ST_TransitionSpeed::med ? 750
                                                                                      : 1000;
        transition.Valid = true;
    }
}

void TktCalcOOXSlideTiming::TransitionDuration(int32_t Duration) {
    if (FCurrentSlide == nullptr)
        return;
    FCurrentSlide->Timing.Transition.TransitionDuration = Duration;
    FCurrentSlide->Timing.Transition.Valid = true;
}

void TktCalcOOXSlideTiming::Tag(TOOXText Name, TOOXText Val) {
    if (FCurrentSlide == nullptr || !SameIgnoringCase(Name, u"TIMING"))
        return;
    // Every "|" followed by digits and points gives one recorded click time in seconds.
    for (size_t bar = Val.find(u'|'); bar != std::u16string::npos; bar = Val.find(u'|', bar + 1)) {
        size_t end = bar + 1;
        std::string number;
        while (end < Val.size() && ((Val[end] >= u'0' && Val[end] <= u'9') || Val[end] == u'.'))
            number += static_cast<char>(Val[end++]);
        if (number.empty())
            continue;
        char* stop = nullptr;
        const double seconds = std::strtod(number.c_str(), &stop);
        if (stop != number.c_str() + number.size() || number == ".")
            throw TraceRaise(
                EConvertError(u"'" + Val.substr(bar + 1, end - bar - 1) + u"' is not a valid number"));
        FCurrentSlide->Timing.BuildsAdvProgram.push_back(
            static_cast<int64_t>(std::nearbyint(seconds * 1000)));
    }
}

void TktCalcOOXSlideTiming::SpBegin(bool, bool&) {
    if (FCurrentSlide == nullptr)
        return;
    FCurrentShape = &FCurrentSlide->Timing.ShapeIdBuildableItemCounts.emplace_back();
}

void TktCalcOOXSlideTiming::CNvPrBegin(bool, int64_t Id, bool&) {
    if (FCurrentShape != nullptr)
        FCurrentShape->ShapeId = Id;
}

void TktCalcOOXSlideTiming::ParagraphBegin(bool&) {
    if (FCurrentSlide == nullptr)
        return;
    FCurrentSlide->Paragraphs.emplace_back();
    if (FCurrentShape != nullptr) {
        FCurrentShape->Paragraphs.emplace_back();
        ++FCurrentShape->Count;
    }
}

void TktCalcOOXSlideTiming::Text(TOOXText Text) {
    if (FCurrentSlide == nullptr || FCurrentSlide->Paragraphs.empty())
        return;
    FCurrentSlide->Paragraphs.back() += Text == u"\v" ? std::u16string(u" ") : Text;
    if (FCurrentShape != nullptr && !FCurrentShape->Paragraphs.empty())
        FCurrentShape->Paragraphs.back() += Text;
}

void TktCalcOOXSlideTiming::BldPBegin(const TktOOXAnimBuildParagraphAttributes& Attributes, bool&) {
    if (FCurrentSlide != nullptr)
        FCurrentSlide->Timing.Builds.push_back(Attributes);
}

int32_t TktCalcOOXSlideTiming::VisibleSlideCount() const {
    int32_t count = 0;
    for (const TktCalcOOXContextSlide& slide : FContext.Slides)
        count += slide.Hidden ? 0 : 1;
    return count;
}

std::u16string TktCalcOOXSlideTiming::PresentationText() const {
    std::u16string text;
    for (const TktCalcOOXContextSlide& slide : FContext.Slides)
        for (const std::u16string& line : slide.Paragraphs) {
            bool visible = false;
            for (const char16_t c : line)
                visible = visible || c > u' ';
            if (visible)
                text += line + u"\r\n";
        }
    return text;
}

int32_t TktCalcOOXSlideTiming::PixelWidth() const {
    return EmuToPixels(FSlideSize.cx);
}
int32_t TktCalcOOXSlideTiming::PixelHeight() const {
    return EmuToPixels(FSlideSize.cy);
}
