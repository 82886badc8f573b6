#pragma once
// The slide box inside an output: the aspect dimensions a presentation computes from its wanted
// ratio. The presentation wraps the context's projection (IktContextDims) with the slide-box
// scaling and offsets.
#include "graphics/context/KT.ContextDims.h"
#include "graphics/helpers/KT.AspectRatioText.h"

#include <cstdint>
#include <memory>

// The aspect dimensions of a slide box of ratio Ratio (0: follow the output) in an output of
// OutputW x OutputH fitted into a target of TargetW x TargetH. With UseOutputAspect (the editor,
// whose output already has the slide's ratio) a wanted ratio is replaced by the output's.
// A zero output or target side leaves the defaults of that step; a zero-height output has ratio 0.
TktContextAspectDims CalcAspectDims(double Ratio, bool UseOutputAspect, int32_t OutputW, int32_t OutputH,
                                    int32_t TargetW, int32_t TargetH);

// Width over height rounded to 4 decimals; 0 for a zero height.
double OutputAspectOf(int32_t Width, int32_t Height);
