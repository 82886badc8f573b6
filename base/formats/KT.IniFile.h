#pragma once
// The library's own INI file, kept line by line: every line stays as it was read (section header,
// key and value, comment, blank) and only values the program changes are written anew, so
// comments, blank lines, spacing and order survive a change and a save. Sections and keys are
// looked up without letter case (full Unicode folding); the first header of a name and the first
// occurrence of a key win. Keys before the first header and under "[]" are kept but not looked up.
//
// The main program and the helper program share such files, so opening and saving retry with a
// back-off (10 ms doubling to 1000 ms, with jitter) for up to 4000 ms before raising EIniError.
// A save writes a temporary file beside the target, flushes it to disk and renames it over the
// target. Files are read as UTF-8 unless a byte order mark says otherwise and written as UTF-8
// without one, lines ending in CR LF; only text that itself starts with U+FEFF gets a mark before
// it, so that the character is not read as the mark. Changes stay in memory until Save. One
// thread at a time.
//
// Under the file sit an INI line reader and writer, usable by themselves over any text reader
// or writer. Keys, section names and values follow the rules of KT.IniText: a name that would
// read back as another line is refused with EIniError, a value with a line break is written
// quoted and read back whole.
#include "base/containers/KT.Bag.h"
#include "base/containers/KT.DynArray.h"
#include "base/containers/KT.Map.h"
#include "base/core/KT.Disposable.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.TypInfo.h"
#include "base/files/KT.TextStreams.h"
#include "base/formats/KT.IniText.h"
#include "base/io/KT.Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TIniLineKind : uint8_t { Section, KeyValue, Comment, Blank };
KT_ENUM_INFO("KT.IniFile", TIniLineKind, Section, KeyValue, Comment, Blank)

struct TIniLine {
    TIniLineKind Kind = TIniLineKind::Blank;
    // The line as read, or as made.
    std::u16string Raw;
    // The section name of a Section line, the key of a KeyValue line.
    std::u16string Name;
    std::u16string Value;
    // The value changed after reading: the line is written from Name and Value, not Raw.
    bool Modified = false;
};

// ---- Line reader and writer ----

class IIniReader : public virtual IBaseStream {
public:
    // False at the end of the source; otherwise reads and classifies one line.
    virtual bool Next() = 0;
    // Of the last line read.
    virtual TIniLineKind Kind() const = 0;
    // Set by a Section line only.
    virtual const std::u16string& SectionName() const = 0;
    // Set by a KeyValue line only; the value decoded (KTIniText::DecodeValue).
    virtual const std::u16string& Key() const = 0;
    virtual const std::u16string& Value() const = 0;
    virtual const std::u16string& Raw() const = 0;
};

// Every operation writes exactly one line: names that would read back as other lines, and
// comments or raw lines holding a line break, raise EIniError.
class IIniWriter : public virtual IBaseStream {
public:
    virtual void WriteSection(std::u16string_view Name) = 0;
    // The value is encoded (KTIniText::EncodeValue).
    virtual void WriteKeyValue(std::u16string_view Key, std::u16string_view Value) = 0;
    // The text as given: no comment mark is added.
    virtual void WriteComment(std::u16string_view Text) = 0;
    virtual void WriteBlank() = 0;
    virtual void WriteRaw(std::u16string_view Line) = 0;
};

class TIniReader : public TBaseStream, public virtual IIniReader {
public:
    explicit TIniReader(std::shared_ptr<IReader> Source);

    bool Next() override;
    TIniLineKind Kind() const override { return FKind; }
    const std::u16string& SectionName() const override { return FSectionName; }
    const std::u16string& Key() const override { return FKey; }
    const std::u16string& Value() const override { return FValue; }
    const std::u16string& Raw() const override { return FRaw; }

    // Classifies one line into Line's Kind, Name and Value (Raw and Modified untouched).
    static void Classify(std::u16string_view Text, TIniLine& Line);

protected:
    void DoClose() override;
    void DoDispose() override;

private:
    std::shared_ptr<IReader> FSource;
    TIniLineKind FKind = TIniLineKind::Blank;
    std::u16string FSectionName;
    std::u16string FKey;
    std::u16string FValue;
    std::u16string FRaw;
    bool FHasLine = false;
};

// Each operation writes one line ending in CR LF.
class TIniWriter : public TBaseStream, public virtual IIniWriter {
public:
    explicit TIniWriter(std::shared_ptr<IWriter> Dest);

    void WriteSection(std::u16string_view Name) override;
    void WriteKeyValue(std::u16string_view Key, std::u16string_view Value) override;
    void WriteComment(std::u16string_view Text) override;
    void WriteBlank() override;
    void WriteRaw(std::u16string_view Line) override;

protected:
    void DoClose() override;
    void DoDispose() override;

private:
    IWriter& Dest();

    std::shared_ptr<IWriter> FDest;
};

// ---- The file ----

class IIniFile : public virtual IDisposable {
public:
    virtual bool SectionExists(std::u16string_view Section) const = 0;
    virtual bool ValueExists(std::u16string_view Section, std::u16string_view Key) const = 0;
    virtual std::u16string ReadString(std::u16string_view Section, std::u16string_view Key,
                                      std::u16string_view Default) const = 0;
    // Decimal with an optional sign, or hexadecimal after "$"; Default for empty or other text.
    virtual int32_t ReadInteger(std::u16string_view Section, std::u16string_view Key,
                                int32_t Default) const = 0;
    // "True" (any case) or "1", "False" (any case) or "0"; Default for anything else.
    virtual bool ReadBool(std::u16string_view Section, std::u16string_view Key, bool Default) const = 0;
    // Raises EIniError for a section name or key that would not read back as itself, the empty
    // section name among them.
    virtual void WriteString(std::u16string_view Section, std::u16string_view Key,
                             std::u16string_view Value) = 0;
    virtual void WriteInteger(std::u16string_view Section, std::u16string_view Key, int32_t Value) = 0;
    // "True" or "False".
    virtual void WriteBool(std::u16string_view Section, std::u16string_view Key, bool Value) = 0;
    virtual void DeleteKey(std::u16string_view Section, std::u16string_view Key) = 0;
    // The header and every line up to the next header (keys, comments and blank lines alike).
    virtual void DeleteSection(std::u16string_view Section) = 0;
    // The section's keys and values (a later line with a key replaces an earlier one); empty
    // when the section is not indexed.
    virtual std::shared_ptr<IReadOnlyBag> ReadSection(std::u16string_view Section) const = 0;
    // The names of all section headers in file order, repeats included.
    virtual std::vector<std::u16string> ReadSectionNames() const = 0;
    virtual void Save() = 0;
};

class TIniFile : public TDisposable, public virtual IIniFile {
public:
    // Loads the file; a missing file gives an empty object. Raises EIniError "Cannot open file: %s"
    // when the file cannot be opened within the retry time, and EEncodingError for a text holding
    // an unpaired surrogate (from UTF-16), which a save could not write back as it is.
    explicit TIniFile(std::u16string FileName);

    bool SectionExists(std::u16string_view Section) const override;
    bool ValueExists(std::u16string_view Section, std::u16string_view Key) const override;
    std::u16string ReadString(std::u16string_view Section, std::u16string_view Key,
                              std::u16string_view Default) const override;
    int32_t ReadInteger(std::u16string_view Section, std::u16string_view Key, int32_t Default) const override;
    bool ReadBool(std::u16string_view Section, std::u16string_view Key, bool Default) const override;
    void WriteString(std::u16string_view Section, std::u16string_view Key,
                     std::u16string_view Value) override;
    void WriteInteger(std::u16string_view Section, std::u16string_view Key, int32_t Value) override;
    void WriteBool(std::u16string_view Section, std::u16string_view Key, bool Value) override;
    void DeleteKey(std::u16string_view Section, std::u16string_view Key) override;
    void DeleteSection(std::u16string_view Section) override;
    std::shared_ptr<IReadOnlyBag> ReadSection(std::u16string_view Section) const override;
    std::vector<std::u16string> ReadSectionNames() const override;
    // Raises EIniError "Cannot write file: %s" when the file cannot be created within the retry
    // time; the lines in memory stay as they were.
    void Save() override;

    const std::u16string& FileName() const noexcept { return FFileName; }
    std::span<const TIniLine> Lines() const noexcept { return FLines.Elements(); }

private:
    using TKeyIndex = TMap_string<int32_t>;

    void Load();
    void WriteLines(IIniWriter& Writer) const;
    bool TextStartsWithMarkChar() const;
    void RebuildIndex();
    // The line index of the section header or of the key; -1 when not indexed.
    int32_t FindSection(std::u16string_view Section) const;
    int32_t FindKey(std::u16string_view Section, std::u16string_view Key) const;
    // The index of the next Section line after Header, or the line count.
    int32_t SectionEnd(int32_t Header) const;
    void InsertKeyValue(std::u16string_view Section, std::u16string_view Key, std::u16string_view Value);

    std::u16string FFileName;
    TArrayBuilder<TIniLine> FLines;
    std::shared_ptr<TMap_string<int32_t>> FSectionIndex;
    std::shared_ptr<TMap_string<std::shared_ptr<TKeyIndex>>> FKeyIndex;
};

// ---- Routines ----

// A new TIniFile, loaded.
std::shared_ptr<IIniFile> NewIniFile(std::u16string_view FileName);
std::shared_ptr<IIniReader> NewIniReader(std::shared_ptr<IReader> Source);
std::shared_ptr<IIniWriter> NewIniWriter(std::shared_ptr<IWriter> Dest);
// ReadSection of a new INI file of that name.
std::shared_ptr<IReadOnlyBag> ReadIniSection(std::u16string_view FileName, std::u16string_view Section);

namespace KTIniFileDetail {
// How opening and saving retry.
struct TRetryPolicy {
    int32_t TimeoutMs = 4000;
    int32_t InitialDelayMs = 10;
    int32_t MaxDelayMs = 1000;
};
// Replaces the policy of every TIniFile and answers the previous one. For tests.
TRetryPolicy SetRetryPolicy(TRetryPolicy Policy);
} // namespace KTIniFileDetail
