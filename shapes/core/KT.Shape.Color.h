#pragma once
// TktShapeColor: a mutable colour shared by reference. Components are plain integers; nothing
// clamps them (mask styles set grey levels above 255), and packing takes their low bytes.
#include "shapes/core/KT.Shape.Intf.h"

#include <cstdint>

class TktShapeColor : public IktShapeColor {
public:
    TktShapeColor() = default; // opaque black
    TktShapeColor(int32_t R, int32_t G, int32_t B, int32_t A = 255)
        : FRed(R), FGreen(G), FBlue(B), FAlpha(A) {}

    static IktShapeColorPtr Color(uint8_t R, uint8_t G, uint8_t B, uint8_t A);

    bool GetIsClear() const override;
    TAlphaColor GetAlphaColor() const override;
    void SetAlphaColor(TAlphaColor Value) override;
    void SetRGB(int32_t R, int32_t G, int32_t B) override;
    void GetRGB(int32_t& R, int32_t& G, int32_t& B) const override;
    void SetRGBA(int32_t R, int32_t G, int32_t B, int32_t A) override;
    void GetRGBA(int32_t& R, int32_t& G, int32_t& B, int32_t& A) const override;
    void SetHLSA(int32_t H, int32_t L, int32_t S, int32_t A) override;
    void GetHLSA(int32_t& H, int32_t& L, int32_t& S, int32_t& A) const override;
    IktShapeColorPtr Clone() const override;

private:
    int32_t FRed = 0;
    int32_t FGreen = 0;
    int32_t FBlue = 0;
    int32_t FAlpha = 255;
};

// Value: red in the low byte, then green, then blue; passed through the colour hook first.
IktShapeColorPtr ShapeColorFromColor(uint32_t Value, uint8_t Alpha);
IktShapeColorPtr ShapeColorFromAlphaColor(TAlphaColor Value);
IktShapeColorPtr ShapeColorFromRGBA(int32_t R, int32_t G, int32_t B, int32_t A);
IktShapeColorPtr CopyShapeColor(const IktShapeColor& Color);
IktShapeColorPtr ShapeColorFromHLSA(int32_t H, int32_t L, int32_t S, int32_t A);
