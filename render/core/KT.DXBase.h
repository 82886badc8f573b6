#pragma once
// Transitions on the GPU: TktDXBaseTransition is the abstract effect between the outgoing and the
// incoming slide; TktTransitionFilter is one pixel-shader pass of a translated effect source over
// the context filter's standard vertex stage; TktDXEffectTransition runs a compiled source with it.
//
// Every draw of a transition is one pass: the incoming slide (DstTexture) on unit 0, the outgoing
// on unit 1, the eased progress and the output size as the effect's variables.
#include "graphics/context/KT.ContextFilter.h"
#include "render/core/KT.EffectFile.h"

#include <cstdint>
#include <memory>

class TktDXBaseTransition {
public:
    virtual ~TktDXBaseTransition() = default;
    // 0 on success, E_UNEXPECTED for every failure.
    int32_t Init(std::shared_ptr<IktContext> Context, int32_t Width, int32_t Height);
    // Draws the step into the context's current target.
    void Step(float Percent, float PercentRev, const std::shared_ptr<IktTexture>& SrcTexture,
              const std::shared_ptr<IktTexture>& DstTexture);
    void SetValues(const TktPropertySet& ValuesPropertySet);

    static constexpr int32_t E_UNEXPECTED = static_cast<int32_t>(0x8000FFFF);

protected:
    virtual int32_t DoInit(const std::shared_ptr<IktContext>& Context, int32_t Width, int32_t Height);
    virtual void DoStep(float Percent, float PercentRev, const std::shared_ptr<IktTexture>& SrcTexture,
                        const std::shared_ptr<IktTexture>& DstTexture) = 0;
    virtual void DoSetValues(const TktPropertySet& Values) = 0;

    std::shared_ptr<IktContext> FContext;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

class TktTransitionFilter : public TktContextFilter {
public:
    explicit TktTransitionFilter(const TktCompiledEffect& Effect);
    // The filter prepared on Context; nullptr with ErrorText holding the link log.
    static std::shared_ptr<TktTransitionFilter> Create(const std::shared_ptr<IktContext>& Context,
                                                       const TktCompiledEffect& Effect,
                                                       std::u16string& ErrorText);
    // Sets the effect variable by the name its source gives it; nothing for a name it lacks.
    void SetEffectValue(std::u16string_view Name, float Value);
    void SetEffectValue(std::u16string_view Name, int32_t Value);
    void SetEffectValue(std::u16string_view Name, const TPointF& Value);
    // A value given as text: a float2 input's "x,y" (as descriptions and slides keep it) or a
    // number. False, and nothing set, for a name the source lacks or text that does not fit.
    bool SetEffectText(std::u16string_view Name, std::u16string_view Text);

protected:
    void DoUpdateFilterVariables(int32_t APass) override;

private:
    TktCompiledEffect FEffect;
};

// A transition from a compiled effect source.
class TktDXEffectTransition : public TktDXBaseTransition {
public:
    explicit TktDXEffectTransition(TktCompiledEffect Effect) : FEffect(std::move(Effect)) {}
    const std::u16string& ErrorText() const noexcept { return FErrorText; }
    const std::shared_ptr<TktTransitionFilter>& Filter() const noexcept { return FFilter; }

protected:
    TktDXEffectTransition() = default;
    int32_t DoInit(const std::shared_ptr<IktContext>& Context, int32_t Width, int32_t Height) override;
    void DoStep(float Percent, float PercentRev, const std::shared_ptr<IktTexture>& SrcTexture,
                const std::shared_ptr<IktTexture>& DstTexture) override;
    void DoSetValues(const TktPropertySet& Values) override;

    TktCompiledEffect FEffect;

private:
    std::shared_ptr<TktTransitionFilter> FFilter;
    std::u16string FErrorText;
};
