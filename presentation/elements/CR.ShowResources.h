#pragma once
// Show resources: what an element's painters show (text, colour, media...), and the loader's
// factory of empty ones. A text resource keeps its rich text document and its plain text.
#include "base/containers/KT.Objects.h"
#include "base/synchronization/KT.CriticalSection.h"
#include "presentation/elements/CR.SlideElements.h"
#include "richtext/model/KT.AdvEditTextData.h"

#include <cstdint>
#include <memory>
#include <string>

enum class TktShowResourceType : uint8_t {
    rtNone, rtVideo, rtImage, rtFeed, rtDVD, rtAudio, rtText, rtCommentBK, rtColor, rtGradient, rtPowerPoint,
    rtFoldBackTarget, rtWeb, rtShape, rtBuildVideoControl, rtBuildVideo
};

class TktShowResource : public TktObject {
public:
    TktShowResource(TktShowResourceType AType, std::u16string AUID) : FResourceType(AType), Fuid(std::move(AUID)) {}

    TktShowResourceType ResourceType() const noexcept { return FResourceType; }
    const std::u16string& UID() const noexcept { return Fuid; }
    const std::u16string& Title() const noexcept { return FTitle; }
    void SetTitle(std::u16string Value) { FTitle = std::move(Value); }
    TktSlideElement* Element() const noexcept { return FElement; }
    void SetElement(TktSlideElement* Value) noexcept { FElement = Value; }
    void Lock() { FLock.Acquire(); }
    void UnLock() { FLock.Release(); }
    virtual void Assign(const TktShowResource& Src);

private:
    TktShowResourceType FResourceType;
    std::u16string Fuid;
    std::u16string FTitle;
    TktSlideElement* FElement = nullptr;
    TktCriticalSection FLock;
};

class TktTextResource : public TktShowResource {
public:
    explicit TktTextResource(std::u16string AUID) : TktShowResource(TktShowResourceType::rtText, std::move(AUID)) {}

    TaeTextData& Text() noexcept { return FText; }
    // The plain text kept beside the document (a media title, a token's text).
    void SetPlainText(std::u16string_view Value) { FPlainText = Value; }
    const std::u16string& GetPlainText() const noexcept { return FPlainText; }
    void ClearPlainText() { FPlainText.clear(); }
    void Assign(const TktShowResource& Src) override;

private:
    TaeTextData FText;
    std::u16string FPlainText;
};

// The loader's factories, making empty resources and elements.
class TktPresentationsLoader {
public:
    TktPresentationsLoader() = delete;
    // A new empty resource of the type; the caller owns it.
    static std::unique_ptr<TktShowResource> CreateResource(TktShowResourceType ResourceType, std::u16string UID);
    // Adds an etText element with that uid to List.
    static TktSlideElement* CreateTextElement(TktSlideElementList& List, std::u16string UID);
};
