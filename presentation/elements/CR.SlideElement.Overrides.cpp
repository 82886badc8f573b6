// What an element takes over from its master element, its link to that master, resetting its
// style sections, and the template text styles of theme elements.
#include "presentation/elements/CR.SlideElements.h"

#include "base/core/KT.Exceptions.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.SlideElement.UndoRefs.h"
#include "presentation/elements/CR.StyleSections.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace {

// The override flags live in the style properties under this section, one key for each flag, so
// they travel with the properties when those are copied.
const std::u16string OverridesSection = u"Overrides";

// Flags in the order their keys are written.
struct TOverrideKey {
    TktMasterOverrideFlag Flag;
    const char16_t* Key;
};
// Reading and writing both go through this table. A bit whose flag has no row here is not stored
// and does not come back from MasterOverrides.
constexpr std::array<TOverrideKey, 6> OverrideKeys{{
    {TktMasterOverrideFlag::mofDims, u"mofDims"},
    {TktMasterOverrideFlag::mofBackground, u"mofBackground"},
    {TktMasterOverrideFlag::mofForeground, u"mofForeground"},
    {TktMasterOverrideFlag::mofShape, u"mofShape"},
    {TktMasterOverrideFlag::mofLayerOrder, u"mofLayerOrder"},
    {TktMasterOverrideFlag::mofText, u"mofText"},
}};

// Walks up the masters also stop when they return to their start, but a loop further up the chain
// would not be noticed that way. This limit ends it.
constexpr int32_t MaxMasterChain = 64;

// The 23 template text styles, in the order a reset runs through them.
constexpr std::array<int32_t, 23> TemplateTextStyles{0,   100, 101, 102, 103, 201, 202, 203,
                                                     300, 301, 302, 303, 304, 305, 306, 307,
                                                     308, 309, 400, 401, 402, 500, 600};

// The update brackets of show controller, presentation and slide, closed in reverse order.
class TResetUpdate {
public:
    // A null host is allowed: then neither bracket call is made.
    explicit TResetUpdate(IktElementHost* Host) : FHost(Host) {
        if (FHost)
            FHost->BeginStyleUpdate();
    }
    ~TResetUpdate() {
        if (FHost)
            FHost->EndStyleUpdate();
    }
    TResetUpdate(const TResetUpdate&) = delete;
    TResetUpdate& operator=(const TResetUpdate&) = delete;

private:
    IktElementHost* FHost;
};

class TSequence {
public:
    // Opens the sequence on one particular element. Only actions created through that same element
    // are covered, because the logging count is kept per element.
    TSequence(TktSlideElement& Element, bool Append, const std::u16string& Tag, const std::u16string& Caption)
        : FElement(Element) {
        FElement.BeginUndoSequence(Append, Tag, Caption);
    }
    ~TSequence() {
        try {
            FElement.EndUndoSequence();
        } catch (const std::exception& e) {
            ReportAndFree(e);
        }
    }
    TSequence(const TSequence&) = delete;
    TSequence& operator=(const TSequence&) = delete;

private:
    TktSlideElement& FElement;
};

// The target section is made and cleared even if the source has no overrides. An empty copy
// therefore stands for a state without overrides.
void CopySectionInto(TktPropertySet& Target, const char16_t* Key, TktPropertySet& Source) {
    TktPropertySet* copy = Target.Field(Key, true, TktFieldType::PropSet)->GetPropSet();
    copy->Clear();
    if (TktPropertyValue* section = Source.Field(OverridesSection);
        section && section->FieldType() == TktFieldType::PropSet)
        copy->Assign(section->GetPropSet());
}

// Style 101 gives "Text_Style_101". The digits and the sign from to_string are plain ASCII, so
// widening each char is exact.
std::u16string TextStyleSection(int32_t Style) {
    std::u16string name = u"Text_Style_";
    for (char c : std::to_string(Style))
        name += static_cast<char16_t>(c);
    return name;
}

} // namespace

// ---- overrides ----

TktMasterOverrides TktSlideElement::MasterOverrides() const {
    TktMasterOverrides result = 0;
    const TktPropertyValue* section = FStyleProperties->Field(OverridesSection);
    if (!section || section->FieldType() != TktFieldType::PropSet)
        return 0;
    // The cast is needed because GetPropSet is not available on a const value. The set is only
    // read here.
    TktPropertySet* keys = const_cast<TktPropertyValue*>(section)->GetPropSet();
    // A key counts by being there, whatever its value, so clearing a flag means removing its key
    // and not writing false.
    for (const auto& [flag, key] : OverrideKeys)
        if (keys->Contains(key))
            result |= MasterOverrideBit(flag);
    return result;
}

// Replaces the whole set of flags; it does not add to it. Use AddMasterOverride or
// RemoveMasterOverride to change one flag. The change is logged only inside an open undo sequence
// of this element.
void TktSlideElement::SetMasterOverrides(TktMasterOverrides Value) {
    std::shared_ptr<IktUndoActionPropSet> action;
    if (CreateUndoAction(u"se-setmasteroverride", u"Element Set Master Override", action))
        CopySectionInto(*action->GetPropSet(), u"se-ma-before", *FStyleProperties);
    // The section is dropped and then rebuilt from the bits, so no old key survives. With a Value
    // of 0 no section is left at all.
    FStyleProperties->Remove(OverridesSection);
    for (const auto& [flag, key] : OverrideKeys)
        if (Value & MasterOverrideBit(flag))
            FStyleProperties->Field(OverridesSection, key, true, TktFieldType::Boolean)->SetAsBoolean(true);
    if (action)
        CopySectionInto(*action->GetPropSet(), u"se-ma-after", *FStyleProperties);
}

bool TktSlideElement::IsMasterOverride(TktMasterOverrideFlag Flag) const {
    // The range is tested before a bit is made from the flag. As an unsigned number a negative
    // value is large and fails the test too.
    if (static_cast<uint32_t>(Flag) > 7)
        return false;
    return (MasterOverrides() & MasterOverrideBit(Flag)) != 0;
}

void TktSlideElement::AddMasterOverride(TktMasterOverrideFlag Flag, bool ForceLogging) {
    // The sequence is optional so that it opens only on request, yet lives to the end of the
    // method and also covers the section check. Without ForceLogging the change is logged only if
    // the caller has a sequence open.
    std::optional<TSequence> sequence;
    if (ForceLogging)
        sequence.emplace(*this, true, u"se-setmasteroverride", u"Element Set Master Override");
    IktElementHost* host = Host();
    const bool loading = host && host->PresentationLoading();
    // The host gets the chance to save the theme before the override is written. During loading
    // the flags are only being restored, so neither this nor the section checks below run.
    if (host && !loading)
        host->SaveThemeIfNeeded();
    if (static_cast<uint32_t>(Flag) <= 7)
        SetMasterOverrides(MasterOverrides() | MasterOverrideBit(Flag));
    if (loading)
        return;
    using F = TktMasterOverrideFlag;
    switch (Flag) {
    case F::mofBackground:
        CheckSectionChanged(u"Background");
        break;
    case F::mofForeground:
        CheckSectionChanged(u"Foreground");
        break;
    case F::mofText:
        CheckSectionChanged(u"Text");
        break;
    case F::mofShape:
        CheckSectionChanged(u"Shape");
        break;
    // Dims and layer order have no section of their own; both are checked through "Element".
    case F::mofDims:
    case F::mofLayerOrder:
        CheckSectionChanged(u"Element");
        break;
    default:
        break;
    }
}

void TktSlideElement::RemoveMasterOverride(TktMasterOverrideFlag Flag) {
    const TktMasterOverrides current = MasterOverrides();
    // Writing only when the bit is set avoids an undo action for a change that changes nothing.
    if (current & MasterOverrideBit(Flag))
        SetMasterOverrides(current & static_cast<TktMasterOverrides>(~MasterOverrideBit(Flag)));
}

// Gathers the flags of this element and of the masters above it. If the element overrides its text
// and its master the dims, the result holds both.
TktMasterOverrides TktSlideElement::ResolvedMasterOverrides() const {
    TktMasterOverrides result = 0;
    const TktSlideElement* element = this;
    for (int32_t depth = 0; element && depth < MaxMasterChain; ++depth) {
        result |= element->MasterOverrides();
        const TktSlideElement* master = element->ResolveMasterElement(2);
        if (!master || master == element || master == this)
            break;
        element = master;
    }
    return result;
}

// ---- master link ----

void TktSlideElement::SetMasterElement(TktSlideElement* Value) {
    // Keeps both ends of the link in step: this element's master pointer and the master's list of
    // children. The old master lets go first, then the link is set, then the new master takes the
    // element in.
    if (Value == FMasterElement)
        return;
    TktSlideElement* old = FMasterElement;
    if (FMasterElement)
        FMasterElement->RemoveChild(this);
    // An element cannot be its own master. RemoveChild has already cleared the old link, so
    // passing the element itself leaves it without a master.
    if (Value != this) {
        TSequence sequence(*this, false, u"se-set-master-element-low", u"(set master element low)");
        std::shared_ptr<IktUndoActionPropSet> action;
        if (CreateUndoAction(u"se-set-master-element-low", u"(set master element low)", action)) {
            SetUndoElementRef(*action, u"old-master-element", old);
            SetUndoElementRef(*action, u"new-master-element", Value);
        }
        FMasterElement = Value;
    }
    if (FMasterElement)
        FMasterElement->AddChild(this);
}

void TktSlideElement::RemoveChild(TktSlideElement* Child) {
    // A child being destroyed is not logged, as the action would refer to an element that is going
    // away. It is still taken off the list below.
    if (!Child->FDestroying) {
        TSequence sequence(*this, false, u"se-child-add-or-remove",
                           u"(add or remove child element from element)");
        std::shared_ptr<IktUndoActionPropSet> action;
        if (CreateUndoAction(u"se-child-add-or-remove", u"(add or remove child element from element)",
                             action)) {
            action->GetPropSet()->SetPropertyValue(u"element-removed", TktFieldType::Boolean, TVariant(true));
            SetUndoElementRef(*action, u"child-element", Child);
        }
    }
    std::erase(FChildElements, Child);
    // The child's pointer is cleared only if it still points here, so a link already made to
    // another master is not lost.
    if (Child->FMasterElement == this)
        Child->FMasterElement = nullptr;
}

void TktSlideElement::AddChild(TktSlideElement* Child) {
    {
        TSequence sequence(*this, false, u"se-child-add-or-remove",
                           u"(add or remove child element from element)");
        std::shared_ptr<IktUndoActionPropSet> action;
        if (CreateUndoAction(u"se-child-add-or-remove", u"(add or remove child element from element)",
                             action)) {
            action->GetPropSet()->SetPropertyValue(u"element-removed", TktFieldType::Boolean,
                                                   TVariant(false));
            SetUndoElementRef(*action, u"child-element", Child);
        }
    }
    // Adding a child twice keeps a single entry, so notices reach it once. The pointer is set in
    // either case.
    if (std::find(FChildElements.begin(), FChildElements.end(), Child) == FChildElements.end())
        FChildElements.push_back(Child);
    Child->FMasterElement = this;
}

// ---- copying ----

void TktSlideElement::AssignFlattenedStyleProperties(const TktSlideElement& Src) {
    // The own values are cleared first, so Src must be another element. Assign makes sure of this
    // by returning early when both are the same.
    FStyleProperties->Clear();
    const TktSlideElement* source = &Src;
    for (int32_t depth = 0; source && depth < MaxMasterChain; ++depth) {
        // Merging starts at Src and goes up through the masters, and values already present stay.
        // If Src and its master both set a value, the one from Src is kept.
        FStyleProperties->Merge(source->FStyleProperties.get(), false); // the nearest value wins
        const TktSlideElement* master = source->ResolveMasterElement(2);
        if (!master || master == source || master == &Src)
            break;
        source = master;
    }
}

// ---- resetting ----

void TktSlideElement::ResetStyleProperties(const std::u16string& Section) {
    // "Text_Styles" names a group and not a section. It is spread over the template styles, each
    // reset, logged and announced by a call of its own.
    if (Section == u"Text_Styles") {
        for (int32_t style : TemplateTextStyles)
            ResetStyleProperties(TextStyleSection(style));
        return;
    }
    // Logged around the change so that undo brings the own values back.
    LogSectionProperties(Section, true);
    FStyleProperties->Remove(Section);
    LogSectionProperties(Section, false);
    // The second log reads the section through OwnSectionOf, which can put an empty one back after
    // the removal. It is taken out again so that no empty section stays behind.
    if (SectionIsEmpty(*FStyleProperties, Section))
        FStyleProperties->Remove(Section);
    Changed();
}

// One update bracket spans all the sections. No undo sequence is opened here, so the resets can be
// undone only if the caller has one open on this element.
void TktSlideElement::ResetStyleSections(const std::vector<const char16_t*>& Sections) {
    TResetUpdate update(Host());
    for (const char16_t* section : Sections)
        ResetStyleProperties(section);
}

void TktSlideElement::ResetElement(bool CheckThemeRestore) {
    IktElementHost* host = Host();
    {
        // The inner scope ends the undo sequence and then the update bracket before the element is
        // unprepared and the host looks at the theme.
        TResetUpdate update(host);
        TSequence sequence(*this, false, u"se-reset-element", u"Reset Element");
        // "Overrides" is not among the sections, so the element keeps its master override flags
        // through a reset.
        for (const char16_t* section :
             {u"Border", u"Stroke", u"Shadow", u"Reflection", u"Text", u"Text_Format", u"Text_Margins",
              u"Text_Layout", u"Text_Styles", u"Shape", u"Element", u"Background", u"Foreground"})
            ResetStyleProperties(section);
    }
    UnPrepared();
    if (CheckThemeRestore && host)
        host->RestoreThemeIfNotModifed();
}

void TktSlideElement::ResetStaticElement() {
    IktElementHost* host = Host();
    // Decided once, so that the normal end and the catch block close the bracket only if it was
    // opened.
    const bool bracket = host && host->ShowController();
    if (bracket)
        host->BeginControllerUpdate();
    try {
        // The resets raise change notices, which may alter the child list; a copy keeps the loop
        // valid.
        for (TktSlideElement* child : std::vector<TktSlideElement*>(FChildElements)) {
            // The theme check is turned off for the children, so a reset of many does not ask the
            // host about the theme each time.
            child->ResetElement(false);
            // What a copy from the master takes: the dims (unless the child keeps its own) and
            // the layers' resources.
            if (!child->IsMasterOverride(TktMasterOverrideFlag::mofDims) && child->FDims != FDims) {
                child->FDims = FDims;
                child->DimsChanged();
            }
            // The second argument marks the source as the child's master, as Assign does with its
            // fromMaster value.
            child->AssignResources(*this, true);
        }
    } catch (...) {
        if (bracket)
            host->EndControllerUpdate();
        throw;
    }
    if (bracket)
        host->EndControllerUpdate();
}

// ---- template text styles ----

int32_t TktSlideElement::ResolveTemplateStyle(int32_t ListLevel, int32_t ParaStyle,
                                              int32_t TemplateStyle) const {
    // Only theme elements are mapped to a fixed template style. Others get the style they asked
    // for, unchanged.
    if (!IsThemeType())
        return TemplateStyle;
    using S = TktSlideElementStyleType;
    switch (ElementStyleType()) {
    case S::estPresentation:
        // Levels 1 to 7 give styles 303 to 309. Level 0, or 8 and above, falls back to 302.
        return ListLevel >= 1 && ListLevel <= 7 ? 302 + ListLevel : 302;
    case S::estSong:
        return ParaStyle == 102 ? 102 : 101;
    case S::estScripture:
        // The paragraph style is looked at first: 202 wins over any template style. Otherwise only
        // 201 and 203 pass, so a template style of 202 without that paragraph style becomes 201.
        if (ParaStyle == 202)
            return 202;
        return TemplateStyle == 201 || TemplateStyle == 203 ? TemplateStyle : 201;
    case S::estTitle:
        return 300;
    case S::estSubTitle:
        return 301;
    case S::estCopyright:
        return 103;
    case S::estFoldBackNextItem:
        return 400;
    case S::estFoldBackClock:
        return 401;
    case S::estFoldBackSI:
        return 402;
    case S::estNurseryAlert:
        return 500;
    case S::estMessageAlert:
        return 600;
    default:
        return TemplateStyle;
    }
}

// ---- copying ----

void TktSlideElement::Assign(const TktSlideElement& Src, TktPresentationAssignFlags Flags) {
    if (&Src == this)
        return;
    const auto has = [Flags](TktPresentationAssignFlag F) { return (Flags & AssignFlag(F)) != 0; };
    const bool fromMaster = has(TktPresentationAssignFlag::patFromMaster);
    const bool flatten = has(TktPresentationAssignFlag::patFlatten);
    SetUID(Src.Fuid);
    // A copy from the master takes over only the UID, the dims and the resources. The element's
    // type, style properties, overrides, selection and mute state stay its own.
    if (!fromMaster) {
        FElementType = Src.FElementType;
        FElementStyleType = Src.FElementStyleType;
        FFromMaster = flatten ? false : Src.FFromMaster;
        if (flatten) {
            // The flags of the whole chain are collected from Src and written last, so they
            // replace whatever override keys the merged properties brought along.
            const TktMasterOverrides resolved = Src.ResolvedMasterOverrides();
            AssignFlattenedStyleProperties(Src);
            SetMasterOverrides(resolved);
        } else {
            const TktMasterOverrides own = Src.MasterOverrides();
            FStyleProperties->Assign(Src.FStyleProperties.get());
            SetMasterOverrides(own);
        }
        IktElementHost* host = Host();
        // The selection is copied on request, or when the host has a show controller and is in
        // edit mode. Otherwise this element's own selection stays.
        if (has(TktPresentationAssignFlag::patSelectionCopy) ||
            (host && host->ShowController() && host->EditMode()))
            FSelected = Src.FSelected;
        SetInternalMute(Src.InternalMute());
        if (HasPainters() && Src.HasPainters())
            for (auto type : {TktElementPainterType::eptBackground, TktElementPainterType::eptForeground})
                Painter(type).SetMatchedUID(Src.Painter(type).MatchedUID());
    }
    // A flattened copy needs no master, so it takes the dims Src shows, its master's included.
    const TktElementDims srcDims = flatten ? Src.Dims() : Src.FDims;
    // From a master, an element with the mofDims override keeps its dims unless the copy is
    // flattened. Equal dims are not assigned, which spares the dims notice and its walk through
    // the children.
    if ((!fromMaster || !IsMasterOverride(TktMasterOverrideFlag::mofDims) || flatten) && FDims != srcDims) {
        FDims = srcDims;
        DimsChanged();
    }
    AssignResources(Src, fromMaster);
}

// Fills gaps in this element from Src: style values already here stay. Type, UID and mute state
// are taken from Src regardless.
void TktSlideElement::Merge(const TktSlideElement& Src) {
    if (&Src == this)
        return;
    // The union is taken before the style properties are merged and written back after it, so the
    // flags of both elements hold in the end.
    const TktMasterOverrides overrides = MasterOverrides() | Src.MasterOverrides();
    FElementType = Src.FElementType;
    FFromMaster = Src.FFromMaster;
    SetUID(Src.Fuid);
    FElementStyleType = Src.FElementStyleType;
    FStyleProperties->Merge(Src.FStyleProperties.get(), false);
    IktElementHost* host = Host();
    if (host && host->ShowController() && host->EditMode())
        FSelected = Src.FSelected;
    // The dims are replaced only without a mofDims override, read here from the properties as they
    // stand after the merge.
    if (!IsMasterOverride(TktMasterOverrideFlag::mofDims))
        FDims = Src.FDims;
    SetMasterOverrides(overrides);
    SetInternalMute(Src.InternalMute());
    // The notice goes out even if the dims stayed the same, unlike in Assign.
    DimsChanged();
    if (!HasPainters() || !Src.HasPainters())
        return;
    for (auto type : {TktElementPainterType::eptBackground, TktElementPainterType::eptForeground,
                      TktElementPainterType::eptShape}) {
        // A layer the user changed on this element keeps its own resource.
        if (!FStyleProperties->Contains(Painter(type).SectionName(), u"@mofChanged"))
            Painter(type).AssignResource(Src.Painter(type).Resource(), false);
    }
}
