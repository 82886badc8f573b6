#include "data/archives/CR.DataVersion.h"

#include "base/files/KT.FileDirUtils.h"
#include "base/files/KT.TextStreams.h"

namespace {

std::u16string Trimmed(std::u16string_view Text) {
    const size_t first = Text.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos)
        return {};
    return std::u16string(Text.substr(first, Text.find_last_not_of(u" \t") - first + 1));
}

} // namespace

bool ReadVersionFile(const TFilePath& Folder, TcrVersionRange& Range) {
    Range = TcrVersionRange{u"0", u"0"};
    const TFilePath file = Folder / TFilePath(VersionFileName);
    if (!PathExists(file.Text()))
        return false;
    const std::vector<std::u16string> lines = ReadLines(file.Text());
    if (!lines.empty())
        Range.FVersion = TcrVersion(Trimmed(lines[0]));
    if (lines.size() > 1)
        Range.FMinVersion = TcrVersion(Trimmed(lines[1]));
    return true;
}

void WriteVersionFile(const TFilePath& Folder, const TcrVersionRange& Range) {
    WriteLines((Folder / TFilePath(VersionFileName)).Text(),
               {std::u16string(Range.FVersion), std::u16string(Range.FMinVersion)});
}
