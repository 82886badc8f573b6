#pragma once
// The width a line of text is drawn with: the formatter at the presentation's DPI, at the point
// size the text style gives. Its own file: the formatter's headers cannot meet the graphics
// context's in one file.
#include "graphics/helpers/KT.DPIHelper.h"

#include <memory>
#include <string>

// The pinned test fonts, for the whole run: layouts then do not depend on the machine's fonts.
void UseTestFonts();

float DrawnLineWidth(const std::u16string& Text, const std::u16string& FontName, float Points, bool Bold,
                     bool Italic, const std::shared_ptr<IktDPIHelper>& DPI);
