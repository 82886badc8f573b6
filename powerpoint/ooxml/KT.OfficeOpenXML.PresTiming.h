/*
 * Gathers slide data during one parse and works out slide durations from it. The package calls
 * TktCalcOOXSlideTiming as it reads; Begin calls set a current slide, shape, animation node or
 * condition list, the calls in between fill it, and End calls let go of it. Results rest in a
 * TktCalcOOXContext, one record per part, whose TktOOXSlideTiming holds the transition, builds and
 * animation tree. These records point to objects the calculator owns, so they are of use only
 * while it lives. Ask for durations or timings only after the parse has ended.
 */
#pragma once
// The slide timing calculator as far as the slide list goes: during one parse it collects the
// masters, layouts, notes and slides with their parts, hidden flags, transitions, recorded click
// times ("TIMING" tags) and texts, and the presentation's author, title, size and looping.
#include "powerpoint/ooxml/KT.OfficeOpenXML.Intf.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.VideoTiming.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Tells which of the five lists of TktCalcOOXContext a record belongs to; the Add methods there
// pair each value with its list.
enum class TktCalcOOXSlideType : uint8_t { Slide, Layout, Master, NotesMaster, NotesSlide };

// The id stands on the p:cNvPr inside a p:sp and comes with a later callback than the p:sp itself,
// so -1 stands for an id not given yet.
struct TktOOXSlideShapeIdBuildableItemCount {
    int64_t ShapeId = -1;
    int32_t Count = 0;
    std::vector<std::u16string> Paragraphs;
};
using PktOOXSlideShapeIdBuildableItemCount = TktOOXSlideShapeIdBuildableItemCount*;

// One item of a slide's build list; owned by the calculator that made it.
class TktOOXSlideBuildListItem {
public:
    // Must stay virtual: the calculator holds derived items through base pointers in
    // FOwnedBuildItems and destroys them through those.
    virtual ~TktOOXSlideBuildListItem() = default;
};

// A p:bldP of the build list.
class TktOOXSlideBuildListItemParagraph : public TktOOXSlideBuildListItem {
public:
    // Copies the attributes, so the item does not depend on the callback's argument, which need
    // not outlive the call.
    explicit TktOOXSlideBuildListItemParagraph(const TktOOXAnimBuildParagraphAttributes& Attributes)
        : FAttributes(Attributes) {}
    TktOOXAnimBuildParagraphAttributes FAttributes;
};

// Lines of a diagnostic dump.
using TktOOXStringList = std::vector<std::u16string>;

// Only alSequential is singled out when a duration is taken; alUndefined then counts the same as
// alParallel.
enum class TktOOXSlideAnimationAlignment : uint8_t { alUndefined, alSequential, alParallel };

class TktOOXSlideAnimationCondition {
public:
    // Kept as text because a delay in this format is either a number of milliseconds or the word
    // indefinite.
    std::u16string FTriggerDelay;
    ST_TLTriggerEvent FTriggerEvent = ST_TLTriggerEvent::undefined;
    // Says whether FTriggerNodeValue was given, since its starting value 0 alone does not show
    // that.
    bool FTriggersNode = false;
    int64_t FTriggerNodeValue = 0;
};

class TktOOXSlideAnimationCommand {
public:
    ST_TLCommandType FCommandType = ST_TLCommandType::undefined;
    std::u16string FCommand;
};

class TktOOXEndSync {
public:
    std::u16string FDelay;
    ST_TLTriggerEvent FEvent = ST_TLTriggerEvent::undefined;
    ST_TLTriggerRuntimeNode FTriggerNode = ST_TLTriggerRuntimeNode::all;
};

class TktOOXCommonMediaNodeProperties {
public:
    bool FMute = false;
    bool FShowWhenStopped = true;
    std::u16string FVolume;
    int64_t FNumberOfSlides = 1;
};

// One node of a slide's animation tree; nodes are owned by the calculator that made them.
class TktOOXSlideAnimation {
public:
    // Stores only the link upwards. The new node is not added to the parent's FChildren here, so
    // whoever makes it has to do that too.
    explicit TktOOXSlideAnimation(TktOOXSlideAnimation* Parent) : FParent(Parent) {}

    // Passes the node's own alignment to Span, which takes the choice as a parameter so that a
    // caller can also ask for the other reading of the same children.
    int64_t Duration() const { return Span(FAlignment == TktOOXSlideAnimationAlignment::alSequential); }
    int64_t Span(bool InSequence) const;
    int64_t StartDelay() const;
    bool StartsOnClick() const;
    std::u16string Property(const std::u16string& Name) const;
    // How many times the node runs over the shapes' texts: letters or words of its target's
    // paragraphs, at least 1.
    int32_t IterationCount(const std::deque<TktOOXSlideShapeIdBuildableItemCount>& Shapes) const;
    // Appends the node's diagnostic lines and those of its children, drawn as a tree.
    void PrintAnimationTree(TktOOXStringList& StringList) const;

    // Plain pointers that own nothing: never delete through them, and do not use them once the
    // calculator is gone.
    std::vector<TktOOXSlideAnimation*> FChildren;
    TktOOXSlideAnimation* FParent;
    TktOOXSlideAnimationAlignment FAlignment = TktOOXSlideAnimationAlignment::alUndefined;
    bool FConcurrent = false;
    ST_TLNextActionType FNextAction = ST_TLNextActionType::undefined;
    ST_TLPreviousActionType FPrevAction = ST_TLPreviousActionType::undefined;
    std::u16string FAnimationType;
    std::vector<TktOOXSlideAnimationCondition> FStartConditions, FEndConditions, FNextConditions,
        FPrevConditions;
    // The attributes of the node's p:cTn by name.
    std::map<std::u16string, std::u16string> FTimeNodeProperties;
    bool FIterate = false;
    ST_IterateType FIterateType = ST_IterateType::el;
    // An iteration interval comes as an absolute time or as a percentage; -1 marks the form that
    // was not given, as 0 would be a real value.
    int64_t FIterateMs = -1;
    int64_t FIteratePercent = -1;
    int32_t FIterations = 1;
    // Here and in the paragraph range below -1 means no target was given; 0 cannot serve, because
    // paragraph indexes start at 0.
    int64_t FTargetShapeId = -1;
    int64_t FTargetFirstParagraph = -1;
    int64_t FTargetLastParagraph = -1;
    std::vector<TktOOXSlideAnimationCommand> FCommands;
    // Null when the node has no p:endSync, so test it before reading; the same goes for the media
    // properties below.
    std::unique_ptr<TktOOXEndSync> FParallelEndSync;
    std::unique_ptr<TktOOXCommonMediaNodeProperties> FMediaNodeProperties;
    // Readable notes for the diagnostic dump: the attributes of a p:cBhvr that had any, the
    // target (from its p:tgtEl on), the animated attributes (from p:attrNameLst on) and values.
    std::unique_ptr<std::map<std::u16string, std::u16string>> FCommonBehaviorAttributes;
    std::unique_ptr<TktOOXStringList> FTargetDetails;
    std::unique_ptr<TktOOXStringList> FAttrNameList;
    TktOOXStringList FAdditionalDetails;
};

struct TktOOXSlideStep {
    int64_t Duration = 0;
    bool Click = false;
};

struct TktOOXSlideTransition {
    bool Valid = false;
    bool HasEffect = false;
    bool IsCut = false;
    ST_TransitionSpeed Speed = ST_TransitionSpeed::fast;
    int32_t TransitionDuration = 0;

    // The stored time counts only for a valid transition that has an effect and is not a cut. With
    // TransitionDuration 500 a fade gives 500 ms, while a cut, or a transition without an effect,
    // gives 0.
    int64_t Duration() const { return Valid && HasEffect && !IsCut ? TransitionDuration : 0; }
};

// The part of a slide's timing record the slide list fills.
struct TktOOXSlideTiming {
    int32_t Minimum = 0;
    // -1 means the slide has no advance time of its own. 0 is a real time and is treated as given
    // by SlideTime.
    int64_t AdvanceAfterTime = -1;
    TktOOXSlideTransition Transition;
    std::vector<int64_t> BuildsAdvProgram;
    // A deque, so that the calculator's FCurrentShape pointer stays valid while further shapes are
    // appended; a vector could move the entries.
    std::deque<TktOOXSlideShapeIdBuildableItemCount> ShapeIdBuildableItemCounts;
    // Borrowed from the calculator's FOwnedBuildItems; the nodes in Animations are borrowed in the
    // same way from FOwnedObjects.
    std::vector<const TktOOXSlideBuildListItem*> Builds;
    std::vector<TktOOXSlideAnimation*> Animations;

    int64_t TransitionDuration() const { return Transition.Duration(); }
    // A given advance time replaces the minimum even when it is shorter: with Minimum 5000, an
    // advance time of 2000 gives 2000, 0 gives 0 and -1 gives 5000. The result is never negative,
    // which SlideDuration relies on.
    int64_t SlideTime() const {
        return AdvanceAfterTime >= 0 ? AdvanceAfterTime : std::max<int64_t>(Minimum, 0);
    }
    std::vector<TktOOXSlideStep> MainSequenceSteps() const;
    int64_t AnimationDuration() const;
    // The animations plus 40 ms, but at least SlideTime. Animations of 7000 with a slide time of
    // 5000 give 7040; animations of 1000 give 5000. The clip to INT64_MAX - 40 comes before the
    // addition, so a huge duration ends at INT64_MAX instead of overflowing.
    int64_t SlideContentDuration() const {
        return std::max(std::min(AnimationDuration(), INT64_MAX - 40) + 40, SlideTime());
    }
    // Transition plus content, for example 500 + 5000 = 5500. The transition is cut to the room
    // left below INT64_MAX, so the sum cannot overflow; the subtraction cannot either, because the
    // content duration is at least 0.
    int64_t SlideDuration() const {
        return std::min(TransitionDuration(), INT64_MAX - SlideContentDuration()) + SlideContentDuration();
    }
    bool FindBuildableItemCount(int64_t Id, int32_t& Count) const;
    std::vector<int32_t> BuildOffsets() const;
    void PrintAnimationTree(TktOOXStringList& StringList) const;
    void PrintBuildList(TktOOXStringList& StringList) const;
};

// One record type serves all five kinds of part, so fields that have no meaning for a kind simply
// keep their defaults; check SlideType before relying on them.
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
using PktCalcOOXContextSlide = TktCalcOOXContextSlide*;

struct TktCalcOOXContext {
    // Each list keeps its records in the order in which they were added.
    std::deque<TktCalcOOXContextSlide> Masters, Layouts, Slides, NotesMasters, NotesSlides;

    PktCalcOOXContextSlide AddMaster() { return Add(Masters, TktCalcOOXSlideType::Master); }
    PktCalcOOXContextSlide AddLayout() { return Add(Layouts, TktCalcOOXSlideType::Layout); }
    PktCalcOOXContextSlide AddSlide() { return Add(Slides, TktCalcOOXSlideType::Slide); }
    PktCalcOOXContextSlide AddNotesMaster() { return Add(NotesMasters, TktCalcOOXSlideType::NotesMaster); }
    PktCalcOOXContextSlide AddNotesSlide() { return Add(NotesSlides, TktCalcOOXSlideType::NotesSlide); }

private:
    // Sets the type together with the list, so the two cannot disagree. The returned pointer stays
    // owned by the list; all other fields still have their defaults and are for the caller to
    // fill.
    static PktCalcOOXContextSlide Add(std::deque<TktCalcOOXContextSlide>& List, TktCalcOOXSlideType Type) {
        TktCalcOOXContextSlide& entry = List.emplace_back();
        entry.SlideType = Type;
        return &entry;
    }
};

// Works as a cursor over the parse: the FCurrent members say where incoming data belongs, and a
// handler has meaning only between the Begin and End of the element around it. One object collects
// one presentation, since nothing declared here clears the lists for a second parse.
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
    // The reference, and the node and build pointers reached through it, end with the calculator;
    // copying the context does not copy the nodes.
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
    // Sets null and does not go back to an earlier record, so a notes slide has to be reported
    // outside a SldIdBegin and SldIdEnd pair; otherwise the rest of that slide would find no
    // current record.
    void NotesSlideEnd() override { FCurrentSlide = nullptr; }
    void SldIdBegin(int64_t Id, TOOXText SlidePart, TOOXText LayoutPart, TOOXText NotesSlidePart, bool Hidden,
                    bool& Continue) override;
    void SldIdEnd() override { FCurrentSlide = nullptr; }
    // A transition arrives in pieces: speed and advance time here, its kind with TransitionType
    // and an explicit length with TransitionDuration.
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
    // Leaves the Continue flag as the parser set it; handlers that do not name this parameter have
    // no say in whether the element's content is read.
    void TnLstBegin(bool&) override { Open(u""); }
    void TnLstEnd() override { Close(); }
    void ParBegin(bool& Continue) override;
    void ParEnd() override { Close(); }
    void SeqBegin(bool Concurrent, ST_TLNextActionType NextAc, ST_TLPreviousActionType PrevAc,
                  bool& Continue) override;
    void SeqEnd() override { Close(); }
    void CTnBegin(TOOXProps Attributes, bool& Continue) override;
    void CTnEnd() override;
    // A child list has an Open and Close of its own, besides those of the element around it.
    void ChildTnLstBegin(bool&) override { Open(u"Node list"); }
    void ChildTnLstEnd() override { Close(); }
    void CmdBegin(ST_TLCommandType CmdType, TOOXText Cmd, bool& Continue) override;
    void CmdEnd() override { Close(); }
    void CBhvrBegin(TOOXProps Attributes, bool& Continue) override;
    void CBhvrEnd() override { Close(); }
    void AnimBegin(TOOXText By, TOOXText From, TOOXText To, ST_TLAnimateBehaviorCalcMode CalcMode,
                   ST_TLAnimateBehaviorValueType ValueType, bool& Continue) override;
    void AnimEnd() override { Close(); }
    void AnimEffectBegin(ST_TLAnimateEffectTransition Transition, TOOXText Filter, TOOXText PrLst,
                         bool& Continue) override;
    void AnimEffectEnd() override { Close(); }
    void AnimRotBegin(TOOXProps, bool&) override { Open(u"Animate Rotation"); }
    void AnimRotEnd() override { Close(); }
    void VideoBegin(bool, bool&) override { Open(u"Video"); }
    void VideoEnd() override { Close(); }
    void StCondLstBegin(bool& Continue) override;
    // The start, next and previous lists share one pointer, so each End has to clear it before the
    // next list begins; otherwise a later condition could land in the wrong list.
    void StCondLstEnd() override { FCurrentConditionList = nullptr; }
    void NextCondLstBegin(bool& Continue) override;
    void NextCondLstEnd() override { FCurrentConditionList = nullptr; }
    void PrevCondLstBegin(bool& Continue) override;
    void PrevCondLstEnd() override { FCurrentConditionList = nullptr; }
    void CondBegin(TOOXText Delay, ST_TLTriggerEvent Evt, bool& Continue) override;
    void CondEnd() override { FCurrentCondition = false; }
    void Tn(int64_t Val) override;
    void TgtElBegin(bool& Continue) override;
    void SpTgtBegin(int64_t SpId, bool& Continue) override;
    void ParagraphRange(int64_t St, int64_t End) override;
    void Iterate(ST_IterateType IterType, bool Backwards, int64_t TmAbs, int64_t TmPct) override;
    void CMediaNodeBegin(bool Mute, bool ShowWhenStopped, TOOXText Vol, int64_t NumSld,
                         bool& Continue) override;
    void EndSyncBegin(TOOXText Delay, ST_TLTriggerEvent Evt, bool& Continue) override;
    void Rtn(ST_TLTriggerRuntimeNode Val) override;
    void SldTgt() override { AddTargetDetail(u"Target current slide."); }
    void TxElBegin(bool&) override { AddTargetDetail(u"Text Element Target"); }
    void AttrNameLstBegin(bool& Continue) override;
    void AttrName(TOOXText Name) override;
    // Adds a detail line without opening a node, so there is no End handler with a Close to match.
    // Adding one would close the node around the p:set too early.
    void SetBegin(bool&) override { AddDetail(u"Time Node Behavior:"); }
    void ToBegin(bool&) override { AddDetail(u"Set an attribute to a value:"); }
    void TavLstBegin(bool&) override { AddDetail(u"Animated value list:"); }
    void TavBegin(TOOXText Fmla, TOOXText Tm, bool& Continue) override;
    void StrVal(TOOXText Val) override { AddDetail(u"String value: " + Val); }
    void BoolVal(bool Val) override { AddDetail(Val ? u"Boolean value: True" : u"Boolean value: False"); }
    void IntVal(int64_t Val) override;
    void FltVal(float Val) override;
    // These ParseCallback handlers only pass a line to the static DebugLine, which has no access
    // to the object, so they leave the collected timings as they are.
    void ParseCallback_AnimSetXYTo(TOOXText, TOOXText) override { DebugLine(u"ParseCallback_AnimSetXYTo"); }
    void ParseCallback_AnimSetColorToBegin(bool&) override {
        DebugLine(u"ParseCallback_AnimSetColorToBegin");
    }
    void ParseCallback_AnimSetColorToEnd() override { DebugLine(u"ParseCallback_AnimSetColorToEnd"); }
    void ParseCallback_AnimTimeAnimateValueColorBegin(bool&) override {
        DebugLine(u"ParseCallback_AnimTimeAnimateValueColorBegin");
    }
    void ParseCallback_AnimTimeAnimateValueColorEnd() override {
        DebugLine(u"ParseCallback_AnimTimeAnimateValueColorEnd");
    }

    // The video timings of the shown slides (every slide when all are hidden).
    std::vector<TktOOXPresVideoSlideTiming> GetPresVideoTimings() const;
    std::string GetPresVideoTimingsJSON() const;
    int64_t GetDuration() const;

    // A calculator with a minimum slide time of 5000 ms lets the package parse into it; errors of
    // opening and parsing pass on.
    static std::vector<TktOOXPresVideoSlideTiming> CalculatePresVideoTimings(TktOOXPackage& OOXPackage);
    static std::vector<TktOOXPresVideoSlideTiming> CalculatePresVideoTimings(const std::u16string& PPTXFile);
    // Writes the JSON text (UTF-8 with a byte-order mark, CR LF lines) through a temporary file
    // renamed over TargetFile; false, writing nothing, when there are no timings or anything fails.
    static bool CalculateAndWriteVideoPresTimingsToJSONFile(const std::u16string& PPTXFile,
                                                            const std::u16string& TargetFile);

private:
    void Open(std::u16string Label);
    // Takes no argument and so can only act on whatever node is current. Each Open therefore needs
    // exactly one Close, in nesting order; one missing or extra would put the nodes that follow
    // under the wrong parent.
    void Close();
    void AddTargetDetail(std::u16string Line);
    void AddDetail(std::u16string Line);
    static void DebugLine(std::u16string_view Line);

    // Points into one of the deques of FContext and is null between parts.
    TktCalcOOXContextSlide* FCurrentSlide = nullptr;
    TktOOXSlideAnimation* FCurrentAnimation = nullptr;
    // Points at a condition list inside an animation node; the node has its own heap allocation,
    // so the pointer holds while FOwnedObjects grows.
    std::vector<TktOOXSlideAnimationCondition>* FCurrentConditionList = nullptr;
    // A flag and not a pointer: conditions lie in a vector, which may move them when it grows.
    bool FCurrentCondition = false;
    // Owns the nodes of all slides. The unique_ptr elements keep node addresses fixed while the
    // vector grows, which FParent, FChildren and FCurrentAnimation need, and they also keep the
    // calculator from being copied.
    std::vector<std::unique_ptr<TktOOXSlideAnimation>> FOwnedObjects;
    std::vector<std::unique_ptr<TktOOXSlideBuildListItem>> FOwnedBuildItems;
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
