/*
 * Turns the table of effect sources built into the program into files of a folder.
 * ShipTransitionSources walks the entries of ShippedTransitions, decodes each from UTF-8 and
 * writes those whose file is missing or differs.
 */
#include "render/core/CR.ShippedTransitions.h"

#include "base/core/KT.Log.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.FileDirUtils.h"
#include "render/core/CR.ShippedTransitions.Data.h" // generated from render/core/transitions

std::vector<TcrShippedTransition> ShippedTransitions() {
    std::vector<TcrShippedTransition> result;
    for (const auto& source : ShippedTransitionSources)
        result.push_back({source.FileName, source.Source});
    return result;
}

int32_t ShipTransitionSources(const std::u16string& SourceFolder) {
    // The check comes before any folder is made; a folder that cannot be created also gives 0.
    if (SourceFolder.empty() || SourceFolder.front() != u'/' || !ForceDirectories(SourceFolder))
        return 0;
    const std::u16string folder = IncludeTrailingDelim(SourceFolder);
    int32_t written = 0;
    for (const auto& shipped : ShippedTransitions()) {
        const std::u16string file = folder + std::u16string(shipped.FileName);
        const std::u16string text = KTStr::FromUTF8(shipped.Source);
        if (PathExists(file) && LoadFileAsString(file) == text)
            continue;
        // Only successful writes count, so a rerun over unchanged files returns 0.
        if (SaveStringToFile(text, file))
            ++written;
        else
            KTLog::Warning(u"ShipTransitionSources", u"cannot write " + file);
    }
    return written;
}
