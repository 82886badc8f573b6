#include "presentation/show/CR.Presentation.h"

#include "base/core/KT.DateUtils.h"
#include "base/core/KT.GUID.h"
#include "base/core/KT.Log.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "base/synchronization/KT.Sync.h"
#include "presentation/elements/CR.ThemeElements.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.PresentationUndoRecords.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideList.h"
#include "presentation/show/CR.UndoValues.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

// ---- Lifecycle --------------------------------------------------------------------------------

TktPresentation::TktPresentation(TktPresentationList* AOwner, TPresentationKind APresentationType) {
    Init(AOwner, static_cast<int32_t>(APresentationType));
}

std::shared_ptr<IktDPIHelper> TktPresentation::DPIHelper() {
    return TopPresentation()->FDPIHelper;
}

void TktPresentation::SetDPIHelper(std::shared_ptr<IktDPIHelper> Value) {
    if (TopPresentation() == this)
        FDPIHelper = std::move(Value);
}

TktPresentation::TktPresentation(TktPresentationList* AOwner, int32_t APresentationTypeOrd) {
    Init(AOwner, APresentationTypeOrd);
}

void TktPresentation::Init(TktPresentationList* AOwner, int32_t APresentationTypeOrd) {
    FPresentationType = APresentationTypeOrd;
    FLayoutRev = NextLayoutRevision();
    FThumbRev = FThumbDesiredRev = NextLayoutRevision();
    FModifiedDate = NowDateTime();
    FOwner = AOwner;
    // The controller's helper when the list has one; otherwise 96 DPI over a 640 x 480 output.
    FDPIHelper =
        ShowController() != nullptr ? ShowController()->DPIHelper() : std::make_shared<TktDPIHelper>();
    FSlideList = std::make_unique<TktSlideList>(this);
    FGlobals = std::make_unique<TktPropertySet>();
    FThemes = std::make_unique<TktPresentationList>(nullptr);
    FThemes->SetPresentation(this);
    Fuid = FGlobalUID = FRevUID = NewGUIDString();
    CalculateAspectDims();
    FThumbnail = TktBitmap::CreateBitmap(TktBitmapType::btGUI);
    if (AOwner) {
        TScopedLock<TktPresentationList> lock(*AOwner);
        AOwner->Add(this);
    }
    FPaintEvent = TktLazyEventObj::Create(false);
    FTokenData = std::make_unique<TktTokenData>();
    FTokenData->SetOnChange([this](TktTokenData&) { Invalidate(); });
}

TktPresentation::~TktPresentation() {
    FDestroying = true;
    TktShowController* controller = ShowController();
    FTokenData->SetOnChange(nullptr);
    Detach(); // every render state lets go, and a preparation of one of its slides is aborted
    WaitForPrepareHolds(controller);
    while (!FChildSlides.empty()) {
        TktSlide* child = FChildSlides.back();
        if (child->Theme() == this)
            child->SetThemeLow(nullptr); // takes it out of the list
        else
            FChildSlides.pop_back();
    }
    // Themes held by undo actions outlive this presentation; they no longer point back here.
    for (TktPresentation* theme : FUndoLimboListLow)
        theme->FUndoLimboListExt = nullptr;
    FUndoLimboListLow.clear();
    if (FUndoLimboListExt) {
        std::erase(*FUndoLimboListExt, this);
        FUndoLimboListExt = nullptr;
    }
    FSlideList->SetPresentation(nullptr);
    for (TktSlide* slide : FSlideList->Items())
        slide->FOwner = nullptr;
    FSlideList.reset();
    FThemes->SetPresentation(nullptr);
    FThemes.reset();
}

void TktPresentation::Detach() {
    if (TktShowController* controller = ShowController())
        controller->ForgetBookMarkOptionsPresentation(this);
    // Clears every render state holding one of its slides and lets go of the owner, under the
    // model lock: a preparation on the worker reads the owner meanwhile.
    if (FOwner)
        FOwner.load()->RemovePresentation(this);
}

namespace {

// A preparation returns within this bound even when a medium opens slowly.
constexpr int32_t PrepareHoldWaitMS = 20000;

} // namespace

void TktPresentation::AquirePrepareHold() {
    AquireDeleteLock();
    std::lock_guard lock(FPrepareHoldLock);
    ++FPrepareHolds;
}

void TktPresentation::ReleasePrepareHold() {
    ReleaseDeleteLock();
    // Last: a waiting destructor frees this presentation as soon as the lock is free.
    std::lock_guard lock(FPrepareHoldLock);
    --FPrepareHolds;
    FPrepareHoldsGone.notify_all();
}

void TktPresentation::WaitForPrepareHolds(TktShowController* Controller) {
    std::unique_lock lock(FPrepareHoldLock);
    if (FPrepareHolds == 0)
        return;
    lock.unlock();
    // The worker takes the model lock again before it lets go: this thread leaves it meanwhile.
    const int32_t depth = Controller ? Controller->LeaveLock() : 0;
    lock.lock();
    const bool gone = FPrepareHoldsGone.wait_for(lock, std::chrono::milliseconds(PrepareHoldWaitMS),
                                                 [this] { return FPrepareHolds == 0; });
    lock.unlock();
    if (Controller)
        Controller->RetakeLock(depth);
    if (!gone)
        KTLog::ErrorFmt(u"TktPresentation.Destroy",
                        u"the prepare worker still holds the presentation after %d ms", {PrepareHoldWaitMS});
}

// ---- Lock -------------------------------------------------------------------------------------

void TktPresentation::Lock() {
    if (TktShowController* controller = ShowController()) {
        controller->Lock();
        NoteHold(controller);
    }
}

void TktPresentation::UnLock() {
    // The controller locked is the one left, also when the presentation left it meanwhile (a
    // removal while another thread waited in Lock): the lock is never kept nor left twice.
    if (FHoldThread.load() != GetCurrentThreadId() || FHolds == 0)
        return;
    TktShowController* controller = FHeldController;
    if (--FHolds == 0) {
        FHeldController = nullptr;
        FHoldThread = 0;
    }
    controller->UnLock();
}

bool TktPresentation::TryLock() {
    TktShowController* controller = ShowController();
    if (!controller || !controller->TryLock())
        return false;
    NoteHold(controller);
    return true;
}

void TktPresentation::NoteHold(TktShowController* Controller) {
    if (FHolds > 0 && FHeldController != Controller) {
        // Moved to another controller inside a hold: the first one keeps being the one left.
        Controller->UnLock();
        FHeldController->Lock();
    }
    FHeldController = FHeldController ? FHeldController : Controller;
    ++FHolds;
    FHoldThread = GetCurrentThreadId();
}

bool TktPresentation::WaitForPaintEvent(uint32_t TimeOut) {
    return FPaintEvent->WaitForSet(static_cast<int32_t>(std::min<uint32_t>(TimeOut, INT32_MAX)));
}

// ---- Identity and kind ------------------------------------------------------------------------

TktPresentation* TktPresentation::TopPresentation() {
    TktPresentation* p = this;
    for (TktPresentationList* owner = p->FOwner.load(); owner && owner->Presentation();
         owner = p->FOwner.load())
        p = owner->Presentation();
    return p;
}

TPresentationKind TktPresentation::PresentationType() const {
    if (FPresentationType < 0 || FPresentationType > static_cast<int32_t>(TPresentationKind::Message))
        return TPresentationKind::None;
    return static_cast<TPresentationKind>(FPresentationType);
}

TcrPPTState TktPresentation::pptState() const {
    if (FpptState < 0 || FpptState > static_cast<int32_t>(TcrPPTState::Videos))
        return TcrPPTState::Videos;
    return static_cast<TcrPPTState>(FpptState);
}

int64_t TktPresentation::LayoutRev() {
    if (FSpoilLayoutRev) {
        FSpoilLayoutRev = false;
        FLayoutRev = NextLayoutRevision();
    }
    return FLayoutRev;
}

void TktPresentation::SetLayoutRev(int64_t Value) noexcept {
    FLayoutRev = Value;
    FSpoilLayoutRev = false;
}

int64_t TktPresentation::ThumbDesiredRev() {
    if (FSpoilThumbRev) {
        FSpoilThumbRev = false;
        FThumbDesiredRev = NextLayoutRevision();
    }
    return FThumbDesiredRev;
}

bool TktPresentation::IsThemeEditor() const {
    TktShowController* controller = ShowController();
    return controller && controller->ThemeEditor();
}

bool TktPresentation::IsThemeType() const {
    return IsThemePresentationKind(PresentationType());
}

int32_t TktPresentation::Level() const {
    if (!IsThemeEdit())
        return 1;
    return IsGlobal() ? 8 : 4;
}

std::u16string TktPresentation::ContentUID() const {
    return ContentUIDOfKind(PresentationType());
}

TktPresentationDisplayType TktPresentation::DisplayType() const {
    TktShowController* controller = ShowController();
    return controller ? controller->DisplayType() : FDisplayType;
}

bool TktPresentation::IsCurrentPresentation() {
    TktShowController* controller = ShowController();
    if (!controller)
        return false;
    TScopedLock<TktShowController> lock(*controller);
    return controller->CurrentPresentation() == this;
}

TktPresentation* TktPresentation::BlankTheme() const {
    return TktPresentationDefaults::DefaultTheme(PresentationType());
}

TktPresentation* TktPresentation::DominantTheme() {
    std::vector<std::pair<TktPresentation*, int32_t>> counts; // in the order first met
    for (TktSlide* slide : FSlideList->Items()) {
        if (!slide->Theme())
            continue;
        auto found =
            std::find_if(counts.begin(), counts.end(), [&](auto& c) { return c.first == slide->Theme(); });
        if (found == counts.end())
            counts.emplace_back(slide->Theme(), 1);
        else
            ++found->second;
    }
    TktPresentation* best = nullptr;
    int32_t bestCount = 0;
    for (auto [theme, count] : counts)
        if (count > bestCount) {
            best = theme;
            bestCount = count;
        }
    return best;
}

bool TktPresentation::IsThemeInUse(TktPresentation* Theme) {
    if (!Theme || Theme->IsGlobal() || Theme->IsBlankTheme())
        return true;
    for (TktSlide* slide : FSlideList->Items())
        if (slide->Theme() == Theme ||
            (slide->MasterSlide() && slide->MasterSlide()->Presentation() == Theme))
            return true;
    return false;
}

// ---- Metadata ---------------------------------------------------------------------------------

using TStringRecord = TPresentationUndoRecords::TSetStringProperty;

void TktPresentation::SetStringProp(std::u16string TktPresentation::*Field, const std::u16string& Value,
                                    const char16_t* Key, const char16_t* Caption) {
    if (this->*Field == Value)
        return;
    LogStringProperty(Key, Caption, this->*Field, Value);
    this->*Field = Value;
    UpdateCopyrightInfo();
    Changed();
}

void TktPresentation::SetTitle(const std::u16string& Value) {
    SetStringProp(&TktPresentation::FTitle, Value, TStringRecord::Title, u"Set Presentation Title");
}

void TktPresentation::SetAuthor(const std::u16string& Value) {
    SetStringProp(&TktPresentation::FAuthor, Value, TStringRecord::Author, u"Set Presentation Author");
}

void TktPresentation::SetCopyright(const std::u16string& Value) {
    SetStringProp(&TktPresentation::FCopyright, Value, TStringRecord::Copyright,
                  u"Set Presentation Copyright");
}

void TktPresentation::SetAdministrator(const std::u16string& Value) {
    SetStringProp(&TktPresentation::FAdministrator, Value, TStringRecord::Administrator,
                  u"Set Presentation Administrator");
}

void TktPresentation::SetReferenceNumber(const std::u16string& Value) {
    SetStringProp(&TktPresentation::FReferenceNumber, Value, TStringRecord::ReferenceNumber,
                  u"Set Presentation Reference Number");
}

void TktPresentation::SetProviderID(int32_t Value) {
    if (Value == FProviderID)
        return;
    LogIntProperty(TPresentationUndoRecords::TSetIntProperty::ProviderID, u"Set Reporting Provider",
                   FProviderID, Value);
    FProviderID = Value;
    Changed();
}

void TktPresentation::SetAutoTheme(bool Value) {
    if (IsTheme() || Value == FAutoTheme)
        return;
    using TRecord = TPresentationUndoRecords::TSetAutoTheme;
    const bool logging = BeginUndo(false, TRecord::Name, u"(set presenation autotheme)");
    try {
        if (auto action = NewPresentationAction(TRecord::Name, u"(set presenation autotheme)"))
            TRecord::Record(*action, FAutoTheme, Value);
    } catch (...) {
        EndUndo();
        throw;
    }
    (void)logging;
    EndUndo();
    FAutoTheme = Value;
}

void TktPresentation::SetAspectRatioStr(const std::u16string& Value) {
    TScopedLock<TktPresentation> lock(*this);
    if (Value == FAspectRatioStr)
        return;
    LogStringProperty(TStringRecord::AspectRatio, u"Set Presentation Aspect Ratio", FAspectRatioStr, Value);
    FAspectRatioStr = Value;
    CalculateAspectDims();
}

std::u16string TktPresentation::LicenseInfo() {
    TScopedLock<TktPresentation> lock(*this);
    TktSlide* song = FSlideList->FindSlideByUID(u"SONG");
    TktSlideElement* copyright = song ? song->FindElementByUID(u"COPYRIGHT") : nullptr;
    if (!copyright)
        return {};
    const TVariant value = copyright->GetStylePropertyValue(u"Song_Copyright_Attributes", u"License_Info");
    return value.IsNull() ? std::u16string() : KTVar::ToStr(value);
}

// ---- Shared render data -----------------------------------------------------------------------

int32_t TktPresentation::ResourceDataVolume(TktShowResourceData& Data) {
    TktShowController* controller = ShowController();
    if (!controller || controller->Mute())
        return 0;
    TScopedLock<TktPresentation> lock(*this);
    int32_t volume = 0;
    for (TktSlide* slide : FSlideList->Items())
        volume += slide->ResourceDataVolume(Data, controller->Volume());
    return volume;
}

void TktPresentation::ResourceDataChanged(TktShowResourceData& Data, uint32_t Flags) {
    TScopedLock<TktPresentation> lock(*this);
    for (int32_t i = 0; i < FThemes->Count(); ++i)
        FThemes->GetItem(i)->ResourceDataChanged(Data, Flags);
    for (TktSlide* slide : std::vector<TktSlide*>(FSlideList->Items()))
        slide->ResourceDataChanged(Data, Flags);
}

std::unique_ptr<TktShowResource> TktPresentation::CreateResource(TktShowResourceType ResourceType,
                                                                 std::u16string UID) {
    return TktPresentationsLoader::CreateResource(ResourceType, std::move(UID));
}

TktShowResource* TktPresentation::CreateTextResource(TktSlideElement& Element, std::u16string UID,
                                                     TaeTextBuilder* TextBuilder) {
    auto resource = CreateResource(TktShowResourceType::rtText, std::move(UID));
    auto* text = static_cast<TktTextResource*>(resource.get());
    if (TextBuilder)
        text->SetTextFromBuilder(*TextBuilder);
    Element.AddMasterOverride(TktMasterOverrideFlag::mofText); // its own text no longer follows the master
    Element.SetForegroundResource(std::move(resource));
    if (TextBuilder)
        text->InvalidateTextStyles();
    Element.Changed();
    return text;
}

// ---- Notices ----------------------------------------------------------------------------------

void TktPresentation::DoUpdate(uint32_t Flags) {
    using namespace PresentationFlags;
    if (Flags & CopyrightInfo)
        UpdateCopyrightInfo();
    if (Flags & MinMaxDims)
        MinMaxDimsChanged();
    if (Flags & ThemeConnection)
        FixThemeConnection(true);
    if (Flags & ThemeConnectionSlides)
        FixThemeConnectionSlides(true);
    if (Flags & PresentationFlags::Changed)
        this->Changed();
    if (Flags & PresentationFlags::Thumbnail)
        ThumbnailChanged();
    if (Flags & ChangedLoading)
        if (TktShowController* controller = ShowController())
            controller->ShowContentChanged();
    if (Flags & PresentationFlags::CurrentSlide)
        CurrentSlideChanged();
    if (Flags & Selection)
        SelectionChangedNotice();
    if (Flags & PresentationFlags::Invalidate)
        this->Invalidate();
}

void TktPresentation::Changed() {
    using namespace PresentationFlags;
    if (!DoUpdateAction(Loading() ? ChangedLoading : PresentationFlags::Changed))
        return;
    RemoveUpdateFlag(PresentationFlags::Changed | ChangedLoading | PresentationFlags::Thumbnail);
    if (!Loading()) {
        FModified = FSpoilLayoutRev = FSpoilThumbRev = true;
        if (IsTheme())
            if (TktPresentation* owner = FOwner.load()->Presentation())
                owner->Changed();
    }
    if (IsCurrentPresentation())
        ShowController()->ShowContentChanged();
}

void TktPresentation::ThumbnailChanged() {
    using namespace PresentationFlags;
    if (IsUpdating()) {
        if (!Loading())
            AddUpdateFlag(PresentationFlags::Thumbnail);
        else if (IsCurrentPresentation())
            AddUpdateFlag(ChangedLoading);
        return;
    }
    RemoveUpdateFlag(PresentationFlags::Thumbnail);
    if (!Loading()) {
        FSpoilThumbRev = true;
        if (IsTheme())
            if (TktPresentation* owner = FOwner.load()->Presentation())
                owner->ThumbnailChanged();
    }
    if (IsCurrentPresentation())
        ShowController()->ShowContentChanged();
}

void TktPresentation::Invalidate() {
    if (DoUpdateAction(PresentationFlags::Invalidate) && IsCurrentPresentation())
        ShowController()->Invalidate();
}

void TktPresentation::SelectionChangedNotice() {
    if (DoUpdateAction(PresentationFlags::Selection) && IsCurrentPresentation())
        ShowController()->SelectionChanged();
}

void TktPresentation::CurrentSlideChanged() {
    if (DoUpdateAction(PresentationFlags::CurrentSlide) && IsCurrentPresentation())
        ShowController()->SlideChanged();
}

void TktPresentation::MinMaxDimsChanged() {
    if (DoUpdateAction(PresentationFlags::MinMaxDims) && IsCurrentPresentation())
        ShowController()->SlideMinMaxChanged();
}

void TktPresentation::UpdateCopyrightInfo() {
    if (!DoUpdateAction(PresentationFlags::CopyrightInfo) || IsThemeType())
        return;
    TScopedLock<TktPresentation> lock(*this);
    for (TktSlide* slide : FSlideList->Items())
        slide->UpdateCopyrightInfo();
}

// A theme loads inside its owner's bracket; the closing delivery still counts as loading.
void TktPresentation::BeginLoad() {
    if (TktPresentation* owner = IsTheme() && FOwner ? FOwner.load()->Presentation() : nullptr)
        owner->BeginLoad();
    ++FLoadCount;
    BeginUpdate();
}

void TktPresentation::EndLoad() {
    TktPresentation* owner = IsTheme() && FOwner ? FOwner.load()->Presentation() : nullptr;
    EndUpdate();
    --FLoadCount;
    if (owner)
        owner->EndLoad();
}

bool TktPresentation::Loading() const {
    if (FLoadCount > 0)
        return true;
    // A theme loads with the presentation that owns its theme list.
    const TktPresentation* owner = FOwner ? FOwner.load()->Presentation() : nullptr;
    return owner && owner->Loading();
}

// ---- Current slide ----------------------------------------------------------------------------

int32_t TktPresentation::SlideCount() {
    TScopedLock<TktPresentation> lock(*this);
    return FSlideList->Count();
}

int32_t TktPresentation::VisibleSlideCount() {
    TScopedLock<TktPresentation> lock(*this);
    return FSlideList->VisibleCount();
}

int32_t TktPresentation::BackupSlideCount() {
    TScopedLock<TktPresentation> lock(*this);
    return FSlideList->BackupCount();
}

TktSlide* TktPresentation::GetSlide(int32_t Index) {
    TScopedLock<TktPresentation> lock(*this);
    return FSlideList->Get(Index);
}

TktSlide* TktPresentation::CurrentSlide() {
    TScopedLock<TktPresentation> lock(*this);
    if (FCurrentSlideNum <= 0 || FCurrentSlideNum > FSlideList->Count())
        return nullptr;
    return FSlideList->Get(FCurrentSlideNum - 1);
}

void TktPresentation::SetCurrentSlide(TktSlide* Value) {
    TScopedLock<TktPresentation> lock(*this);
    const int32_t index = FSlideList->IndexOf(Value);
    if (index >= 0)
        SetCurrentSlideNum(index + 1);
}

void TktPresentation::SetCurrentSlideLow(TktSlide* Value) {
    {
        TScopedLock<TktPresentation> lock(*this);
        FCurrentSlideNum = FSlideList->IndexOf(Value) + 1;
    }
    CurrentSlideChanged();
}

void TktPresentation::SetCurrentSlideNumLow(int32_t Value) {
    {
        TScopedLock<TktPresentation> lock(*this);
        if (Value == FCurrentSlideNum)
            return;
        FCurrentSlideNum = Value;
    }
    SelectionChangedNotice();
}

void TktPresentation::SetCurrentSlideNum(int32_t Value) {
    TktShowController* controller = ShowController();
    bool changed = false, doSwitch = false;
    {
        TScopedLock<TktPresentation> lock(*this);
        if (Value <= 0 || Value > FSlideList->Count())
            return;
        changed = Value != FCurrentSlideNum;
        doSwitch = controller && controller->CurrentPresentation() == this &&
                   controller->CurrentSlide() != FSlideList->Get(Value - 1);
        if (changed || doSwitch) {
            using TRecord = TPresentationUndoRecords::TCurrentSlide;
            BeginUndo(true, TRecord::Name, u"Set Current Slide");
            TScopeExit end([this] { EndUndo(); });
            // A run of steps keeps one action: the sequence, and the cost of extending it,
            // stays the same however long the run.
            int32_t before = FCurrentSlideNum;
            if (auto last = TakeLastPresentationAction(TRecord::Name))
                before = static_cast<int32_t>(PropInt(*last->GetPropSet(), TRecord::Before, before));
            if (auto action = NewPresentationAction(TRecord::Name, u"Set Current Slide"))
                TRecord::Record(*action, before, Value);
        }
        FCurrentSlideNum = Value;
    }
    if (doSwitch)
        SwitchControllerToCurrent(controller);
    if (changed)
        SelectionChangedNotice();
}

void TktPresentation::SwitchControllerToCurrent(TktShowController* Controller) {
    Controller->KillFocus();
    TUpdateBracket bracket(*Controller);
    TScopedLock<TktShowController> lock(*Controller);
    if (IsUpdateFlagSet(PresentationFlags::ThemeConnection)) {
        RemoveUpdateFlag(PresentationFlags::ThemeConnection);
        FixThemeConnection(false);
    }
    if (IsUpdateFlagSet(PresentationFlags::ThemeConnectionSlides)) {
        RemoveUpdateFlag(PresentationFlags::ThemeConnectionSlides);
        FixThemeConnectionSlides(false);
    }
    TktSlide* slide = CurrentSlide();
    ShowSlideOnController(Controller, slide);
    CurrentSlideChanged();
}

void TktPresentation::UpdateRowIDsAndSelected(TktPresentation* Presentation, bool WantSelection) {
    if (!Presentation || Presentation->UID() != Fuid)
        return;
    if (IsThemeType() && PresentationType() != TPresentationKind::FoldBack &&
        Presentation->RevUID() != FRevUID)
        return;
    if (Presentation->LayoutRev() != LayoutRev())
        return;
    const auto pair = LockShowControllerPair(ShowController(), Presentation->ShowController());
    TScopeExit unlock([&] { UnLockShowControllerPair(pair); });
    BeginLoad();
    TScopeExit endLoad([this] { EndLoad(); });
    if (FSlideList->Count() != Presentation->FSlideList->Count())
        return;
    if (WantSelection)
        SetCurrentSlideNumLow(Presentation->CurrentSlideNum());
    Fdbid = Presentation->dbid();
    for (int32_t i = 0; i < FSlideList->Count(); ++i) {
        TktSlide* own = FSlideList->Get(i);
        TktSlide* other = Presentation->FSlideList->Get(i);
        own->SetRowID(other->RowID());
        if (WantSelection)
            own->SetSelectedLow(other->SelectedLow());
    }
}

namespace {

TktPropertySet* SubSet(TktPropertySet& Set, const std::u16string& Name, bool Create) {
    TktPropertyValue* field = Create ? Set.Field(Name, true, TktFieldType::PropSet) : Set.Field(Name);
    return field ? field->GetPropSet() : nullptr;
}

} // namespace

TktPropertySet* TktPresentation::Globals() {
    TktPresentation* global = GlobalTheme();
    return global ? global->FGlobals.get() : nullptr;
}

TktPropertySet* TktPresentation::GetGlobalStylePropertySet(const std::u16string& Group,
                                                           const std::u16string& Section) {
    if (TktPropertySet* globals = Globals())
        if (TktPropertySet* group = SubSet(*globals, Group, false))
            if (TktPropertySet* section = SubSet(*group, Section, false))
                return section;
    if (TktPropertySet* defaults = SubSet(PresentationDefaults(), Group, false))
        return SubSet(*defaults, Section, false);
    return nullptr;
}

TVariant TktPresentation::GetGlobalStylePropertyValue(const std::u16string& Group,
                                                      const std::u16string& Section,
                                                      const std::u16string& Field) {
    if (TktPropertySet* globals = Globals())
        if (TktPropertySet* group = SubSet(*globals, Group, false); group && group->Contains(Section, Field))
            return group->GetPropertyValue(Section, Field, TVariant());
    if (TktPropertySet* defaults = SubSet(PresentationDefaults(), Group, false))
        return defaults->GetPropertyValue(Section, Field, TVariant());
    return TVariant();
}

bool TktPresentation::SetGlobalStylePropertyValue(const std::u16string& Group, const std::u16string& Section,
                                                  const std::u16string& Field, TktFieldType FieldType,
                                                  const TVariant& Value) {
    std::optional<TUpdateBracket> controllerBracket;
    if (TktShowController* controller = ShowController())
        controllerBracket.emplace(*controller);
    TUpdateBracket bracket(*this);
    TktPropertySet* globals = Globals();
    if (!globals)
        return false;
    TktPropertySet* group = SubSet(*globals, Group, true);
    group->Remove(Section, Field);
    const bool changed =
        !Value.IsNull() && SubSet(*group, Section, true)->SetPropertyValue(Field, FieldType, Value);
    if (changed && Group == u"P")
        Changed();
    return changed;
}

bool TktPresentation::MessageAlertOptionEnabled() {
    const TVariant value = GetGlobalStylePropertyValue(u"P", u"Message_Attributes", u"EnableMessageUse");
    return value.VarType() == varBoolean && value.VBoolean();
}

void TktPresentation::SetMessageAlertOptionEnabled(bool Value) {
    SetGlobalStylePropertyValue(u"P", u"Message_Attributes", u"EnableMessageUse", TktFieldType::Boolean,
                                Value);
}

int32_t TktPresentation::MessageScrollSpeed() {
    const TVariant value = GetGlobalStylePropertyValue(u"P", u"Message_Attributes", u"ScrollSpeed");
    return value.VarType() == varInteger || value.VarType() == varInt64 ? static_cast<int32_t>(value.VInt())
                                                                        : 0;
}

void TktPresentation::SetMessageScrollSpeed(int32_t Value) {
    SetGlobalStylePropertyValue(u"P", u"Message_Attributes", u"ScrollSpeed", TktFieldType::Int, Value);
}

void TktPresentation::UpdateRevision() {
    FModifiedDate = NowDateTime();
    FRevUID = NewGUIDString();
    FModified = false;
    FSpoilLayoutRev = FSpoilThumbRev = true;
}

bool TktPresentation::IsDefault() {
    TScopedLock<TktPresentation> lock(*this);
    return FAutoTheme && FSlideList->IsDefault();
}

bool TktPresentation::IsThemeDefault() {
    TScopedLock<TktPresentation> lock(*this);
    return FAutoTheme && FSlideList->IsThemeDefault();
}

bool TktPresentation::IsSongDefault() {
    TScopedLock<TktPresentation> lock(*this);
    return FAspectRatio == 0 && !FLooping && IsDefault();
}
