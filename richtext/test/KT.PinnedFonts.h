#pragma once
// Test support: one fontconfig configuration of pinned font files made current for the whole test
// program, so layouts and font lists do not depend on the machine's fonts. "sans-serif" is DejaVu
// Sans. Tests measure at 96 DPI. The target linking this needs fontconfig.
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

inline constexpr const char* PinnedFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansMath-Regular.ttf",
};
inline constexpr int PinnedDPI = 96;

// Makes the pinned configuration current (once per process) and returns it.
inline FcConfig* UsePinnedFonts() {
    static FcConfig* const config = [] {
        FcConfig* c = FcConfigCreate();
        static const char aliases[] = R"(<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
</fontconfig>)";
        FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(aliases), FcTrue);
        for (const char* file : PinnedFontFiles)
            if (!FcConfigAppFontAddFile(c, reinterpret_cast<const FcChar8*>(file)))
                throw std::runtime_error(std::string("pinned font missing: ") + file);
        // No rescans: a rescan would bring back the machine's configuration.
        FcConfigSetRescanInterval(c, 0);
        FcConfigSetCurrent(c);
        // fontconfig links its patterns through encoded offsets the leak checker cannot follow:
        // free them before it looks.
        std::atexit([] { FcFini(); });
        FcConfigDestroy(c); // the current configuration keeps its own reference
        return c;
    }();
    return config;
}
