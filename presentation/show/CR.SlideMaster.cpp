#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/elements/CR.StyleSections.h"
#include "presentation/elements/CR.ThemeElements.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationLook.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideList.h"
#include "presentation/show/CR.SlideUndoRecords.h"

#include <bit>
#include <optional>

namespace {

// The update brackets of the controller (when there is one) and of the slide.
class TSlideBrackets {
public:
    explicit TSlideBrackets(TktSlide& Slide) {
        if (TktShowController* controller = Slide.ShowController())
            FController.emplace(*controller);
        FSlide.emplace(Slide);
    }
    ~TSlideBrackets() {
        FSlide.reset();
        FController.reset();
    }
    TSlideBrackets(const TSlideBrackets&) = delete;
    TSlideBrackets& operator=(const TSlideBrackets&) = delete;

private:
    std::optional<TUpdateBracket> FController, FSlide;
};

// A copy between two slides: both controllers locked as a pair, a load bracket on the target's
// presentation and an update bracket on the target, left in reverse order.
class TSlideCopyScope {
public:
    TSlideCopyScope(TktSlide& Target, TktSlide& Src)
        : FPair(LockShowControllerPair(Target.ShowController(), Src.ShowController())),
          FPresentation(Target.Presentation()) {
        if (FPresentation)
            FPresentation->BeginLoad();
        Target.BeginUpdate();
        FTarget = &Target;
    }
    ~TSlideCopyScope() {
        FTarget->EndUpdate();
        if (FPresentation)
            FPresentation->EndLoad();
        UnLockShowControllerPair(FPair);
    }
    TSlideCopyScope(const TSlideCopyScope&) = delete;
    TSlideCopyScope& operator=(const TSlideCopyScope&) = delete;

private:
    TktShowControllerPair FPair;
    TktPresentation* FPresentation;
    TktSlide* FTarget = nullptr;
};

} // namespace

TktSlideElement* TktSlide::FindMasterElement(TktSlideElement* Element) const {
    if (!FMasterSlide)
        return nullptr;
    for (TktSlide* master = FMasterSlide; master; master = master->FMasterSlide) {
        if (TktSlideElement* found = master->FindElementByUID(Element->UID()))
            return found;
        if (!master->FMasterSlide || master->FMasterSlide->UID() != u"MASTER")
            break;
    }
    return nullptr;
}

void TktSlide::InsertMasterCopy(TktSlideElement* MasterElement, int32_t Index) {
    TktPresentation* presentation = Presentation();
    const bool themeOwner = presentation && (presentation->IsThemeType() || presentation->IsGlobal());
    if (themeOwner && LayoutFlagOfUID(MasterElement->UID()) != 0)
        return; // theme slides do not copy their master's theme elements
    TktSlideElement* copy = FElementList->CreateElement(MasterElement->ElementType(), Index);
    copy->Assign(*MasterElement);
    copy->FFromMaster = true;
    copy->SetMasterElement(MasterElement);
}

// Pass 1: every element finds its master element; stale copies from the master go.
void TktSlide::MatchElementsToMaster() {
    for (int32_t i = 0; i < FElementList->Count();) {
        TktSlideElement* element = FElementList->Get(i);
        TktSlideElement* master = FindMasterElement(element);
        if (master && master != element && master->UID() == element->UID()) {
            const bool fromOtherSlide =
                element->FFromMaster && master->Owner() && master->Owner() != &FMasterSlide->ElementList();
            if (fromOtherSlide) {
                FElementList->DeleteElement(i);
                continue;
            }
            const auto keep = element->MasterOverrides();
            const bool fromMaster = element->FFromMaster;
            element->Assign(*master);
            element->SetMasterOverrides(keep);
            element->FFromMaster = fromMaster;
        } else if (element->FFromMaster) {
            FElementList->DeleteElement(i);
            continue;
        }
        element->SetMasterElement(master);
        ++i;
    }
}

// Pass 2: master elements without a counterpart come in, and the master's order is restored.
void TktSlide::BringInMasterElements() {
    TktSlideElementList& masterList = FMasterSlide->ElementList();
    const auto linkedFrom = [this](int32_t Start, TktSlideElement* Master) {
        for (int32_t n = std::max(Start, 0); n < FElementList->Count(); ++n)
            if (FElementList->Get(n)->MasterElement() == Master)
                return n;
        return -1;
    };
    int32_t k = 0;
    for (int32_t j = 0; j < masterList.Count(); ++j) {
        TktSlideElement* master = masterList.Get(j);
        int32_t last = -1;
        while (k < FElementList->Count()) {
            TktSlideElement* element = FElementList->Get(k);
            if (element->MasterElement() == master) {
                last = k++;
                continue;
            }
            if (element->IsMasterOverride(TktMasterOverrideFlag::mofLayerOrder)) {
                ++k;
                continue;
            }
            const int32_t n = linkedFrom(last + 1, master);
            if (n >= 0) {
                if (!FElementList->Get(n)->IsMasterOverride(TktMasterOverrideFlag::mofLayerOrder) && n > k) {
                    ReorderElementLow(n, k);
                    ++k;
                }
                last = n;
                continue;
            }
            if (last == -1) {
                const int32_t before = FElementList->Count();
                InsertMasterCopy(master, k);
                if (FElementList->Count() > before)
                    ++k;
            }
            break;
        }
        if (k >= FElementList->Count() && linkedFrom(last + 1, master) < 0 && last == -1) {
            InsertMasterCopy(master, -1);
            // Past the end still: the next master element's copy goes after this one.
            k = FElementList->Count();
        }
    }
}

void TktSlide::SetMasterSlide(TktSlide* Value) {
    FWantFixThemeElements = false;
    TktSlide* old = FMasterSlide;
    {
        TSlideBrackets brackets(*this);
        if (Value != old && old)
            old->RemoveChildSlide(this);
        SetMasterSlideLow(Value);
        if (FMasterSlide) {
            if (Value != old)
                FMasterSlide->AddChildSlide(this);
            MatchElementsToMaster();
            BringInMasterElements();
        }
        InvalidateTextStyles();
        TktPresentation* presentation = Presentation();
        if (presentation && !presentation->Loading() && Value != old && old && old->Presentation() &&
            !FDestroying)
            presentation->DeleteThemeIfNotUsed(old->Presentation());
    }
    FLayoutFlag = 0;
    TktPresentation* presentation = Presentation();
    if (presentation && presentation->InFixThemeConnection()) {
        for (TktSlide* child : FChildSlides->Items())
            child->FWantFixThemeElements = true;
    } else {
        FixThemeElements();
    }
}

void TktSlide::SetMasterSlideLow(TktSlide* Value) {
    if (Value == FMasterSlide)
        return;
    BeginUndo(false, TSlideUndoRecords::TSetMasterSlide::Name, u"(set master slide low)");
    TScopeExit end([this] { EndUndo(); });
    if (auto action = NewSlideAction(TSlideUndoRecords::TSetMasterSlide::Name, u"(set master slide low)"))
        TSlideUndoRecords::TSetMasterSlide::Record(*action, FMasterSlide, Value);
    FMasterSlide = Value;
}

void TktSlide::AddChildSlide(TktSlide* Slide) {
    LogChildAddOrRemove(Slide, false);
    if (FChildSlides->IndexOf(Slide) < 0)
        FChildSlides->Add(Slide);
    Slide->SetMasterSlideLow(this);
    Slide->SetThemeLow(Presentation());
    Slide->FThemeSlideUID = Fuid;
}

void TktSlide::RemoveChildSlide(TktSlide* Slide) {
    for (int32_t i = 0; i < Slide->ElementCount(); ++i)
        Slide->Elements(i)->SetMasterElement(nullptr);
    LogChildAddOrRemove(Slide, true);
    FChildSlides->Extract(Slide);
    Slide->SetMasterSlideLow(nullptr);
    Slide->SetThemeLow(nullptr);
}

void TktSlide::FixThemeElements() {
    TktPresentation* presentation = Presentation();
    if (presentation && presentation->Destroying())
        return;
    for (TktSlide* child : std::vector<TktSlide*>(FChildSlides->Items()))
        child->SetMasterSlide(child->FMasterSlide);
}

void TktSlide::SetTheme(TktPresentation* Value) {
    if (Value == FTheme)
        return;
    SetThemeLow(Value);
    FixThemeConnection(true);
}

void TktSlide::SetThemeSlideUID(const std::u16string& Value) {
    if (Value == FThemeSlideUID)
        return;
    FThemeSlideUID = Value;
    FixThemeConnection(true);
}

void TktSlide::SetThemeLow(TktPresentation* Value) {
    if (Value == FTheme)
        return;
    if (Value) {
        Value->IncSlideThemeSetCount();
        if (Value->UndoStack() && Value->UndoStack() != UndoStack())
            InitUndoStackInfo(Value->UndoStack());
    }
    BeginUndo(false, TSlideUndoRecords::TSetTheme::Name, u"(set theme low, slide)");
    TScopeExit end([this] { EndUndo(); });
    if (FTheme)
        FTheme->RemoveChildSlide(this);
    if (auto action = NewSlideAction(TSlideUndoRecords::TSetTheme::Name, u"(set theme low, slide)"))
        TSlideUndoRecords::TSetTheme::Record(*action, FTheme, Value,
                                             Value && Value->SlideThemeSetCount() == 1);
    FTheme = Value;
    if (Value)
        Value->AddChildSlide(this);
}

void TktSlide::FixThemeConnection(bool CheckLock) {
    FWantFixThemeConnection = true;
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return;
    if (CheckLock && presentation->IsUpdating()) {
        if (!presentation->IsUpdateFlagSet(PresentationFlags::ThemeConnection))
            presentation->AddUpdateFlag(PresentationFlags::ThemeConnectionSlides);
        return;
    }
    FixThemeConnectionLow();
}

void TktSlide::FixThemeConnectionLow() {
    RemoveUpdateFlag(SlideFlags::ThemeConnection);
    FWantFixThemeConnection = false;
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return;
    TktPresentation* theme = FTheme;
    if (!theme) {
        if (presentation->IsThemeType()) {
            if (FThemeSlideUID == u"MASTER" && Fuid != u"MASTER" && presentation->FindSlideByUID(u"MASTER"))
                theme = presentation;
            else if (presentation->IsGlobal())
                return;
            else
                theme = presentation->GlobalTheme();
        } else if (!presentation->NoThemeToFind()) {
            theme = presentation->NearestTheme(SlideNo() - 1);
        }
    }
    if (!theme)
        return;
    if (TktSlide* master = FindMasterSlide(theme, FThemeSlideUID)) {
        SetThemeLow(master->Presentation());
        SetMasterSlide(master);
    } else {
        SetThemeLow(nullptr);
        SetMasterSlide(nullptr);
        InvalidateTextStyles();
    }
}

TktSlide* TktSlide::FindMasterSlide(TktPresentation* Theme, const std::u16string& ThemeSlideUID) {
    if (!Theme)
        return nullptr;
    TktPresentation* own = Presentation();
    TktSlideList& slides = Theme->SlideList();
    if (Theme->IsGlobal()) {
        std::u16string uid;
        switch (own ? own->PresentationType() : TPresentationKind::None) {
        case TPresentationKind::Song:
        case TPresentationKind::SongTheme:
            uid = u"SONG";
            break;
        case TPresentationKind::Scripture:
        case TPresentationKind::ScriptureTheme:
            uid = u"SCRIPTURE";
            break;
        case TPresentationKind::Presentation:
        case TPresentationKind::PresentationTheme:
            uid = u"PRESENTATION";
            break;
        default:
            break;
        }
        if (uid.empty() && own && own->DisplayType() != TktPresentationDisplayType::dtMain &&
            (IsStandAlonePresentationKind(own->PresentationType()) ||
             own->PresentationType() == TPresentationKind::PowerPoint))
            uid = u"PRESENTATION";
        if (!uid.empty())
            return slides.FindSlideByUID(uid);
        TktSlide* same = slides.FindSlideByUID(Fuid);
        return same && same != this ? same : slides.FindSlideByUID(u"MASTER");
    }
    const int32_t visible = slides.VisibleCount();
    if (ThemeSlideUID != u"MASTER" || visible <= 1 || Theme == own)
        if (TktSlide* named = slides.FindSlideByUID(ThemeSlideUID); named && named != this)
            return named;
    if (visible == 1 && slides.Count() > 0 && slides.Get(0) != this)
        return slides.Get(0);
    const int32_t ownFlag = LayoutFlag();
    TktSlide* best = nullptr;
    int32_t bestBits = 0;
    for (TktSlide* slide : slides.Items()) {
        if (slide == this || slide->UID() == u"MASTER" || slide->Hidden())
            continue;
        const int32_t flag = slide->LayoutFlag();
        if (flag == ownFlag)
            return slide;
        const int32_t bits = std::popcount(static_cast<uint32_t>(flag & ownFlag));
        if (bits > bestBits) {
            best = slide;
            bestBits = bits;
        }
    }
    return best;
}

TktSlide* TktSlide::GetBackupSlide() {
    TktPresentation* presentation = Presentation();
    return presentation ? presentation->SlideList().FindSlideByUID(u"$" + Fuid) : nullptr;
}

void TktSlide::SaveThemeIfNeeded() {
    TktPresentation* presentation = Presentation();
    if (!presentation || !presentation->IsThemeEdit() || presentation->IsGlobal() ||
        presentation->IsThemeEditor() || FIsModifiedTheme || IsBackup())
        return;
    // Undo and redo put back what was there; a backup made on the way would outlive them.
    if (UndoLogState().ProcessingUndoAction() || (UndoStack() && UndoStack()->ProcessingActions()))
        return;
    TktSlide* backup = presentation->CreateSlide();
    backup->Assign(this, 0, u"$" + Fuid, AssignFlag(TktPresentationAssignFlag::patWantTheme));
    backup->SetHidden(true);
    const int64_t newRowID = NextTempRowID();
    using TSave = TSlideUndoRecords::TSaveTheme;
    if (auto action = NewSlideAction(TSave::Name, TSave::Name)) // the caption is the name
        TSave::Record(*action, FRowID, newRowID);
    FRowID = newRowID;
    FIsModifiedTheme = true;
    ClearChangedFlag();
}

bool TktSlide::RestoreThemeIfNotModifed() {
    TktPresentation* presentation = Presentation();
    if (!presentation || !presentation->IsThemeEdit() || !FIsModifiedTheme)
        return false;
    int32_t levels = 0;
    for (const std::u16string& section : PropertyKeys(*FStyleProperties))
        levels |= GetStylePropertySetLevel(section);
    if (levels & Level())
        return false;
    return RestoreThemeIfNeeded();
}

bool TktSlide::RestoreThemeIfNeeded() {
    TktPresentation* presentation = Presentation();
    if (!presentation || !presentation->IsThemeEdit() || presentation->IsGlobal() || !FIsModifiedTheme)
        return false;
    TktSlide* backup = GetBackupSlide();
    if (!backup)
        return false;
    TScopedLock<TktPresentation> lock(*presentation);
    presentation->BeginLoad();
    TScopeExit endLoad([presentation] { presentation->EndLoad(); });
    bool logged = false;
    {
        using TRestore = TSlideUndoRecords::TRestoreTheme;
        BeginUndo(false, TRestore::Name, TRestore::Name); // the caption is the name
        TScopeExit end([this] { EndUndo(); });
        if (auto action = NewSlideAction(TRestore::Name, TRestore::Name)) {
            TRestore::Record(*action, FRowID, backup->RowID());
            logged = true;
        }
    }
    const std::u16string uid = Fuid;
    Assign(backup, 0, uid, AssignFlag(TktPresentationAssignFlag::patWantTheme));
    FHidden = false;
    FIsModifiedTheme = false;
    if (logged)
        presentation->DeleteSlide(presentation->SlideList().IndexOf(backup));
    else
        presentation->RemoveSlide(backup);
    Changed();
    return true;
}

void TktSlide::Assign(TktSlide* Src, int64_t NewRowID, const std::u16string& NewUID,
                      TktPresentationAssignFlags Flags) {
    if (Src == this)
        return;
    TktPresentation* presentation = Presentation();
    TktPresentation* srcPresentation = Src->Presentation();
    TSlideCopyScope scope(*this, *Src);
    TElementListLogPause pause(*FElementList);
    if (presentation && srcPresentation && presentation->DisplayType() != srcPresentation->DisplayType())
        Flags &=
            static_cast<TktPresentationAssignFlags>(~AssignFlag(TktPresentationAssignFlag::patWantTheme));
    LogAllProperties(true);
    ClearElementsLow();
    FRowID = NewRowID != 0 ? NewRowID : Src->FRowID;
    FTitle = Src->FTitle;
    Fuid = NewUID.empty() ? Src->Fuid : NewUID;
    FLayoutRev = Src->LayoutRev();
    FHidden = Src->FHidden;
    SetThemeLow(nullptr);
    FThemeSlideUID = Src->FThemeSlideUID;
    FIsModifiedTheme = Src->FIsModifiedTheme;
    FSelected = Src->FSelected;
    const bool wantTheme = Flags & AssignFlag(TktPresentationAssignFlag::patWantTheme);
    TktSlide* master = nullptr;
    if (wantTheme && presentation && srcPresentation &&
        presentation->TopPresentation() == srcPresentation->TopPresentation())
        master = Src->FMasterSlide;
    FStyleProperties->Assign(Src->FStyleProperties.get());
    FThumbRev = Src->FThumbRev;
    FThumbDesiredRev = Src->ThumbDesiredRev();
    // The background and audio elements were made anew; the source's own replace them.
    FElementList->Clear();
    std::u16string themeSlideUID = Src->FThemeSlideUID;
    CopyElementsForOutput(Src, Flags, themeSlideUID);
    if (wantTheme && Src->FTheme && presentation)
        SetThemeLow(Src->FTheme == srcPresentation && presentation->UID() == srcPresentation->UID()
                        ? presentation
                        : presentation->ThemeLike(Src->FTheme, true));
    if (!master && Src->FMasterSlide && FTheme)
        master = FTheme->FindSlideByUID(Src->FMasterSlide->UID());
    if (!FTheme)
        FixThemeConnection(true);
    if (themeSlideUID != FThemeSlideUID)
        SetThemeSlideUID(themeSlideUID);
    if (master) {
        SetMasterSlide(master);
        RemoveUpdateFlag(SlideFlags::ThemeConnection);
    }
    LogAllProperties(false);
}

// ---- Copies for the fold-back and alternate outputs -------------------------------------------

namespace {

// The sections an output copy takes from its own output's theme instead.
const std::vector<const char16_t*> OutputCopySections = {
    u"Border",       u"Stroke",      u"Shadow",      u"Reflection", u"Text",   u"Text_Format",
    u"Text_Margins", u"Text_Layout", u"Text_Styles", u"Shape",      u"Element"};

constexpr TktElementDims WholeSlide{0, 0, 1, 1};

bool IsLiveOnlyElement(const TktSlideElement& E) {
    return E.ElementType() == TktSlideElementType::etPowerPoint ||
           E.ElementType() == TktSlideElementType::etWeb;
}

bool IsPictureResource(const TktShowResource* Resource) {
    if (!Resource)
        return false;
    const auto type = Resource->ResourceType();
    return type == TktShowResourceType::rtVideo || type == TktShowResourceType::rtImage ||
           type == TktShowResourceType::rtFeed || type == TktShowResourceType::rtDVD;
}

// The painter shows what this output is set to show: plain media with Show_Background, playable
// ones with Show_Foreground.
bool PainterShown(const TktElementPainter& Painter, const TcrPresentationLookRec& Options) {
    return Painter.Interactive() ? Options.Show_Foreground : Options.Show_Background;
}

// An output copy shows its text in the output's own text styles: every attribute but the list
// styles goes back to its default.
void ResetTextAttributes(TktSlideElement& Copy) {
    if (auto* text = dynamic_cast<TktTextResource*>(Copy.ForegroundResource()))
        text->SetAttribute(TaeAttributeVar::avEverythingExceptListStyles,
                           static_cast<int32_t>(TaeToggleStyleState::tssDefault));
}

} // namespace

void TktSlide::CopyElementsForOutput(TktSlide* Src, TktPresentationAssignFlags Flags,
                                     std::u16string& ThemeSlideUID) {
    TktPresentation* presentation = Presentation();
    TktPresentation* srcPresentation = Src->Presentation();
    const auto type = presentation ? presentation->DisplayType() : TktPresentationDisplayType::dtMain;
    const bool outputCopy =
        (type == TktPresentationDisplayType::dtFoldBack || type == TktPresentationDisplayType::dtAltOutput) &&
        !presentation->IsTheme() && !(srcPresentation && srcPresentation->IsTheme());
    if (!outputCopy) {
        for (int32_t i = 0; i < Src->ElementCount(); ++i) {
            TktSlideElement* source = Src->Elements(i);
            FElementList->CreateElement(source->ElementType())->Assign(*source);
        }
        (void)Flags;
        return;
    }
    const TPresentationKind kind = presentation->PresentationType();
    const bool liveKind = kind == TPresentationKind::PowerPoint || kind == TPresentationKind::Web;
    if (type == TktPresentationDisplayType::dtAltOutput) {
        if (liveKind) {
            CopyMediaElements(Src, {});
            AddTargetElement(u"ALT_TARGET", TktSlideElementStyleType::estNone);
        } else {
            CopyAltOutputElements(Src);
        }
        return;
    }
    const TPresentationKind srcKind =
        srcPresentation ? srcPresentation->PresentationType() : TPresentationKind::None;
    if (srcKind == TPresentationKind::Song || srcKind == TPresentationKind::Scripture) {
        CopyFoldBackText(Src, u"TITLE", true);
        if (!CopyFoldBackText(Src, srcPresentation->ContentUID(), false) &&
            srcKind == TPresentationKind::Song)
            CopyFoldBackText(Src, u"CONTENT_SCRIPTURE", false);
    } else {
        const std::vector<std::u16string> texts = {u"TITLE", u"SUBTITLE", u"CONTENT_PRESENTATION",
                                                   u"CONTENT_SONG", u"CONTENT_SCRIPTURE"};
        for (const std::u16string& uid : texts)
            CopyFoldBackText(Src, uid, true);
        ThemeSlideUID = u"PRESENTATION";
        if (liveKind)
            CopyMediaElements(Src, texts);
        AddTargetElement(u"FOLDBACK_TARGET", TktSlideElementStyleType::estFoldBack);
    }
    CreateFoldBackResources();
}

void TktSlide::CopyMediaElements(TktSlide* Src, const std::vector<std::u16string>& Except) {
    for (int32_t i = 0; i < Src->ElementCount(); ++i) {
        TktSlideElement* source = Src->Elements(i);
        if (IsLiveOnlyElement(*source) ||
            std::find(Except.begin(), Except.end(), source->UID()) != Except.end())
            continue;
        TktSlideElement* copy = FElementList->CreateElement(source->ElementType());
        copy->Assign(*source);
        if (copy->ElementType() == TktSlideElementType::etImage)
            copy->SetElementStyleType(TktSlideElementStyleType::estFoldBack);
    }
}

bool TktSlide::CopyFoldBackText(TktSlide* Src, const std::u16string& UID, bool Hide) {
    TktSlideElement* source = Src->FindElementByUID(UID);
    if (!source || (source->Hidden() && !Hide))
        return false;
    TktSlideElement* copy = FElementList->CreateElement(source->ElementType());
    copy->Assign(*source);
    copy->ResetStyleSections(OutputCopySections);
    copy->ResetStyleSections({u"Foreground"});
    copy->SetPositionLow(WholeSlide);
    copy->SetMasterOverrides(MasterOverrideBit(TktMasterOverrideFlag::mofText));
    copy->BackgroundPainter().ExtractResource();
    if (copy->TextAutoSize() == TktElementTextAutoSize::tasNone) {
        copy->SetTextAutoSize(TktElementTextAutoSize::tasText);
        copy->SetNormalizeText(false);
    }
    if (Hide) {
        copy->SetHidden(true);
        copy->FFromMaster = false;
    }
    ResetTextAttributes(*copy);
    return Hide || !copy->Hidden();
}

void TktSlide::AddTargetElement(const std::u16string& UID, TktSlideElementStyleType StyleType) {
    TktSlideElement* target = FElementList->CreateElement(TktSlideElementType::etFoldBackTarget, -1, UID);
    target->SetElementStyleType(StyleType);
    target->SetPositionLow(WholeSlide);
    target->AddMasterOverride(TktMasterOverrideFlag::mofBackground);
    target->AddMasterOverride(TktMasterOverrideFlag::mofForeground);
    target->BackgroundPainter().SetResource(
        TktPresentationsLoader::CreateBlackBars(*target, TktShowResourceType::rtFoldBackTarget));
    target->SetForegroundResource(
        TktPresentation::CreateResource(TktShowResourceType::rtFoldBackTarget, UID));
}

void TktSlide::CopyAltOutputElements(TktSlide* Src) {
    TktPresentation* srcPresentation = Src->Presentation();
    const TcrPresentationLookRec options = srcPresentation
                                               ? TcrPresentationLook::GetOptions(*srcPresentation, u"Alt")
                                               : TcrPresentationLookRec{};
    const bool standAlone =
        srcPresentation && IsStandAlonePresentationKind(srcPresentation->PresentationType());
    for (int32_t i = 0; i < Src->ElementCount(); ++i) {
        TktSlideElement* e = Src->Elements(i);
        if (GetThemeElementInfo(e->UID()).UID.empty() || e->Hidden() || IsLiveOnlyElement(*e))
            continue;
        const bool standAloneBackground = standAlone && e->UID() == u"BACKGROUND";
        const bool foregroundCounts = e->ForegroundResource() &&
                                      e->IsMasterOverride(TktMasterOverrideFlag::mofForeground) &&
                                      PainterShown(e->ForegroundPainter(), options);
        if (!foregroundCounts && !e->HasText() && !standAloneBackground)
            continue;
        TktSlideElement* copy = FElementList->CreateElement(e->ElementType());
        copy->Assign(*e);
        copy->ResetStyleSections(OutputCopySections);
        TktMasterOverrides overrides = 0;
        if (copy->HasText()) {
            ResetTextAttributes(*copy);
            overrides = MasterOverrideBit(TktMasterOverrideFlag::mofText);
        }
        if (foregroundCounts) {
            copy->ForegroundPainter().SetMatchedUID(e->ForegroundPainter().MatchedUID());
            overrides |= MasterOverrideBit(TktMasterOverrideFlag::mofForeground);
        } else if (standAloneBackground) {
            copy->ResetStyleSections({u"Foreground"});
            copy->ForegroundPainter().ExtractResource();
            overrides |= MasterOverrideBit(TktMasterOverrideFlag::mofForeground);
        }
        const bool keepBackground = e->BackgroundPainter().OwnResource() &&
                                    e->IsMasterOverride(TktMasterOverrideFlag::mofBackground) &&
                                    (IsPictureResource(copy->ForegroundPainter().Resource()) ||
                                     (e->HasText() && PainterShown(e->BackgroundPainter(), options)));
        if (keepBackground) {
            copy->BackgroundPainter().SetMatchedUID(e->BackgroundPainter().MatchedUID());
            overrides |= MasterOverrideBit(TktMasterOverrideFlag::mofBackground);
        } else {
            copy->ResetStyleSections({u"Background"});
            copy->BackgroundPainter().ExtractResource();
            if (standAloneBackground)
                overrides |= MasterOverrideBit(TktMasterOverrideFlag::mofBackground);
        }
        copy->SetMasterOverrides(overrides);
        copy->SetPositionLow(WholeSlide);
    }
}

void TktSlide::Merge(TktSlide* Src) {
    TktPresentation* presentation = Presentation();
    TSlideCopyScope scope(*this, *Src);
    FRowID = Src->FRowID;
    FTitle = Src->FTitle;
    Fuid = Src->Fuid;
    FLayoutRev = Src->LayoutRev();
    FHidden = Src->FHidden;
    SetThemeLow(nullptr);
    FThemeSlideUID = Src->FThemeSlideUID;
    FIsModifiedTheme = Src->FIsModifiedTheme;
    for (const char16_t* section :
         {u"TransitionIn", u"TransitionInBlack", u"TransitionInClear", u"TransitionInLogo"})
        if (TransitionUID(section) != Src->TransitionUID(section))
            ClearTransitionValues(section);
    FStyleProperties->Merge(Src->FStyleProperties.get(), false);
    for (int32_t i = 0; i < Src->ElementCount(); ++i) {
        TktSlideElement* source = Src->Elements(i);
        if (!FElementList->FindByUID(source->UID()))
            FElementList->CreateElement(source->ElementType())->Assign(*source);
    }
    for (int32_t i = 0; i < Src->ElementCount() && i < FElementList->Count(); ++i) {
        const int32_t at = FElementList->IndexOfUID(Src->Elements(i)->UID());
        if (at >= 0 && at != i)
            ReorderElementLow(at, i);
    }
    if (Src->FTheme && Src->FTheme != Src->Presentation() && presentation)
        SetThemeLow(presentation->ThemeLike(Src->FTheme, false));
    if (!FTheme)
        FixThemeConnection(true);
    SetThemeSlideUID(Src->FThemeSlideUID);
}
