#pragma once
// The slide timing calculator as far as the slide list goes: during one parse it collects the
// masters, layouts, notes and slides with their parts, hidden flags, transitions, recorded click
// times ("TIMING" tags) and texts, and the presentation's author, title, size and looping.
#include "powerpoint/ooxml/KT.OfficeOpenXML.Intf.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

enum class TktCalcOOXSlideType : uint8_t { Slide, Layout, Master, NotesMaster, NotesSlide };

struct TktOOXSlideTransition {
    bool Valid = false;
    bool HasEffect = false;
    bool IsCut = false;
    ST_TransitionSpeed Speed = ST_TransitionSpeed::fast;
    int32_t TransitionDuration = 0;
};

struct TktOOXSlideShapeIdBuildableItemCount {
    int64_t ShapeId = -1;
    int32_t Count = 0;
    std::vector<std::u16string> Paragraphs;
};

// The part of a slide's timing record the slide list fills.
struct TktOOXSlideTiming {
    int32_t Minimum = 0;
    int64_t AdvanceAfterTime = -1;
    TktOOXSlideTransition Transition;
    std::vector<int64_t> BuildsAdvProgram;
    std::deque<TktOOXSlideShapeIdBuildableItemCount> ShapeIdBuildableItemCounts;
    std::vector<TktOOXAnimBuildParagraphAttributes> Builds;
};

struct TktCalcOOXContextSlide {
    TktCalcOOXSlideType SlideType = TktCalcOOXSlideType::Slide;
    int64_t Id = 0;
    std::u16string Path;
    std::u16string InheritPath;
    std::u16string NotesPath;
    bool LayoutShowPLAnim = false;
    bool Hidden = false;
    TktOOXSlideTiming Timing;
    std::vector<std::u16string> Paragraphs;
};

// Entries stay where they are while later ones are added (deques), so a pointer to the current
// entry never dangles.
struct TktCalcOOXContext {
    std::deque<TktCalcOOXContextSlide> Masters, Layouts, Slides, NotesMasters, NotesSlides;
};

class TktCalcOOXSlideTiming : public IktOOXParsePresentationCallback {
public:
    explicit TktCalcOOXSlideTiming(int32_t AMinSlideTime) : FMinSlideTime(AMinSlideTime) {}

    int32_t MinSlideTime() const noexcept { return FMinSlideTime; }
    int32_t MasterCount() const noexcept { return static_cast<int32_t>(FContext.Masters.size()); }
    int32_t SlideCount() const noexcept { return static_cast<int32_t>(FContext.Slides.size()); }
    int32_t VisibleSlideCount() const;
    std::u16string PresentationText() const;
    const std::u16string& Title() const noexcept { return FTitle; }
    const std::u16string& Author() const noexcept { return FAuthor; }
    const TktOOXSize& EMUSize() const noexcept { return FSlideSize; }
    int32_t PixelWidth() const;
    int32_t PixelHeight() const;
    bool Looping() const noexcept { return FLooping; }
    const TktCalcOOXContext& CalcContext() const noexcept { return FContext; }

    void PresentationBegin(TOOXProps CoreProperties) override;
    void SlideSize(const TktOOXSize& Size) override { FSlideSize = Size; }
    void ShowLoop(bool Loop) override { FLooping = Loop; }
    void SldMasterIdBegin(int64_t Id, TOOXText MasterPart, bool& Continue) override;
    void SldMasterIdEnd() override { FCurrentSlide = nullptr; }
    void SldLayoutIdBegin(int64_t Id, TOOXText LayoutPart, TOOXText MasterPart, bool& Continue) override;
    void SlideLayoutAttributes(const TktOOXSlideLayoutAttributes& Attributes) override;
    void SldLayoutIdEnd() override;
    void NotesMasterIdBegin(TOOXText NotesMasterPart, bool& Continue) override;
    void NotesMasterIdEnd() override { FCurrentSlide = nullptr; }
    void NotesSlideBegin(TOOXText NotesSlidePart, TOOXText NotesMasterPart, bool& Continue) override;
    void NotesSlideEnd() override { FCurrentSlide = nullptr; }
    void SldIdBegin(int64_t Id, TOOXText SlidePart, TOOXText LayoutPart, TOOXText NotesSlidePart, bool Hidden,
                    bool& Continue) override;
    void SldIdEnd() override { FCurrentSlide = nullptr; }
    void TransitionBegin(bool AdvClick, int64_t AdvTm, ST_TransitionSpeed Spd, bool& Continue) override;
    void TransitionType(ST_SlideTransition Kind, TOOXProps Attributes) override;
    void TransitionDuration(int32_t Duration) override;
    void Tag(TOOXText Name, TOOXText Val) override;
    void SpBegin(bool UseBgFill, bool& Continue) override;
    void CNvPrBegin(bool Hidden, int64_t Id, bool& Continue) override;
    void SpEnd() override { FCurrentShape = nullptr; }
    void ParagraphBegin(bool& Continue) override;
    void Text(TOOXText Text) override;
    void BldPBegin(const TktOOXAnimBuildParagraphAttributes& Attributes, bool& Continue) override;

private:
    TktCalcOOXContextSlide* FCurrentSlide = nullptr;
    TktCalcOOXContextSlide* FCurrentLayoutMaster = nullptr;
    TktCalcOOXContext FContext;
    int32_t FMinSlideTime;
    // The shape entry of the p:sp being parsed; nullptr outside a shape.
    TktOOXSlideShapeIdBuildableItemCount* FCurrentShape = nullptr;
    std::u16string FAuthor;
    std::u16string FTitle;
    TktOOXSize FSlideSize;
    bool FLooping = false;
};
