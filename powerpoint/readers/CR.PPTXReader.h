#pragma once
// The reader of XML presentations (.pptx and kin). The file's entries are read into memory, never
// extracted: entries whose names leave the package (absolute, "..", backslashes), links, and
// packages beyond the entry or size caps are left out, so a copy written by SaveFileTo holds only
// safe names. No temporary folder is made, so none is ever deleted.
#include "powerpoint/readers/CR.PPReader.h"
#include "powerpoint/zip/KT.OOXZip.h"

#include <cstdint>
#include <map>
#include <string>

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
    static constexpr size_t MaxTotalSize = size_t{512} << 20;

    TktPPTXReader() = default;
    ~TktPPTXReader() override;

    // True in every case; a file that cannot be read leaves the reader without data.
    bool OpenFile(const std::u16string& XMLPackagedName, TktPPTXReaderFileTypes FileTypes);
    void CloseFile();
    // Writes the parts held (all of them when the file was opened with no file types) as a new
    // package, through a temporary file beside the target renamed over it.
    void SaveFileTo(const std::u16string& OutputXMLPackageName);
    void StripAnimations();
    void LoadSlides() override;
    void LoadSlideText() override;
    bool Active() const noexcept { return !FFileName.empty(); }

    // The parts held, by name (for tests and the copy).
    const std::map<std::u16string, std::string>& Parts() const noexcept { return FParts; }

private:
    void ReadEntries(TktOOXZip& Zip, TktPPTXReaderFileTypes FileTypes);
    std::u16string PartText(const std::u16string& Name) const;
    void SetPartText(const std::u16string& Name, const std::u16string& Text);
    // The Target of the slide's relationship in the presentation's relationships; empty when none.
    std::u16string SlideTarget(const std::u16string& RelsText, const std::u16string& RID) const;

    std::u16string FFileName;
    std::map<std::u16string, std::string> FParts;
    bool FSlidesLoaded = false;
    bool FSlideTextLoaded = false;
};
