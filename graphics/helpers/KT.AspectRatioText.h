#pragma once
// Aspect-ratio texts such as "16:9", "16 x 9" or "1.7778": two numbers, or one number snapped to
// a common ratio.
#include <string_view>

// Digits and "." build the current part, spaces are skipped, any other character starts the
// second part. A part that is no number is 0. A single number gives H = 1, or with Snap the
// common ratio it equals (0:0 when none).
void ParseAspectRatioStr(std::u16string_view Text, double& W, double& H, bool Snap);
// W / H rounded to 4 decimals; 0 when H is 0.
double AspectRatioStrToValue(std::u16string_view Text);
// The first of 16:9, 4:3, 16:10, 5:4, 21:9, 32:9, 48:9, 8:3, 12:3 equal to Value at 3 decimals;
// none gives 0:0.
void SnapAspectRatio(double Value, double& W, double& H);
