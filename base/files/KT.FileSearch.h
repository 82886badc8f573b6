#pragma once
// A thin object over the directory search: the entries of one folder whose names match a wildcard
// mask ("*" any run, "?" one character), with the Windows attribute numbers the callers filter by.
//
// Attributes on Linux:
//   faDirectory     a folder (also a symbolic link that leads to one, with faReparsePoint)
//   faReadOnly      the owner has no write right
//   faHidden        the name starts with "." ("." and ".." excepted)
//   faSysFile       a device, FIFO or socket
//   faArchive       a regular file (Windows sets it on every write, so nearly every file has it)
//   faReparsePoint  a symbolic link; searches never enter such a folder by themselves
// faVolumeID and faNormal are never reported.
//
// The search reads the folder when it is created and keeps the matching entries sorted by name
// (letters without case, then exactly), so the order is the same on every file system. Masks
// match names exactly, or without letter case in a folder whose file system folds names.
#include "base/core/KT.Str.h"
#include "base/core/KT.TypInfo.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t faReadOnly = 0x01;
inline constexpr int32_t faHidden = 0x02;
inline constexpr int32_t faSysFile = 0x04;
inline constexpr int32_t faVolumeID = 0x08;
inline constexpr int32_t faDirectory = 0x10;
inline constexpr int32_t faArchive = 0x20;
inline constexpr int32_t faNormal = 0x80;
inline constexpr int32_t faReparsePoint = 0x400;
// All of the first nine attribute bits.
inline constexpr int32_t faAnyFile = 0x1FF;

struct TktSearchRec {
    int64_t Size = 0;
    int32_t Attr = 0;
    // The file name without its folder.
    std::u16string Name;
    // The last write time, local and UTC.
    TDateTime TimeStamp;
    TDateTime TimeStampUTC;
};

// Whether Name matches a wildcard mask: "*" stands for any run of characters, "?" for exactly one.
bool MatchesFileMask(std::u16string_view Name, std::u16string_view Mask, TStrFold Fold);
// The same with character sets besides: "[abc]", ranges "[a-z]", "[!a-z]" for any other character;
// letter case ignored. A "[" without its "]" stands for itself.
bool MatchesMask(std::u16string_view Name, std::u16string_view Mask);

class TktFileSearch {
public:
    // Every "*.*" in Path becomes "*"; Path is the folder and the mask ("/a/b/*.txt"), a path
    // without "/" searches the current folder. An entry is returned unless it carries one of
    // faHidden, faSysFile, faVolumeID and faDirectory that Attr does not ask for; "." and ".."
    // are returned like other entries.
    TktFileSearch(std::u16string_view Path, int32_t Attr);
    ~TktFileSearch() { FindClose(); }
    TktFileSearch(const TktFileSearch&) = delete;
    TktFileSearch& operator=(const TktFileSearch&) = delete;

    // Whether an entry is current.
    bool Found() const noexcept { return FFound; }
    bool FindNext();
    void FindClose();

    // The current entry's attributes share a bit with AAttr.
    bool HasAttr(int32_t AAttr) const noexcept { return (FSearchRec.Current.Attr & AAttr) != 0; }

    int64_t Size() const noexcept { return FSearchRec.Current.Size; }
    void SetSize(int64_t Value) noexcept { FSearchRec.Current.Size = Value; }
    int32_t Attr() const noexcept { return FSearchRec.Current.Attr; }
    void SetAttr(int32_t Value) noexcept { FSearchRec.Current.Attr = Value; }
    const std::u16string& Name() const noexcept { return FSearchRec.Current.Name; }
    void SetName(std::u16string Value) { FSearchRec.Current.Name = std::move(Value); }
    // The special attributes the search leaves out (those of the four that Attr did not ask for).
    int32_t ExcludeAttr() const noexcept { return FSearchRec.ExcludeAttr; }
    void SetExcludeAttr(int32_t Value) noexcept { FSearchRec.ExcludeAttr = Value; }

    TDateTime TimeStampUTC() const;
    TDateTime TimeStamp() const;
    TktSearchRec SearchRec() const;

private:
    struct TEntry {
        std::u16string Name;
        int64_t Size = 0;
        int32_t Attr = 0;
        // Last write time in 100-ns ticks since 1601-01-01 UTC.
        int64_t WriteTime = 0;
    };
    struct TPlatformSearchRec {
        TEntry Current;
        int32_t ExcludeAttr = 0;
        std::vector<TEntry> Pending;
        size_t Next = 0;
    };

    void ReadFolder(const std::u16string& Folder, std::u16string_view Mask);
    bool TakeNext();

    TPlatformSearchRec FSearchRec;
    bool FFound = false;
};
