#pragma once
// The shared enumerations of the folder model: program versions, the four roots every program
// folder is found below, the lock files of a profile's resources, and the settings files.
#include "base/core/KT.FilePath.h"
#include "base/core/KT.TypInfo.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The program versions whose folders the system knows; the running one is v8.
enum class TAppMajor : uint8_t { v5, v6, v7, v8 };
KT_ENUM_INFO("CR.PathDefs", TAppMajor, v5, v6, v7, v8)

inline constexpr TAppMajor CurrentAppMajor = TAppMajor::v8;

// Company: the machine-wide data folder; User: the user's settings folder; Shared: the folder of
// shared documents; Temp: the user's temporary folder.
enum class TAppRoot : uint8_t { Company, User, Shared, Temp };
KT_ENUM_INFO("CR.PathDefs", TAppRoot, Company, User, Shared, Temp)

using TAppRootPaths = std::array<TFilePath, 4>; // indexed by TAppRoot

// Folder-wide lock files of a profile.
enum class TResourceLock : uint8_t { Videos, Images, Audio, Presentations, Themes, Schedules, Songs };
KT_ENUM_INFO("CR.PathDefs", TResourceLock, Videos, Images, Audio, Presentations, Themes, Schedules, Songs)

// Per-row lock files of a profile.
enum class TResourceItemLock : uint8_t { Media, Presentations, Themes };
KT_ENUM_INFO("CR.PathDefs", TResourceItemLock, Media, Presentations, Themes)

enum class TSettingsFile : uint8_t { Computer, User, Window, HotKey, RemoteControl, History };
KT_ENUM_INFO("CR.PathDefs", TSettingsFile, Computer, User, Window, HotKey, RemoteControl, History)

using TSettingsFileNames = std::array<TFilePath, 6>; // indexed by TSettingsFile

// Element access by enumeration value.
inline const TFilePath& At(const TAppRootPaths& Paths, TAppRoot Root) {
    return Paths[static_cast<size_t>(Root)];
}
inline TFilePath& At(TAppRootPaths& Paths, TAppRoot Root) {
    return Paths[static_cast<size_t>(Root)];
}
inline const TFilePath& At(const TSettingsFileNames& Names, TSettingsFile File) {
    return Names[static_cast<size_t>(File)];
}
inline TFilePath& At(TSettingsFileNames& Names, TSettingsFile File) {
    return Names[static_cast<size_t>(File)];
}
