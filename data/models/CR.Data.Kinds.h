#pragma once
// The kinds of the profile and application databases, below the catalogue of data/access so that
// the table models of versioned databases can name the kind their version belongs to. The
// catalogue (data/access/CR.Data.h) gives each kind its file, root, alias, schema and version.
// Sets of kinds travel as bit masks over the ordinals, so the ordinals below are fixed.
#include "base/core/KT.TypInfo.h"
#include "base/core/KT.Types.h"

#include <cstdint>

enum class TcrProfileData : uint8_t {
    Collections,
    Computers,
    PresentationLayouts,
    Media,
    MediaKeys,
    Packages,
    PresentationKeys,
    Presentations,
    SongHistory,
    SongKeys,
    Songs,
    SongWords,
    ThemeKeys,
    Themes,
    Users,
    Alerts,
    AltSettings,
    AltOutMessageSettings,
    AltOutNurserySettings,
    FoldbackSettings,
    FoldbackMessageSettings,
    LiveSettings,
    LiveMessageSettings,
    LiveNurserySettings,
    ServiceIntervals,
    SlideThumb6,
    MediaThumb2
};
KT_ENUM_INFO("CR.Data", TcrProfileData, Collections, Computers, PresentationLayouts, Media, MediaKeys,
             Packages, PresentationKeys, Presentations, SongHistory, SongKeys, Songs, SongWords, ThemeKeys,
             Themes, Users, Alerts, AltSettings, AltOutMessageSettings, AltOutNurserySettings,
             FoldbackSettings, FoldbackMessageSettings, LiveSettings, LiveMessageSettings,
             LiveNurserySettings, ServiceIntervals, SlideThumb6, MediaThumb2)
inline constexpr int32_t ProfileDataCount = 27;
// Stored and passed as 32 bits; bits above the last ordinal name no database.
using TcrProfileDataSet = TFlags<TcrProfileData>;

enum class TcrAppData : uint8_t {
    BibleDownloads1,
    BibleWraps3,
    MIDIControls7,
    RemoteControlClients2,
    Shapes1,
    Updates2
};
KT_ENUM_INFO("CR.Data", TcrAppData, BibleDownloads1, BibleWraps3, MIDIControls7, RemoteControlClients2,
             Shapes1, Updates2)
inline constexpr int32_t AppDataCount = 6;
using TcrAppDataSet = TFlags<TcrAppData>;

// The data version a generated model of a versioned database was generated from; its users check
// it against the catalogue (CheckModelVersion) before they query the database.
struct TcrAppModelVersion {
    TcrAppData Data;
    uint32_t Version;
};
struct TcrProfileModelVersion {
    TcrProfileData Data;
    uint32_t Version;
};
