#pragma once
// What the media player uses of a DVD source: the navigation's menu input, titles, chapters,
// angles and tracks, resume bookmarks, the picture's storage size, and the state changes the
// navigation asks the decode thread to carry out (stills, jumps, colour tables, button
// highlights). The DVD decoders implement these interfaces; a disc's navigation is not part of
// this layer.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.Geometry.h"
#include "base/core/KT.Types.h"
#include "base/io/KT.Streams.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Prohibited user operations of a disc: bits 0 to 24 as the disc's user operation control bits,
// bit 25 the chapter search; a set bit forbids the operation.
using TktDVD_UOPS = uint32_t;
using TktDVDProhibitedUOPS = TktDVD_UOPS;

#pragma pack(push, 1)
// The navigation state of a resume point as the DVD navigation writes it. Stored in slides as
// bytes, so its layout is fixed: 329 bytes, packed, little-endian, with a magic word at each end.
struct TktDVD_VM_Bookmark {
    static constexpr uint32_t StartMagic = 0x0E080001u;
    static constexpr uint64_t EndMagic = 0xDEADBEEFDEADBEEFull;

    uint32_t Magic = 0;
    uint8_t NavState[296] = {};
    // Position within the program chain, 90 kHz ticks.
    int64_t PGCPositionPTS = 0;
    uint8_t Reserved[13] = {};
    uint64_t Tail = 0;

    // A new memory stream holding the record, at position 0.
    static std::shared_ptr<IMemoryStream> CreateStream(const TktDVD_VM_Bookmark& Bookmark);
    // Reads the record from the stream's position. False (and the record zeroed) for a nil
    // stream, a stream shorter than the record, or either magic word wrong.
    static bool ReadFromStream(TktDVD_VM_Bookmark& Bookmark, IInStream* Stream);
};
#pragma pack(pop)
static_assert(sizeof(TktDVD_VM_Bookmark) == 329);
static_assert(offsetof(TktDVD_VM_Bookmark, PGCPositionPTS) == 300);
static_assert(offsetof(TktDVD_VM_Bookmark, Tail) == 321);

// The bookmark of a segment, as the segment handlers get it.
using TktDVDBookmark = TktDVD_VM_Bookmark;

// 16 colours of a DVD program chain, each 0x00RRGGBB.
struct TktDVD_PGC_ColorTableRGB {
    uint32_t Colors[16] = {};
    friend bool operator==(const TktDVD_PGC_ColorTableRGB&, const TktDVD_PGC_ColorTableRGB&) = default;
};

enum class TktDVDButtonMode : uint8_t { mSelected, mAction };

struct TktDVD_VM_BtnHilightInfo {
    int32_t ButtonNum = 0;
    TktDVDButtonMode Mode = TktDVDButtonMode::mSelected;
    int64_t PTS = 0;
    // Byte 0: emphasis-2 colour index (high nibble) and emphasis-1 (low); byte 1: pattern and
    // background; byte 2: emphasis-2 and emphasis-1 contrasts; byte 3: pattern and background.
    uint8_t Pallet[4] = {};
    TRect Area; // in video coordinates

    uint8_t PalletHigh(size_t I) const { return static_cast<uint8_t>(Pallet[I] >> 4); }
    uint8_t PalletLow(size_t I) const { return static_cast<uint8_t>(Pallet[I] & 0x0F); }
};

struct TktDVD_VM_HilightState {
    bool Valid = false;
    TktDVD_VM_BtnHilightInfo Selected;
    TktDVD_VM_BtnHilightInfo Activated;
};

enum class TktFFmpegDVDDecoderStateChangeType : uint8_t {
    None,
    StateChanged,
    Hop,
    AudioChanged,
    StillWait,
    NavWait,
    Jump,
    CellChange,
    SubTitleChanged,
    CLUTChanged,
    ButtonChanged,
    UOPSChanged
};

// One pending change of the DVD navigation, as the decode thread carries it out.
struct TktFFmpegDecoderStateChangeInfo {
    static constexpr uint32_t InfiniteStill = 0xFFFFFFFFu;

    TktFFmpegDVDDecoderStateChangeType State = TktFFmpegDVDDecoderStateChangeType::None;
    // Wait until what was sent has been shown.
    bool WaitSync = false;
    // Drop what the renderers hold.
    bool HopFlush = false;
    bool SetProgress = false;
    int64_t SetProgressValue = 0; // microseconds
    uint32_t StillTimeMS = 0;     // InfiniteStill: until an event ends it
    bool SetCLUT = false;
    TktDVD_PGC_ColorTableRGB SetCLUTValue;
    bool SetButton = false;
    TktDVD_VM_HilightState SetButtonValue;
    bool UOPSChanged = false;
    TktDVDProhibitedUOPS UOPSChangedValue = 0;
    // The wait for the renderers ended early through the still time-out event.
    bool NavWaitAborted = false;
    bool InButtonMenu = false;
};

// Handed to the video controls; the navigation's own commands.
class IktDVDControl : public virtual IInterface {};

class IktDVDInfo : public virtual IInterface {
public:
    virtual bool GetCurrentTitleInfo(uint32_t& Title, uint32_t& Chapter) = 0;
    virtual bool GetTitleCount(uint32_t& Count) = 0;
    virtual bool GetTitleChapterCount(uint32_t Title, uint32_t& Count) = 0;
    virtual uint32_t GetCurrentAngle() = 0;
    virtual void GetAudioTrack(uint32_t& Track, uint32_t& Count) = 0;
    virtual void GetSubPicTrack(uint32_t& Track, uint32_t& Count) = 0;
    // Width in the low half, height in the high half.
    virtual uint64_t GetCurrentStorageResolution() = 0;
};

class IktDVDPlayer : public virtual IInterface {
public:
    // Guard the DVD state during pointer input.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool GetBookmark(TktDVD_VM_Bookmark& Bookmark) = 0;
    // True when the navigation resumed there.
    virtual bool SetBookmark(const TktDVD_VM_Bookmark& Bookmark) = 0;
    virtual bool DVDSetTitle(uint32_t Title) = 0;
    virtual bool DVDSetChapter(uint32_t Chapter) = 0;
    virtual bool DVDSetAngle(uint32_t Angle) = 0;
    virtual void SetDVDAudioByTrack(uint32_t Track) = 0;
    virtual void SetDVDSubpictureByTrack(uint32_t Track) = 0;
    // Ends the current program chain, so that the navigation goes on with what follows.
    virtual void ForceEndPGC() = 0;
    // True when a menu took the input. Points are in DVD picture coordinates.
    virtual bool KeyDown(uint16_t Key, uint32_t Shift) = 0;
    virtual bool MouseDown(int32_t Button, uint32_t Shift, TPoint Point, int32_t& Cursor) = 0;
    virtual bool MouseMove(uint32_t Shift, TPoint Point, int32_t& Cursor) = 0;
    virtual bool MouseUp(int32_t Button, uint32_t Shift, TPoint Point, int32_t& Cursor) = 0;
    // The next or previous chapter of the title; False when there is none.
    virtual bool DVDNextChapter() = 0;
    virtual bool DVDPrevChapter() = 0;
};

// Runs the player's stream choice again when the navigation changed streams (answers its result),
// or the audio or subtitle choice when one of those changed.
using TktDVDStreamsChanged = std::function<bool()>;
using TktDVDTracksChanged = std::function<void(bool Audio, bool SubTitle)>;

class IktDVDState : public virtual IInterface {
public:
    // True when a change is pending; Info describes it.
    virtual bool CheckState(TktFFmpegDecoderStateChangeInfo& Info) = 0;
    // Applies the change once the decode thread carried out its part.
    virtual void UpdateState(const TktFFmpegDecoderStateChangeInfo& Info, const TktDVDStreamsChanged& Streams,
                             const TktDVDTracksChanged& Tracks) = 0;
};

// What a DVD clip stores besides its window: the resume bookmark and the angle and tracks to
// restore with it.
class TktDVDClipProps {
public:
    void Assign(const TktDVDClipProps& Source) { *this = Source; }

    TBytes DVDClipBookMark;
    uint32_t DVDClipAngle = 0;
    uint32_t DVDClipAudio = 0;
    uint32_t DVDClipSubPicture = 0;
};
