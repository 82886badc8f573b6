#pragma once
// Routines of the presentation model shared by its units: temporary row ids and revision
// counters, easing curves and the icon images the main window sets.
#include "presentation/elements/CR.StyleSections.h"
#include "presentation/elements/CR.TextScrollingData.h"

#include <cstdint>
#include <memory>

// -1, -2, -3 ...: temporary row ids of items not stored yet; unique in the process.
int64_t NextTempRowID();
// Layout and thumbnail revisions: the process's sequential 64-bit ids.
int64_t NextLayoutRevision();

float SineEaseOut(float X);
float SineEaseIn(float X);

class TktSVGImage;
class TktBitmap;
// Icon images of the unit, set by the main window at start-up. Audio elements size themselves by
// AudioIconAspect (width over height of the audio icon; 1 without one).
void SetAudioIconImage(std::shared_ptr<TktSVGImage> Image);
void SetRotateIconImage(std::shared_ptr<TktSVGImage> Image);
void SetLockedSizerIconImage(std::shared_ptr<TktSVGImage> Image);
void SetCloseLiveIconImage(std::shared_ptr<TktSVGImage> Image);
double AudioIconAspect();
enum class TktIconImage : uint8_t { Audio, Rotate, LockedSizer, CloseLive };
// The icon's own size; false without the image or with an empty one.
bool IconImageSize(TktIconImage Image, int32_t& Width, int32_t& Height);
// The icon drawn into a new thread-safe bitmap of Width x Height; null without the image.
std::unique_ptr<TktBitmap> RenderIconImage(TktIconImage Image, int32_t Width, int32_t Height);
