#pragma once
// The built-in style documents, one per interface colour, generated from ui/kit/style/*.json, and
// the built-in icons, generated from ui/kit/style/icons.txt and the icon theme's files.
#include <cstddef>

extern const char* const LightStyleJson;
extern const char* const DarkStyleJson;

struct TktBuiltInIcon {
    const char16_t* Name;
    const char* File; // in the theme's folder
    const char* SVG;
};
extern const TktBuiltInIcon BuiltInIcons[];
extern const size_t BuiltInIconCount;
