#pragma once
// The poster-frame cache: one image file per media uid in a cache folder, its name carrying the
// media details ("<uid>.d=..w=..h=..v=..a=..tv=..ta=..pa=...<png|jpg>"), and a per-uid lock file
// ("pf.<uid>.lck") that serialises grabbing, saving and deleting across threads and processes.
//
// Uids come from databases, so every name is built only from a uid of hex digits and dashes, and
// every path is checked to lie directly in the cache folder: anything else is refused (nothing
// read, written or deleted).
#include "base/synchronization/KT.Sync.h"
#include "media/player/KT.MediaDetail.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

// The held lock of one uid; empty when not held.
struct TktLockFileInfo {
    std::shared_ptr<IMutex> Lock;
};

class TktPosterFrames {
public:
    // How long a grab waits for another thread or process holding the uid.
    static constexpr int32_t LockTimeoutMS = 30000;

    const std::u16string& PosterFramePath() const { return FPosterFramePath; }
    void SetPosterFramePath(std::u16string Value) { FPosterFramePath = std::move(Value); }

    // A uid of hex digits and dashes, 1 to 64 characters.
    static bool IsValidUID(std::u16string_view UID);
    // ".d=%d.w=%d.h=%d.v=%d.a=%d.tv=%d.ta=%d.pa=%d." and the extension.
    static std::u16string DetailText(const TktMediaDetailInfo& Info, std::u16string_view Ext);
    // The details from a cache file name; false unless exactly eight keys were recognised.
    static bool ParseDetailName(std::u16string_view Name, TktMediaDetailInfo& Info);

    // False for an invalid uid or folder, or when the lock was not had within TimeoutMS.
    static bool LockUID(std::u16string_view PosterFramePath, std::u16string_view UID,
                        TktLockFileInfo& LockInfo, int32_t TimeoutMS = -1);
    static void UnLockUID(TktLockFileInfo& LockInfo);
    static void DeletePosterFrames(std::span<const std::u16string> PosterFramePaths,
                                   std::span<const std::u16string> UIDs);
    static void DeletePosterFramesNoLock(std::span<const std::u16string> PosterFramePaths,
                                         std::span<const std::u16string> UIDs);
    static void DeletePosterFrame(std::u16string_view PosterFramePath, std::u16string_view UID);
    static void GetPosterFrame(std::u16string_view PosterFramePath, std::u16string_view FileName,
                               std::u16string_view UID, int64_t StartPos, TktBitmap& Bitmap,
                               TktVideoAlphaChannelMode AlphaChannelMode,
                               TktMediaDetailInfo* PMediaDetailInfo);
    static void SavePosterFrame(std::u16string_view PosterFramePath, std::u16string_view UID,
                                const TktMediaDetailInfo& MediaDetailInfo, const TktBitmap& Bitmap);
    static TktMediaDetailInfo GetMediaDetailInfo(std::u16string_view PosterFramePath,
                                                 std::u16string_view FileName, std::u16string_view UID,
                                                 TktVideoAlphaChannelMode AlphaChannelMode);

    void DeletePosterFrames(std::span<const std::u16string> UIDs);
    void DeletePosterFrame(std::u16string_view UID) { DeletePosterFrame(FPosterFramePath, UID); }
    void GetPosterFrame(std::u16string_view FileName, std::u16string_view UID, int64_t StartPos,
                        TktBitmap& Bitmap, TktVideoAlphaChannelMode AlphaChannelMode,
                        TktMediaDetailInfo* PMediaDetailInfo) {
        GetPosterFrame(FPosterFramePath, FileName, UID, StartPos, Bitmap, AlphaChannelMode, PMediaDetailInfo);
    }
    void SavePosterFrame(std::u16string_view UID, const TktMediaDetailInfo& Info, const TktBitmap& Bitmap) {
        SavePosterFrame(FPosterFramePath, UID, Info, Bitmap);
    }

private:
    std::u16string FPosterFramePath;
};

// The details of a media file through the cache of Frames (images loaded directly, without it).
TktMediaDetailInfo ReadMediaDetailInfo(const TktPosterFrames& Frames, std::u16string_view FileName,
                                       std::u16string_view UID, int64_t StartPos,
                                       TktVideoAlphaChannelMode AlphaChannelMode, bool IsImage,
                                       bool DetailsOnly);
