#pragma once
// The checkerboard that stands behind transparent areas: two squares of each colour, Color1 at
// the top left and bottom right. With an odd size the right column and bottom row belong to the
// larger squares.
#include "graphics/bitmap/KT.Bitmap.h"

#include <memory>

// A software bitmap of Size x Size pixels with the pattern.
std::unique_ptr<TktBitmap> CreateCheckerBoardBitmap(int32_t Size, TAlphaColor Color1, TAlphaColor Color2);
// The pattern in $FF141414 and black, behind the show controller's transparent areas.
std::unique_ptr<TktBitmap> CreateDarkCheckerBoardBitmap(int32_t Size);
// Bitmap resized to Size x Size and painted with the pattern.
void MakeCheckerBoard(TktBitmap& Bitmap, int32_t Size, TAlphaColor Color1, TAlphaColor Color2);
// The four squares of a Size pattern, Offset pixels from the top left.
void DrawCheckerBoard(TktBitmap& Bitmap, int32_t Offset, int32_t Size, TAlphaColor Color1,
                      TAlphaColor Color2);
