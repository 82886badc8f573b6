#pragma once
// TFilePath: the value in which the system passes file-system paths. It keeps one text in the
// host normal form (see NormalizePath: "/" only, runs collapsed, "." segments dropped, ".." kept
// and never resolved, one trailing "/" kept), so two spellings of one path are one value.
//
// Host paths are POSIX and compare exactly (HostPathFold). Paths stored in the Windows form
// ("\" delimiters, drive and UNC roots) enter through FromWindows and leave through ToWindows.
//
// Joining (/, +, Add, FromSegments, WithFileName, ToAbsolute with a base) appends the right part
// as it is, ".." and absolute parts included, and StartsWith and RelativeTo compare text without
// resolving "..": none of them keeps a path inside a folder. Check untrusted parts before joining.
#include "base/core/KT.PathText.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One path segment (a file or folder name, or a pattern such as "*.*"), never normalised.
struct TFileSeg {
    std::u16string Value;

    TFileSeg() = default;
    TFileSeg(std::u16string Text) : Value(std::move(Text)) {}
    TFileSeg(const char16_t* Text) : Value(Text ? Text : u"") {}
    operator const std::u16string&() const noexcept { return Value; }
    friend bool operator==(const TFileSeg&, const TFileSeg&) = default;
};

// A file extension, normally with its leading "." (".tmp"). Made from text explicitly, so that
// "path + text" stays a path join.
struct TFileExt {
    std::u16string Value;

    TFileExt() = default;
    explicit TFileExt(std::u16string Text) : Value(std::move(Text)) {}
    operator const std::u16string&() const noexcept { return Value; }
    friend bool operator==(const TFileExt&, const TFileExt&) = default;
};

// ".tmp", ".db", "*" and "*.*".
const TFileExt& FileExtTmp();
const TFileExt& FileExtDb();
const TFileSeg& FileSegAny();
const TFileSeg& FileSegAnyFile();

// Stem (a segment or a text) and extension joined with exactly one ".": ("Client (3)", ".lck")
// gives "Client (3).lck".
TFileSeg MakeFileSeg(const TFileSeg& Stem, const TFileExt& Ext);

class TFilePath {
public:
    TFilePath() = default;
    TFilePath(std::u16string_view Text);
    TFilePath(const std::u16string& Text);
    TFilePath(std::u16string&& Text);
    TFilePath(const char16_t* Text) : TFilePath(std::u16string_view(Text ? Text : u"")) {}
    TFilePath(const TFileSeg& Segment) : TFilePath(Segment.Value) {}

    operator const std::u16string&() const noexcept { return FValue; }
    operator TFileSeg() const { return TFileSeg(FValue); }
    const std::u16string& Text() const noexcept { return FValue; }

    // The non-empty parts joined with "/", then normalised.
    static TFilePath FromSegments(std::initializer_list<std::u16string_view> Segments);
    static TFilePath FromSegments(const std::vector<std::u16string>& Segments);
    // A path stored in the Windows form, in host form: every "\" becomes "/". A UNC path stays
    // unchanged (its "\" are then name characters); a drive stays a first segment such as "C:".
    static TFilePath FromWindows(std::u16string_view StoredText);

    TFilePath Add(std::u16string_view Segment) const;
    // The containing folder without its trailing delimiter ("/a/b/" gives "/a"; "/a" gives "/").
    TFilePath Parent() const;
    // The folder of a file, with its delimiter ("/a/b.txt" gives "/a/"); a folder path is kept.
    TFilePath Dir() const;
    std::u16string FileName() const;
    std::u16string Stem() const;
    std::u16string Extension() const;
    TExtension ExtensionKind() const;
    // "/" for an absolute path, empty for a relative one.
    TFilePath Root() const;
    std::vector<std::u16string> Segments() const;
    int32_t Depth() const;

    // Windows rules, "/" written: "C:\a" gives "C:/a", or "/c/a" with ConvertDrive; UNC unchanged.
    std::u16string ToUnix(bool ConvertDrive = false) const;
    // Windows rules, "\" written: the stored form of the path.
    std::u16string ToWindows() const;

    bool HasExtension() const;
    bool HasExtension(const TFileExt& Ext) const;
    bool HasExtension(TExtension Ext) const;
    bool HasExtension(TExtensionSet Exts) const;
    // Same root and leading whole segments.
    bool StartsWith(const TFilePath& Other) const;
    // Same trailing whole segments; roots are not compared.
    bool EndsWith(const TFilePath& Other) const;
    // One trailing delimiter ignored.
    bool Equals(const TFilePath& Other, TStrFold Fold = HostPathFold) const;

    TFilePath AsDir() const;
    TFilePath WithFileName(std::u16string_view NewName) const;
    TFilePath WithExtension(std::u16string_view NewExt) const;
    TFilePath WithExtension(const TFileExt& NewExt) const {
        return WithExtension(std::u16string_view(NewExt.Value));
    }
    TFilePath WithExtension(TExtension NewExt) const;
    TFilePath EnsureExtension(std::u16string_view NewExt) const;
    TFilePath EnsureExtension(const TFileExt& NewExt) const {
        return EnsureExtension(std::u16string_view(NewExt.Value));
    }
    TFilePath EnsureExtension(TExtension NewExt) const;
    TFilePath RemoveExtension() const;

    // The part after Base when the path lies in it ("." for Base itself); else the path itself.
    TFilePath RelativeTo(const TFilePath& Base) const;
    bool TryRelativeTo(const TFilePath& Base, TFilePath& RelativePath) const;
    // Expanded against the current folder; "." and ".." resolved.
    TFilePath ToAbsolute() const;
    // A relative path joined to Base, then expanded; an absolute one expanded alone.
    TFilePath ToAbsolute(const TFilePath& Base) const;

    friend TFilePath operator/(const TFilePath& Left, const TFilePath& Right);
    // Between paths (or a path and a text) + joins like /.
    friend TFilePath operator+(const TFilePath& Left, const TFilePath& Right) { return Left / Right; }
    // Appends the extension with exactly one "." between ('a' + "txt" and 'a' + ".txt" give 'a.txt').
    friend TFilePath operator+(const TFilePath& Left, const TFileExt& Ext);
    friend TFilePath operator+(const TFilePath& Left, TExtension Ext);
    friend bool operator==(const TFilePath& Left, const TFilePath& Right) { return Left.Equals(Right); }

private:
    // A text already in normal form.
    struct TNormal {};
    TFilePath(TNormal, std::u16string Text) : FValue(std::move(Text)) {}
    static TFilePath Normalized(std::u16string_view Text);

    bool IsEmpty() const;
    bool IsRoot() const;
    int32_t TrimmedLength() const { return TrimmedPathLength(FValue); }

    std::u16string FValue;
};
