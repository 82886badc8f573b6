#pragma once
// What a slide asks of the media and live-show render data of its elements. The show model owns
// these ports; the media players and the PowerPoint, web and build-video kinds implement them on
// their render data (or resources), and the slide finds them there by a dynamic cast.
#include "base/io/KT.Streams.h"

#include <cstdint>
#include <memory>

class TktSlideElement;

enum class TktPlayerMediaType : uint8_t { pmtNone, pmtFile, pmtDVD, pmtFeed, pmtAudio };

// The player behind a video render data.
class IktSlideMediaPlayer {
public:
    virtual ~IktSlideMediaPlayer() = default;
    virtual TktPlayerMediaType MediaType() = 0;
    // A DVD title's navigation state, a stream the caller then holds; null when the player has none.
    virtual std::shared_ptr<IMemoryStream> GetDVDBookMark() = 0;
    virtual void SetDVDBookMark(IMemoryStream& BookMark) = 0;
};

// Render data through which a live main output shows a whole slide show.
enum class TktLiveDataKind : uint8_t { ldkPowerPoint, ldkWeb, ldkBuildVideo, ldkBuildVideoControl };

class IktLiveShowData {
public:
    virtual ~IktLiveShowData() = default;
    virtual TktLiveDataKind LiveDataKind() const = 0;
    virtual bool Paused() = 0;
    // A build-video control knows when its builds are (its timing); others answer False.
    virtual bool HasTiming() { return false; }
    // One build back or forward; Element is the build-video control element, else null.
    virtual void PrevBuild(TktSlideElement* Element) = 0;
    virtual void NextBuild(TktSlideElement* Element) = 0;
    // The output it shows on changed its size (a PowerPoint show follows it).
    virtual void OutputResized() {}
    // PowerPoint and web: while the output changes over to another presentation the data holds its
    // last picture, drawn on opaque black.
    virtual bool Transitioning() { return false; }
    virtual void SetTransitioning(bool /*Value*/) {}
    // PowerPoint: the slide number its show is on.
    virtual void SetCurrentSlide(int32_t /*SlideNo*/) {}
    // Build-video control: the build-video element it steers and the number of the live slide.
    virtual void SetLiveSlide(TktSlideElement* /*BuildVideoElement*/, int32_t /*SlideNo*/) {}
};

// A PowerPoint resource: its show is usable only with a PowerPoint version that can run it.
class IktPowerPointResourceInfo {
public:
    virtual ~IktPowerPointResourceInfo() = default;
    virtual bool ValidPowerPointVersion() const = 0;
};
