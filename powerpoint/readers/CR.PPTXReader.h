#pragma once
// The reader of XML presentations (.pptx and kin). The file's entries are read into memory, never
// extracted: entries whose names leave the package (absolute, "..", backslashes) and links are
// left out, so a copy written by SaveFileTo holds only safe names. An entry beyond the entry cap,
// or one that would take the package beyond the total cap, is left out of memory alone (LeftOut
// names it) and streamed from the file into the copy. Parts are found through the package's
// content types and relationships: the main part as the package names it, the slides through the
// main part's relationships.
// No temporary folder is made, so none is ever deleted.
#include "powerpoint/readers/CR.PPReader.h"
#include "powerpoint/zip/KT.OOXZip.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

enum class TktPPTXReaderFileType : uint8_t { pptFTDoc, pptFTPres, pptFTSlides };

// A set of TktPPTXReaderFileType.
struct TktPPTXReaderFileTypes {
    uint8_t Bits = 0;
    TktPPTXReaderFileTypes() = default;
    TktPPTXReaderFileTypes(std::initializer_list<TktPPTXReaderFileType> Types) {
        for (const TktPPTXReaderFileType type : Types)
            Bits |= static_cast<uint8_t>(1u << static_cast<unsigned>(type));
    }
    bool Contains(TktPPTXReaderFileType Type) const { return (Bits >> static_cast<unsigned>(Type)) & 1u; }
    bool Empty() const { return Bits == 0; }
};

class TktPPTXReader : public TktPPReader {
public:
    static constexpr size_t DefaultMaxTotalSize = size_t{512} << 20;
    // More listed slides than this raise EktPPReaderError out of LoadSlides.
    static constexpr size_t MaxSlideCount = 10000;

    TktPPTXReader() = default;
    ~TktPPTXReader() override;

    // True in every case; a file that cannot be read leaves the reader without data. With no file
    // types every entry is read now; otherwise the parts of those types are read as they are used.
    bool OpenFile(const std::u16string& XMLPackagedName, TktPPTXReaderFileTypes FileTypes);
    // The same for a package held in memory (Name gives the title).
    bool OpenBytes(std::vector<uint8_t> Bytes, const std::u16string& Name, TktPPTXReaderFileTypes FileTypes);
    void CloseFile();
    // Writes the parts held (all of them when the file was opened with no file types) and the
    // entries left out as a new package, through a temporary file beside the target renamed over
    // it. The entries left out are copied from the file as they stand.
    void SaveFileTo(const std::u16string& OutputXMLPackageName);
    void StripAnimations();
    void LoadSlides() override;
    void LoadSlideText() override;
    bool Active() const noexcept { return !FFileName.empty(); }

    // The parts held, by name (for tests and the copy).
    const std::map<std::u16string, std::string>& Parts() const noexcept { return FParts; }
    // The entries left out of memory for the caps, in the order met.
    const std::vector<std::u16string>& LeftOut() const noexcept { return FLeftOut; }
    // The caps, to be set before opening (the entry cap is the archive's).
    void SetMaxEntrySize(size_t Value) noexcept { FMaxEntrySize = Value; }
    void SetMaxTotalSize(size_t Value) noexcept { FMaxTotalSize = Value; }

private:
    template <typename TOpen>
    void Open(const std::u16string& Name, TktPPTXReaderFileTypes FileTypes, TOpen OpenZip);
    void ReadEntries();
    void Hold(const std::u16string& Name, int64_t Index);
    // The part's bytes, read from the archive on first use when the file types want it; null when
    // the package has no such part or it cannot be read.
    const std::string* Part(const std::u16string& Name, bool Wanted);
    std::u16string PartText(const std::u16string& Name, bool Wanted);
    bool Wants(TktPPTXReaderFileType Type) const;
    // A part named by the package: the main part, the core properties.
    std::u16string PackagePart(std::initializer_list<std::u16string_view> ContentTypes,
                               std::u16string_view RelationshipTypeEnd, const std::u16string& Default,
                               bool Wanted);
    void ReadCoreProperties();

    std::u16string FFileName;
    TktOOXZip FZip;
    TktPPTXReaderFileTypes FFileTypes;
    size_t FMaxEntrySize = TktOOXZip::DefaultMaxEntrySize;
    size_t FMaxTotalSize = DefaultMaxTotalSize;
    size_t FTotalSize = 0;
    std::map<std::u16string, std::string> FParts;
    std::set<std::u16string> FMissing; // names looked up in the archive in vain
    std::vector<std::u16string> FLeftOut;
    std::map<std::u16string, int64_t> FLeftOutIndex;
    std::vector<std::u16string> FSlideParts; // beside FSlides: each slide's part, empty when unknown
    bool FSlidesLoaded = false;
    bool FSlideTextLoaded = false;
};
