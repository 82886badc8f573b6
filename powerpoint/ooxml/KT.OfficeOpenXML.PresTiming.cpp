/*
 * Collects the timing of each slide while a presentation is walked and turns it into a video
 * timeline. The callbacks depend on order: a master, layout, notes or slide callback points
 * FCurrentSlide at its entry, and the shape, text, transition, tag and animation callbacks that
 * follow write to that entry. Open and Close move FCurrentAnimation down and up, so nested time
 * nodes become a tree under the slide's timing. After the walk, BuildOffsets derives click offsets
 * from recorded clicks, the tree or the build list, and GetPresVideoTimings passes them on with
 * the other durations. The print methods dump the same data as text.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.PresTiming.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Utf8.h"
#include "base/settings/KT.PropertySet.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::u16string IntToStr(int64_t Value) {
    return KTStr::FromUTF8(std::to_string(Value));
}

// With %g at most six significant digits survive and trailing zeros go: 0.5 gives "0.5" and
// 1234567 gives "1.23457e+06". The buffer has room for the longest such text.
std::u16string FloatText(double Value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", Value);
    return KTStr::FromUTF8(text);
}

template <class T>
std::u16string EnumName(T Value) {
    return EnumValueName(TypeInfo<T>(), static_cast<int64_t>(Value));
}

// A null set, or a value of a type other than varUString, gives an empty string; no conversion of
// numbers or dates is tried.
std::u16string TextField(const TktPropertySet* Set, const std::u16string& Key) {
    if (Set == nullptr)
        return {};
    const TVariant value = Set->GetPropertyValue(Key, TVariant(u""));
    return value.VarType() == varUString ? value.VUString() : std::u16string();
}

// Folds only a to z, so other letters must match exactly. The length test comes first because the
// loop indexes B with positions taken from A.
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
    // One pixel is 9525 EMU, so a width of 12192000 gives 1280.
    const float pixels = static_cast<float>(Emu) * 96.0f / 914400.0f;
    return static_cast<int32_t>(std::nearbyint(pixels));
}

} // namespace

void TktCalcOOXSlideTiming::PresentationBegin(TOOXProps CoreProperties) {
    FAuthor = TextField(CoreProperties, u"creator");
    FTitle = TextField(CoreProperties, u"title");
}

void TktCalcOOXSlideTiming::SldMasterIdBegin(int64_t Id, TOOXText MasterPart, bool&) {
    TktCalcOOXContextSlide& entry = *FContext.AddMaster();
    entry.Id = Id;
    entry.Path = MasterPart;
    entry.Timing.Minimum = FMinSlideTime;
    // The entry must stay at this address while others are added, because SldLayoutIdBegin saves
    // the pointer and SldLayoutIdEnd goes back to it.
    FCurrentSlide = &entry;
}

void TktCalcOOXSlideTiming::SldLayoutIdBegin(int64_t Id, TOOXText LayoutPart, TOOXText MasterPart, bool&) {
    // Keeps the master so that it becomes current again when the layout ends. There is room for
    // one saved entry, so each layout has to end before the next begins.
    FCurrentLayoutMaster = FCurrentSlide;
    TktCalcOOXContextSlide& entry = *FContext.AddLayout();
    entry.Id = Id;
    entry.Path = LayoutPart;
    entry.InheritPath = MasterPart;
    FCurrentSlide = &entry;
}

void TktCalcOOXSlideTiming::SlideLayoutAttributes(const TktOOXSlideLayoutAttributes& Attributes) {
    // Applies to whatever entry is current, so it has to arrive between the begin and end of its
    // layout.
    if (FCurrentSlide != nullptr)
        FCurrentSlide->LayoutShowPLAnim = Attributes.showMasterPhAnim;
}

void TktCalcOOXSlideTiming::SldLayoutIdEnd() {
    // Callbacks after the layout belong to the master again. The saved pointer is then cleared, so
    // a second end in a row would leave no current entry.
    FCurrentSlide = FCurrentLayoutMaster;
    FCurrentLayoutMaster = nullptr;
}

void TktCalcOOXSlideTiming::NotesMasterIdBegin(TOOXText NotesMasterPart, bool&) {
    TktCalcOOXContextSlide& entry = *FContext.AddNotesMaster();
    entry.Path = NotesMasterPart;
    FCurrentSlide = &entry;
}

void TktCalcOOXSlideTiming::NotesSlideBegin(TOOXText NotesSlidePart, TOOXText NotesMasterPart, bool&) {
    TktCalcOOXContextSlide& entry = *FContext.AddNotesSlide();
    entry.Path = NotesSlidePart;
    entry.InheritPath = NotesMasterPart;
    // Shapes, text and animations reported from here on go to the notes entry, so the slide's own
    // content has to be reported before this call.
    FCurrentSlide = &entry;
}

void TktCalcOOXSlideTiming::SldIdBegin(int64_t Id, TOOXText SlidePart, TOOXText LayoutPart,
                                       TOOXText NotesSlidePart, bool Hidden, bool&) {
    TktCalcOOXContextSlide& entry = *FContext.AddSlide();
    entry.Hidden = Hidden;
    entry.Id = Id;
    entry.Path = SlidePart;
    entry.InheritPath = LayoutPart;
    entry.NotesPath = NotesSlidePart;
    entry.Timing.Minimum = FMinSlideTime;
    // Stands for "no advance time given" until TransitionBegin overwrites it with the value from
    // the slide.
    entry.Timing.AdvanceAfterTime = -1;
    FCurrentSlide = &entry;
}

void TktCalcOOXSlideTiming::TransitionBegin(bool, int64_t AdvTm, ST_TransitionSpeed Spd, bool&) {
    if (FCurrentSlide == nullptr)
        return;
    FCurrentSlide->Timing.AdvanceAfterTime = AdvTm;
    // The speed has to be stored before TransitionType runs, which derives a default duration from
    // it.
    FCurrentSlide->Timing.Transition.Speed = Spd;
}

void TktCalcOOXSlideTiming::TransitionType(ST_SlideTransition Kind, TOOXProps) {
    if (FCurrentSlide == nullptr)
        return;
    TktOOXSlideTransition& transition = FCurrentSlide->Timing.Transition;
    transition.HasEffect = true;
    transition.IsCut = Kind == ST_SlideTransition::cut;
    // An explicit duration wins whichever callback comes first. If TransitionDuration has already
    // run, Valid is set and the default is skipped; if it runs later, it overwrites the default. A
    // fast transition with an explicit 1200 ends at 1200 in both orders, and at 500 without one.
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

// Stores recorded click intervals for BuildOffsets, converted to milliseconds. "|1.5|3" adds 1500
// and 3000. Text before the first bar is ignored, and a second matching tag appends to the same
// list.
void TktCalcOOXSlideTiming::Tag(TOOXText Name, TOOXText Val) {
    if (FCurrentSlide == nullptr || !SameIgnoringCase(Name, u"TIMING"))
        return;
    // Every "|" followed by digits and points gives one recorded click time in seconds.
    for (size_t bar = Val.find(u'|'); bar != std::u16string::npos; bar = Val.find(u'|', bar + 1)) {
        size_t end = bar + 1;
        std::string number;
        while (end < Val.size() && ((Val[end] >= u'0' && Val[end] <= u'9') || Val[end] == u'.'))
            number += static_cast<char>(Val[end++]);
        // A bar with no number behind it adds nothing, so "||2" yields a single entry.
        if (number.empty())
            continue;
        // The scan lets several points through, so the conversion must use up the whole text.
        // "1.2.3" stops at the second point and raises the error, as does a lone point.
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
    // The entry has no usable id until CNvPrBegin fills it in. The list is a deque, as
    // IterationCount takes it, so adding further shapes at its end does not move the entry
    // FCurrentShape points at.
    FCurrentShape = &FCurrentSlide->Timing.ShapeIdBuildableItemCounts.emplace_back();
}

void TktCalcOOXSlideTiming::CNvPrBegin(bool, int64_t Id, bool&) {
    if (FCurrentShape != nullptr)
        FCurrentShape->ShapeId = Id;
}

void TktCalcOOXSlideTiming::ParagraphBegin(bool&) {
    if (FCurrentSlide == nullptr)
        return;
    // Each paragraph is stored twice: on the slide for PresentationText, and on the shape, where
    // IterationCount reads the text and paragraph builds use Count.
    FCurrentSlide->Paragraphs.emplace_back();
    if (FCurrentShape != nullptr) {
        FCurrentShape->Paragraphs.emplace_back();
        ++FCurrentShape->Count;
    }
}

void TktCalcOOXSlideTiming::Text(TOOXText Text) {
    if (FCurrentSlide == nullptr || FCurrentSlide->Paragraphs.empty())
        return;
    // A run that is exactly one vertical tab becomes a space in the slide's text. The shape's copy
    // keeps the tab, because IterationCount counts it as a word of its own.
    FCurrentSlide->Paragraphs.back() += Text == u"\v" ? std::u16string(u" ") : Text;
    if (FCurrentShape != nullptr && !FCurrentShape->Paragraphs.empty())
        FCurrentShape->Paragraphs.back() += Text;
}

void TktCalcOOXSlideTiming::BldPBegin(const TktOOXAnimBuildParagraphAttributes& Attributes, bool&) {
    if (FCurrentSlide != nullptr)
        FCurrentSlide->Timing.Builds.push_back(
            FOwnedBuildItems.emplace_back(std::make_unique<TktOOXSlideBuildListItemParagraph>(Attributes))
                .get());
}

int32_t TktCalcOOXSlideTiming::VisibleSlideCount() const {
    int32_t count = 0;
    for (const TktCalcOOXContextSlide& slide : FContext.Slides)
        count += slide.Hidden ? 0 : 1;
    return count;
}

// Joins the paragraphs of all slides, hidden ones included, each ended by CR LF. Paragraphs made
// up only of spaces and control characters are dropped; a no-break space counts as visible because
// its code is above that of a space.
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

// ---- the animation timeline

namespace {

// Accepts an optional minus sign and decimal digits with nothing around them. "indefinite",
// "12.5", "+5", empty text and values beyond 64 bits all give false.
bool WholeNumber(std::u16string_view Text, int64_t& Value) {
    if (Text.empty())
        return false;
    std::string ascii;
    for (const char16_t c : Text) {
        // Checked before narrowing, since a wider character cut to eight bits could turn into a
        // digit.
        if (c > 0x7F)
            return false;
        ascii += static_cast<char>(c);
    }
    // On trailing text Value already holds the leading number: "12.5" returns false but leaves 12
    // behind. Callers must not use Value after a false result.
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), Value);
    return error == std::errc() && end == ascii.data() + ascii.size();
}

// Searches depth first and tests the node before its children, so the first match in document
// order wins. Node must not be null.
const TktOOXSlideAnimation* FindMainSequence(const TktOOXSlideAnimation* Node) {
    if (SameIgnoringCase(Node->Property(u"nodeType"), u"mainSeq"))
        return Node;
    for (const TktOOXSlideAnimation* child : Node->FChildren)
        if (const TktOOXSlideAnimation* found = FindMainSequence(child))
            return found;
    return nullptr;
}

// Gathers the nearest descendants that carry an id, in document order. Nodes without an id are
// looked through, but the search does not go below a collected node, because that step's duration
// already covers its children and they would be counted twice.
void CollectSteps(const TktOOXSlideAnimation* Node, std::vector<const TktOOXSlideAnimation*>& Steps) {
    for (const TktOOXSlideAnimation* child : Node->FChildren) {
        if (child->FTimeNodeProperties.contains(u"id"))
            Steps.push_back(child);
        else
            CollectSteps(child, Steps);
    }
}

// Durations come from the file: sums and products saturate instead of overflowing.
int64_t SaturatingAdd(int64_t A, int64_t B) {
    int64_t sum = 0;
    // A sum can overflow only when both operands have the same sign, so the sign of B alone tells
    // which limit to return.
    if (__builtin_add_overflow(A, B, &sum))
        return B > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

int64_t SaturatingMul(int64_t A, int64_t B) {
    int64_t product = 0;
    // Neither factor can be zero once the product overflows, so differing signs mean the lower
    // limit and equal signs the upper one.
    if (__builtin_mul_overflow(A, B, &product))
        return (A < 0) != (B < 0) ? INT64_MIN : INT64_MAX;
    return product;
}

// The running click offset is 32-bit; it wraps as such a value does instead of overflowing.
int32_t Wrapped(int64_t Value) {
    // Going through unsigned types keeps the low 32 bits: 2147483648 becomes -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Value)));
}

} // namespace

// An absent property and one stored as empty text look the same to the caller; code that has to
// tell them apart, such as CollectSteps, asks the map itself.
std::u16string TktOOXSlideAnimation::Property(const std::u16string& Name) const {
    const auto found = FTimeNodeProperties.find(Name);
    return found == FTimeNodeProperties.end() ? std::u16string() : found->second;
}

// Computes a node's length in milliseconds from its children, its own "dur" and its iterations,
// leaving out its own start delay, which the parent adds. InSequence says how the parent runs its
// children. An interactive sequence counts as zero, whatever it contains.
int64_t TktOOXSlideAnimation::Span(bool InSequence) const {
    if (SameIgnoringCase(Property(u"nodeType"), u"interactiveSeq"))
        return 0;
    // A node without an alignment of its own takes over its parent's mode and hands it on to its
    // children.
    const bool sequential = FAlignment == TktOOXSlideAnimationAlignment::alSequential ||
                            (FAlignment == TktOOXSlideAnimationAlignment::alUndefined && InSequence);
    int64_t span = 0;
    for (const TktOOXSlideAnimation* child : FChildren) {
        // Children lasting 500 after a delay of 200, and 300 with no delay, give 1000 in sequence
        // but 700 in parallel, where only the latest end counts.
        const int64_t part = SaturatingAdd(child->StartDelay(), child->Span(sequential));
        span = sequential ? SaturatingAdd(span, part) : std::max(span, part);
    }
    int64_t own = 0;
    // The reset is needed because a failed parse can leave a leading number in own. A "dur" of
    // "indefinite" therefore counts as zero.
    if (!WholeNumber(Property(u"dur"), own))
        own = 0;
    // The node's own duration is a lower bound and is not added: children of 700 with a "dur" of
    // 1000 give 1000.
    span = std::max(span, own);
    // Iterations overlap, each starting one interval after the last, so only the intervals after
    // the first are added. A span of 500 with 10 iterations at 10000/100000 has an interval of 50
    // and becomes 500 + 9 * 50 = 950. An interval in milliseconds, when not negative, takes
    // precedence over the percentage.
    if (FIterate && FIterations > 1) {
        int64_t interval = 0;
        if (FIterateMs >= 0)
            interval = FIterateMs;
        else if (FIteratePercent >= 1)
            interval = static_cast<int64_t>(std::clamp(
                std::nearbyint(static_cast<double>(FIteratePercent) * static_cast<double>(span) / 100000.0),
                -9.2e18, 9.2e18));
        span = SaturatingAdd(span, SaturatingMul(FIterations - 1, interval));
    }
    return span;
}

// The first condition with a whole-number delay decides. An "indefinite" delay is passed over, so
// waiting for a click adds no time here.
int64_t TktOOXSlideAnimation::StartDelay() const {
    for (const TktOOXSlideAnimationCondition& condition : FStartConditions) {
        int64_t delay = 0;
        if (WholeNumber(condition.FTriggerDelay, delay))
            return delay;
    }
    return 0;
}

// An "indefinite" delay means the step waits for a click, unless any condition triggers on
// onBegin. That overrides it wherever it stands in the list, so the loop cannot stop at the first
// "indefinite".
bool TktOOXSlideAnimation::StartsOnClick() const {
    bool click = false;
    for (const TktOOXSlideAnimationCondition& condition : FStartConditions) {
        if (condition.FTriggerEvent == ST_TLTriggerEvent::onBegin)
            return false;
        if (SameIgnoringCase(condition.FTriggerDelay, u"indefinite"))
            click = true;
    }
    return click;
}

// Uses the first root that contains a main sequence and ignores later ones, even when that
// sequence has no steps. The empty result then makes callers take their other route.
std::vector<TktOOXSlideStep> TktOOXSlideTiming::MainSequenceSteps() const {
    std::vector<TktOOXSlideStep> steps;
    for (const TktOOXSlideAnimation* root : Animations)
        if (const TktOOXSlideAnimation* main = FindMainSequence(root)) {
            std::vector<const TktOOXSlideAnimation*> nodes;
            CollectSteps(main, nodes);
            for (const TktOOXSlideAnimation* node : nodes)
                steps.push_back({node->Duration(), node->StartsOnClick()});
            break;
        }
    return steps;
}

// Adds up the steps of the main sequence; only if there are none does it add up the durations of
// all root nodes.
int64_t TktOOXSlideTiming::AnimationDuration() const {
    const std::vector<TktOOXSlideStep> steps = MainSequenceSteps();
    int64_t total = 0;
    if (!steps.empty()) {
        for (const TktOOXSlideStep& step : steps)
            total = SaturatingAdd(total, step.Duration);
        return total;
    }
    for (const TktOOXSlideAnimation* root : Animations)
        total = SaturatingAdd(total, root->Duration());
    return total;
}

bool TktOOXSlideTiming::FindBuildableItemCount(int64_t Id, int32_t& Count) const {
    // Cleared first, so an unknown id leaves 0 in Count and not the caller's earlier value. If an
    // id occurs twice, the first entry is used.
    Count = 0;
    for (const TktOOXSlideShapeIdBuildableItemCount& shape : ShapeIdBuildableItemCounts)
        if (shape.ShapeId == Id) {
            Count = shape.Count;
            return true;
        }
    return false;
}

// Gives the time of each click, counted from the start of the transition. Sources are tried in
// order: recorded clicks, then the steps of the main sequence, then the build list. The first that
// applies decides alone, and an empty result means that no click is needed.
std::vector<int32_t> TktOOXSlideTiming::BuildOffsets() const {
    std::vector<int32_t> offsets;
    // The running offset is 32-bit, as the stored form of these offsets is.
    int32_t offset = Wrapped(TransitionDuration());
    if (!BuildsAdvProgram.empty()) {
        // Each recorded value is the time since the previous click. With a transition of 500,
        // intervals of 1500 and 3000 give offsets 2000 and 5000.
        for (const int64_t interval : BuildsAdvProgram)
            offsets.push_back(offset = Wrapped(int64_t{offset} + Wrapped(interval)));
        return offsets;
    }
    const std::vector<TktOOXSlideStep> steps = MainSequenceSteps();
    if (!steps.empty()) {
        int64_t clicks = 0, total = 0;
        for (const TktOOXSlideStep& step : steps) {
            clicks += step.Click ? 1 : 0;
            total = SaturatingAdd(total, step.Duration);
        }
        // Steps that all start by themselves need no click, and the build list is not consulted
        // either.
        if (clicks == 0)
            return offsets;
        // The slide time left over by the animations is split into one more part than there are
        // clicks, so that a pause also follows the last step. With 10000 of slide time and two
        // clicked steps of 1000 and 2000, the gap is 7000 / 3 = 2333; after a transition of 500
        // the clicks fall at 2833 and 6166. The inner limit keeps the negation from overflowing,
        // and the outer one makes the gap zero when animations outlast the slide.
        const int32_t gap =
            Wrapped(std::max<int64_t>(SaturatingAdd(SlideTime(), -std::max<int64_t>(total, -INT64_MAX)), 0) /
                    (clicks + 1));
        for (const TktOOXSlideStep& step : steps) {
            if (step.Click)
                offsets.push_back(offset = Wrapped(int64_t{offset} + gap));
            // Every step moves the offset on by its duration, but only clicked steps leave an
            // entry, so an automatic step just delays the next click.
            offset = Wrapped(int64_t{offset} + Wrapped(step.Duration));
        }
        return offsets;
    }
    // A slide with animations but no main-sequence steps gets no clicks; the build list serves
    // only slides without any animation nodes.
    if (!Animations.empty())
        return offsets;
    int32_t count = 0;
    for (const TktOOXSlideBuildListItem* entry : Builds) {
        const auto* paragraph = dynamic_cast<const TktOOXSlideBuildListItemParagraph*>(entry);
        if (paragraph == nullptr)
            continue;
        const TktOOXAnimBuildParagraphAttributes& item = paragraph->FAttributes;
        // An item counts as one click unless it builds by paragraph, when it needs one per
        // paragraph of its shape. For an id that is not found the lookup sets this to 0, so the
        // item adds none.
        int32_t shapeCount = 1;
        if (item.build == ST_TLParaBuildType::p)
            FindBuildableItemCount(item.spid, shapeCount);
        // Adding in 64 bits and capping at 1048576 keeps the sum from overflowing and bounds the
        // number of offsets made below.
        count = static_cast<int32_t>(std::min<int64_t>(int64_t{count} + shapeCount, 1 << 20));
    }
    if (count == 0)
        return offsets;
    // Spreads the clicks evenly, with one part left after the last: a slide time of 9000 and two
    // builds place them 3000 and 6000 after the transition.
    const int32_t gap = Wrapped(SlideTime() / (count + 1));
    for (int32_t i = 0; i < count; ++i)
        offsets.push_back(offset = Wrapped(int64_t{offset} + gap));
    return offsets;
}

// ---- the calculator's animation callbacks

void TktCalcOOXSlideTiming::Open(std::u16string Label) {
    // FOwnedObjects owns every node; parents and slides hold plain pointers, which are valid only
    // as long as this calculator lives. The current node is passed in as the parent, and Close
    // later follows it back up.
    auto& node = FOwnedObjects.emplace_back(std::make_unique<TktOOXSlideAnimation>(FCurrentAnimation));
    if (FCurrentAnimation != nullptr)
        FCurrentAnimation->FChildren.push_back(node.get());
    else if (FCurrentSlide != nullptr)
        FCurrentSlide->Timing.Animations.push_back(node.get());
    node->FAnimationType = std::move(Label);
    // Never null after this call, which is why the callers use FCurrentAnimation straight after
    // Open without a test.
    FCurrentAnimation = node.get();
}

void TktCalcOOXSlideTiming::Close() {
    // Every Open needs its Close, or the nodes that follow end up as children of this one instead
    // of siblings.
    if (FCurrentAnimation != nullptr)
        FCurrentAnimation = FCurrentAnimation->FParent;
}

void TktCalcOOXSlideTiming::ParBegin(bool&) {
    Open(u"");
    FCurrentAnimation->FAlignment = TktOOXSlideAnimationAlignment::alParallel;
}

void TktCalcOOXSlideTiming::SeqBegin(bool Concurrent, ST_TLNextActionType NextAc,
                                     ST_TLPreviousActionType PrevAc, bool&) {
    Open(u"");
    FCurrentAnimation->FAlignment = TktOOXSlideAnimationAlignment::alSequential;
    FCurrentAnimation->FConcurrent = Concurrent;
    FCurrentAnimation->FNextAction = NextAc;
    FCurrentAnimation->FPrevAction = PrevAc;
}

// Copies the time node's attributes onto the node opened before it. "id", "nodeType" and "dur"
// drive CollectSteps, FindMainSequence and Span. An attribute without a value is kept as empty
// text, so an empty "id" still marks a step.
void TktCalcOOXSlideTiming::CTnBegin(TOOXProps Attributes, bool&) {
    if (FCurrentAnimation == nullptr || Attributes == nullptr)
        return;
    for (const auto& [name, value] : Attributes->Dictionary())
        FCurrentAnimation->FTimeNodeProperties[name] = value ? value->AsString() : std::u16string();
}

// Selects the list that CondBegin appends to, so it has to run before the conditions it holds.
// Without a current node the list is null and the conditions are refused.
void TktCalcOOXSlideTiming::StCondLstBegin(bool&) {
    FCurrentConditionList = FCurrentAnimation ? &FCurrentAnimation->FStartConditions : nullptr;
}
void TktCalcOOXSlideTiming::NextCondLstBegin(bool&) {
    FCurrentConditionList = FCurrentAnimation ? &FCurrentAnimation->FNextConditions : nullptr;
}
void TktCalcOOXSlideTiming::PrevCondLstBegin(bool&) {
    FCurrentConditionList = FCurrentAnimation ? &FCurrentAnimation->FPrevConditions : nullptr;
}

void TktCalcOOXSlideTiming::CondBegin(TOOXText Delay, ST_TLTriggerEvent Evt, bool& Continue) {
    if (FCurrentConditionList == nullptr) {
        Continue = false;
        return;
    }
    // Starts out without a triggering node; Tn fills that in if one is reported.
    FCurrentConditionList->push_back({Delay, Evt, false, 0});
    FCurrentCondition = true;
}

void TktCalcOOXSlideTiming::Tn(int64_t Val) {
    // The value belongs to the condition added last, so it is dropped when no condition has been
    // started or the list is empty.
    if (!FCurrentCondition || FCurrentConditionList == nullptr || FCurrentConditionList->empty())
        return;
    FCurrentConditionList->back().FTriggersNode = true;
    FCurrentConditionList->back().FTriggerNodeValue = Val;
}

void TktCalcOOXSlideTiming::TgtElBegin(bool& Continue) {
    // A target inside a condition list describes what triggers the node, not what it animates.
    // Taking it would overwrite the node's own target, on which IterationCount depends.
    if (FCurrentConditionList != nullptr)
        Continue = false;
    else if (FCurrentAnimation != nullptr)
        FCurrentAnimation->FTargetDetails = std::make_unique<TktOOXStringList>();
}

void TktCalcOOXSlideTiming::SpTgtBegin(int64_t SpId, bool&) {
    if (FCurrentAnimation == nullptr)
        return;
    // Read by IterationTarget, which takes any id of zero or more as a target.
    FCurrentAnimation->FTargetShapeId = SpId;
    AddTargetDetail(u"Shape target id: " + IntToStr(SpId));
}

void TktCalcOOXSlideTiming::ParagraphRange(int64_t St, int64_t End) {
    if (FCurrentAnimation == nullptr)
        return;
    AddTargetDetail(u"Paragraph Start Index: " + IntToStr(St));
    AddTargetDetail(u"Paragraph End Index: " + IntToStr(End));
    // Both ends are inclusive and count from zero when IterationCount compares them with paragraph
    // positions.
    FCurrentAnimation->FTargetFirstParagraph = St;
    FCurrentAnimation->FTargetLastParagraph = End;
}

void TktCalcOOXSlideTiming::AddTargetDetail(std::u16string Line) {
    if (FCurrentAnimation == nullptr)
        return;
    // Details may arrive without a preceding TgtElBegin, so the list is created on demand.
    if (!FCurrentAnimation->FTargetDetails)
        FCurrentAnimation->FTargetDetails = std::make_unique<TktOOXStringList>();
    FCurrentAnimation->FTargetDetails->push_back(std::move(Line));
}

void TktCalcOOXSlideTiming::AddDetail(std::u16string Line) {
    if (FCurrentAnimation != nullptr)
        FCurrentAnimation->FAdditionalDetails.push_back(std::move(Line));
}

void TktCalcOOXSlideTiming::DebugLine(std::u16string_view Line) {
    KTLog::Write(TLogSeverity::Debug, u"TktCalcOOXSlideTiming", Line);
}

void TktCalcOOXSlideTiming::CBhvrBegin(TOOXProps Attributes, bool&) {
    // The behavior becomes a node of its own below the effect that contains it, and targets
    // reported next attach to it. That is why IterationTarget has to search the children.
    Open(u"Behavior");
    // Leaves the attribute map null when there is nothing to copy, and the dump then prints no
    // lines for it.
    if (Attributes == nullptr || Attributes->Dictionary().empty())
        return;
    auto copy = std::make_unique<std::map<std::u16string, std::u16string>>();
    for (const auto& [name, value] : Attributes->Dictionary())
        (*copy)[name] = value ? value->AsString() : std::u16string();
    FCurrentAnimation->FCommonBehaviorAttributes = std::move(copy);
}

void TktCalcOOXSlideTiming::AnimBegin(TOOXText, TOOXText, TOOXText, ST_TLAnimateBehaviorCalcMode,
                                      ST_TLAnimateBehaviorValueType ValueType, bool&) {
    Open(u"Animate Value: " + EnumName(ValueType));
}

void TktCalcOOXSlideTiming::AnimEffectBegin(ST_TLAnimateEffectTransition Transition, TOOXText Filter,
                                            TOOXText PrLst, bool&) {
    Open(Format(u"Animate Effect; Transition: %s, Filter: %s, Property List: %s",
                {EnumName(Transition), Filter, PrLst}));
}

void TktCalcOOXSlideTiming::AttrNameLstBegin(bool&) {
    // Starts a fresh list, replacing an earlier one on the same node; AttrName ignores names that
    // arrive before it.
    if (FCurrentAnimation != nullptr)
        FCurrentAnimation->FAttrNameList = std::make_unique<TktOOXStringList>();
}

void TktCalcOOXSlideTiming::AttrName(TOOXText Name) {
    if (FCurrentAnimation != nullptr && FCurrentAnimation->FAttrNameList)
        FCurrentAnimation->FAttrNameList->push_back(u"Animate attribute: " + Name);
}

void TktCalcOOXSlideTiming::TavBegin(TOOXText Fmla, TOOXText Tm, bool&) {
    AddDetail(u"Animate Value Formula: " + Fmla);
    AddDetail(u"Animate Value Start Time: " + Tm);
}

void TktCalcOOXSlideTiming::IntVal(int64_t Val) {
    AddDetail(u"Integer value: " + IntToStr(Val));
}

void TktCalcOOXSlideTiming::FltVal(float Val) {
    AddDetail(u"Floating Point value: " + FloatText(Val));
}

void TktCalcOOXSlideTiming::Iterate(ST_IterateType IterType, bool, int64_t TmAbs, int64_t TmPct) {
    if (FCurrentAnimation == nullptr)
        return;
    // Only records the settings. The number of iterations is worked out in CTnEnd, once the
    // targets among the children are known.
    FCurrentAnimation->FIterate = true;
    FCurrentAnimation->FIterateType = IterType;
    FCurrentAnimation->FIterateMs = TmAbs;
    FCurrentAnimation->FIteratePercent = TmPct;
}

namespace {

// Returns the first node, itself included, that has a target shape. A negative id means that none
// was set.
const TktOOXSlideAnimation* IterationTarget(const TktOOXSlideAnimation* Node) {
    if (Node->FTargetShapeId >= 0)
        return Node;
    for (const TktOOXSlideAnimation* child : Node->FChildren)
        if (const TktOOXSlideAnimation* found = IterationTarget(child))
            return found;
    return nullptr;
}

bool IsWhiteSpace(char16_t C) {
    return (C >= 0x09 && C <= 0x0D) || C == 0x20 || C == 0x85 || C == 0xA0 || C == 0x1680 ||
           (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 || C == 0x202F || C == 0x205F ||
           C == 0x3000;
}

} // namespace

// Counts how often the effect runs: once per word or per character of the targeted text, or once
// for the whole element. "Hello big world" gives 3 by word and 13 by letter. A missing target, a
// shape not found or text with fewer than two units also gives 1, so Span adds nothing.
int32_t
TktOOXSlideAnimation::IterationCount(const std::deque<TktOOXSlideShapeIdBuildableItemCount>& Shapes) const {
    const TktOOXSlideAnimation* target = IterationTarget(this);
    if (target == nullptr || FIterateType == ST_IterateType::el)
        return 1;
    const TktOOXSlideShapeIdBuildableItemCount* shape = nullptr;
    for (const TktOOXSlideShapeIdBuildableItemCount& entry : Shapes)
        if (entry.ShapeId == target->FTargetShapeId) {
            shape = &entry;
            break;
        }
    if (shape == nullptr)
        return 1;
    // Whatever is neither el nor wd is counted by character.
    const bool words = FIterateType == ST_IterateType::wd;
    int64_t count = 0;
    for (size_t j = 0; j < shape->Paragraphs.size(); ++j) {
        const int64_t index = static_cast<int64_t>(j);
        // A negative first paragraph means that the effect targets the whole text of the shape.
        if (target->FTargetFirstParagraph >= 0 &&
            (index < target->FTargetFirstParagraph || index > target->FTargetLastParagraph))
            continue;
        bool inWord = false;
        // The second half of a surrogate pair is skipped without ending a word, so a character
        // outside the basic plane counts once, through its first half.
        for (const char16_t c : shape->Paragraphs[j]) {
            if (c == u'\v' && words) {
                // A line break is a word of its own and ends the one before it: "ab", a vertical
                // tab and "cd" make 3 words. By character it falls under white space and is not
                // counted.
                ++count;
                inWord = false;
            } else if (IsWhiteSpace(c)) {
                inWord = false;
            } else if (c >= 0xDC00 && c <= 0xDFFF) {
            } else if (!words) {
                ++count;
            } else if (!inWord) {
                ++count;
                inWord = true;
            }
        }
    }
    return count < 2 ? 1 : static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

// Counting waits for the end of the time node because the target is often set on a child. The
// slide's shapes and their text must have been read by then, or the count stays at 1.
void TktCalcOOXSlideTiming::CTnEnd() {
    if (FCurrentAnimation != nullptr && FCurrentAnimation->FIterate && FCurrentSlide != nullptr)
        FCurrentAnimation->FIterations =
            FCurrentAnimation->IterationCount(FCurrentSlide->Timing.ShapeIdBuildableItemCounts);
}

void TktCalcOOXSlideTiming::CmdBegin(ST_TLCommandType CmdType, TOOXText Cmd, bool&) {
    Open(u"Command");
    FCurrentAnimation->FCommands.push_back({CmdType, Cmd});
}

void TktCalcOOXSlideTiming::CMediaNodeBegin(bool Mute, bool ShowWhenStopped, TOOXText Vol, int64_t NumSld,
                                            bool&) {
    if (FCurrentAnimation != nullptr)
        FCurrentAnimation->FMediaNodeProperties.reset(
            new TktOOXCommonMediaNodeProperties{Mute, ShowWhenStopped, Vol, NumSld});
}

void TktCalcOOXSlideTiming::EndSyncBegin(TOOXText Delay, ST_TLTriggerEvent Evt, bool&) {
    if (FCurrentAnimation != nullptr)
        FCurrentAnimation->FParallelEndSync.reset(
            new TktOOXEndSync{Delay, Evt, ST_TLTriggerRuntimeNode::all});
}

void TktCalcOOXSlideTiming::Rtn(ST_TLTriggerRuntimeNode Val) {
    if (FCurrentAnimation != nullptr && FCurrentAnimation->FParallelEndSync)
        FCurrentAnimation->FParallelEndSync->FTriggerNode = Val;
}

// ---- video timings

std::vector<TktOOXPresVideoSlideTiming> TktCalcOOXSlideTiming::GetPresVideoTimings() const {
    std::vector<TktOOXSlideTimingSummary> summaries;
    for (const TktCalcOOXContextSlide& slide : FContext.Slides) {
        TktOOXSlideTimingSummary summary;
        // Hidden slides are passed on with their flag and not dropped here, so the summaries keep
        // the order and number of the slides.
        summary.Hidden = slide.Hidden;
        summary.TransitionDuration = slide.Timing.TransitionDuration();
        for (const int32_t offset : slide.Timing.BuildOffsets())
            summary.BuildOffsets.push_back(offset);
        summary.SlideContentDuration = slide.Timing.SlideContentDuration();
        summary.AdvanceAfterTime = slide.Timing.AdvanceAfterTime;
        summaries.push_back(std::move(summary));
    }
    return KTOOXVideoTiming::CalculatePresVideoTimings(summaries);
}

std::string TktCalcOOXSlideTiming::GetPresVideoTimingsJSON() const {
    return KTOOXVideoTiming::CreateVideoPresTimingsJSON(GetPresVideoTimings());
}

int64_t TktCalcOOXSlideTiming::GetDuration() const {
    const std::vector<TktOOXPresVideoSlideTiming> timings = GetPresVideoTimings();
    // The last entry's SlideNext is taken as the length of the whole video. The timings are
    // calculated anew on each call.
    return timings.empty() ? 0 : timings.back().SlideNext;
}

std::vector<TktOOXPresVideoSlideTiming>
TktCalcOOXSlideTiming::CalculatePresVideoTimings(TktOOXPackage& OOXPackage) {
    auto calc = std::make_shared<TktCalcOOXSlideTiming>(5000);
    // The callbacks fill the calculator during this call, so the timings can be read only once it
    // has returned.
    OOXPackage.BuildPresentation(calc);
    return calc->GetPresVideoTimings();
}

std::vector<TktOOXPresVideoSlideTiming>
TktCalcOOXSlideTiming::CalculatePresVideoTimings(const std::u16string& PPTXFile) {
    TktOOXPackage package(PPTXFile);
    return CalculatePresVideoTimings(package);
}

// Writes the timings as UTF-8 JSON. Returns false when there are no timings, when the file cannot
// be written, or when a standard exception is thrown on the way; a failure does not say which of
// these it was.
bool TktCalcOOXSlideTiming::CalculateAndWriteVideoPresTimingsToJSONFile(const std::u16string& PPTXFile,
                                                                        const std::u16string& TargetFile) {
    try {
        const std::vector<TktOOXPresVideoSlideTiming> timings = CalculatePresVideoTimings(PPTXFile);
        if (timings.empty())
            return false;
        const std::string json = KTOOXVideoTiming::CreateVideoPresTimingsJSON(timings);
        // The file starts with a UTF-8 byte order mark and uses CR LF line ends. The loop puts a
        // CR before every LF, so the JSON is expected to contain bare LFs.
        std::string text = "\xEF\xBB\xBF";
        for (const char c : json) {
            if (c == '\n')
                text += '\r';
            text += c;
        }
        text += "\r\n";
        const std::string target = KTStr::ToUTF8(TargetFile);
        // The text goes to a neighbouring file first and is renamed at the end, so a failed write
        // leaves an existing target as it was.
        const std::string temporary = target + ".tmp";
        FILE* file = std::fopen(temporary.c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // Closing comes first in the test so that the file is closed even after a short write, and
        // before the rename. It can also report an error that buffered writing had held back. Any
        // failure removes the temporary file.
        if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), target.c_str()) != 0) {
            std::remove(temporary.c_str());
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- diagnostic dumps

namespace {

std::u16string TrueFalse(bool Value) {
    return Value ? u"True" : u"False";
}

void AppendPrefixed(TktOOXStringList& To, const TktOOXStringList& Lines, std::u16string_view Prefix) {
    for (const std::u16string& line : Lines)
        To.push_back(std::u16string(Prefix) + line);
}

void AppendConditions(TktOOXStringList& Lines, const char16_t* Title,
                      const std::vector<TktOOXSlideAnimationCondition>& Conditions) {
    // An empty list prints nothing, not even its title.
    if (Conditions.empty())
        return;
    Lines.emplace_back(Title);
    for (const TktOOXSlideAnimationCondition& condition : Conditions) {
        Lines.push_back(u"    Trigger Delay: " + condition.FTriggerDelay);
        Lines.push_back(u"    Trigger Event: " + EnumName(condition.FTriggerEvent));
        if (condition.FTriggersNode)
            Lines.push_back(u"    Trigger Node ID: " + IntToStr(condition.FTriggerNodeValue));
    }
}

} // namespace

// Each node writes its lines without indentation, and the caller puts one prefix before the whole
// block. A line three levels down thus collects its indentation on the way up, and no depth has to
// be passed along.
void TktOOXSlideAnimation::PrintAnimationTree(TktOOXStringList& StringList) const {
    TktOOXStringList own;
    own.push_back(u"Calculated duration including children: " + IntToStr(Duration()));
    if (FIterate)
        own.push_back(u"Iterate: " + EnumName(FIterateType) + u" x " + IntToStr(FIterations) + u", " +
                      IntToStr(FIterateMs) + u" ms or " + IntToStr(FIteratePercent) + u"/100000 apart");
    // An undefined alignment prints no line, which shows that the node follows its parent's mode.
    if (FAlignment == TktOOXSlideAnimationAlignment::alSequential)
        own.emplace_back(u"Sequential");
    else if (FAlignment == TktOOXSlideAnimationAlignment::alParallel)
        own.emplace_back(u"Parallel");
    if (FConcurrent)
        own.emplace_back(u"Concurrent");
    if (FPrevAction == ST_TLPreviousActionType::none)
        own.emplace_back(u"Prev Action: none");
    else if (FPrevAction == ST_TLPreviousActionType::skipTimed)
        own.emplace_back(u"Prev Action: skipTimed");
    if (FNextAction == ST_TLNextActionType::none)
        own.emplace_back(u"Next Action: None");
    else if (FNextAction == ST_TLNextActionType::seek)
        own.emplace_back(u"Next Action: Seek");
    if (!FAnimationType.empty())
        own.push_back(u"Node type: " + FAnimationType);
    for (const auto& [name, value] : FTimeNodeProperties)
        own.push_back(u"TimeNodeProperties, " + name + u": " + value);
    if (FCommonBehaviorAttributes)
        for (const auto& [name, value] : *FCommonBehaviorAttributes)
            own.push_back(u"CommonBehaviorAttributes, " + name + u": " + value);
    own.insert(own.end(), FAdditionalDetails.begin(), FAdditionalDetails.end());
    if (FTargetDetails)
        own.insert(own.end(), FTargetDetails->begin(), FTargetDetails->end());
    if (FAttrNameList)
        own.insert(own.end(), FAttrNameList->begin(), FAttrNameList->end());
    if (FParallelEndSync) {
        own.push_back(u"End sync delay: " + FParallelEndSync->FDelay);
        own.push_back(u"End sync event: " + EnumName(FParallelEndSync->FEvent));
        own.push_back(u"End sync trigger node: " + EnumName(FParallelEndSync->FTriggerNode));
    }
    if (FMediaNodeProperties) {
        own.push_back(u"Mute: " + TrueFalse(FMediaNodeProperties->FMute));
        own.push_back(u"Show When Stopped: " + TrueFalse(FMediaNodeProperties->FShowWhenStopped));
        own.push_back(u"Volume: " + FMediaNodeProperties->FVolume);
        own.push_back(u"Play for slide count: " + IntToStr(FMediaNodeProperties->FNumberOfSlides));
    }
    for (size_t i = 0; i < FCommands.size(); ++i) {
        own.push_back(u"Command " + IntToStr(static_cast<int64_t>(i)) + u":");
        own.push_back(u"    Type: " + EnumName(FCommands[i].FCommandType));
        own.push_back(u"    Command: " + FCommands[i].FCommand);
    }
    AppendConditions(own, u"Start Conditions:", FStartConditions);
    AppendConditions(own, u"End Conditions:", FEndConditions);
    AppendConditions(own, u"Prev Conditions:", FPrevConditions);
    AppendConditions(own, u"Next Conditions:", FNextConditions);
    // The bar links the node's own lines to the children listed below; a leaf gets blanks of the
    // same width.
    AppendPrefixed(StringList, own, FChildren.empty() ? u"    " : u"│   ");
    for (size_t i = 0; i < FChildren.size(); ++i) {
        const bool last = i + 1 == FChildren.size();
        StringList.push_back((last ? u"└── Child " : u"├── Child ") + IntToStr(static_cast<int64_t>(i)));
        TktOOXStringList child;
        FChildren[i]->PrintAnimationTree(child);
        // The bar runs on past a child only while siblings follow, so the lines below the last
        // child are indented with blanks.
        AppendPrefixed(StringList, child, last ? u"    " : u"│   ");
    }
}

void TktOOXSlideTiming::PrintAnimationTree(TktOOXStringList& StringList) const {
    StringList.emplace_back(u"Root Slide Animation Timing");
    if (Animations.empty()) {
        StringList.emplace_back(u"└── No animation nodes.");
        return;
    }
    for (size_t i = 0; i < Animations.size(); ++i) {
        const bool last = i + 1 == Animations.size();
        StringList.push_back((last ? u"└── Index " : u"├── Index ") + IntToStr(static_cast<int64_t>(i)));
        TktOOXStringList root;
        Animations[i]->PrintAnimationTree(root);
        AppendPrefixed(StringList, root, last ? u"    " : u"│   ");
    }
}

void TktOOXSlideTiming::PrintBuildList(TktOOXStringList& StringList) const {
    if (Builds.empty()) {
        StringList.emplace_back(u"No build list.");
        return;
    }
    for (const TktOOXSlideBuildListItem* item : Builds) {
        // Builds can hold other item types; those are reported by a marker line and skipped, as
        // they have no paragraph attributes to print.
        const auto* paragraph = dynamic_cast<const TktOOXSlideBuildListItemParagraph*>(item);
        if (paragraph == nullptr) {
            StringList.emplace_back(u"*UNKNOWN BUILD LIST ITEM CLASS*");
            continue;
        }
        const TktOOXAnimBuildParagraphAttributes& a = paragraph->FAttributes;
        StringList.insert(StringList.end(),
                          {u"Build Paragraph:", u"    Shape ID: " + IntToStr(a.spid),
                           u"    Group ID: " + IntToStr(a.grpId), u"    UI Expand: " + TrueFalse(a.uiExpand),
                           u"    Build Type: " + EnumName(a.build), u"    Build Level: " + IntToStr(a.bldLvl),
                           u"    Animate Background: " + TrueFalse(a.animBg),
                           u"    Auto Update Animation Background: " + TrueFalse(a.autoUpdateAnimBg),
                           u"    Reverse: " + TrueFalse(a.rev), u"    Auto Advance Time: " + a.advAuto});
        int32_t count = 0;
        // The lookup is the condition, so count is filled in before the first branch reads it.
        StringList.push_back(FindBuildableItemCount(a.spid, count)
                                 ? u"    PARAGRAPH BUILD COUNT: " + IntToStr(count)
                                 : std::u16string(u"    **Buildable Item Count not found for Shape ID**"));
    }
}
