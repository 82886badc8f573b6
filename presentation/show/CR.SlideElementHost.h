#pragma once
// The slide as its elements see it: the way up from an element to the slide's presentation, show
// controller and renderer. A separate object rather than a base of TktSlide, because the slide's
// own accessors (ShowController, Context, Zoom) answer in the show model's types.
#include "presentation/elements/CR.ElementHost.h"

#include <memory>
#include <vector>

class TktSlideTextMeasure;
class TktSlide;
class TktShowController;
class TktPresentation;

class TktSlideElementHost final : public IktElementHost {
public:
    explicit TktSlideElementHost(TktSlide& ASlide);
    ~TktSlideElementHost() override;

    TktSlide& Slide() const noexcept { return FSlide; }

    IktShowResourceDataHost* ShowController() override;
    TktShowResourceDataList* ResourceDataList() override;
    std::shared_ptr<IktContext> Context() override;
    bool HasRenderer() override;
    // The lock left is the one taken again, even when the slide's presentation left its
    // controller meanwhile: the caller's hold stays balanced.
    void LockShowController() override;
    void UnLockShowController() override;
    TktVectorRectF SlideScreenRect() override;
    float Zoom() override;
    int64_t ControllerDuration() override;
    float OutputScale() override;
    bool WantCheckerBoard() override;
    bool EditMode() override;
    bool PreviewMode() override;
    bool ControllerPlaying() override;
    bool WaitingForUserAction() override;
    int32_t ControllerVolume() override;
    bool ControllerMuted() override;
    float ViewPercent() override;
    bool IsThemePresentation() override;
    int32_t MessageAlertLocation() override;
    void PlayBackChanged() override;
    void ElementUnPrepared() override;
    void RestoreThemeIfNotModifed() override;
    void PlayBackTypeChange() override;
    void FixThemeConnection() override;

    // ---- notices, focus and undo ----
    void BeginControllerUpdate() override;
    void EndControllerUpdate() override;
    void ElementDimsChanged(TktSlideElement& Element) override;
    void SelectionChanged() override;
    TktSlideElement* CaretElement() override;
    void SetCaretElement(TktSlideElement* Value) override;
    void DuplicateText(TktSlideElement& Element) override;

    // ---- style chain ----
    const void* PresentationKey() override;
    std::u16string PresentationUID() override;
    TktSlideElementList* MasterSlideElements() override;
    const void* MasterSlidePresentationKey() override;
    TktSlideElementList* MasterThemeSlideElements(const std::u16string& SlideUID) override;
    TktSlideElementList* GlobalThemeSlideElements(const std::u16string& SlideUID) override;
    TktSlideElementList* ThemeBackupSlideElements() override;
    TktSlideElementList* PresentationMasterSlideElements() override;
    TVariant DefaultStyleValue(const std::u16string& Section, const std::u16string& Field) override;
    int32_t SlideLevel() override;
    bool IsModifiedTheme() override;
    bool IsThemeEdit() override;
    bool IsThemeEditor() override;
    bool PresentationLoading() override;
    bool ForceStyles() override;
    void SaveThemeIfNeeded() override;
    void BeginStyleUpdate() override;
    void EndStyleUpdate() override;
    void LockSlide() override;
    void UnLockSlide() override;
    void FixThemeConnectionForced() override;

    // ---- painting ----
    bool LiveMainOutput() override;
    std::shared_ptr<IktTexture> CreateOutlineTexture(float W, uint8_t Join, float& CutSize) override;
    TPointF MeasureOutline(float W, uint8_t Join, int32_t Rotation) override;
    std::shared_ptr<IktTexture> CreateHandleTexture(int32_t S, int32_t Angle) override;
    std::shared_ptr<IktContextFilter> GaussianBlurFilter(const std::shared_ptr<IktContext>& Context) override;

    // ---- scrolling, alerts and system texts ----
    TPointF OutputSize() override;
    int32_t MessageScrollSpeed() override;
    void SetMessageScrollSpeed(int32_t Value) override;
    bool MessageAlertOptionEnabled() override;
    bool SetMessageText(TktSlideElement& Target, const std::u16string& RTF, uint8_t ScrollType,
                        int32_t Alignment, IktMessageAlertItem* Item) override;
    void CopyTokenData(IktMessageAlertItem& Item) override;
    void StartAnimation() override;
    void StopAnimation() override;
    int64_t GlobalStyleInt(const std::u16string& Section, const std::u16string& Key,
                           int64_t Default) override;
    void ForcePrepare() override;
    // Text laid out on one line by the project's formatter at the presentation's DPI.
    TPointF MeasureText(const std::u16string& Text, const std::u16string& FontName, float SizePt, bool Bold,
                        bool Italic, bool Underline) override;
    bool HasTextMeasure() override { return true; }
    bool SetCopyrightText(TktSlideElement& Element, const std::u16string& Licence) override;

    // ---- dims and text styles ----
    TPointF TargetSize() override;
    void ClearMaintainSpacing() override;
    bool ClientToScreen(TPointF& Pt) override;
    std::shared_ptr<TktTextDefaultHashTable> TextDefaultHashTable() override;
    std::vector<TktSlideElementList*> SiblingSlideElements() override;
    std::shared_ptr<IktDPIHelper> DPIHelper() override;

private:
    TktSlide& FSlide;
    // The controller and presentation each open style bracket was opened on, closed on the same
    // ones even when the slide moved in between.
    struct TStyleBracket {
        TktShowController* Controller;
        TktPresentation* Presentation;
    };
    std::vector<TStyleBracket> FStyleBrackets;
    std::vector<TktShowController*> FControllerBrackets;
    std::unique_ptr<TktSlideTextMeasure> FTextMeasure;
    TktShowController* FLeftController = nullptr; // by the thread that left it, until it relocks
};
