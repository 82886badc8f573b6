#pragma once
// The easing of a transition's progress: an 8-bit signed type chooses the curve (in single
// precision throughout). The reverse progress mirrors the progress (1 - P) or runs the curve at
// 1 - X with easing in and out exchanged.
#include <cstdint>
#include <string>

// -3 bounce in, -2 back in, -1 circular in, 0 quintic in, 1 cubic in, 2 smoothstep (the default),
// 3 cubic out, 4 quintic out, 5 circular out, 6 back out, 7 bounce out; any other value linear.
void EaseValue(int8_t Easing, bool Mirror, float X, float& P, float& PRev);
// The caption the option pages show; "Smooth" for a value outside the table.
std::u16string EasingCaption(int8_t Easing);
