#pragma once
// A running transition between two pictures. The show model fills in a slide's input values from
// its description and asks for its progress; the effect that draws it comes from the renderer's
// transition catalogue, which makes handles of a kind that overrides the drawing members.
#include "base/settings/KT.PropertySet.h"
#include "graphics/context/KT.Context.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class TktPresentationsTransitionHandle {
public:
    explicit TktPresentationsTransitionHandle(std::u16string UID) : FUID(std::move(UID)) {}
    virtual ~TktPresentationsTransitionHandle() = default;
    TktPresentationsTransitionHandle(const TktPresentationsTransitionHandle&) = delete;
    TktPresentationsTransitionHandle& operator=(const TktPresentationsTransitionHandle&) = delete;

    const std::u16string& UID() const noexcept { return FUID; }
    const std::u16string& FileName() const noexcept { return FFileName; }
    // One nested set per input under "inputs.00", "inputs.01" ... with "fieldname",
    // "fieldtype", "defaultvalue" and "displayname"; "properties" with the transition's own.
    TktPropertySet& PropertySet() { return GetPropertySet(); }
    TktPropertySet& GetPropertySet() {
        if (!FPropertySetLoaded) {
            FPropertySetLoaded = true;
            DoLoadPropertySet(FPropertySet);
        }
        return FPropertySet;
    }
    bool Done() const noexcept { return FDone; }
    void SetDone(bool Value) noexcept { FDone = Value; }
    int32_t TextureOffsetX() const noexcept { return FTextureOffsetX; }
    int32_t TextureOffsetY() const noexcept { return FTextureOffsetY; }
    int32_t TextureWidth() const noexcept { return FTextureWidth; }
    int32_t TextureHeight() const noexcept { return FTextureHeight; }
    int32_t Duration() const noexcept { return FDuration; }
    int8_t Easing() const noexcept { return FEasing; }
    bool MirrorEasing() const noexcept { return FMirrorEasing; }
    // False when the transition brings its own easing ("easingvisible" false in "properties").
    bool EasingVisible() { return GetEasingVisible(); }
    bool GetEasingVisible() {
        const TktPropertyValue* value = PropertySet().Field(u"properties", u"easingvisible");
        return !value || value->AsBoolean();
    }
    int8_t GetEasingDefault() {
        const TktPropertyValue* value = PropertySet().Field(u"properties", u"easingdefault");
        return value ? static_cast<int8_t>(value->AsInteger()) : int8_t{2};
    }

    // 0 on success, else the effect's failure code (the caller frees the handle).
    virtual int32_t Init(const std::shared_ptr<IktContext>& Context, int32_t TextureOffsetX,
                         int32_t TextureOffsetY, int32_t TextureWidth, int32_t TextureHeight,
                         int32_t Duration, int8_t Easing, bool MirrorEasing, const TktPropertySet* Values) {
        (void)Context, (void)Values;
        FReset = true;
        FTextureOffsetX = TextureOffsetX;
        FTextureOffsetY = TextureOffsetY;
        FTextureWidth = TextureWidth;
        FTextureHeight = TextureHeight;
        FDuration = Duration;
        FMirrorEasing = MirrorEasing;
        FEasing = Easing;
        return static_cast<int32_t>(0x8000FFFF); // no effect to draw with
    }
    virtual void GetPercents(float& Percent, float& PercentRev) {
        Percent = FDone ? 1.0f : 0.0f;
        PercentRev = 1.0f - Percent;
    }
    // Draws the step between the outgoing (Src) and the incoming (Dst) picture; nothing without an
    // effect.
    virtual void Step(float Percent, float PercentRev, const std::shared_ptr<IktTexture>& SrcTexture,
                      const std::shared_ptr<IktTexture>& DstTexture) {
        (void)Percent, (void)PercentRev, (void)SrcTexture, (void)DstTexture;
    }
    virtual void FreeData() {}

protected:
    virtual void DoLoadPropertySet(TktPropertySet& Set) { (void)Set; }

    std::u16string FUID;
    std::u16string FFileName;
    int32_t FTextureOffsetX = 0;
    int32_t FTextureOffsetY = 0;
    int32_t FTextureWidth = 0;
    int32_t FTextureHeight = 0;
    TktPropertySet FPropertySet;
    bool FPropertySetLoaded = false;
    bool FReset = true;
    uint32_t FStartTime = 0;
    int32_t FDuration = 0;
    int8_t FEasing = 2;
    bool FMirrorEasing = false;
    bool FDone = false;
};

// Makes the running transition of a transition UID; nullptr when none of that UID is installed.
// A service (TktTransitionHandleSource) that start-up installs from the renderer's catalogue;
// without it no transition runs.
struct TktTransitionHandleSource {
    std::function<std::unique_ptr<TktPresentationsTransitionHandle>(const std::u16string& UID)> Create;
};
