#include "data/models/CR.Version.h"

#include "base/core/KT.Exceptions.h"
#include "base/types/KT.TypeEx.h"

#include <limits>

namespace {

constexpr int MaxParts = 4;

std::u16string_view Trimmed(std::u16string_view Text) {
    while (!Text.empty() && Text.front() <= u' ')
        Text.remove_prefix(1);
    while (!Text.empty() && Text.back() <= u' ')
        Text.remove_suffix(1);
    return Text;
}

bool IsLetter(std::u16string_view Part, char16_t Upper) {
    return Part.size() == 1 && (Part[0] == Upper || Part[0] == Upper + (u'a' - u'A'));
}

// A number's field is n + 2, taken in 64 bits so that no 32-bit n overflows.
int64_t FieldOf(std::u16string_view Part, std::u16string_view Text) {
    if (IsLetter(Part, u'A'))
        return 0;
    if (IsLetter(Part, u'B'))
        return 1;
    int64_t n = 0;
    if (!KTType::TryStrToInt64(Part, n) || n < std::numeric_limits<int32_t>::min() ||
        n > std::numeric_limits<int32_t>::max())
        RaiseConvertErrorFmt(u"'%s' is not a valid integer value", {Part});
    const int64_t field = n + 2;
    // Negative fields count as huge unsigned numbers, so n below -2 is out of range too.
    if (static_cast<uint64_t>(field) > 0xFFFF)
        RaiseConvertErrorFmt(u"Version field \"%s\" out of range in \"%s\"", {Part, Text});
    return field;
}

} // namespace

int64_t TcrVersion::Pack(std::u16string_view Value) {
    uint64_t result = 0;
    if (Value.empty())
        return 0;
    size_t start = 0;
    for (int position = 0; position < MaxParts; ++position) {
        const size_t dot = Value.find(u'.', start);
        const std::u16string_view part = Trimmed(Value.substr(start, dot - start));
        if (!part.empty())
            result |= static_cast<uint64_t>(FieldOf(part, Value)) << ((MaxParts - 1 - position) * 16);
        if (dot == std::u16string_view::npos)
            break;
        start = dot + 1;
    }
    return static_cast<int64_t>(result);
}
