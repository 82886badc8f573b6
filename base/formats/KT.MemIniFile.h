#pragma once
// TktMemIniFile: the INI file through which every settings file of the system is read and
// written. The whole file is held in memory as an ordered list of sections, each an ordered list
// of entries, and written back in one piece by UpdateFile; nothing reaches the disk before.
//
// The main program and the helper program open the same settings files, so opening and saving
// retry for up to 4000 ms with random pauses of 50 to 499 ms before the last error reaches the
// caller. A save writes a temporary file beside the target, flushes it to disk and renames it
// over the target: readers see the old file or the new one, never a part. While another open
// holds a write lock on the file, loading and saving wait like that too.
//
// File format:
//   - UTF-8; written with a byte order mark, which reading skips. Text that is not valid UTF-8
//     cannot be read (EEncodingError after the retries).
//   - Written lines end with CR LF; reading takes CR LF, LF and CR.
//   - Written: per section "[name]", its entries in order as stored, then one empty line.
//   - Read: lines are trimmed of characters up to the blank; empty lines and lines starting with
//     ";" are skipped ("#" starts no comment); "[name]" starts a section (its name trimmed); the
//     entries under a repeated section name (letter case aside) are dropped, as are lines before
//     the first section; "key=value" splits at the first "=" (key trimmed at its end, value at its
//     start); a line without "=" is a name-only entry (a key without value).
//   - Keys, section names and values follow KT.IniText: a key or section name that would read
//     back as another line is refused with EIniError; a value holding CR or LF is written as a
//     quoted text with escapes and read back whole; every other value is written unchanged.
//     Comments and spacing do not survive a save.
//   - Dates are written "yyyy-mm-dd hh:nn:ss" (dates alone "yyyy-mm-dd"), whatever the user's
//     regional settings; the regional form that older files hold still reads.
// Sections and keys are looked up without letter case unless the file is opened with another
// fold (TStrFold::None compares them exactly, for callers whose names differ in case alone); a
// key that occurs twice keeps both entries and lookups find the first. Used by one thread at a
// time.
#include "base/core/KT.Str.h"
#include "base/core/KT.SysUtils.h"
#include "base/core/KT.TypInfo.h"
#include "base/formats/KT.IniText.h"
#include "base/io/KT.Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Text whose bytes are not valid in its encoding.

// The lines of a settings file as they are saved: joined with CR LF after each line, written
// after a UTF-8 byte order mark.
class TktMemIniFileList {
public:
    void Add(std::u16string Line) { FLines.push_back(std::move(Line)); }
    const std::vector<std::u16string>& Lines() const noexcept { return FLines; }
    // The byte order mark and the lines, as written to the file.
    std::string Bytes() const;
    // Writes the file beside its target, flushes it to disk and renames it over the target.
    // Raises EFCreateError or EWriteError with the system's message.
    void SaveToFile(const std::u16string& FileName) const;

private:
    std::vector<std::u16string> FLines;
};

class TktMemIniFile {
public:
    // Loads the file (with retries); a missing file gives an empty object, created by the first
    // UpdateFile. Every file is UTF-8: the system's code page is UTF-8 as well, so there is no
    // other encoding to choose. Section names and keys compare under NameFold.
    explicit TktMemIniFile(std::u16string FileName, TStrFold NameFold = TStrFold::Unicode);
    TktMemIniFile(const TktMemIniFile&) = delete;
    TktMemIniFile& operator=(const TktMemIniFile&) = delete;

    const std::u16string& FileName() const noexcept { return FFileName; }
    // Set by every change; nothing depends on it.
    bool Modified() const noexcept { return FModified; }

    // The value; Default when the section or key is missing or the entry is name-only.
    std::u16string ReadString(std::u16string_view Section, std::u16string_view Key,
                              std::u16string_view Default) const;
    // Decimal with an optional sign, or hexadecimal after "$" or "0x" (up to 8 digits: $FFFFFFFF
    // is -1); Default for anything else, also for decimal text beyond 32 bits.
    int32_t ReadInteger(std::u16string_view Section, std::u16string_view Key, int32_t Default) const;
    // An integer: 0 is False, any other True; Default for anything else (also "True").
    bool ReadBool(std::u16string_view Section, std::u16string_view Key, bool Default) const;
    // "yyyy-mm-dd", or the user's short date format, optionally followed by a time; Default for
    // an empty value or text that does not read.
    TDateTime ReadDateTime(std::u16string_view Section, std::u16string_view Key, TDateTime Default) const;
    TDateTime ReadDate(std::u16string_view Section, std::u16string_view Key, TDateTime Default) const;
    // Decodes the hexadecimal value (half its length in bytes; digit pairs until the first that is
    // not hexadecimal, zero bytes for the rest) into Stream at its position, puts the position
    // back and answers the bytes from there to the end. 0 and nothing written when the value is
    // missing or empty.
    int64_t ReadBinaryStream(std::u16string_view Section, std::u16string_view Key,
                             IRandomStream& Stream) const;

    // Section names in order.
    void ReadSections(std::vector<std::u16string>& List) const;
    // The keys of the section's entries in order (a name-only entry gives its whole text).
    void ReadSection(std::u16string_view Section, std::vector<std::u16string>& List) const;
    bool SectionExists(std::u16string_view Section) const;
    // Also True for a name-only entry of that text.
    bool ValueExists(std::u16string_view Section, std::u16string_view Key) const;

    // The first entry with the key gets the value in place (keeping the stored spelling of the
    // key); otherwise "key=value" is appended, to a new section at the end when needed. Raises
    // EIniError, changing nothing, for a section name or key that would not read back as itself.
    void WriteString(std::u16string_view Section, std::u16string_view Key, std::u16string_view Value);
    void WriteInteger(std::u16string_view Section, std::u16string_view Key, int32_t Value);
    // "1" or "0".
    void WriteBool(std::u16string_view Section, std::u16string_view Key, bool Value);
    // "yyyy-mm-dd hh:nn:ss", independent of the user's settings.
    void WriteDateTime(std::u16string_view Section, std::u16string_view Key, TDateTime Value);
    // "yyyy-mm-dd".
    void WriteDate(std::u16string_view Section, std::u16string_view Key, TDateTime Value);
    // The bytes from Stream's position to its end as upper-case hexadecimal digit pairs.
    void WriteBinaryStream(std::u16string_view Section, std::u16string_view Key, IInStream& Stream);

    // Removes the section with its entries.
    void EraseSection(std::u16string_view Section);
    // Removes the first entry with the key.
    void DeleteKey(std::u16string_view Section, std::u16string_view Key);
    void Clear();

    // Writes the whole content to the file (with retries).
    void UpdateFile();
    // The content as it would be saved.
    void GetLines(TktMemIniFileList& List) const;

private:
    struct TEntry {
        std::u16string Key;
        std::u16string Value;
        bool HasValue = true;
    };
    struct TSection {
        std::u16string Name;
        std::vector<TEntry> Entries;
        TStrFold Fold = TStrFold::Unicode;
        // Folded key -> position of the first entry with that key.
        std::unordered_map<std::u16string, size_t> KeyIndex;

        const TEntry* Find(std::u16string_view Key) const;
        TEntry* Find(std::u16string_view Key);
        void Append(TEntry Entry);
        void Remove(size_t Position);
    };
    // The parsed content of a file.
    struct TContent {
        std::vector<std::unique_ptr<TSection>> Sections;
        TStrFold Fold = TStrFold::Unicode;
        // Folded name -> section.
        std::unordered_map<std::u16string, TSection*> SectionIndex;

        TSection* Find(std::u16string_view Name) const;
        TSection& Add(std::u16string Name);
    };

    void LoadFile();
    static TContent ReadContent(const std::u16string& FileName, TStrFold Fold);
    static TContent ParseText(std::u16string_view Text, TStrFold Fold);
    const TEntry* FindEntry(std::u16string_view Section, std::u16string_view Key) const;

    std::u16string FFileName;
    TStrFold FNameFold;
    TContent FContent;
    bool FModified = false;
};

namespace KTMemIniFileDetail {
// How opening and saving retry. Pause, when set, replaces sleeping (tests).
struct TRetryPolicy {
    int32_t TimeoutMs = 4000;
    int32_t MinPauseMs = 50;
    // Exclusive.
    int32_t MaxPauseMs = 500;
    std::function<void(int32_t Ms)> Pause;
};
// Replaces the policy of every TktMemIniFile; answers the previous one. For tests.
TRetryPolicy SetRetryPolicy(TRetryPolicy Policy);

// The integer rules of ReadInteger.
bool TryParseIniInteger(std::u16string_view Text, int32_t& Value);
} // namespace KTMemIniFileDetail
