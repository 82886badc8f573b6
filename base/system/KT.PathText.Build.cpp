// Unit KT.PathText, build part.
#include "base/system/KT.PathText.Build.h"

#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"

#include <unistd.h>

namespace {

bool SameFolded(std::u16string_view Text, size_t Pos, std::u16string_view Word) {
    return Text.size() - Pos >= Word.size() &&
           KTStr::Same(Text.substr(Pos, Word.size()), Word, TStrFold::Unicode);
}

} // namespace

std::u16string_view PlatformName() {
    return u"Win64";
}
std::u16string_view ConfigName() {
    return u"Release";
}

std::u16string ExeFolder() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    const std::u16string program = KTStr::FromUTF8(std::string_view(buffer, static_cast<size_t>(length)));
    return program.substr(0, program.rfind(HostPathDelim) + 1);
}

std::u16string StripBuildFolders(std::u16string_view Folder) {
    std::u16string folder(Folder);
    for (;;) {
        const std::u16string trimmed = ExcludeTrailingDelim(folder);
        const std::u16string name = ExtractFileName(trimmed);
        const bool isBuildFolder = KTStr::Same(name, ConfigName(), TStrFold::Unicode) ||
                                   KTStr::Same(name, PlatformName(), TStrFold::Unicode);
        if (!isBuildFolder || name.size() == trimmed.size())
            return folder;
        folder = trimmed.substr(0, trimmed.size() - name.size());
    }
}

const std::u16string& BuildRoot() {
    static const std::u16string Root = StripBuildFolders(ExeFolder());
    return Root;
}

std::u16string ExpandBuildMacros(std::u16string_view Text) {
    static constexpr std::u16string_view PlatformMacro = u"$(Platform)";
    static constexpr std::u16string_view ConfigMacro = u"$(Config)";
    std::u16string expanded;
    expanded.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        if (SameFolded(Text, i, PlatformMacro)) {
            expanded += PlatformName();
            i += PlatformMacro.size();
        } else if (SameFolded(Text, i, ConfigMacro)) {
            expanded += ConfigName();
            i += ConfigMacro.size();
        } else {
            expanded += Text[i++];
        }
    }
    return expanded;
}
