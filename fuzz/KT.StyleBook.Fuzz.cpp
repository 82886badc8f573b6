// Style books from outside bytes (a style document of one interface colour), installed as the
// application's book: every resource read as a colour, a brush and a picture through its forwards.
// A faulty document is refused and changes nothing; forwards that loop end at the bound.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "ui/kit/KT.StyleResource.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    auto book = std::make_shared<TktStyleBook>();
    KTServices::Exchange<TktStyleBook>(book);
    const std::string_view json = KTFuzz::CharsOf({Data, Size});
    const uint64_t revision = book->Revision();
    if (!KTFuzz::Refusable([&] { book->LoadFromJson(json, u"light"); })) {
        KT_FUZZ_CHECK(book->Revision() == revision);
        return 0;
    }
    const auto document = nlohmann::json::parse(json, nullptr, false);
    for (const auto& [key, node] : document.items()) {
        const std::u16string lookup = KTStr::FromUTF8(key);
        const TktStyleObject* object = book->FindStyleResource(lookup);
        KT_FUZZ_CHECK(object != nullptr);
        for (const char16_t* state : {u"", u"normal", u"hot", u"selected"}) {
            const TktStyleObject* found = TktStyleResource::FindStyleObject(lookup, state);
            TktStyleResource::GetObjectColor(found);
            TktStyleResource::GetObjectBrush(found);
            TktStyleResource::GetObjectPictureHelper(found);
            TktStyleResource::GetColor(lookup, state);
        }
        TktStyleResource resource(lookup);
        resource.Color();
        resource.PictureName();
        resource.ValidStates();
    }
    return 0;
}
