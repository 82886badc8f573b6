#pragma once
// Part names of a package as its relationships give them: a target resolved against the folder
// of the part that refers to it, and the name of a part's relationships part. Part names have
// no leading "/" here, the form the archive's entry names take.
#include <optional>
#include <string>
#include <string_view>

namespace KTOOXPartName {

// The name without a leading "/".
std::u16string WithoutLeadingSlash(std::u16string_view Name);
// Target resolved against Folder ("ppt" for a part in ppt/); a target starting with "/" is taken
// from the package root. Empty when the target has an empty segment or a ".." climbs above the
// root: it names no part of the package.
std::optional<std::u16string> ResolveTarget(std::u16string_view Folder, std::u16string_view Target);
// The folder of a part name ("" for a part at the root).
std::u16string FolderOf(std::u16string_view PartName);
// The relationships part of PartName ("_rels/.rels" for the package itself, PartName empty).
std::u16string RelationshipsOf(std::u16string_view PartName);

} // namespace KTOOXPartName
