// Manifests from outside INI bytes. Parts: the file, then the section. A manifest reads or is
// refused; its entries are sorted, their names distinct without letter case, and each is found by
// its name in any letter case.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Str.h"
#include "base/formats/KT.IniFile.h"
#include "base/libraries/KT.Manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    [[maybe_unused]] static const auto previous = KTIniFileDetail::SetRetryPolicy({0, 0, 1});
    KTFuzz::TParts parts({Data, Size});
    const std::u16string file = KTFuzz::WriteTempFile("manifest.ini", parts.Next());
    const std::u16string section = KTFuzz::TextOf(parts.Next());
    std::shared_ptr<IManifest> manifest;
    if (!KTFuzz::Refusable([&] { manifest = NewManifest({file}, section); }))
        return 0;
    const std::vector<TManifestEntry> entries = manifest->GetEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            KT_FUZZ_CHECK(KTStr::Compare(entries[i - 1].Name, entries[i].Name, TStrFold::Unicode) < 0);
        TFilePath dir;
        KT_FUZZ_CHECK(manifest->TryFind(entries[i].Name, dir) && dir == entries[i].Dir);
        std::u16string upper = entries[i].Name;
        for (char16_t& c : upper)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        KT_FUZZ_CHECK(manifest->TryFind(upper, dir) && dir == entries[i].Dir);
    }
    return 0;
}
