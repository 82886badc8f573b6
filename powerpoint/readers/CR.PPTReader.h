#pragma once
// The reader of binary .ppt files: a compound file whose "PowerPoint Document" stream holds
// records. "Current User" leads to the newest edit; the edits' persist directories map persist
// ids to record offsets. Everything read from the file is checked against the stream: every
// offset and length lies inside it, the edit chain is walked once per edit (a chain that leads
// back is cut), and a stream larger than MaxStreamSize is refused.
#include "powerpoint/readers/CR.PPReader.h"

#include <cstdint>
#include <string>
#include <vector>

struct TppCurrentUserAtom {
    uint32_t size = 0;
    int32_t magic = 0;
    uint32_t offsetToCurrentEdit = 0;
    uint16_t lenUserName = 0;
    uint16_t docFileVersion = 0;
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
};

struct TppUserEditAtom {
    int32_t lastSlideID = 0;
    uint32_t version = 0;
    uint32_t offsetLastEdit = 0;
    uint32_t offsetPersistDir = 0;
    uint32_t documentRef = 0;
    uint32_t maxPersistWritten = 0;
    int16_t lastViewType = 0;
};

struct TPerDirItem {
    std::vector<uint32_t> Table;
};

struct _GsfInfile;

class TktPPTReader : public TktPPReader {
public:
    static constexpr size_t MaxStreamSize = size_t{512} << 20;
    static constexpr uint32_t NoOffset = 0xFFFFFFFF;

    TktPPTReader() = default;
    ~TktPPTReader() override;

    bool OpenFile(const std::u16string& FileName);
    void CloseFile();
    void ReadPersistDirectory();
    void LoadSlides() override;
    void LoadSlideText() override;
    // Writes a copy whose slide show runs without timings, sounds or builds; sub-storages are
    // copied with all they hold, and "Current User" of the copy names the new edit.
    void StripAnimations(const std::u16string& OutputFileName);

    uint32_t PersistOffset(uint32_t PersistID) const;
    bool IsSlideHidden(uint32_t PersistID) const;
    const TppCurrentUserAtom& CurrentUserAtom() const noexcept { return FCurrentUserAtom; }
    const TppUserEditAtom& LastUserEditAtom() const noexcept { return FLastUserEditAtom; }

private:
    bool LoadDocStream();
    TppUserEditAtom ReadUserEditAtom(uint32_t Offset) const;
    void ReadDocument(uint32_t Offset);
    void ReadAuthor();
    std::vector<uint8_t> RewriteDocument() const;

    _GsfInfile* FSrcStorage = nullptr;
    std::vector<uint8_t> FSrcDocStream;
    bool FDocStreamLoaded = false;
    TppCurrentUserAtom FCurrentUserAtom;
    TppUserEditAtom FLastUserEditAtom;
    std::vector<TPerDirItem> FPerDir;
    bool FSlidesLoaded = false;
    bool FPersistDirectoryLoaded = false;
    bool FSlideTextLoaded = false;
};
