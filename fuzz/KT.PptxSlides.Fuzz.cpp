// .pptx packages from outside bytes read by the slide reader: opened in memory with every entry
// and with the parts used only, for slides, hidden flags, texts and author; then stripped of
// animations and copied, and the copy read again.
// Invariants: only names that stay inside a folder are held; an entry left out is not held; the
// slide list stays within its cap and the visible slides are among them; texts and author are
// whole UTF-16 (no lone surrogate, whatever the references say) and trimmed; the copy holds the
// same parts as the reader did when nothing was left out.
#include "fuzz/KT.Fuzz.h"

#include "powerpoint/readers/CR.PPTXReader.h"

#include <string>
#include <vector>

namespace {

bool Trimmed(std::u16string_view Text) {
    return Text.empty() || (Text.front() > u' ' && Text.back() > u' ');
}

bool InsideAFolder(std::u16string_view Name) {
    return !Name.empty() && Name.front() != u'/' && Name.find(u'\\') == Name.npos &&
           Name.find(u'\0') == Name.npos && Name != u".." && !Name.starts_with(u"../") &&
           Name.find(u"/../") == Name.npos && !Name.ends_with(u"/..");
}

void Read(TktPPTXReader& Reader) {
    KT_FUZZ_CHECK(!KTFuzz::HasLoneSurrogate(Reader.Author()));
    for (const auto& [name, bytes] : Reader.Parts())
        KT_FUZZ_CHECK(InsideAFolder(name));
    for (const std::u16string& name : Reader.LeftOut())
        KT_FUZZ_CHECK(!Reader.Parts().contains(name));
    KTFuzz::Refusable([&] {
        const int32_t count = Reader.SlideCount();
        KT_FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) <= TktPPTXReader::MaxSlideCount);
        KT_FUZZ_CHECK(Reader.VisibleSlideCount() <= count);
        KT_FUZZ_CHECK(Reader.CreateSlideIndexList(false)->Count() == Reader.VisibleSlideCount());
        Reader.LoadSlideText();
        for (const auto& slide : Reader.Slides()) {
            KT_FUZZ_CHECK(!KTFuzz::HasLoneSurrogate(slide->Text));
            KT_FUZZ_CHECK(Trimmed(slide->Text));
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    const std::vector<uint8_t> bytes(Data, Data + Size);
    {
        TktPPTXReader used;
        used.SetMaxEntrySize(size_t{4} << 20);
        used.SetMaxTotalSize(size_t{8} << 20);
        used.OpenBytes(bytes, u"fuzz.pptx",
                       {TktPPTXReaderFileType::pptFTPres, TktPPTXReaderFileType::pptFTSlides});
        Read(used);
    }
    TktPPTXReader every;
    every.SetMaxEntrySize(size_t{4} << 20);
    every.SetMaxTotalSize(size_t{8} << 20);
    every.OpenBytes(bytes, u"fuzz.pptx", {});
    Read(every);
    KTFuzz::Refusable([&] {
        every.StripAnimations();
        const std::u16string copy = KTFuzz::FreshTempPath("copy.pptx");
        every.SaveFileTo(copy);
        TktPPTXReader again;
        again.SetMaxEntrySize(size_t{4} << 20);
        again.SetMaxTotalSize(size_t{8} << 20);
        again.OpenFile(copy, {});
        if (every.LeftOut().empty())
            KT_FUZZ_CHECK(again.Parts() == every.Parts());
        Read(again);
    });
    return 0;
}
