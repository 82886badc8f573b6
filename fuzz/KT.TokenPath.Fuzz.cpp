// Stored resource paths from outside text (UTF-16 units): the canonical form is stable and names
// the same path; a stored path resolves inside the profile's resource folders or is no token path
// at all, and a host path inside them is stored as a text that resolves to it again.
#include "fuzz/KT.Fuzz.h"

#include "base/profile/CR.TokenPath.h"

namespace {

const TFilePath Root(u"/profile");

bool Inside(const TFilePath& Path) {
    return Path.Text().starts_with(Root.Text() + u"/");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    // Names compare exactly below the root, which is never looked at.
    [[maybe_unused]] static const auto previous =
        CRTokenPathDetail::SetCaseProbe([](const TFilePath&) { return true; });
    const std::u16string text = KTFuzz::Utf16Of({Data, Size});
    KTFuzz::Refusable([&] {
        const std::u16string expanded = ExpandTokenPath(text);
        KT_FUZZ_CHECK(ExpandTokenPath(expanded) == expanded);
        KT_FUZZ_CHECK(SameTokenPath(text, expanded));
        bool endsWithDelimiter = false;
        SplitPathSegments(text, endsWithDelimiter);
        const auto map = NewTokenMap(Root);
        const TFilePath host = map->FromTokenized(text);
        map->FromTokenizedToRelDir(text);
        TcrResource kind = TcrResource::None;
        std::u16string rest;
        if (TryStripResourceToken(expanded, kind, rest) && map->IsInResourceArea(host.Text())) {
            KT_FUZZ_CHECK(Inside(host));
            const std::u16string stored = map->ToTokenized(host.Text());
            KT_FUZZ_CHECK(map->FromTokenized(stored) == host);
        }
        map->ToTokenPath(text);
    });
    return 0;
}
