// .pptx packages from outside bytes, opened in memory and parsed for the presentation callbacks
// (with the chart callback too, so that chart parts are parsed).
// Invariants: every end notice answers the latest open begin notice, and none is left open when
// the parse returns or raises; the slide timing calculator's video timings read back from their JSON
// form unchanged.
#include "fuzz/KT.Fuzz.h"

#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Pres.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.PresTiming.h"

#include <string>
#include <vector>

namespace {

class TBalance : public IktOOXParsePresentationCallback, public IktOOXParseChartCallback {
public:
    std::vector<std::string> Open;

    void Noticed(std::string_view Name) override {
        if (Name.ends_with("Begin")) {
            Open.emplace_back(Name.substr(0, Name.size() - 5));
        } else if (Name.ends_with("End")) {
            KT_FUZZ_CHECK(!Open.empty() && Open.back() == Name.substr(0, Name.size() - 3));
            Open.pop_back();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    auto callback = std::make_shared<TBalance>();
    KTFuzz::Refusable([&] {
        TktOOXPackage package(std::vector<uint8_t>(Data, Data + Size), u"fuzz.pptx");
        package.ZipFile().SetMaxEntrySize(size_t{4} << 20);
        package.BuildPresentation(callback);
    });
    KT_FUZZ_CHECK(callback->Open.empty());
    KTFuzz::Refusable([&] {
        TktOOXPackage package(std::vector<uint8_t>(Data, Data + Size), u"fuzz.pptx");
        package.ZipFile().SetMaxEntrySize(size_t{4} << 20);
        auto calc = std::make_shared<TktCalcOOXSlideTiming>(5000);
        package.BuildPresentation(calc);
        const std::vector<TktOOXPresVideoSlideTiming> timings = calc->GetPresVideoTimings();
        KT_FUZZ_CHECK(KTOOXVideoTiming::PresTimingsFromJSON(calc->GetPresVideoTimingsJSON()) == timings);
        calc->PresentationText();
    });
    return 0;
}
