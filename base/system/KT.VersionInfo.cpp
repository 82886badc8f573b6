#include "base/system/KT.VersionInfo.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Format.h"
#include "base/core/KT.Utf8.h"
#include "base/system/CantorelliaVersion.h"
#include "base/types/KT.TypeEx.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace {

std::u16string Trimmed(std::u16string_view Text) {
    size_t first = 0;
    size_t last = Text.size();
    while (first < last && Text[first] <= u' ')
        ++first;
    while (last > first && Text[last - 1] <= u' ')
        --last;
    return std::u16string(Text.substr(first, last - first));
}

bool IsRunningProgram(std::u16string_view FileName) {
    if (FileName.empty())
        return false;
    std::error_code error;
    const std::filesystem::path path(KTStr::ToUTF8(FileName));
    return std::filesystem::equivalent(path, "/proc/self/exe", error) && !error;
}

// What the version resource of the program would hold: the file version has four parts, the
// last being the build number, which the build does not set.
TVersionInfo BuildVersionInfo() {
    TVersionInfo info;
    info.FileVersion = Format(
        u"%d.%d.%d.0", {CANTORELLIA_VERSION_MAJOR, CANTORELLIA_VERSION_MINOR, CANTORELLIA_VERSION_PATCH});
    info.ProductName = u"Cantorellia";
    info.ProductVersion = Trimmed(CANTORELLIA_VERSION_TEXT);
    return info;
}

// A number n packs as n + 2 into 16 bits, so the largest part is 65533; a larger or negative one
// would wrap onto another version ("1.65534" onto "1.A").
constexpr int64_t MaxVersionNumber = 0xFFFF - 2;

uint16_t PartToField(std::u16string_view Part) {
    const std::u16string part = Trimmed(Part);
    if (part.empty() || part == u"A")
        return 0;
    if (part == u"B")
        return 1;
    int64_t value = 0;
    if (!KTType::TryStrToInt64(part, value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        RaiseConvertErrorFmt(u"'%s' is not a valid integer value", {part});
    if (value < 0 || value > MaxVersionNumber)
        RaiseConvertErrorFmt(u"'%s' is not a valid version part (0 to %d)", {part, MaxVersionNumber});
    return static_cast<uint16_t>(value + 2);
}

std::vector<std::u16string_view> SplitAtDots(std::u16string_view Text) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = Text.find(u'.', start);
        parts.push_back(Text.substr(start, dot == std::u16string_view::npos ? dot : dot - start));
        if (dot == std::u16string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// Text up to, not including, its (N + 1)-th dot; the whole text when it has no more dots.
std::u16string_view BeforeDot(std::u16string_view Text, size_t N) {
    size_t pos = 0;
    for (size_t seen = 0; seen <= N; ++seen) {
        pos = Text.find(u'.', seen == 0 ? 0 : pos + 1);
        if (pos == std::u16string_view::npos)
            return Text;
    }
    return Text.substr(0, pos);
}

} // namespace

TVersionInfo ReadVersionInfo(std::u16string_view FileName) {
    return IsRunningProgram(FileName) ? BuildVersionInfo() : TVersionInfo{};
}

TVersionInfo CompleteAppVersionInfo(TVersionInfo Info) {
    if (Info.ProductBuild.empty())
        Info.ProductBuild = Info.FileVersion;
    if (Info.ProductBuild.ends_with(u".0"))
        Info.ProductBuild.resize(Info.ProductBuild.size() - 2);
    return Info;
}

const TVersionInfo& AppVersionInfo() {
    static const TVersionInfo info = CompleteAppVersionInfo(BuildVersionInfo());
    return info;
}

uint64_t VersionToInt64(std::u16string_view Version) {
    const auto parts = SplitAtDots(Version);
    uint64_t result = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const uint16_t field = PartToField(parts[i]); // every part must read, even those ignored
        if (i < 4)
            result |= uint64_t{field} << (48 - 16 * i);
    }
    return result;
}

int32_t CompareVersions(std::u16string_view A, std::u16string_view B) {
    const size_t dots = std::min(std::count(A.begin(), A.end(), u'.'), std::count(B.begin(), B.end(), u'.'));
    const uint64_t a = VersionToInt64(BeforeDot(A, dots));
    const uint64_t b = VersionToInt64(BeforeDot(B, dots));
    return a > b ? 1 : a < b ? -1 : 0;
}
