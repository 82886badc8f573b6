#pragma once
// Reading back a tone that SDL's disk driver wrote: interleaved float samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The longest run of silent frames (Channels samples each) between the first and the last loud
// one; every frame when nothing is loud.
inline size_t LongestSilence(const std::string& Bytes, uint32_t Channels) {
    std::vector<float> V(Bytes.size() / sizeof(float));
    std::memcpy(V.data(), Bytes.data(), V.size() * sizeof(float));
    const size_t Frames = V.size() / Channels;
    auto Loud = [&](size_t F) { return std::fabs(V[F * Channels]) > 0.005f; };
    size_t First = 0;
    while (First < Frames && !Loud(First))
        ++First;
    size_t Last = Frames;
    while (Last > First && !Loud(Last - 1))
        --Last;
    size_t Longest = 0, Run = 0;
    for (size_t F = First; F < Last; ++F) {
        Run = Loud(F) ? 0 : Run + 1;
        Longest = std::max(Longest, Run);
    }
    return Last > First ? Longest : Frames;
}
