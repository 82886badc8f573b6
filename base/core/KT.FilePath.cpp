#include "base/core/KT.FilePath.h"

#include "base/core/KT.Exceptions.h"

namespace {

// Text + Ext with exactly one "." between, unless one side already supplies it.
std::u16string AppendExt(std::u16string_view Text, std::u16string_view Ext) {
    std::u16string result(Text);
    if (Ext.empty())
        return result;
    if (Ext.front() != u'.' && (result.empty() || result.back() != u'.'))
        result += u'.';
    result += Ext;
    return result;
}

// Unknown has the text "/", which names no extension: writing it would make a folder path.
std::u16string_view WritableExtText(TExtension Ext, std::u16string_view Method) {
    if (Ext == TExtension::Unknown)
        RaiseInvalidArgument(Method, u"Ext", u"Unknown is no extension");
    return ExtensionText(Ext);
}

// The text up to and including its last delimiter; empty when it has none.
std::u16string_view UpToLastDelim(std::u16string_view Text) {
    const size_t last = Text.rfind(HostPathDelim);
    return last == std::u16string_view::npos ? std::u16string_view() : Text.substr(0, last + 1);
}

std::u16string RootWithDelim(std::u16string_view Text) {
    std::u16string root, rest;
    SplitRoot(Text, root, rest);
    return root;
}

} // namespace

const TFileExt& FileExtTmp() {
    static const TFileExt Ext(u".tmp");
    return Ext;
}

const TFileExt& FileExtDb() {
    static const TFileExt Ext(u".db");
    return Ext;
}

const TFileSeg& FileSegAny() {
    static const TFileSeg Seg(u"*");
    return Seg;
}

const TFileSeg& FileSegAnyFile() {
    static const TFileSeg Seg(u"*.*");
    return Seg;
}

TFileSeg MakeFileSeg(const TFileSeg& Stem, const TFileExt& Ext) {
    return TFileSeg(AppendExt(Stem.Value, Ext.Value));
}

// ---- Construction -------------------------------------------------------------------------------

// NormalizePath answers a text that is already normal as it is, without rebuilding it.
TFilePath::TFilePath(std::u16string_view Text) : FValue(NormalizePath(Text)) {}

TFilePath::TFilePath(const std::u16string& Text) : FValue(IsNormalPath(Text) ? Text : NormalizePath(Text)) {}

TFilePath::TFilePath(std::u16string&& Text)
    : FValue(IsNormalPath(Text) ? std::move(Text) : NormalizePath(Text)) {}

TFilePath TFilePath::Normalized(std::u16string_view Text) {
    return TFilePath(TNormal{}, NormalizePath(Text));
}

TFilePath TFilePath::FromSegments(std::initializer_list<std::u16string_view> Segments) {
    return Normalized(JoinPathParts(Segments));
}

TFilePath TFilePath::FromSegments(const std::vector<std::u16string>& Segments) {
    return Normalized(JoinPathParts(Segments));
}

TFilePath TFilePath::FromWindows(std::u16string_view StoredText) {
    return Normalized(NormalizePath(StoredText, TPathEncoding::Windows, HostPathDelim));
}

// ---- Classification -----------------------------------------------------------------------------

bool TFilePath::IsEmpty() const {
    for (char16_t c : FValue)
        if (c > u' ')
            return false;
    return true;
}

bool TFilePath::IsRoot() const {
    std::u16string root, rest;
    SplitRoot(FValue, root, rest);
    if (!rest.empty() && IsHostPathDelim(rest.back()))
        rest.pop_back();
    return !root.empty() && rest.empty();
}

// ---- Parts ----------------------------------------------------------------------------------------

TFilePath TFilePath::Add(std::u16string_view Segment) const {
    return Normalized(JoinPathParts({FValue, Segment}));
}

TFilePath TFilePath::Parent() const {
    if (IsEmpty() || IsRoot())
        return *this;
    const std::u16string_view cut =
        std::u16string_view(FValue).substr(0, static_cast<size_t>(TrimmedLength()));
    std::u16string_view folder = UpToLastDelim(cut);
    if (folder != cut && folder != RootWithDelim(cut))
        folder.remove_suffix(1);
    return Normalized(folder);
}

TFilePath TFilePath::Dir() const {
    if (IsEmpty() || IsRoot() || TrimmedLength() < static_cast<int32_t>(FValue.size()))
        return *this;
    const std::u16string name = FileName();
    if (name == u"." || name == u"..")
        return *this;
    return Normalized(UpToLastDelim(FValue));
}

std::u16string TFilePath::FileName() const {
    if (!FValue.empty() && IsHostPathDelim(FValue.back()))
        return {};
    return ExtractFileName(FValue);
}

std::u16string TFilePath::Stem() const {
    return FileNameNoExt(FValue);
}

std::u16string TFilePath::Extension() const {
    return ExtractFileExt(FValue);
}

TExtension TFilePath::ExtensionKind() const {
    return ExtensionKindOf(FValue);
}

TFilePath TFilePath::Root() const {
    return Normalized(RootOf(FValue));
}

std::vector<std::u16string> TFilePath::Segments() const {
    std::u16string_view text = FValue;
    if (!text.empty() && IsHostPathDelim(text.back()))
        text.remove_suffix(1);
    std::u16string root, rest;
    SplitRoot(text, root, rest);
    std::vector<std::u16string> segments;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find(HostPathDelim, start);
        if (end == std::u16string::npos)
            end = rest.size();
        if (end > start)
            segments.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

int32_t TFilePath::Depth() const {
    return static_cast<int32_t>(Segments().size());
}

std::u16string TFilePath::ToUnix(bool ConvertDrive) const {
    return ToSlashPath(FValue, ConvertDrive);
}

std::u16string TFilePath::ToWindows() const {
    return NormalizePath(FValue, TPathEncoding::Windows, u'\\');
}

// ---- Tests --------------------------------------------------------------------------------------

bool TFilePath::HasExtension() const {
    return !Extension().empty();
}

bool TFilePath::HasExtension(const TFileExt& Ext) const {
    return Ext.Value.empty() || KTStr::EndsWith(FValue, Ext.Value, TStrFold::Unicode);
}

bool TFilePath::HasExtension(TExtension Ext) const {
    return ::HasExtension(FValue, Ext);
}

bool TFilePath::HasExtension(TExtensionSet Exts) const {
    return HasAnyExtension(FValue, Exts);
}

bool TFilePath::StartsWith(const TFilePath& Other) const {
    if (!KTStr::Same(RootOf(FValue), RootOf(Other.FValue), HostPathFold))
        return false;
    const std::vector<std::u16string> prefix = Other.Segments();
    if (prefix.empty())
        return true;
    const std::vector<std::u16string> own = Segments();
    if (own.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (!KTStr::Same(own[i], prefix[i], HostPathFold))
            return false;
    return true;
}

bool TFilePath::EndsWith(const TFilePath& Other) const {
    const std::vector<std::u16string> suffix = Other.Segments();
    if (suffix.empty())
        return true;
    const std::vector<std::u16string> own = Segments();
    if (own.size() < suffix.size())
        return false;
    const size_t offset = own.size() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i)
        if (!KTStr::Same(own[offset + i], suffix[i], HostPathFold))
            return false;
    return true;
}

bool TFilePath::Equals(const TFilePath& Other, TStrFold Fold) const {
    return SamePath(FValue, Other.FValue, Fold);
}

// ---- Derived paths ------------------------------------------------------------------------------

TFilePath TFilePath::AsDir() const {
    if (IsEmpty() || IsHostPathDelim(FValue.back()))
        return *this;
    return Normalized(FValue + HostPathDelim);
}

TFilePath TFilePath::WithFileName(std::u16string_view NewName) const {
    return Normalized(JoinPathParts({Parent().FValue, NewName}));
}

TFilePath TFilePath::WithExtension(std::u16string_view NewExt) const {
    return Normalized(ChangeExt(FValue, NewExt));
}

TFilePath TFilePath::WithExtension(TExtension NewExt) const {
    return WithExtension(WritableExtText(NewExt, u"TFilePath.WithExtension"));
}

TFilePath TFilePath::EnsureExtension(std::u16string_view NewExt) const {
    return Normalized(EnsureExt(FValue, NewExt));
}

TFilePath TFilePath::EnsureExtension(TExtension NewExt) const {
    return EnsureExtension(WritableExtText(NewExt, u"TFilePath.EnsureExtension"));
}

TFilePath TFilePath::RemoveExtension() const {
    return Normalized(ChangeExt(FValue, u""));
}

TFilePath TFilePath::RelativeTo(const TFilePath& Base) const {
    TFilePath relative;
    TryRelativeTo(Base, relative);
    return relative;
}

bool TFilePath::TryRelativeTo(const TFilePath& Base, TFilePath& RelativePath) const {
    std::u16string relative;
    const bool inside = MakeRelativePath(Base.FValue, FValue, relative, HostPathFold);
    RelativePath = Normalized(relative);
    return inside;
}

TFilePath TFilePath::ToAbsolute() const {
    return Normalized(ExpandFullPath(FValue));
}

TFilePath TFilePath::ToAbsolute(const TFilePath& Base) const {
    return Normalized(ExpandPathFrom(Base.FValue, FValue));
}

// ---- Operators ----------------------------------------------------------------------------------

TFilePath operator/(const TFilePath& Left, const TFilePath& Right) {
    return TFilePath::Normalized(JoinPathParts({Left.FValue, Right.FValue}));
}

TFilePath operator+(const TFilePath& Left, const TFileExt& Ext) {
    return TFilePath::Normalized(AppendExt(Left.FValue, Ext.Value));
}

TFilePath operator+(const TFilePath& Left, TExtension Ext) {
    return TFilePath::Normalized(AppendExt(Left.FValue, WritableExtText(Ext, u"TFilePath.+")));
}
