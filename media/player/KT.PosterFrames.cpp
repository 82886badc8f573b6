#include "media/player/KT.PosterFrames.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.GUID.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.IPCLock.h"
#include "media/player/KT.BitmapFromMedia.h"

#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// The cache folder as a path, or empty when it is not an absolute folder name.
fs::path CacheFolder(std::u16string_view Folder) {
    if (Folder.empty())
        return {};
    fs::path P = fs::path(KTStr::ToUTF8(Folder)).lexically_normal();
    if (!P.is_absolute())
        return {};
    if (!P.has_filename() && P.has_parent_path() && P != P.root_path())
        P = P.parent_path(); // without the trailing separator, so that children compare
    return P;
}

// Name within Folder, only when the result is a direct child of it.
fs::path Inside(const fs::path& Folder, const std::string& Name) {
    const fs::path P = (Folder / Name).lexically_normal();
    if (Name.empty() || Name.find('/') != std::string::npos || P.parent_path() != Folder ||
        P.filename() == "." || P.filename() == "..")
        return {};
    return P;
}

bool EndsWith(const std::string& S, std::string_view Tail) {
    return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// The cached files of UID with the extension (".png", ".jpg"; empty: both), names only.
std::vector<std::string> FramesOf(const fs::path& Folder, std::u16string_view UID, std::string_view Ext) {
    std::vector<std::string> Names;
    if (Folder.empty() || !TktPosterFrames::IsValidUID(UID))
        return Names;
    const std::string Head = KTStr::ToUTF8(UID) + ".";
    std::error_code Ec;
    for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) {
        const std::string Name = It->path().filename().string();
        if (Name.size() < Head.size() + 4 || Name.compare(0, Head.size(), Head) != 0)
            continue;
        const bool Match =
            Ext.empty() ? EndsWith(Name, ".png") || EndsWith(Name, ".jpg") : EndsWith(Name, Ext);
        if (Match && It->is_regular_file(Ec))
            Names.push_back(Name);
    }
    return Names;
}

void CheckLengths(size_t A, size_t B, std::u16string_view Method) {
    if (A != B)
        throw TraceRaise(
            EInvalidArgumentException(Method, u"UIDs", u"UIDs must be the same length as PosterFramePaths"));
}
} // namespace

bool TktPosterFrames::IsValidUID(std::u16string_view UID) {
    if (UID.empty() || UID.size() > 64)
        return false;
    for (char16_t C : UID)
        if (!((C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F') || C == u'-'))
            return false;
    return true;
}

std::u16string TktPosterFrames::DetailText(const TktMediaDetailInfo& I, std::u16string_view Ext) {
    const std::string S = ".d=" + std::to_string(I.Duration) + ".w=" + std::to_string(I.Width) +
                          ".h=" + std::to_string(I.Height) + ".v=" + std::to_string(I.vStreamCount) +
                          ".a=" + std::to_string(I.aStreamCount) + ".tv=" + std::to_string(I.vStreamType) +
                          ".ta=" + std::to_string(I.aStreamType) + ".pa=" + std::to_string(I.aStreamProfile) +
                          ".";
    return KTStr::FromUTF8(S) + std::u16string(Ext);
}

bool TktPosterFrames::ParseDetailName(std::u16string_view Name, TktMediaDetailInfo& Info) {
    const std::string S = KTStr::ToUTF8(Name);
    int Keys = 0;
    size_t Start = 0;
    while (Start <= S.size()) {
        size_t Dot = S.find('.', Start);
        if (Dot == std::string::npos)
            Dot = S.size();
        const std::string_view Piece(S.data() + Start, Dot - Start);
        Start = Dot + 1;
        const size_t Eq = Piece.find('=');
        if (Eq == std::string_view::npos || Piece.find('=', Eq + 1) != std::string_view::npos)
            continue;
        const std::string_view Key = Piece.substr(0, Eq), Text = Piece.substr(Eq + 1);
        int64_t V = 0;
        if (std::from_chars(Text.data(), Text.data() + Text.size(), V).ptr != Text.data() + Text.size())
            V = 0;
        const auto Low = static_cast<int32_t>(static_cast<uint32_t>(V));
        if (Key == "d")
            Info.Duration = V;
        else if (Key == "w")
            Info.Width = Low;
        else if (Key == "h")
            Info.Height = Low;
        else if (Key == "v")
            Info.vStreamCount = Low;
        else if (Key == "a")
            Info.aStreamCount = Low;
        else if (Key == "tv")
            Info.vStreamType = Low;
        else if (Key == "ta")
            Info.aStreamType = Low;
        else if (Key == "pa")
            Info.aStreamProfile = Low;
        else
            continue;
        ++Keys;
    }
    return Keys == 8;
}

bool TktPosterFrames::LockUID(std::u16string_view PosterFramePath, std::u16string_view UID,
                              TktLockFileInfo& LockInfo, int32_t TimeoutMS) {
    LockInfo.Lock.reset();
    const fs::path Folder = CacheFolder(PosterFramePath);
    if (Folder.empty() || !IsValidUID(UID))
        return false;
    const fs::path Path = Inside(Folder, "pf." + KTStr::ToUTF8(UID) + ".lck");
    if (Path.empty())
        return false;
    std::error_code Ec;
    fs::create_directories(Folder, Ec);
    LockInfo.Lock = TryLockFileMutex(KTStr::FromUTF8(Path.string()), TimeoutMS);
    return LockInfo.Lock != nullptr;
}

void TktPosterFrames::UnLockUID(TktLockFileInfo& LockInfo) {
    if (LockInfo.Lock)
        LockInfo.Lock->Unlock();
    LockInfo.Lock.reset();
}

void TktPosterFrames::DeletePosterFramesNoLock(std::span<const std::u16string> PosterFramePaths,
                                               std::span<const std::u16string> UIDs) {
    CheckLengths(PosterFramePaths.size(), UIDs.size(), u"TktPosterFrames.DeletePosterFramesNoLock");
    for (size_t i = 0; i < UIDs.size(); ++i) {
        const fs::path Folder = CacheFolder(PosterFramePaths[i]);
        for (const std::string& Name : FramesOf(Folder, UIDs[i], {})) {
            const fs::path P = Inside(Folder, Name);
            std::error_code Ec;
            if (!P.empty())
                fs::remove(P, Ec);
        }
    }
}

void TktPosterFrames::DeletePosterFrames(std::span<const std::u16string> PosterFramePaths,
                                         std::span<const std::u16string> UIDs) {
    CheckLengths(PosterFramePaths.size(), UIDs.size(), u"TktPosterFrames.DeletePosterFrames");
    for (size_t i = 0; i < UIDs.size(); ++i) {
        if (PosterFramePaths[i].empty())
            continue;
        TktLockFileInfo Lock;
        if (!LockUID(PosterFramePaths[i], UIDs[i], Lock, LockTimeoutMS))
            continue;
        DeletePosterFramesNoLock(std::span(&PosterFramePaths[i], 1), std::span(&UIDs[i], 1));
        UnLockUID(Lock);
    }
}

void TktPosterFrames::DeletePosterFrames(std::span<const std::u16string> UIDs) {
    const std::vector<std::u16string> Paths(UIDs.size(), FPosterFramePath);
    DeletePosterFrames(Paths, UIDs);
}

void TktPosterFrames::DeletePosterFrame(std::u16string_view PosterFramePath, std::u16string_view UID) {
    const std::u16string P(PosterFramePath), U(UID);
    DeletePosterFrames(std::span(&P, 1), std::span(&U, 1));
}

void TktPosterFrames::SavePosterFrame(std::u16string_view PosterFramePath, std::u16string_view UID,
                                      const TktMediaDetailInfo& Info, const TktBitmap& Bitmap) {
    const fs::path Folder = CacheFolder(PosterFramePath);
    if (Folder.empty() || !IsValidUID(UID) || Bitmap.IsEmpty())
        return;
    const std::u16string Ext = Bitmap.IsTransparent() ? u"png" : u"jpg";
    const fs::path Temp = Inside(Folder, KTStr::ToUTF8(NewGUIDString() + u"." + Ext));
    const fs::path Final = Inside(Folder, KTStr::ToUTF8(std::u16string(UID) + DetailText(Info, Ext)));
    if (Temp.empty() || Final.empty())
        return;
    std::error_code Ec;
    fs::create_directories(Folder, Ec);
    Bitmap.SaveToFile(KTStr::FromUTF8(Temp.string()));
    const std::u16string P(PosterFramePath), U(UID);
    DeletePosterFramesNoLock(std::span(&P, 1), std::span(&U, 1));
    // Never over an existing file; a failed rename leaves the temporary file, unreported.
    if (!fs::exists(Final, Ec))
        fs::rename(Temp, Final, Ec);
}

TktMediaDetailInfo TktPosterFrames::GetMediaDetailInfo(std::u16string_view PosterFramePath,
                                                       std::u16string_view FileName, std::u16string_view UID,
                                                       TktVideoAlphaChannelMode AlphaChannelMode) {
    TktMediaDetailInfo Info;
    const fs::path Folder = CacheFolder(PosterFramePath);
    if (!Folder.empty()) {
        auto Found = FramesOf(Folder, UID, ".png");
        if (Found.empty())
            Found = FramesOf(Folder, UID, ".jpg");
        TktMediaDetailInfo FromName;
        if (!Found.empty() && ParseDetailName(KTStr::FromUTF8(Found.front()), FromName))
            return FromName;
    }
    MediaDetailFromVideo(FileName, -1, nullptr, AlphaChannelMode, &Info);
    return Info;
}

void TktPosterFrames::GetPosterFrame(std::u16string_view PosterFramePath, std::u16string_view FileName,
                                     std::u16string_view UID, int64_t StartPos, TktBitmap& Bitmap,
                                     TktVideoAlphaChannelMode AlphaChannelMode,
                                     TktMediaDetailInfo* PMediaDetailInfo) {
    if (PMediaDetailInfo)
        *PMediaDetailInfo = {};
    Bitmap.SetSize(0, 0);
    const fs::path Folder = CacheFolder(PosterFramePath);
    if (Folder.empty() || !IsValidUID(UID))
        return;
    const bool WantTransparent = Bitmap.WantIsTransparent();
    Bitmap.SetWantIsTransparent(true);
    struct TRestore {
        TktBitmap& B;
        bool V;
        ~TRestore() { B.SetWantIsTransparent(V); }
    } Restore{Bitmap, WantTransparent};

    for (std::string_view Ext : {".png", ".jpg"}) {
        const auto Found = FramesOf(Folder, UID, Ext);
        if (Found.empty())
            continue;
        TktMediaDetailInfo FromName;
        const bool Valid = ParseDetailName(KTStr::FromUTF8(Found.front()), FromName);
        if (PMediaDetailInfo && !Valid)
            continue;
        const fs::path P = Inside(Folder, Found.front());
        bool Loaded = false;
        try {
            Loaded = !P.empty() && Bitmap.LoadFromFile(KTStr::FromUTF8(P.string()));
        } catch (...) {
        }
        if (Loaded) {
            if (PMediaDetailInfo)
                *PMediaDetailInfo = FromName;
            return;
        }
        std::error_code Ec;
        fs::remove(P, Ec);
    }
    if (FileName.empty())
        return;
    TktLockFileInfo Lock;
    if (!LockUID(PosterFramePath, UID, Lock, LockTimeoutMS))
        return;
    TktMediaDetailInfo Info;
    BitmapFromMediaFile(FileName, Bitmap, 0, 0, AlphaChannelMode, StartPos, &Info);
    if (PMediaDetailInfo)
        *PMediaDetailInfo = Info;
    if (!Bitmap.IsEmpty())
        SavePosterFrame(PosterFramePath, UID, Info, Bitmap);
    UnLockUID(Lock);
}

TktMediaDetailInfo ReadMediaDetailInfo(const TktPosterFrames& Frames, std::u16string_view FileName,
                                       std::u16string_view UID, int64_t StartPos,
                                       TktVideoAlphaChannelMode AlphaChannelMode, bool IsImage,
                                       bool DetailsOnly) {
    TktMediaDetailInfo Info;
    if (IsImage) {
        TktBitmap Temp;
        BitmapFromMediaFile(FileName, Temp, 0, 0, TktVideoAlphaChannelMode::acmAuto, -1, &Info);
    } else if (DetailsOnly) {
        Info = TktPosterFrames::GetMediaDetailInfo(Frames.PosterFramePath(), FileName, UID, AlphaChannelMode);
    } else {
        TktBitmap Temp;
        Temp.SetWantIsTransparent(true);
        TktPosterFrames::GetPosterFrame(Frames.PosterFramePath(), FileName, UID, StartPos, Temp,
                                        AlphaChannelMode, &Info);
    }
    return Info;
}
