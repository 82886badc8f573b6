#pragma once
// The text model measures font sizes through the output's density helper; most text is laid out
// in points at a fixed DPI.
#include "graphics/helpers/KT.DPIHelper.h"

#include <cstdint>

class TktPointDPIHelper : public TktDPIHelper {
public:
    explicit TktPointDPIHelper(int32_t DPI) { SetDPI(DPI); }
};
