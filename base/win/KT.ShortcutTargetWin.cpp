#include "base/win/KT.ShortcutTargetWin.h"

#include "base/core/KT.Utf8.h"

#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr uint32_t HeaderSize = 0x4C;
// 00021401-0000-0000-C000-000000000046 in its stored byte order.
constexpr std::array<uint8_t, 16> LinkClassId = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t HasLinkTargetIdList = 0x01;
constexpr uint32_t HasLinkInfo = 0x02;
constexpr uint32_t VolumeIdAndLocalBasePath = 0x01;
constexpr uint32_t LinkInfoHeaderSize = 0x1C;
constexpr uint32_t DriveFixed = 3;
constexpr uint32_t ShowNormal = 1;

std::optional<uint32_t> ReadU32(std::span<const uint8_t> Bytes, uint64_t Offset) {
    if (Offset + 4 > Bytes.size())
        return std::nullopt;
    return static_cast<uint32_t>(Bytes[Offset]) | static_cast<uint32_t>(Bytes[Offset + 1]) << 8 |
           static_cast<uint32_t>(Bytes[Offset + 2]) << 16 | static_cast<uint32_t>(Bytes[Offset + 3]) << 24;
}

std::optional<uint16_t> ReadU16(std::span<const uint8_t> Bytes, uint64_t Offset) {
    if (Offset + 2 > Bytes.size())
        return std::nullopt;
    return static_cast<uint16_t>(Bytes[Offset] | Bytes[Offset + 1] << 8);
}

std::u16string DecodePath(std::string_view Bytes) {
    return KTStr::FromUTF8OrWindows1252(Bytes);
}

bool HasLinkHeader(std::span<const uint8_t> Bytes) {
    return Bytes.size() > 23 && ReadU32(Bytes, 0) == HeaderSize &&
           std::memcmp(Bytes.data() + 4, LinkClassId.data(), LinkClassId.size()) == 0;
}

// Where the link info starts: after the header, or after the target id list when there is one.
std::optional<uint64_t> LinkInfoOffset(std::span<const uint8_t> Bytes, uint32_t Flags) {
    if ((Flags & HasLinkTargetIdList) == 0)
        return HeaderSize;
    const auto idListSize = ReadU16(Bytes, HeaderSize);
    if (!idListSize)
        return std::nullopt;
    return HeaderSize + 2 + uint64_t{*idListSize};
}

void PutU32(std::vector<uint8_t>& Out, uint32_t Value) {
    for (int shift = 0; shift < 32; shift += 8)
        Out.push_back(static_cast<uint8_t>(Value >> shift));
}

void PutU16(std::vector<uint8_t>& Out, uint16_t Value) {
    Out.push_back(static_cast<uint8_t>(Value));
    Out.push_back(static_cast<uint8_t>(Value >> 8));
}

void PutHeader(std::vector<uint8_t>& Out) {
    PutU32(Out, HeaderSize);
    Out.insert(Out.end(), LinkClassId.begin(), LinkClassId.end());
    PutU32(Out, HasLinkInfo);
    PutU32(Out, 0);                      // file attributes
    Out.insert(Out.end(), 3 * 8, 0);     // creation, access and write times
    PutU32(Out, 0);                      // file size
    PutU32(Out, 0);                      // icon index
    PutU32(Out, ShowNormal);             // show command
    PutU16(Out, 0);                      // hot key
    Out.insert(Out.end(), 2 + 4 + 4, 0); // reserved
}

} // namespace

std::u16string ParseShellLinkTarget(std::span<const uint8_t> Bytes) {
    if (!HasLinkHeader(Bytes))
        return {};
    const uint32_t flags = *ReadU32(Bytes, 20);
    if ((flags & HasLinkInfo) == 0)
        return {};
    const auto info = LinkInfoOffset(Bytes, flags);
    const auto infoHeaderSize = info ? ReadU32(Bytes, *info + 4) : std::nullopt;
    const auto infoFlags = info ? ReadU32(Bytes, *info + 8) : std::nullopt;
    // Without a volume id and local base path (a network-only link) there is no local path.
    if (!infoHeaderSize || !infoFlags || (*infoFlags & VolumeIdAndLocalBasePath) == 0)
        return {};
    const auto volumeIdSize = ReadU32(Bytes, *info + *infoHeaderSize);
    if (!volumeIdSize)
        return {};
    const uint64_t start = *info + *infoHeaderSize + *volumeIdSize;
    if (start >= Bytes.size())
        return {};
    uint64_t end = start;
    while (end < Bytes.size() && Bytes[end] != 0)
        ++end;
    return DecodePath(std::string_view(reinterpret_cast<const char*>(Bytes.data() + start), end - start));
}

std::vector<uint8_t> BuildShellLink(std::u16string_view Target) {
    const std::string path = KTStr::ToUTF8(Target);
    constexpr uint32_t volumeIdSize = 0x11; // the fixed part and an empty label
    const uint32_t localPathOffset = LinkInfoHeaderSize + volumeIdSize;
    const uint32_t suffixOffset = localPathOffset + static_cast<uint32_t>(path.size()) + 1;
    const uint32_t linkInfoSize = suffixOffset + 1;

    std::vector<uint8_t> out;
    PutHeader(out);
    PutU32(out, linkInfoSize);
    PutU32(out, LinkInfoHeaderSize);
    PutU32(out, VolumeIdAndLocalBasePath);
    PutU32(out, LinkInfoHeaderSize); // volume id offset
    PutU32(out, localPathOffset);
    PutU32(out, 0); // no network link
    PutU32(out, suffixOffset);
    PutU32(out, volumeIdSize);
    PutU32(out, DriveFixed);
    PutU32(out, 0);    // drive serial number
    PutU32(out, 0x10); // volume label offset
    out.push_back(0);  // empty label
    out.insert(out.end(), path.begin(), path.end());
    out.push_back(0);
    out.push_back(0); // empty common path suffix
    PutU32(out, 0);   // terminal block
    return out;
}
