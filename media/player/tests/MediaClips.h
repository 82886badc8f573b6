/*
 * Makes small media files for the tests by running ffmpeg through the shell and hands out their
 * paths. Get goes to one shared instance, whose Make looks the name up in FMade, then in a table
 * of recipes, and runs the command on the first request only. The files live in the folder held by
 * Store. FMade has no lock, so calls must come from one thread at a time.
 */
#pragma once
// Clips made once per test run with the ffmpeg command (lavfi sources, a second or so each, small
// sizes) in a temporary folder that goes with the run.
#include "base/test/KT.TestTempFolder.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

class TMediaClips {
public:
    // The path of the named clip, made on first use; empty when ffmpeg failed.
    static std::string Get(const std::string& Name) {
        static TMediaClips Clips; // the test program's own fixture store
        return Clips.Make(Name);
    }
    // Works before the first Get too, since Store creates its folder object when first called.
    static const std::string& Folder() { return Store().Path(); }

private:
    static TTestTempFolder& Store() {
        static TTestTempFolder Folder;
        return Folder;
    }
    std::string Make(const std::string& Name) {
        // A name is tried once per run: one that failed is found here with its empty path, and
        // ffmpeg is not started again.
        auto Found = FMade.find(Name);
        if (Found != FMade.end())
            return Found->second;
        // Each recipe is the middle of a command line, the inputs and encoding options; the output
        // path is added after it. Where a recipe gives the output no -f, the extension of the
        // clip's name picks the container, so vfr_25_50.mkv becomes Matroska. The quotes inside a
        // recipe are meant for the shell.
        static const std::map<std::string, std::string> Recipes{
            {"h264_aac.mp4",
             "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
             "sine=frequency=440:sample_rate=44100:duration=1 -c:v libx264 -g 5 -pix_fmt yuv420p "
             "-c:a aac -shortest"},
            {"h264_aac_10s.mp4",
             "-f lavfi -i testsrc=size=96x64:rate=25:duration=10 -f lavfi -i "
             "sine=frequency=440:sample_rate=44100:duration=10 -c:v libx264 -g 25 -pix_fmt yuv420p "
             "-c:a aac -shortest"},
            {"video_only.mp4",
             "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v libx264 -pix_fmt yuv420p"},
            {"audio_only.wav", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1"},
            {"tone_h264_aac.mp4",
             "-f lavfi -i testsrc=size=96x64:rate=25:duration=5 -f lavfi -i "
             "sine=frequency=1000:sample_rate=48000:duration=5 -c:v libx264 -pix_fmt yuv420p -c:a aac "
             "-shortest"},
            // An encode drops the "rotate" entry; a stream copy turns it into a display matrix.
            {"rotated.mp4",
             "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v libx264 -pix_fmt yuv420p "
             "-f mpegts - | " CR_FFMPEG_COMMAND
             " -nostdin -loglevel error -y -f mpegts -i - -c copy -metadata:s:v:0 rotate=90"},
            // A second at 25 pictures a second, then one at 50.
            {"vfr_25_50.mkv",
             "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
             "testsrc=size=160x120:rate=50:duration=1 -filter_complex "
             "'[0:v]settb=1/1000[a];[1:v]settb=1/1000[b];[a][b]concat=n=2:v=1[v]' -map '[v]' -fps_mode vfr "
             "-c:v libx264 -g 10 -pix_fmt yuv420p"},
            {"black.mp4",
             "-f lavfi -i color=black:size=160x120:rate=25:duration=1 -c:v libx264 -pix_fmt yuv420p"},
            {"vp9_alpha.webm", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1,format=yuva420p -c:v "
                               "libvpx-vp9 -pix_fmt yuva420p -auto-alt-ref 0"},
            {"mpeg2_interlaced.mpg", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v mpeg2video "
                                     "-flags +ilme+ildct -top 1"},
            {"black_then_picture.mp4",
             "-f lavfi -i color=black:size=160x120:rate=25:duration=1.5 -f lavfi -i "
             "testsrc=size=160x120:rate=25:duration=1 -filter_complex '[0:v][1:v]concat=n=2:v=1[v]' -map "
             "'[v]' "
             "-c:v libx264 -g 10 -pix_fmt yuv420p"},
            {"cover_art.mp3", "-f lavfi -i sine=frequency=440:duration=1 -f lavfi -i "
                              "testsrc=size=64x48:duration=0.04 -map 0:a -map 1:v -c:v mjpeg -frames:v 1 "
                              "-disposition:v attached_pic -c:a libmp3lame"},
            {"mpeg1.mpg", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v mpeg1video -f mpeg"},
            {"anim.gif", "-f lavfi -i testsrc=size=64x48:rate=10:duration=1"},
            {"frame.mjpg",
             "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -frames:v 1 -c:v mjpeg -f mjpeg"},
        };
        // A name without a recipe leaves the path empty, the same answer as a failed command.
        auto Recipe = Recipes.find(Name);
        std::string Path;
        if (Recipe != Recipes.end()) {
            Path = Store().At(Name);
            // With -nostdin and -y ffmpeg neither reads the terminal nor asks before it
            // overwrites. The single quotes keep a path with spaces in one piece; the path must
            // not hold such a quote itself.
            const std::string Cmd = std::string(CR_FFMPEG_COMMAND) + " -nostdin -loglevel error -y " +
                                    Recipe->second + " '" + Path + "'";
            if (std::system(Cmd.c_str()) != 0)
                Path.clear();
        }
        FMade[Name] = Path;
        return Path;
    }
    // Clip name to path, with an empty path for a name that could not be made.
    std::map<std::string, std::string> FMade;
};
