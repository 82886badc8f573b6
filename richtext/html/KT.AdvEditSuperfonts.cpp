#include "richtext/html/KT.AdvEditSuperfonts.h"

#include "base/core/KT.Str.h"
#include "base/files/KT.FileDirUtils.h"
#include "richtext/fonts/KT.AdvEditFont.h"

#include <algorithm>
#include <memory>

namespace {

bool LessNoCase(std::u16string_view A, std::u16string_view B) {
    return KTStr::Compare(A, B, TStrFold::Unicode) < 0;
}

std::unique_ptr<TktAdvSuperfontList> GlobalList;

} // namespace

std::vector<std::u16string>::iterator TktAdvSuperfontList::Find(std::u16string_view FontName) {
    return std::lower_bound(FFontList.begin(), FFontList.end(), FontName, LessNoCase);
}

std::vector<std::u16string>::const_iterator TktAdvSuperfontList::Find(std::u16string_view FontName) const {
    return std::lower_bound(FFontList.begin(), FFontList.end(), FontName, LessNoCase);
}

void TktAdvSuperfontList::Add(std::u16string_view FontName) {
    const auto it = Find(FontName);
    if (it == FFontList.end() || LessNoCase(FontName, *it))
        FFontList.insert(it, std::u16string(FontName));
}

void TktAdvSuperfontList::Remove(std::u16string_view FontName) {
    if (const auto it = Find(FontName); it != FFontList.end() && !LessNoCase(FontName, *it))
        FFontList.erase(it);
}

bool TktAdvSuperfontList::Contains(std::u16string_view FontName) const {
    const auto it = Find(FontName);
    return it != FFontList.end() && !LessNoCase(FontName, *it);
}

void TktAdvSuperfontList::LoadFromFile(std::u16string_view FileName) {
    if (!PathExists(FileName))
        return;
    Clear();
    for (const auto& line : LoadFontSettingsLines(FileName))
        Add(line);
}

bool TktAdvSuperfontList::SaveToFile(std::u16string_view FileName) const {
    return SaveFontSettingsLines(FFontList, FileName);
}

TktAdvSuperfontList* GlobalSuperfontList() {
    return GlobalList.get();
}

void StartupSuperfontList(std::u16string_view SuperfontsFile) {
    auto list = std::make_unique<TktAdvSuperfontList>();
    list->LoadFromFile(SuperfontsFile);
    GlobalList = std::move(list);
}

void StartupSuperfontList(const TcrAppPaths& Paths) {
    StartupSuperfontList(Paths.FSuperfontsFile.Text());
}

void ShutdownSuperfontList() {
    GlobalList.reset();
}
