#pragma once
// Test support: one fontconfig configuration of pinned font files made current for the whole test
// program, so layouts and font lists do not depend on the machine's fonts. "sans-serif" is DejaVu
// Sans. A style no file has is synthesised, as the usual system configuration does: a slant for a
// missing italic, an emboldening for a missing bold. Tests measure at 96 DPI. The target linking
// this needs fontconfig.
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
  <match target="font">
    <test name="slant"><const>roman</const></test>
    <test target="pattern" name="slant" compare="not_eq"><const>roman</const></test>
    <edit name="matrix" mode="assign"><times><name>matrix</name>
      <matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix></times></edit>
    <edit name="slant" mode="assign"><const>oblique</const></edit>
  </match>
  <match target="font">
    <test name="weight" compare="less_eq"><const>medium</const></test>
    <test target="pattern" name="weight" compare="more_eq"><const>bold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
    <edit name="weight" mode="assign"><const>bold</const></edit>
  </match>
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
