#pragma once
// Song lyrics downloaded as plain text: a title line, sections under label lines ("Verse 1"), and
// a footer with the song number, the authors, the copyright line with its administrator and the
// terms-of-use line, in one of the site languages. Also the table of section label words in
// those languages, by which label lines are recognised.
//
// Any input gives song data or no result with a reason: texts and lines past fixed sizes are
// refused, and the one regular expression matches in time linear in the line.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class IktParsedLyricsData {
public:
    virtual ~IktParsedLyricsData() = default;
    virtual const std::u16string& GetAgent() const = 0;
    virtual const std::u16string& GetSID() const = 0;
    virtual const std::u16string& GetSongNumber() const = 0;
    virtual const std::u16string& GetTitle() const = 0;
    virtual const std::u16string& GetAuthor() const = 0;
    virtual const std::u16string& GetCopyright() const = 0;
    virtual const std::u16string& GetAdmin() const = 0;
    virtual const std::u16string& GetKey() const = 0;
    // Label lines kept, one empty line between sections, lines ended by CR LF inside.
    virtual const std::u16string& GetWords() const = 0;
    virtual bool GetValid() const = 0;
};
using PktParsedLyricsData = std::shared_ptr<IktParsedLyricsData>;

// Longest text ParseLyrics reads, and longest line, in UTF-16 units.
inline constexpr size_t MaxLyricsTextLength = 1'000'000;
inline constexpr size_t MaxLyricsLineLength = 10'000;

class TktParsedLyricsData final : public IktParsedLyricsData {
public:
    // Parses Lyrics; Valid tells whether it was a lyrics text, Error why not.
    explicit TktParsedLyricsData(std::u16string_view Lyrics);
    explicit TktParsedLyricsData(const IktParsedLyricsData& Src);

    const std::u16string& GetAgent() const override { return FAgent; }
    const std::u16string& GetSID() const override { return FSID; }
    const std::u16string& GetSongNumber() const override { return FSongNumber; }
    const std::u16string& GetTitle() const override { return FTitle; }
    const std::u16string& GetAuthor() const override { return FAuthor; }
    const std::u16string& GetCopyright() const override { return FCopyright; }
    const std::u16string& GetAdmin() const override { return FAdmin; }
    const std::u16string& GetKey() const override { return FKey; }
    const std::u16string& GetWords() const override { return FWords; }
    bool GetValid() const override { return FValid; }
    const std::u16string& Error() const noexcept { return FError; }

private:
    void Parse(std::u16string_view Lyrics);

    std::u16string FAgent, FSID, FSongNumber, FTitle, FAuthor, FCopyright, FAdmin, FKey, FWords;
    bool FValid = false;
    std::u16string FError;
};

class TktSongSelectParserLib {
public:
    // Null when the text is not a lyrics text; Error (when given) then says why.
    static PktParsedLyricsData ParseLyrics(std::u16string_view Lyrics, std::u16string* Error = nullptr);
    // The label word of the table that begins or ends Label (the longest; empty for none).
    static std::u16string GetLabel(std::u16string_view Label);
    // Both texts hold a label word of the same kind (in any language).
    static bool CompareLabel(std::u16string_view Label1, std::u16string_view Label2);
    // The kind (column of the label table) of Label's word; -1 for none.
    static int32_t LabelKind(std::u16string_view Label, std::u16string* Word = nullptr);
};

// Line without its trailing run of white space and semicolons.
std::u16string LyricsEndTrim(std::u16string_view Line);
