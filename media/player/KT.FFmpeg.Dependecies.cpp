#include "media/player/KT.FFmpeg.Dependecies.h"

#include "base/core/KT.Log.h"
#include "base/core/KT.Utf8.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {
std::string Version(const char* Name, unsigned V) {
    return std::string(Name) + " " + std::to_string(AV_VERSION_MAJOR(V)) + "." +
           std::to_string(AV_VERSION_MINOR(V)) + "." + std::to_string(AV_VERSION_MICRO(V));
}
} // namespace

std::u16string TktFFmpegDependecies::VersionText() {
    return KTStr::FromUTF8(
        "FFmpeg libraries: " + Version("avutil", avutil_version()) + ", " +
        Version("avcodec", avcodec_version()) + ", " + Version("avformat", avformat_version()) + ", " +
        Version("swscale", swscale_version()) + ", " + Version("swresample", swresample_version()));
}

void TktFFmpegDependecies::LogVersions() noexcept {
    try {
        KTLog::Write(TLogSeverity::Info, u"TktFFmpegDependecies", VersionText());
    } catch (...) {
    }
}
