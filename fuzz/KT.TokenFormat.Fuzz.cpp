// Token formats from outside (a presentation's token rows): clock formats and countdown formats
// over times taken from the input. Parts: the format (UTF-16, lone surrogates included), then
// three times as milliseconds and the flags. Every format gives a text; none reads past its end
// or runs long whatever its letters and times.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.DateTime.h"
#include "presentation/tokens/CR.Clock.h"

#include <cstring>

namespace {

// A time of day within a few centuries of now, from up to eight bytes.
TDateTime TimeOf(std::span<const uint8_t> Bytes) {
    int64_t ms = 0;
    if (!Bytes.empty())
        std::memcpy(&ms, Bytes.data(), std::min<size_t>(Bytes.size(), sizeof ms));
    return 45000.0 + static_cast<double>(ms % (int64_t{1} << 43)) / 86400000.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    KTFuzz::TParts parts({Data, Size});
    const std::u16string format = KTFuzz::Utf16Of(parts.Next());
    const TDateTime now = TimeOf(parts.Next()), start = TimeOf(parts.Next()), value = TimeOf(parts.Next());
    const uint8_t flags = parts.NextByte();
    KTFuzz::Refusable([&] {
        FormatDateTime(format, now);
        bool expired = (flags & 4) != 0;
        TcrClock::FormatDateDiff(format, now, start, value, (flags & 1) != 0, (flags & 2) != 0, expired);
    });
    return 0;
}
