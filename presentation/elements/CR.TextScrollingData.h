#pragma once
// The scrolling state of a text element, carried by its text resource: the scroll type its text
// was set with and whether the text changed since its scrolling last started.
#include "richtext/layout/KT.AdvEditFormatTypes.h"

#include <memory>

class IktTextScrollingData {
public:
    virtual ~IktTextScrollingData() = default;
    virtual TaeTextScrollType GetTextScrolling() const = 0;
    virtual void SetTextScrolling(TaeTextScrollType Value) = 0;
    virtual bool GetTextChanged() const = 0;
    virtual void SetTextChanged(bool Value) = 0;
    virtual std::shared_ptr<IktTextScrollingData> Clone() const = 0;
    virtual void Assign(const IktTextScrollingData& Src) = 0;
};

class TktTextScrollingData : public IktTextScrollingData {
public:
    TaeTextScrollType GetTextScrolling() const override { return FTextScrolling; }
    void SetTextScrolling(TaeTextScrollType Value) override { FTextScrolling = Value; }
    bool GetTextChanged() const override { return FTextChanged; }
    void SetTextChanged(bool Value) override { FTextChanged = Value; }
    std::shared_ptr<IktTextScrollingData> Clone() const override;
    void Assign(const IktTextScrollingData& Src) override;

private:
    TaeTextScrollType FTextScrolling = TaeTextScrollType::tstNone;
    bool FTextChanged = false;
};
