#pragma once
// FFmpeg and SoundTouch are linked from the system's packages, so there is no library folder to
// load them from; the start-up only records which versions the program runs with.
#include <string>

class TktFFmpegDependecies {
public:
    TktFFmpegDependecies() = delete;
    // "FFmpeg libraries: avutil x.y.z, avcodec ..., avformat ..., swscale ..., swresample ...".
    static std::u16string VersionText();
    // Writes VersionText to the process log.
    static void LogVersions() noexcept;
};
