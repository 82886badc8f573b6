#include "base/profile/CR.UniqueID.h"

#include "base/core/KT.Exceptions.h"

#include <optional>

namespace {

constexpr size_t UIdTextLength = 38;

std::optional<uint32_t> HexValue(std::u16string_view Digits) {
    uint32_t value = 0;
    for (const char16_t c : Digits) {
        uint32_t digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", hexadecimal digits in either case.
bool TryParseGUID(std::u16string_view Text, TGUID& GUID) {
    if (Text.size() != 36 || Text[8] != u'-' || Text[13] != u'-' || Text[18] != u'-' || Text[23] != u'-')
        return false;
    const auto d1 = HexValue(Text.substr(0, 8));
    const auto d2 = HexValue(Text.substr(9, 4));
    const auto d3 = HexValue(Text.substr(14, 4));
    if (!d1 || !d2 || !d3)
        return false;
    TGUID result;
    result.D1 = *d1;
    result.D2 = static_cast<uint16_t>(*d2);
    result.D3 = static_cast<uint16_t>(*d3);
    for (size_t i = 0; i < 8; ++i) {
        const size_t at = i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2);
        const auto byte = HexValue(Text.substr(at, 2));
        if (!byte)
            return false;
        result.D4[i] = static_cast<uint8_t>(*byte);
    }
    GUID = result;
    return true;
}

} // namespace

TcrUId::TcrUId(std::u16string_view Value) : TcrUId(FromString(Value)) {}

TcrUId TcrUId::New() {
    TcrUId id;
    id.FGUID = NewGUID();
    return id;
}

bool TcrUId::TryFromString(std::u16string_view Value, TcrUId& UId) {
    if (Value.size() != UIdTextLength || Value[1] != u'-' || (Value[0] != u'1' && Value[0] != u'2'))
        return false;
    TGUID guid;
    if (!TryParseGUID(Value.substr(2), guid))
        return false;
    UId.FGUID = guid;
    UId.FOrigin = Value[0] == u'1' ? TUidOrigin::Windows : TUidOrigin::Mac;
    return true;
}

TcrUId TcrUId::FromString(std::u16string_view Value) {
    TcrUId id;
    if (!TryFromString(Value, id))
        throw TraceRaise(EConversionException(u"Invalid TcrUId conversion from String: \"" +
                                              std::u16string(Value) + u"\""));
    return id;
}

TcrUIdStr TcrUId::ToString() const {
    TcrUIdStr text = GUIDToIdText(FGUID);
    text[0] = FOrigin == TUidOrigin::Mac ? u'2' : u'1';
    return text;
}
