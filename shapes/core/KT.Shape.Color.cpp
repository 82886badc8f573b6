/*
 * Keeps a colour as four plain integers and converts on request to and from packed
 * alpha-red-green-blue and hue, lightness and saturation. The integers are the only state, and HLS
 * values are computed from them at each call, so values set with SetHLSA can read back slightly
 * different. The factory functions return a new object each time, so changing a result leaves
 * other colours alone.
 */
#include "shapes/core/KT.Shape.Color.h"

#include "shapes/core/KT.ColorHLS.h"

#include <memory>

namespace {
// Symbolic system colours have the top byte set; there are none on this platform, so only the
// 24-bit value remains.
uint32_t ColorToRGB(uint32_t Value) {
    return Value & 0xFFFFFF;
}
} // namespace

IktShapeColorPtr TktShapeColor::Color(uint8_t R, uint8_t G, uint8_t B, uint8_t A) {
    return std::make_shared<TktShapeColor>(R, G, B, A);
}

// With components in 0..255 this is true only for transparent black; opaque black sums to 255 and
// is not clear.
bool TktShapeColor::GetIsClear() const {
    // A 32-bit wrapping sum, so components outside 0..255 can cancel out.
    return static_cast<int32_t>(static_cast<uint32_t>(FRed) + static_cast<uint32_t>(FGreen) +
                                static_cast<uint32_t>(FBlue) + static_cast<uint32_t>(FAlpha)) == 0;
}

// Each component is cut to its low byte, so a grey level of 256 packs as 0, not as 255.
TAlphaColor TktShapeColor::GetAlphaColor() const {
    return (static_cast<uint32_t>(FAlpha & 0xFF) << 24) | (static_cast<uint32_t>(FRed & 0xFF) << 16) |
           (static_cast<uint32_t>(FGreen & 0xFF) << 8) | static_cast<uint32_t>(FBlue & 0xFF);
}

void TktShapeColor::SetAlphaColor(TAlphaColor Value) {
    FAlpha = (Value >> 24) & 0xFF;
    FRed = (Value >> 16) & 0xFF;
    FGreen = (Value >> 8) & 0xFF;
    FBlue = Value & 0xFF;
}

void TktShapeColor::SetRGB(int32_t R, int32_t G, int32_t B) {
    FRed = R;
    FGreen = G;
    FBlue = B;
}

void TktShapeColor::GetRGB(int32_t& R, int32_t& G, int32_t& B) const {
    R = FRed;
    G = FGreen;
    B = FBlue;
}

void TktShapeColor::SetRGBA(int32_t R, int32_t G, int32_t B, int32_t A) {
    SetRGB(R, G, B);
    FAlpha = A;
}

void TktShapeColor::GetRGBA(int32_t& R, int32_t& G, int32_t& B, int32_t& A) const {
    GetRGB(R, G, B);
    A = FAlpha;
}

void TktShapeColor::SetHLSA(int32_t H, int32_t L, int32_t S, int32_t A) {
    HLSToRGB(H, L, S, FRed, FGreen, FBlue);
    FAlpha = A;
}

void TktShapeColor::GetHLSA(int32_t& H, int32_t& L, int32_t& S, int32_t& A) const {
    RGBToHLS(FRed, FGreen, FBlue, H, L, S);
    A = FAlpha;
}

IktShapeColorPtr TktShapeColor::Clone() const {
    return CopyShapeColor(*this);
}

// 0x0000FF is red here, while ShapeColorFromAlphaColor reads the same bits as blue with alpha 0.
IktShapeColorPtr ShapeColorFromColor(uint32_t Value, uint8_t Alpha) {
    const uint32_t rgb = ColorToRGB(Value);
    return std::make_shared<TktShapeColor>(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF, Alpha);
}

IktShapeColorPtr ShapeColorFromAlphaColor(TAlphaColor Value) {
    auto color = std::make_shared<TktShapeColor>();
    color->SetAlphaColor(Value);
    return color;
}

IktShapeColorPtr ShapeColorFromRGBA(int32_t R, int32_t G, int32_t B, int32_t A) {
    return std::make_shared<TktShapeColor>(R, G, B, A);
}

// Copies through GetRGBA and not the packed value, so components above 255 survive.
IktShapeColorPtr CopyShapeColor(const IktShapeColor& Color) {
    int32_t r, g, b, a;
    Color.GetRGBA(r, g, b, a);
    return std::make_shared<TktShapeColor>(r, g, b, a);
}

IktShapeColorPtr ShapeColorFromHLSA(int32_t H, int32_t L, int32_t S, int32_t A) {
    auto color = std::make_shared<TktShapeColor>();
    color->SetHLSA(H, L, S, A);
    return color;
}
