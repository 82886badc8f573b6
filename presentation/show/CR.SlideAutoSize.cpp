/*
 * Shrinks slide text to fit its boxes and keeps elements that share a UID across slides of one
 * master at a single scale. A pass over a slide picks the text elements whose styles or margins
 * changed, gathers each one's group from the sibling slides, asks the fitter for a scale per
 * element and writes the smallest to them all. Flags and the last margin revision stored on the
 * elements carry state from one pass to the next. The pass runs under the slide, presentation and
 * controller locks. Removal of obsolete elements and a property dump of the slide are here too.
 */
#include "presentation/show/CR.SlideAutoSize.h"

#include "base/core/KT.Services.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

#include <algorithm>
#include <string>

// Takes the smallest usable scale, starting from 1 so that text is never enlarged, and gives it to
// each item. Fitted scales of 0.8, 0.6 and 1.2 yield 0.6 for all three. Returns true if at least
// one element's stored factor differs from the new one.
bool NormalizeTextSizes(TktAutoSizeElementItems& Items, IktTextSizeFitter& Fitter, double MaxPoint) {
    double common = 1;
    for (const auto& item : Items) {
        const double scale = Fitter.FitScale(*item->Element, MaxPoint);
        if (scale > 0 && scale < common) // NaN and scales outside (0, 1] fit as they are
            common = scale;
    }
    bool changed = false;
    for (const auto& item : Items) {
        TktSlideElement& element = *item->Element;
        // The old factor must be saved and compared before it is overwritten below.
        item->SavScaleFactor = element.FTextScaleFactor;
        item->Changed = element.FTextScaleFactor != common;
        element.FTextScaleFactor = common;
        changed = changed || item->Changed;
    }
    return changed;
}

namespace {

bool Qualifies(const TktSlideElement& Element) {
    return Element.HasText() && Element.TextAutoSize() == TktElementTextAutoSize::tasText &&
           Element.NormalizeText() && !Element.Hidden();
}

// The text resource renews its text styles; True when they changed.
bool UpdateTextStyles(TktSlideElement& Element) {
    // The cast is unchecked, so callers first make sure that the element has text.
    return static_cast<TktTextResource*>(Element.ForegroundResource())->UpdateTextStyles();
}

int64_t MarginRevision(TktSlideElement& Element) {
    int64_t revision = 0;
    KTVar::TryToInt64(Element.GetStylePropertyValue(u"Text_Margins", u"$revision$", TVariant()), revision);
    return revision;
}

} // namespace

// Returns false and leaves the scales alone when there is no owner, item or fitter. The first
// item's default text style sets the maximum font size for the whole list, so the order of Items
// matters: style 3 reads Font_Size from section Text_Style_3.
bool TktSlide::FitTextElements(TktAutoSizeElementItems& Items) {
    if (!FOwner || Items.empty())
        return false;
    std::shared_ptr<IktTextSizeFitter> fitter = KTServices::Find<IktTextSizeFitter>();
    if (!fitter)
        return false;
    TktSlideElement& first = *Items.front()->Element;
    const std::string number = std::to_string(first.DefaultTextStyle());
    const std::u16string section = u"Text_Style_" + std::u16string(number.begin(), number.end());
    double maxPoint = 0;
    KTVar::TryToDouble(first.GetStylePropertyValue(section, u"Font_Size", TVariant()), maxPoint);
    TktPresentation* presentation = Presentation();
    if (std::shared_ptr<IktDPIHelper> dpi = presentation ? presentation->DPIHelper() : nullptr)
        maxPoint = dpi->PercentToPoint(maxPoint);
    return NormalizeTextSizes(Items, *fitter, maxPoint);
}

// Adds the matching elements of sibling slides to Items and fits them together. Items may arrive
// holding Element, which then shares the scale, or empty, which fits the rest of the group without
// it.
bool TktSlide::NormalizeTextGroup(TktSlideElement& Element, TktSlide& Master,
                                  TktAutoSizeElementItems& Items) {
    bool sizedBefore = Element.FHasBeenAutoSized;
    for (int32_t i = 0; i < Master.ChildSlides().Count(); ++i) {
        TktSlide* sibling = Master.ChildSlides().Get(i);
        TktSlideElement* other = sibling->FindElementByUID(Element.UID());
        // Element itself is skipped because the caller decides whether it belongs in Items. The
        // sibling must also have a master with the same UID as this slide's.
        if (!other || other == &Element || !sibling->MasterSlide() || !FMasterSlide ||
            sibling->MasterSlide()->UID() != FMasterSlide->UID())
            continue;
        if (!Qualifies(*other)) {
            other->FWasNormalized = false;
            continue;
        }
        other->FWasNormalized = true;
        UpdateTextStyles(*other);
        Items.push_back(std::make_unique<TktAutoSizeElementItem>(other));
        // Read before the flag is set on the next line, otherwise each group would look as if it
        // had been sized earlier.
        sizedBefore = sizedBefore || other->FHasBeenAutoSized;
        other->FHasBeenAutoSized = true;
    }
    const bool changed = FitTextElements(Items);
    Element.FHasBeenAutoSized = true;
    if (changed && sizedBefore)
        for (const auto& item : Items)
            if (item->Element != &Element && item->Changed)
                item->Element->UnPrepared(); // prepared again in its new size
    return changed;
}

bool TktSlide::AutoSizeTextElements() {
    return AutoSizeTextElements(nullptr);
}

bool TktSlide::AutoSizeTextElements(TktShowController* LeaveHeld) {
    TktPresentation* presentation = Presentation();
    TktShowController* controller = ShowController();
    // The flag stops a nested call, such as one set off by the updates below, from starting a
    // second pass.
    if (!controller || presentation->InAutoSizeTextElements())
        return false;
    TktAutoSizeElementItems items;
    Lock();
    presentation->Lock();
    controller->Lock();
    // The caller's hold is left only once this pass holds the lock itself, and taken back before
    // the pass lets go: the lock is never free in between, so this slide cannot go meanwhile.
    if (LeaveHeld)
        LeaveHeld->UnLock();
    TScopeExit unlock([&] {
        if (LeaveHeld)
            LeaveHeld->Lock();
        controller->UnLock();
        presentation->UnLock();
        UnLock();
    });
    presentation->SetInAutoSizeTextElements(true);
    // Declared after the unlock guard, so it runs first and the flag is cleared while the locks
    // are still held.
    TScopeExit leave([&] { presentation->SetInAutoSizeTextElements(false); });
    bool result = false;
    {
        TUpdateBracket controllerBracket(*controller);
        TUpdateBracket presentationBracket(*presentation);
        TUpdateBracket slideBracket(*this);
        // In a theme presentation, or on a slide without a master, each element is fitted on its
        // own.
        const bool grouped = !presentation->IsThemeType() && FMasterSlide;
        for (int32_t i = 0; i < FElementList->Count(); ++i) {
            TktSlideElement& element = *FElementList->Get(i);
            if (!element.HasText())
                continue;
            const int64_t revision = MarginRevision(element);
            // UpdateTextStyles stands first so that it runs for each text element, even when the
            // margin revision alone would call for a new fit.
            if (!UpdateTextStyles(element) && element.FLastMarginRevision == revision)
                continue;
            element.FLastMarginRevision = revision;
            bool changed = false;
            // An element that leaves its group may have been the one holding the scale down. If
            // scales were 0.5, 0.8 and 0.9 and the first leaves, the other two rise to 0.8.
            if (element.FWasNormalized && !Qualifies(element)) {
                items.clear();
                if (grouped) // the former group takes its scale without this element
                    changed = NormalizeTextGroup(element, *FMasterSlide, items);
            }
            element.FWasNormalized = false;
            if (!element.Hidden() && element.TextAutoSize() == TktElementTextAutoSize::tasText) {
                items.clear();
                items.push_back(std::make_unique<TktAutoSizeElementItem>(&element));
                if (element.NormalizeText() && grouped) {
                    element.FWasNormalized = true;
                    // The call stands before "|| changed" so that the fit still runs when the
                    // former group has already changed.
                    changed = NormalizeTextGroup(element, *FMasterSlide, items) || changed;
                } else {
                    changed = FitTextElements(items) || changed;
                }
            }
            element.FHasBeenAutoSized = true;
            // Outside edit mode the new scales are still stored, but the method returns false.
            if (changed && controller->DisplayMode() == TktPresentationDisplayMode::dmEdit) {
                MinMaxDimsChanged();
                result = true;
            }
        }
        // The brackets end in reverse order of opening, with the locks held and the flag still
        // set.
        slideBracket.End();
        presentationBracket.End();
        controllerBracket.End();
    }
    return result;
}

void TktSlide::DeleteObsoleteElements() {
    TUpdateBracket bracket(*this);
    FElementList->DeleteObsolete();
    bracket.End();
}

void TktPresentation::DeleteObsoleteElements() {
    TScopedLock<TktPresentation> lock(*this);
    const int32_t count = VisibleSlideCount();
    // The list's size is read again at each step, so the index stays in range if the list becomes
    // shorter than the count taken at the start.
    for (int32_t i = 0; i < count && i < FSlideList->Count(); ++i)
        FSlideList->Get(i)->DeleteObsoleteElements();
}

// Writes the slide's state as one object with its keys in alphabetical order. Title, Content and
// Style come from GetMainText, not from fields.
void TktSlide::InspectProps(IInspectWriter& Writer) {
    std::u16string title, content;
    int32_t style = 0;
    GetMainText(title, content, style);
    const auto text = [](const std::u16string& S) { return std::u16string_view(S); };
    Writer.BeginObject(u"").Prop(u"BookMarkValid", FBookMarkValid);
    Writer.BeginList(u"CheckForChangeSections");
    for (const std::u16string& section : FCheckForChangeSections)
        Writer.Value(text(section));
    Writer.EndList()
        .Prop(u"Content", text(content))
        .Prop(u"Destroying", FDestroying)
        .Prop(u"Duration", FDuration)
        .Prop(u"FirstSlide", FFirstSlide)
        .Prop(u"ForceBookMark", FForceBookMark)
        .Prop(u"ForcePrepare", FForcePrepare)
        .Prop(u"Hidden", FHidden)
        .Prop(u"InDuplicateText", FInDuplicateText)
        .Prop(u"IsModifiedTheme", FIsModifiedTheme)
        .Prop(u"LayoutFlag", FLayoutFlag)
        .Prop(u"LayoutRev", FLayoutRev)
        .Prop(u"LockPaintCount", FLockPaintCount.load())
        .Prop(u"MaintainSpacing", FMaintainSpacing);
    Writer.BeginObject(u"MasterSlide");
    // Only the master's UID is written, which keeps the dump from descending into another slide;
    // without a master the object stays empty.
    if (FMasterSlide)
        Writer.Prop(u"UID", text(FMasterSlide->UID()));
    Writer.EndObject()
        .Prop(u"PlayBackBookMark", FPlayBackBookMark)
        .Prop(u"Progress", FProgress)
        .Prop(u"Resetting", false)
        .Prop(u"RowID", FRowID)
        .Prop(u"Selected", FSelected)
        .Prop(u"Showing", FShowing)
        .Prop(u"SlideAdvanceStarted", FSlideAdvanceStarted)
        .Prop(u"SlideStartPosSet", FSlideStartPosSet)
        .Prop(u"SpoilLayoutRev", FSpoilLayoutRev)
        .Prop(u"SpoilThumbRev", FSpoilThumbRev)
        .Prop(u"Style", style);
    Writer.BeginObject(u"StyleProperties")
        .Prop(u"KeyCount", static_cast<int32_t>(FStyleProperties->Dictionary().size()))
        .EndObject();
    Writer.Prop(u"ThemeSlideUID", text(FThemeSlideUID))
        .Prop(u"ThumbDesiredRev", FThumbDesiredRev)
        .Prop(u"ThumbRev", FThumbRev)
        .Prop(u"Title", text(title))
        .Prop(u"UID", text(Fuid))
        .Prop(u"ViewPercent", static_cast<double>(FViewPercent))
        .Prop(u"WaitingForUserAction", FWaitingForUserAction)
        .Prop(u"WantFixThemeConnection", FWantFixThemeConnection)
        .Prop(u"WantFixThemeElements", FWantFixThemeElements)
        .Prop(u"WantGotoStart", FWantGotoStart)
        .EndObject();
}
