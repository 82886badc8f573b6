#pragma once
// The database catalogue: every kind of database the system keeps, with its file, its folder
// root, the alias under which other connections attach it, the schema that creates it, the library
// whose revisions it carries and its data version; and the data engine through which the data
// access opens databases. The tables are constant: sets of kinds travel as bit masks over the
// ordinals, so the ordinals below are fixed.
//
//   TcrProfileDataHelper::FileName(TcrProfileData::SlideThumb6)   // "slide.thumb.6.db"
//   TcrProfileDataHelper::Alias(TcrProfileData::LiveSettings)     // "LiveTheme"
#include "data/engine/CR.Data.Engine.h"
#include "data/models/CR.Data.Kinds.h"
#include "data/models/CR.Model.h"
#include "data/models/Revision_Model.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Profile databases (the kinds are in CR.Data.Kinds.h) -------------------------------------

enum class TcrProfileDataRoot : uint8_t { Content, Options, Options_Thumbnail, Cache_Thumbnail };
KT_ENUM_INFO("CR.Data", TcrProfileDataRoot, Content, Options, Options_Thumbnail, Cache_Thumbnail)
using TcrProfileDataRootPaths = std::array<TFilePath, 4>;

// ---- Application and file databases ----------------------------------------------------------

enum class TcrAppDataRoot : uint8_t {
    Assets_Bibles,
    Assets_Shapes,
    Assets_Transitions,
    Downloads_Updates,
    Downloads_Bibles,
    Cache_User,
    Settings
};
KT_ENUM_INFO("CR.Data", TcrAppDataRoot, Assets_Bibles, Assets_Shapes, Assets_Transitions, Downloads_Updates,
             Downloads_Bibles, Cache_User, Settings)
using TcrAppDataRootPaths = std::array<TFilePath, 7>;

// The bible catalogue's roots: the folder of the translation files and its settings file.
enum class TcrBibleDataRoot : uint8_t { Assets, SettingsFile };
KT_ENUM_INFO("CR.Data", TcrBibleDataRoot, Assets, SettingsFile)
using TcrBibleDataRootPaths = std::array<TFilePath, 2>;

// Databases their caller names: a bible translation, a transition, the database of an archive.
enum class TcrFileData : uint8_t { Bible, Transition, Archive };
KT_ENUM_INFO("CR.Data", TcrFileData, Bible, Transition, Archive)

// The data version of a database that carries none.
inline constexpr uint32_t NoDataVersion = 0xFFFFFFFF;

// ---- Catalogue look-ups ------------------------------------------------------------------------

struct TcrProfileDataHelper {
    // The source name: the file name without folder and last extension.
    static std::u16string_view Name(TcrProfileData Data);
    // Name + ".db", relative to the kind's root.
    static TFilePath FileName(TcrProfileData Data);
    static TcrProfileDataRoot Root(TcrProfileData Data);
    static std::u16string_view Alias(TcrProfileData Data);
    // The relative file under the alias; whoever attaches it resolves the file against its root.
    static TAttachedDB AttachedDB(TcrProfileData Data);
    static const TDbDDL& DDL(TcrProfileData Data);
    static uint32_t Version(TcrProfileData Data);
    // True for the seven libraries that carry a revision table.
    static bool TryGetRevisionModel(TcrProfileData Data, TRevisionMdl& Model);
    // The first kind, in ordinal order, whose Name equals Name with A to Z folded.
    static bool TryParse(std::u16string_view Name, TcrProfileData& Data);
};

struct TcrAppDataHelper {
    static std::u16string_view Name(TcrAppData Data);
    static TFilePath FileName(TcrAppData Data);
    static TcrAppDataRoot Root(TcrAppData Data);
    static const TDbDDL& DDL(TcrAppData Data);
    static uint32_t Version(TcrAppData Data);
    static bool TryParse(std::u16string_view Name, TcrAppData& Data);
    // Raises "Unknown database: %s".
    static TcrAppData Parse(std::u16string_view Name);
};

const TDbDDL& DDL(TcrFileData Data);

// The profile database of a revisioned library.
TcrProfileData ProfileDataOf(TRevisionMdl Model);

// The members of a set in ascending ordinal order, the order in which they are attached.
std::vector<TcrProfileData> MembersOf(TcrProfileDataSet Set);

// The attachment under which the database of an unpacked archive joins another connection.
const TAttachedDB& ArchiveAttachedDB();

// ---- Model versions (the records are in CR.Data.Kinds.h) --------------------------------------

// The constant's version when the catalogue agrees; raises "Data version does not match generated
// model version for "<name>"" otherwise.
uint32_t CheckModelVersion(const TcrAppModelVersion& Model);
uint32_t CheckModelVersion(const TcrProfileModelVersion& Model);
