#pragma once
// Version information: the six version texts of an executable, the running program's own record,
// and the comparison of dotted version strings, in which the parts "A" and "B" order below any
// number (2.3.A < 2.3.B < 2.3.0).
//
// Linux executables carry no version resource: the running program's values come from the build
// (CantorelliaVersion.h); any other file answers an empty record.
#include <cstdint>
#include <string>
#include <string_view>

struct TVersionInfo {
    std::u16string CompanyName;
    std::u16string FileVersion;
    std::u16string LegalCopyright;
    std::u16string ProductName;
    std::u16string ProductVersion;
    std::u16string ProductBuild;

    friend bool operator==(const TVersionInfo&, const TVersionInfo&) = default;
};

// The version texts of FileName, trimmed; all empty when the file has none.
TVersionInfo ReadVersionInfo(std::u16string_view FileName);

// The running program's record, filled on first use and kept to the end: its ProductBuild is the
// FileVersion when the build gives none, less one final ".0".
const TVersionInfo& AppVersionInfo();
// The start-up completion of the program's record described above.
TVersionInfo CompleteAppVersionInfo(TVersionInfo Info);

// Up to four dot-separated parts in 16-bit fields from the top: "A" is 0, "B" 1, a number n of
// 0..65533 is n + 2, an empty part 0; further parts are ignored. Any part that is none of these
// (a number outside 0..65533 included, which would wrap onto another version) raises
// EConvertError, and so does CompareVersions.
uint64_t VersionToInt64(std::u16string_view Version);
// 1 when A is newer, -1 when B is newer, 0 when equal, compared on the number of parts both have
// (1.4.0.5 equals 1.4).
int32_t CompareVersions(std::u16string_view A, std::u16string_view B);
