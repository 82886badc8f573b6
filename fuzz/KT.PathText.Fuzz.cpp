// Path text from outside (UTF-16 units), under each encoding: normalising twice changes nothing
// more, a normal path is reported as normal, and a relative path found from a base leads back.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.PathText.h"

namespace {

const TPathEncoding Encodings[] = {TPathEncoding::Posix, TPathEncoding::Windows};

void CheckNormal(std::u16string_view Path, TPathEncoding Encoding) {
    const std::u16string normal = NormalizePath(Path, Encoding);
    KT_FUZZ_CHECK(NormalizePath(normal, Encoding) == normal);
    KT_FUZZ_CHECK(IsNormalPath(normal, Encoding));
    if (IsNormalPath(Path, Encoding))
        KT_FUZZ_CHECK(normal == Path);
}

// Windows takes "/" and "\\" alike.
std::u16string SameDelims(std::u16string_view Path, TPathEncoding Encoding) {
    std::u16string text(Path);
    if (Encoding == TPathEncoding::Windows)
        for (char16_t& c : text)
            if (KTStr::IsEncodingDelim(c, Encoding))
                c = u'\\';
    return text;
}

// A path relative to Base is Base's text continued: Base less its trailing delimiter, a
// delimiter, and the relative text. The empty base is the current folder: it holds the relative
// paths as they are and no rooted one.
void CheckRelative(std::u16string_view Base, std::u16string_view Path, TPathEncoding Encoding) {
    std::u16string relative;
    if (!MakeRelativePath(Base, Path, relative, TStrFold::None, Encoding) || relative == u".")
        return;
    if (Base.empty()) {
        KT_FUZZ_CHECK(IsRelativePath(Path, Encoding) && relative == Path);
        return;
    }
    KT_FUZZ_CHECK(!KTStr::IsEncodingDelim(relative[0], Encoding));
    const int32_t kept = TrimmedPathLength(Base, Encoding);
    KT_FUZZ_CHECK(SameDelims(Path.substr(0, kept), Encoding) == SameDelims(Base.substr(0, kept), Encoding));
    KT_FUZZ_CHECK(Path.ends_with(relative));
}

void Exercise(std::u16string_view Path, TPathEncoding Encoding) {
    ExtractFileName(Path, Encoding);
    ExtractFileExt(Path, Encoding);
    FileNameNoExt(Path, Encoding);
    ExcludeTrailingDelim(Path, Encoding);
    IsRelativePath(Path, Encoding);
    std::u16string root, rest;
    SplitRoot(Path, root, rest, Encoding);
    KT_FUZZ_CHECK(root + rest == Path || Encoding == TPathEncoding::Windows);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    KTFuzz::TParts parts({Data, Size});
    const std::u16string path = KTFuzz::Utf16Of(parts.Next());
    const std::u16string base = KTFuzz::Utf16Of(parts.Next());
    KTFuzz::Refusable([&] {
        for (const TPathEncoding encoding : Encodings) {
            CheckNormal(path, encoding);
            CheckRelative(base, path, encoding);
            Exercise(path, encoding);
        }
        ToSlashPath(path, true);
        ExpandPathFrom(base, path);
    });
    return 0;
}
