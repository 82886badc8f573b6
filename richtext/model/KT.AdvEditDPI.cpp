// Point-size DPI conversions.
#include "richtext/model/KT.AdvEditDPI.h"

#include "richtext/model/KT.AdvEditHash.h"

#include <cmath>

double TktPointDPIHelper::FontValueToHeight(double FontSize, double) const {
    return std::nearbyint(FontSize * FDPI / 72.0);
}

int32_t TktPointDPIHelper::FontValueToHeightInt(double FontSize, double FontPercent) const {
    return RoundEven(FontValueToHeight(FontSize, FontPercent));
}
