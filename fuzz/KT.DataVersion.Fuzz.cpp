// "version.dat" of a profile from outside bytes: a version text that does not parse is refused;
// what is read writes and reads back as the same range; versions order as their parts do (a
// version whose first part is a number lies at or above "0"), and a range holds its bounds.
#include "fuzz/KT.Fuzz.h"

#include "data/archives/CR.DataVersion.h"

namespace {

bool StartsWithNumber(std::u16string_view Text) {
    const size_t first = Text.find_first_not_of(u" \t");
    return first != std::u16string_view::npos && Text[first] >= u'0' && Text[first] <= u'9';
}

void CheckOrder(const TcrVersion& Version) {
    if (StartsWithNumber(Version.FStr))
        KT_FUZZ_CHECK(Version >= TcrVersion(u"0"));
    KT_FUZZ_CHECK(!(Version < Version) && Version == Version);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    const TFilePath file(KTFuzz::WriteTempFile("version.dat", {Data, Size}));
    TcrVersionRange range;
    if (!KTFuzz::Refusable([&] { ReadVersionFile(file.Parent(), range); }))
        return 0;
    CheckOrder(range.FVersion);
    CheckOrder(range.FMinVersion);
    KT_FUZZ_CHECK(range.Contains(range.FVersion) == (range.FMinVersion <= range.FVersion));
    KT_FUZZ_CHECK(range.Contains(range.FMinVersion) == (range.FMinVersion <= range.FVersion));
    KTFuzz::FreshTempPath("version.dat");
    WriteVersionFile(file.Parent(), range);
    TcrVersionRange again;
    KT_FUZZ_CHECK(ReadVersionFile(file.Parent(), again));
    KT_FUZZ_CHECK(again.FVersion.FStr == range.FVersion.FStr && again.FVersion == range.FVersion);
    KT_FUZZ_CHECK(again.FMinVersion.FStr == range.FMinVersion.FStr && again.FMinVersion == range.FMinVersion);
    return 0;
}
