/*
 * Answers what slide elements ask about their surroundings and carries their requests up to the
 * slide, its presentation or its show controller. Controller access goes through LiveController,
 * so a slide being destroyed behaves like one that is not shown: queries give a fallback value and
 * actions do nothing. Style lookups return the element list of a related master, theme or backup
 * slide, or null where a link in that chain is absent. Update brackets are kept on stacks, so
 * begin and end calls must nest. System texts are built in a TaeTextBuilder and reach the
 * element's text resource through SetElementText.
 */
#include "presentation/show/CR.SlideElementHost.h"

#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/elements/CR.OutlineBitmap.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideTextMeasure.h"
#include "richtext/builder/KT.AdvEditTextBuilder.h"
#include "richtext/model/KT.AdvEditUtils.h"

#include <utility>

namespace {

// The controller only while the slide is alive and in a presentation that is shown.
TktShowController* LiveController(const TktSlide& Slide) {
    // Destroying is tested first, so a slide being torn down is not asked for its controller.
    // Callers must expect null at any time and should fetch the controller once per call rather
    // than keep it.
    return Slide.Destroying() ? nullptr : Slide.ShowController();
}

} // namespace

TktSlideElementHost::TktSlideElementHost(TktSlide& ASlide)
    : FSlide(ASlide), FTextMeasure(std::make_unique<TktSlideTextMeasure>()) {}

TktSlideElementHost::~TktSlideElementHost() = default;

// Null both for a slide that is not shown and for one being destroyed; a caller cannot tell the
// two apart.
IktShowResourceDataHost* TktSlideElementHost::ShowController() {
    return LiveController(FSlide);
}

// The list belongs to the controller and is handed out as a plain pointer, so it must not be kept
// beyond the controller's life.
TktShowResourceDataList* TktSlideElementHost::ResourceDataList() {
    TktShowController* controller = LiveController(FSlide);
    return controller ? &controller->ResourceDataList() : nullptr;
}

std::shared_ptr<IktContext> TktSlideElementHost::Context() {
    return FSlide.Destroying() ? nullptr : FSlide.Context();
}

bool TktSlideElementHost::HasRenderer() {
    return !FSlide.Destroying() && FSlide.Renderer() != nullptr;
}

void TktSlideElementHost::LockShowController() {
    // The exchange empties the field, so a remembered controller is relocked once. With nothing
    // remembered, the lock goes to the controller the slide has now, or is skipped when there is
    // none.
    TktShowController* controller = std::exchange(FLeftController, nullptr);
    if (!controller)
        controller = LiveController(FSlide);
    if (controller)
        controller->Lock();
}

void TktSlideElementHost::UnLockShowController() {
    if (TktShowController* controller = LiveController(FSlide)) {
        // Stored before UnLock, while this thread still holds the controller. Storing it
        // afterwards would let another thread that takes the lock run in between.
        FLeftController = controller;
        controller->UnLock();
    }
}

// Maps a box one unit wide and one unit high from element coordinates to the screen. Without a
// presentation ElementToScreen is not called and a value-initialised rectangle comes back.
TktVectorRectF TktSlideElementHost::SlideScreenRect() {
    TktVectorRectF box;
    box.Width = box.Height = 1;
    return FSlide.Presentation() ? FSlide.ElementToScreen(box) : TktVectorRectF{};
}

float TktSlideElementHost::Zoom() {
    return FSlide.Zoom();
}

int64_t TktSlideElementHost::ControllerDuration() {
    TktShowController* controller = LiveController(FSlide);
    return controller ? controller->Duration() : 0;
}

float TktSlideElementHost::OutputScale() {
    return FSlide.OutputScale();
}

bool TktSlideElementHost::WantCheckerBoard() {
    TktShowController* controller = LiveController(FSlide);
    return controller && controller->WantCheckerBoard();
}

bool TktSlideElementHost::EditMode() {
    TktShowController* controller = LiveController(FSlide);
    return controller && controller->DisplayMode() == TktPresentationDisplayMode::dmEdit;
}

bool TktSlideElementHost::PreviewMode() {
    TktShowController* controller = LiveController(FSlide);
    return controller && controller->PreviewMode();
}

bool TktSlideElementHost::ControllerPlaying() {
    TktShowController* controller = LiveController(FSlide);
    return controller && controller->PlayState() == TktPlayBackState::pbsPlaying;
}

bool TktSlideElementHost::WaitingForUserAction() {
    return FSlide.WaitingForUserAction();
}

// Without a live controller the volume is 100 and ControllerMuted answers false, so an element
// outside a show is neither turned down nor muted.
int32_t TktSlideElementHost::ControllerVolume() {
    TktShowController* controller = LiveController(FSlide);
    return controller ? controller->Volume() : 100;
}

bool TktSlideElementHost::ControllerMuted() {
    TktShowController* controller = LiveController(FSlide);
    return controller && controller->Mute();
}

float TktSlideElementHost::ViewPercent() {
    return FSlide.ViewPercent();
}

bool TktSlideElementHost::IsThemePresentation() {
    TktPresentation* presentation = FSlide.Presentation();
    return presentation && presentation->IsThemeType();
}

// Reads the location from the global style properties of the presentation. The result is 0 when
// there is no presentation or the value is not an integer.
int32_t TktSlideElementHost::MessageAlertLocation() {
    TktPresentation* presentation = FSlide.Presentation();
    if (!presentation)
        return 0;
    const TVariant value =
        presentation->GetGlobalStylePropertyValue(u"P", u"Message_Attributes", u"Location");
    // Only the two integer variant types are accepted and nothing is converted: a location stored
    // as the string "2" gives 0, not 2. GlobalStyleInt, in contrast, tries a conversion.
    return value.VarType() == varInteger || value.VarType() == varInt64 ? static_cast<int32_t>(value.VInt())
                                                                        : 0;
}

void TktSlideElementHost::PlayBackChanged() {
    if (!FSlide.Destroying())
        FSlide.PlayBackAttributesChanged();
}

void TktSlideElementHost::ElementUnPrepared() {
    if (!FSlide.Destroying())
        FSlide.Invalidate();
}

void TktSlideElementHost::RestoreThemeIfNotModifed() {
    if (!FSlide.Destroying())
        FSlide.RestoreThemeIfNotModifed();
}

void TktSlideElementHost::PlayBackTypeChange() {
    if (TktShowController* controller = LiveController(FSlide))
        controller->PlayBackTypeChange();
}

// Passes false to the slide's FixThemeConnection; FixThemeConnectionForced is the same request
// with true.
void TktSlideElementHost::FixThemeConnection() {
    if (!FSlide.Destroying())
        FSlide.FixThemeConnection(false);
}

// ---- notices, focus and undo ----

void TktSlideElementHost::BeginControllerUpdate() {
    if (TktShowController* controller = LiveController(FSlide))
        controller->BeginUpdate();
    // An entry is pushed even when it is null. Each EndControllerUpdate pops one entry, so
    // skipping the push here would make a nested end close the bracket of an outer begin.
    FControllerBrackets.push_back(LiveController(FSlide));
}

void TktSlideElementHost::EndControllerUpdate() {
    // An end without a begin is ignored.
    if (FControllerBrackets.empty())
        return;
    TktShowController* controller = FControllerBrackets.back();
    // The entry leaves the stack before EndUpdate runs, so an exception or a nested begin and end
    // inside the update handlers finds the stack already correct.
    FControllerBrackets.pop_back();
    if (controller)
        controller->EndUpdate();
}

void TktSlideElementHost::ElementDimsChanged(TktSlideElement& /*Element*/) {
    if (!FSlide.Destroying())
        FSlide.ElementsChanged(false);
}

void TktSlideElementHost::SelectionChanged() {
    if (!FSlide.Destroying())
        FSlide.SelectionChangedNotice();
}

// The caret element is held by the controller, not by the slide, so without a live controller
// there is none and SetCaretElement has no effect.
TktSlideElement* TktSlideElementHost::CaretElement() {
    TktShowController* controller = LiveController(FSlide);
    return controller ? controller->CaretElement() : nullptr;
}

void TktSlideElementHost::SetCaretElement(TktSlideElement* Value) {
    if (TktShowController* controller = LiveController(FSlide))
        controller->SetCaretElement(Value);
}

void TktSlideElementHost::DuplicateText(TktSlideElement& Element) {
    if (!FSlide.Destroying())
        FSlide.DuplicateText(Element);
}

// ---- style chain ----

namespace {

// Turns a slide into its element list and treats a missing slide and one being destroyed alike.
// The style lookups below rely on it, so they can pass on a null slide unchecked.
TktSlideElementList* ElementsOf(TktSlide* Slide) {
    return Slide && !Slide->Destroying() ? &Slide->ElementList() : nullptr;
}

// Finds the counterpart of a slide in another presentation by its UID. A null presentation or an
// unknown UID ends in null.
TktSlideElementList* SlideElements(TktPresentation* Presentation, const std::u16string& SlideUID) {
    return Presentation ? ElementsOf(Presentation->FindSlideByUID(SlideUID)) : nullptr;
}

} // namespace

// The address serves as an identity only. It equals MasterSlidePresentationKey exactly when the
// slide and its master belong to the same presentation, or when both are null.
const void* TktSlideElementHost::PresentationKey() {
    return FSlide.Presentation();
}

std::u16string TktSlideElementHost::PresentationUID() {
    TktPresentation* presentation = FSlide.Presentation();
    return presentation ? presentation->UID() : std::u16string();
}

TktSlideElementList* TktSlideElementHost::MasterSlideElements() {
    return ElementsOf(FSlide.MasterSlide());
}

const void* TktSlideElementHost::MasterSlidePresentationKey() {
    TktSlide* master = FSlide.MasterSlide();
    return master ? master->Presentation() : nullptr;
}

// Climbs two levels, from the slide to its master and on to the master of that one, then looks for
// SlideUID in the presentation found there.
TktSlideElementList* TktSlideElementHost::MasterThemeSlideElements(const std::u16string& SlideUID) {
    TktSlide* master = FSlide.MasterSlide();
    TktSlide* masterOfMaster = master ? master->MasterSlide() : nullptr;
    // Only a top slide with the UID "MASTER" counts. Any other two-level chain gives null instead
    // of a list from an unrelated presentation.
    if (!masterOfMaster || masterOfMaster->UID() != u"MASTER")
        return nullptr;
    return SlideElements(masterOfMaster->Presentation(), SlideUID);
}

// A presentation that is itself global has no theme above it for this lookup, so the search stops
// there with null.
TktSlideElementList* TktSlideElementHost::GlobalThemeSlideElements(const std::u16string& SlideUID) {
    TktPresentation* presentation = FSlide.Presentation();
    if (!presentation || presentation->IsGlobal())
        return nullptr;
    return SlideElements(presentation->GlobalTheme(), SlideUID);
}

// The source of the values an element can go back to depends on the presentation. In the theme
// editor it is the slide with the same UID in the blank theme; otherwise it is the slide's own
// backup slide.
TktSlideElementList* TktSlideElementHost::ThemeBackupSlideElements() {
    TktPresentation* presentation = FSlide.Presentation();
    if (!presentation)
        return nullptr;
    if (presentation->IsThemeEditor())
        return SlideElements(presentation->BlankTheme(), FSlide.UID());
    return ElementsOf(FSlide.GetBackupSlide());
}

TktSlideElementList* TktSlideElementHost::PresentationMasterSlideElements() {
    return SlideElements(FSlide.Presentation(), u"MASTER");
}

// An empty variant is passed as the default, so a caller can recognise a missing section or field
// by an empty result.
TVariant TktSlideElementHost::DefaultStyleValue(const std::u16string& Section, const std::u16string& Field) {
    return PresentationDefaults().GetPropertyValue(Section, Field, TVariant());
}

int32_t TktSlideElementHost::SlideLevel() {
    return FSlide.Level();
}

bool TktSlideElementHost::IsModifiedTheme() {
    return FSlide.IsModifiedTheme();
}

// The "GLOBAL" theme keeps no backups: its elements reset to the defaults like any others.
bool TktSlideElementHost::IsThemeEdit() {
    TktPresentation* presentation = FSlide.Presentation();
    return presentation && presentation->IsThemeEdit() && !presentation->IsGlobal();
}

bool TktSlideElementHost::IsThemeEditor() {
    TktPresentation* presentation = FSlide.Presentation();
    return presentation && presentation->IsThemeEditor();
}

bool TktSlideElementHost::PresentationLoading() {
    TktPresentation* presentation = FSlide.Presentation();
    return presentation && presentation->Loading();
}

bool TktSlideElementHost::ForceStyles() {
    TktPresentation* presentation = FSlide.Presentation();
    return presentation && presentation->ForceStyles();
}

void TktSlideElementHost::SaveThemeIfNeeded() {
    if (!FSlide.Destroying())
        FSlide.SaveThemeIfNeeded();
}

void TktSlideElementHost::BeginStyleUpdate() {
    // Controller and presentation are recorded as they are now. Either may be null, and the
    // bracket is still pushed below so that every EndStyleUpdate finds its own entry.
    TStyleBracket bracket{LiveController(FSlide), FSlide.Destroying() ? nullptr : FSlide.Presentation()};
    if (bracket.Controller)
        bracket.Controller->BeginUpdate();
    if (bracket.Presentation)
        bracket.Presentation->BeginUpdate();
    // The slide is bracketed without a check for Destroying, and EndStyleUpdate closes it the same
    // way. A check on one side only would unbalance the count if destruction began in between.
    FSlide.BeginUpdate();
    FStyleBrackets.push_back(bracket);
}

void TktSlideElementHost::EndStyleUpdate() {
    if (FStyleBrackets.empty())
        return;
    // Copied and popped before anything is closed, because the update handlers may open and close
    // style brackets of their own.
    const TStyleBracket bracket = FStyleBrackets.back();
    FStyleBrackets.pop_back();
    // Every bracket closes even when the one before raised from its update handler.
    TScopeExit closeController([&] {
        if (bracket.Controller)
            bracket.Controller->EndUpdate();
    });
    TScopeExit closePresentation([&] {
        if (bracket.Presentation)
            bracket.Presentation->EndUpdate();
    });
    // The slide closes first. The scope guards then run in reverse order of declaration,
    // presentation before controller, so the closing order mirrors the opening order of
    // BeginStyleUpdate.
    FSlide.EndUpdate();
}

// Locks without looking at Destroying, as UnLockSlide does, so a pair that spans the start of the
// destruction stays balanced.
void TktSlideElementHost::LockSlide() {
    FSlide.Lock();
}

void TktSlideElementHost::UnLockSlide() {
    FSlide.UnLock();
}

void TktSlideElementHost::FixThemeConnectionForced() {
    if (!FSlide.Destroying())
        FSlide.FixThemeConnection(true);
}

// ---- painting ----

bool TktSlideElementHost::LiveMainOutput() {
    TktShowController* controller = LiveController(FSlide);
    return controller && controller->DisplayMode() == TktPresentationDisplayMode::dmLive &&
           controller->DisplayType() == TktPresentationDisplayType::dtMain;
}

// Makes a black outline texture of width W. CutSize is set to 0 up front, so it has a defined
// value on the paths that return null.
std::shared_ptr<IktTexture> TktSlideElementHost::CreateOutlineTexture(float W, uint8_t Join, float& CutSize) {
    CutSize = 0;
    std::shared_ptr<IktContext> context = Context();
    // A join beyond ebjBevel is no enumerator, so no texture is made for it. MeasureOutline
    // instead falls back to ebjMitter, because it has to return some size.
    if (!context || Join > static_cast<uint8_t>(TktElementBorderJoin::ebjBevel))
        return nullptr;
    TktOutlineParams params;
    params.LineColor = 0xFF000000;
    params.LineWidth = W;
    params.Join = static_cast<TktElementBorderJoin>(Join);
    params.Inset = 4;
    // The leading :: is required: without it the name would resolve to this member function, which
    // takes other parameters.
    return ::CreateOutlineTexture(*context, params, CutSize);
}

// Runs the outline code only for the offset it reports in diff; the bitmap and the cut size are
// dropped. No context is needed, so this also works for a slide that is not shown. Width, join and
// inset have to match those of CreateOutlineTexture for the result to fit that texture.
TPointF TktSlideElementHost::MeasureOutline(float W, uint8_t Join, int32_t Rotation) {
    TktOutlineParams params;
    params.LineColor = 0;
    params.LineWidth = W;
    params.Join = Join <= static_cast<uint8_t>(TktElementBorderJoin::ebjBevel)
                      ? static_cast<TktElementBorderJoin>(Join)
                      : TktElementBorderJoin::ebjMitter;
    params.Inset = 4;
    params.Rotation = Rotation;
    float cut = 0;
    TPointF diff;
    TktOutlineBitmap none;
    CreateOutlineBitmap(params, cut, true, diff, none);
    return diff;
}

// Draws a square of side S with a black border and white fill, rotated by Angle. The border is as
// wide as the window scale, so at a scale of 2 it is 2 wide.
std::shared_ptr<IktTexture> TktSlideElementHost::CreateHandleTexture(int32_t S, int32_t Angle) {
    std::shared_ptr<IktContext> context = Context();
    if (!context)
        return nullptr;
    const TRect rect{0, 0, S, S};
    TktOutlineParams params;
    // The parameters hold only a pointer to the local rectangle, so they must not outlive this
    // call.
    params.Rect = &rect;
    params.LineColor = 0xFF000000;
    params.FillColor = 0xFFFFFFFF;
    params.LineWidth = FSlide.WindowScale();
    params.Join = TktElementBorderJoin::ebjMitter;
    params.Rotation = Angle;
    float cut = 0;
    return ::CreateOutlineTexture(*context, params, cut);
}

std::shared_ptr<IktContextFilter>
TktSlideElementHost::GaussianBlurFilter(const std::shared_ptr<IktContext>& Context) {
    TktShowController* controller = LiveController(FSlide);
    // The controller's filter is preferred and the base class supplies one when there is no live
    // controller. The parameter Context hides the method of the same name here.
    return controller ? controller->GaussianBlurFilter(Context) : IktElementHost::GaussianBlurFilter(Context);
}

// ---- scrolling, alerts and system texts ----

TPointF TktSlideElementHost::OutputSize() {
    TktShowController* controller = LiveController(FSlide);
    if (!controller)
        return IktElementHost::OutputSize();
    const TRect& size = controller->OutputSize();
    return {static_cast<float>(size.Width()), static_cast<float>(size.Height())};
}

int32_t TktSlideElementHost::MessageScrollSpeed() {
    TktPresentation* presentation = FSlide.Presentation();
    return presentation ? presentation->MessageScrollSpeed() : IktElementHost::MessageScrollSpeed();
}

void TktSlideElementHost::SetMessageScrollSpeed(int32_t Value) {
    if (TktPresentation* presentation = FSlide.Presentation())
        presentation->SetMessageScrollSpeed(Value);
    else
        IktElementHost::SetMessageScrollSpeed(Value);
}

// True without a presentation, unlike most yes/no queries here: the option counts as enabled
// unless a presentation says otherwise.
bool TktSlideElementHost::MessageAlertOptionEnabled() {
    TktPresentation* presentation = FSlide.Presentation();
    return !presentation || presentation->MessageAlertOptionEnabled();
}

namespace {

TktTextResource* TextResourceOf(TktSlideElement& Element) {
    // HasPainters is asked before the foreground resource is touched. The cast gives null for a
    // resource that is not text, so callers need only one null check.
    return Element.HasPainters() ? dynamic_cast<TktTextResource*>(Element.ForegroundResource()) : nullptr;
}

// The builder's document becomes the resource's text, which applies the defaults of Style again.
void SetElementText(TktSlideElement& Element, TktTextResource& Resource, TaeTextBuilder& Builder,
                    int32_t Style) {
    Element.SetTemplateStyleText(Resource, Builder, Style);
    // Must follow the text change: the element drops its prepared state and is prepared again with
    // the new text.
    Element.UnPrepared();
}

} // namespace

// Puts an alert's RTF into the target as one line, with its token values, alignment and scroll
// type. Returns false, with nothing changed, when the target has no text resource.
bool TktSlideElementHost::SetMessageText(TktSlideElement& Target, const std::u16string& RTF,
                                         uint8_t ScrollType, int32_t Alignment, IktMessageAlertItem* Item) {
    TktTextResource* resource = TextResourceOf(Target);
    if (!resource)
        return false;
    // The token values go where the text shows: on a message theme, the target's own slide.
    auto* targetHost = dynamic_cast<TktSlideElementHost*>(Target.Host());
    // Falls back to this slide when the target's host is of another kind or absent.
    TktPresentation* presentation = (targetHost ? targetHost->FSlide : FSlide).Presentation();
    if (Item && presentation)
        presentation->SetMessageTokenData(Item->TokenData());
    // Values from a stored alert outside their range take the defaults.
    const auto scrollType = ScrollType <= static_cast<uint8_t>(TaeTextScrollType::tstScrollIfNeeded)
                                ? static_cast<TaeTextScrollType>(ScrollType)
                                : TaeTextScrollType::tstScrolling;
    // Both bounds are tested because Alignment is signed: -1 fails the lower bound and becomes
    // left. ScrollType is unsigned and needs only the upper one.
    const auto alignment =
        Alignment >= 0 && Alignment <= static_cast<int32_t>(TaeParagraphAlignment::aepaRight)
            ? static_cast<TaeParagraphAlignment>(Alignment)
            : TaeParagraphAlignment::aepaLeft;
    TaeTextBuilder builder;
    builder.SetRTF(RTF);
    TaeTextData& text = builder.TextData();
    // A message shows on one line.
    text.MergeAllParagraphsToSingleLine();
    // Runs after the merge, so the style number and alignment land on the paragraphs that are
    // really shown.
    for (int32_t i = 0; i < text.ParagraphCount(); ++i) {
        text.Paragraph(i).SetTemplateStyleNo(600);
        text.Paragraph(i).ParagraphAttributes().SetAlignment(alignment);
    }
    // A fresh object is filled completely before it is handed over, so the resource never holds
    // half-set scroll data.
    auto scroll = std::make_shared<TktTextScrollingData>();
    scroll->SetTextScrolling(scrollType);
    scroll->SetTextChanged(true); // the new text scrolls from its start
    {
        // The lock covers only the exchange of the scroll data; the inner block releases it before
        // SetElementText is called.
        resource->Lock();
        TScopeExit unlock([&] { resource->UnLock(); });
        resource->SetTextScrollData(std::move(scroll));
    }
    SetElementText(Target, *resource, builder, 600);
    return true;
}

// The reverse of the token step in SetMessageText: the presentation's current values are stored in
// the alert item. Without a presentation the item keeps what it had.
void TktSlideElementHost::CopyTokenData(IktMessageAlertItem& Item) {
    if (TktPresentation* presentation = FSlide.Presentation())
        Item.TokenData().Assign(presentation->TokenData());
}

void TktSlideElementHost::StartAnimation() {
    if (TktShowController* controller = LiveController(FSlide))
        controller->StartAnimation();
}

void TktSlideElementHost::StopAnimation() {
    if (TktShowController* controller = LiveController(FSlide))
        controller->StopAnimation();
}

int64_t TktSlideElementHost::GlobalStyleInt(const std::u16string& Section, const std::u16string& Key,
                                            int64_t Default) {
    TktPresentation* presentation = FSlide.Presentation();
    if (!presentation)
        return Default;
    const TVariant value = presentation->GetGlobalStylePropertyValue(u"P", Section, Key);
    int64_t result = Default;
    // Default is returned for a missing value and for one that does not convert. The explicit
    // choice also discards whatever a failed conversion may have left in result.
    return value.IsEmpty() || !KTVar::TryToInt64(value, result) ? Default : result;
}

void TktSlideElementHost::ForcePrepare() {
    FSlide.SetForcePrepare(true);
}

TPointF TktSlideElementHost::MeasureText(const std::u16string& Text, const std::u16string& FontName,
                                         float SizePt, bool Bold, bool Italic, bool Underline) {
    // One measurer, created with the host, serves all calls. The DPI helper is fetched anew each
    // time, so a change of presentation takes effect at once.
    return FTextMeasure->Measure(Text, FontName, SizePt, Bold, Italic, Underline, DPIHelper());
}

namespace {

// A field of the copyright line stays on its line.
std::u16string OneLine(const std::u16string& Value) {
    // Each break character becomes one space, so "A\r\nB" turns into "A", two spaces, "B". U+2028
    // and U+2029 are the Unicode line and paragraph separators; null characters are dropped.
    std::u16string line;
    for (char16_t c : Value)
        if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029)
            line += u' ';
        else if (c != 0)
            line += c;
    return line;
}

} // namespace

bool TktSlideElementHost::SetCopyrightText(TktSlideElement& Element, const std::u16string& Licence) {
    TktTextResource* resource = TextResourceOf(Element);
    TktPresentation* presentation = FSlide.Presentation();
    if (!resource)
        return false;
    const std::u16string title = presentation ? OneLine(presentation->Title()) : std::u16string();
    const std::u16string author = presentation ? OneLine(presentation->Author()) : std::u16string();
    const std::u16string copyright = presentation ? OneLine(presentation->Copyright()) : std::u16string();
    const std::u16string licence = OneLine(Licence);
    TaeTextBuilder builder;
    const bool complete = !title.empty() && !copyright.empty();
    if (complete) {
        std::u16string line = title;
        if (!author.empty())
            line += u" - " + author;
        if (!licence.empty())
            line += u"; " + licence;
        builder.TemplateStyleNo(103);
        builder.AddText(line + LineSeparator + copyright);
    }
    SetElementText(Element, *resource, builder, 103);
    return complete;
}

// ---- dims and text styles ----

TPointF TktSlideElementHost::TargetSize() {
    TktPresentation* presentation = FSlide.Presentation();
    if (!presentation)
        return IktElementHost::TargetSize();
    const TRect size = presentation->TargetSize();
    return {static_cast<float>(size.Width()), static_cast<float>(size.Height())};
}

void TktSlideElementHost::ClearMaintainSpacing() {
    FSlide.ClearMaintainSpacing();
}

// False without a live controller or a window, and Pt is then left as it was.
bool TktSlideElementHost::ClientToScreen(TPointF& Pt) {
    TktShowController* controller = LiveController(FSlide);
    std::shared_ptr<IktPresWinResponder> window = controller ? controller->ParentWinResponder() : nullptr;
    return window && window->ClientToScreen(Pt);
}

// The controller's table comes first, so slides shown by one controller use the same one. The
// presentation's table serves slides that are not shown and, since LiveController gives null for
// them, slides being destroyed.
std::shared_ptr<TktTextDefaultHashTable> TktSlideElementHost::TextDefaultHashTable() {
    if (TktShowController* controller = LiveController(FSlide))
        return controller->TextDefaultHashTable();
    TktPresentation* presentation = FSlide.Presentation();
    return presentation ? presentation->TextDefaultHashTable() : nullptr;
}

// Collects the element lists of the other slides made from the same master, leaving out this slide
// and those being destroyed. Empty without a master. The pointers lead into the slides and are
// good only while those live.
std::vector<TktSlideElementList*> TktSlideElementHost::SiblingSlideElements() {
    std::vector<TktSlideElementList*> lists;
    if (TktSlide* master = FSlide.MasterSlide())
        for (TktSlide* child : master->ChildSlides().Items())
            if (child != &FSlide && !child->Destroying())
                lists.push_back(&child->ElementList());
    return lists;
}

std::shared_ptr<IktDPIHelper> TktSlideElementHost::DPIHelper() {
    TktPresentation* presentation = FSlide.Presentation();
    return presentation ? presentation->DPIHelper() : nullptr;
}
