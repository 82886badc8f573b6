/*
 * Works out part names inside a package by string operations alone, without checking that a part
 * exists. FolderOf gives the base for ResolveTarget, and RelationshipsOf names the part that holds
 * such targets; results carry no leading slash.
 */
#include "powerpoint/zip/KT.OOXPartName.h"

namespace KTOOXPartName {

std::u16string WithoutLeadingSlash(std::u16string_view Name) {
    if (!Name.empty() && Name.front() == u'/')
        Name.remove_prefix(1);
    return std::u16string(Name);
}

// With folder "ppt", "../content/slide1.xml" drops "ppt/" and gives "content/slide1.xml".
std::optional<std::u16string> ResolveTarget(std::u16string_view Folder, std::u16string_view Target) {
    if (!Target.empty() && Target.front() == u'/')
        return std::u16string(Target.substr(1));
    std::u16string result(Folder);
    if (!result.empty())
        result += u'/';
    while (!Target.empty()) {
        const size_t slash = Target.find(u'/');
        // An empty segment, as in "a//b", makes the target invalid.
        if (slash == 0)
            return std::nullopt;
        const size_t length = slash == std::u16string_view::npos ? Target.size() : slash + 1;
        const std::u16string_view segment = Target.substr(0, length);
        Target.remove_prefix(length);
        if (segment == u"./" || segment == u".")
            continue;
        if (segment == u"../" || segment == u"..") {
            // Climbing above the package root has no result.
            if (result.empty())
                return std::nullopt;
            // The trailing slash goes first, so that rfind finds the one before the last folder.
            result.pop_back();
            const size_t previous = result.rfind(u'/');
            result.erase(previous == std::u16string::npos ? 0 : previous + 1);
            continue;
        }
        result += segment;
    }
    return result;
}

std::u16string FolderOf(std::u16string_view PartName) {
    const std::u16string name = WithoutLeadingSlash(PartName);
    const size_t slash = name.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : name.substr(0, slash);
}

std::u16string RelationshipsOf(std::u16string_view PartName) {
    const std::u16string name = WithoutLeadingSlash(PartName);
    const size_t slash = name.rfind(u'/');
    // An empty name gives "_rels/.rels", the package's own relationships.
    if (slash == std::u16string::npos)
        return u"_rels/" + name + u".rels";
    return name.substr(0, slash) + u"/_rels/" + name.substr(slash + 1) + u".rels";
}

} // namespace KTOOXPartName
