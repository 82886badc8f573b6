#pragma once
// Unit KT.PathText, build part: the folder of the running program and the build root below it.
#include "base/core/KT.PathText.h"

#include <string>
#include <string_view>

// "Win64" and "Release": the build folder names that BuildRoot strips, and the values of the
// build macros.
std::u16string_view PlatformName();
std::u16string_view ConfigName();
// The folder of the running program, with a trailing delimiter.
std::u16string ExeFolder();
// Folder less its trailing folders named like PlatformName or ConfigName (Unicode fold).
std::u16string StripBuildFolders(std::u16string_view Folder);
// StripBuildFolders of ExeFolder, computed once.
const std::u16string& BuildRoot();
// "$(Platform)" and "$(Config)", in any letter case, replaced by the build names.
std::u16string ExpandBuildMacros(std::u16string_view Text);
