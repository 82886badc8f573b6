#include "data/access/CR.Data.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Str.h"
#include "data/schema/Alerts_DDL.h"
#include "data/schema/BibleDownloads1_DDL.h"
#include "data/schema/BibleWraps3_DDL.h"
#include "data/schema/Bible_DDL.h"
#include "data/schema/Collections_DDL.h"
#include "data/schema/Computers_DDL.h"
#include "data/schema/Keys_DDL.h"
#include "data/schema/MIDIControls7_DDL.h"
#include "data/schema/MediaThumb2_DDL.h"
#include "data/schema/Media_DDL.h"
#include "data/schema/Packages_DDL.h"
#include "data/schema/PresDocument_DDL.h"
#include "data/schema/Presentations_DDL.h"
#include "data/schema/RemoteControlClients2_DDL.h"
#include "data/schema/ServiceIntervals_DDL.h"
#include "data/schema/Shapes1_DDL.h"
#include "data/schema/SlideThumb6_DDL.h"
#include "data/schema/SongHistory_DDL.h"
#include "data/schema/SongWords_DDL.h"
#include "data/schema/Songs_DDL.h"
#include "data/schema/Themes_DDL.h"
#include "data/schema/Transition_DDL.h"
#include "data/schema/Updates2_DDL.h"
#include "data/schema/Users_DDL.h"

#include <optional>

namespace {

using TDDLOf = const TDbDDL& (*)();
using R = TcrProfileDataRoot;
using A = TcrAppDataRoot;

struct TProfileEntry {
    std::u16string_view Name;
    TcrProfileDataRoot Root;
    std::u16string_view Alias;
    TDDLOf DDL;
    std::optional<TRevisionMdl> Revision;
    uint32_t Version;
};

// In ordinal order.
const TProfileEntry ProfileCatalogue[ProfileDataCount] = {
    {u"Collections", R::Content, u"Collections", &Collections_DDL, TRevisionMdl::Collections, NoDataVersion},
    {u"Computers", R::Content, u"Computers", &Computers_DDL, {}, NoDataVersion},
    {u"PresentationLayouts", R::Content, u"DocumentStore", &PresDocument_DDL, {}, NoDataVersion},
    {u"Media", R::Content, u"Media", &Media_DDL, TRevisionMdl::Media, NoDataVersion},
    {u"MediaKeys", R::Content, u"MediaKeys", &Keys_DDL, {}, NoDataVersion},
    {u"Packages", R::Content, u"Packages", &Packages_DDL, {}, NoDataVersion},
    {u"PresentationKeys", R::Content, u"PresentationKeys", &Keys_DDL, {}, NoDataVersion},
    {u"Presentations", R::Content, u"Presentations", &Presentations_DDL, TRevisionMdl::Presentations,
     NoDataVersion},
    {u"SongHistory", R::Content, u"SongHistory", &SongHistory_DDL, {}, NoDataVersion},
    {u"SongKeys", R::Content, u"SongKeys", &Keys_DDL, {}, NoDataVersion},
    {u"Songs", R::Content, u"Songs", &Songs_DDL, TRevisionMdl::Songs, NoDataVersion},
    {u"SongWords", R::Content, u"SongWords", &SongWords_DDL, {}, NoDataVersion},
    {u"ThemeKeys", R::Content, u"ThemeKeys", &Keys_DDL, {}, NoDataVersion},
    {u"Themes", R::Content, u"Themes", &Themes_DDL, TRevisionMdl::Themes, NoDataVersion},
    {u"Users", R::Content, u"Users", &Users_DDL, {}, NoDataVersion},
    {u"Alerts", R::Options, u"Alerts", &Alerts_DDL, TRevisionMdl::Alerts, NoDataVersion},
    {u"Alt.Settings", R::Options, u"AltTheme", &PresDocument_DDL, {}, NoDataVersion},
    {u"AltOutMessage.Settings", R::Options, u"AltMessageTheme", &PresDocument_DDL, {}, NoDataVersion},
    {u"AltOutNursery.Settings", R::Options, u"AltNurseryTheme", &PresDocument_DDL, {}, NoDataVersion},
    {u"Foldback.Settings", R::Options, u"FoldbackTheme", &PresDocument_DDL, {}, NoDataVersion},
    {u"FoldbackMessage.Settings", R::Options, u"FoldbackMessageTheme", &PresDocument_DDL, {}, NoDataVersion},
    {u"Live.Settings", R::Options, u"LiveTheme", &PresDocument_DDL, {}, NoDataVersion},
    {u"LiveMessage.Settings", R::Options, u"LiveMessageTheme", &PresDocument_DDL, {}, NoDataVersion},
    {u"LiveNursery.Settings", R::Options, u"LiveNurseryTheme", &PresDocument_DDL, {}, NoDataVersion},
    {u"ServiceIntervals", R::Options, u"ServiceIntervals", &ServiceIntervals_DDL,
     TRevisionMdl::ServiceIntervals, NoDataVersion},
    {u"slide.thumb.6", R::Options_Thumbnail, u"SlideThumb6", &SlideThumb6_DDL, {}, 6},
    {u"media.thumb.2", R::Cache_Thumbnail, u"MediaThumb2", &MediaThumb2_DDL, {}, 2},
};

struct TAppEntry {
    std::u16string_view Name;
    TcrAppDataRoot Root;
    TDDLOf DDL;
    uint32_t Version;
};

const TAppEntry AppCatalogue[AppDataCount] = {
    {u"bible_downloads.1", A::Downloads_Bibles, &BibleDownloads1_DDL, 1},
    {u"biblewraps.3", A::Cache_User, &BibleWraps3_DDL, 3},
    {u"MIDIControls.7", A::Settings, &MIDIControls7_DDL, 7},
    {u"RemoteControlClients.2", A::Settings, &RemoteControlClients2_DDL, 2},
    {u"Shapes.1", A::Assets_Shapes, &Shapes1_DDL, 1},
    {u"updates.2", A::Downloads_Updates, &Updates2_DDL, 2},
};

const TDDLOf FileCatalogue[] = {&Bible_DDL, &Transition_DDL, &PresDocument_DDL};

const TProfileEntry& EntryOf(TcrProfileData Data) {
    return ProfileCatalogue[static_cast<uint8_t>(Data)];
}
const TAppEntry& EntryOf(TcrAppData Data) {
    return AppCatalogue[static_cast<uint8_t>(Data)];
}

TFilePath DatabaseFile(std::u16string_view Name) {
    return TFilePath(std::u16string(Name) + u".db");
}

// The first of Count kinds, in ordinal order, whose name equals Name with A to Z folded.
template <class E, class TEntries>
bool TryParseIn(const TEntries& Entries, std::u16string_view Name, E& Data) {
    for (size_t i = 0; i < std::size(Entries); ++i)
        if (KTStr::Same(Entries[i].Name, Name, TStrFold::Ascii)) {
            Data = static_cast<E>(i);
            return true;
        }
    return false;
}

uint32_t CheckVersion(uint32_t Model, uint32_t Catalogue, std::u16string_view Name) {
    if (Model != Catalogue)
        RaiseKTError(u"Data version does not match generated model version for \"" + std::u16string(Name) +
                     u"\"");
    return Model;
}

} // namespace

std::u16string_view TcrProfileDataHelper::Name(TcrProfileData Data) {
    return EntryOf(Data).Name;
}
TFilePath TcrProfileDataHelper::FileName(TcrProfileData Data) {
    return DatabaseFile(EntryOf(Data).Name);
}
TcrProfileDataRoot TcrProfileDataHelper::Root(TcrProfileData Data) {
    return EntryOf(Data).Root;
}
std::u16string_view TcrProfileDataHelper::Alias(TcrProfileData Data) {
    return EntryOf(Data).Alias;
}
TAttachedDB TcrProfileDataHelper::AttachedDB(TcrProfileData Data) {
    return {FileName(Data), std::u16string(Alias(Data))};
}
const TDbDDL& TcrProfileDataHelper::DDL(TcrProfileData Data) {
    return EntryOf(Data).DDL();
}
uint32_t TcrProfileDataHelper::Version(TcrProfileData Data) {
    return EntryOf(Data).Version;
}

bool TcrProfileDataHelper::TryGetRevisionModel(TcrProfileData Data, TRevisionMdl& Model) {
    const std::optional<TRevisionMdl>& revision = EntryOf(Data).Revision;
    if (revision)
        Model = *revision;
    return revision.has_value();
}

bool TcrProfileDataHelper::TryParse(std::u16string_view Name, TcrProfileData& Data) {
    return TryParseIn(ProfileCatalogue, Name, Data);
}

std::u16string_view TcrAppDataHelper::Name(TcrAppData Data) {
    return EntryOf(Data).Name;
}
TFilePath TcrAppDataHelper::FileName(TcrAppData Data) {
    return DatabaseFile(EntryOf(Data).Name);
}
TcrAppDataRoot TcrAppDataHelper::Root(TcrAppData Data) {
    return EntryOf(Data).Root;
}
const TDbDDL& TcrAppDataHelper::DDL(TcrAppData Data) {
    return EntryOf(Data).DDL();
}
uint32_t TcrAppDataHelper::Version(TcrAppData Data) {
    return EntryOf(Data).Version;
}

bool TcrAppDataHelper::TryParse(std::u16string_view Name, TcrAppData& Data) {
    return TryParseIn(AppCatalogue, Name, Data);
}

TcrAppData TcrAppDataHelper::Parse(std::u16string_view Name) {
    TcrAppData data{};
    if (!TryParse(Name, data))
        RaiseKTErrorFmt(u"Unknown database: %s", {Name});
    return data;
}

const TDbDDL& DDL(TcrFileData Data) {
    return FileCatalogue[static_cast<uint8_t>(Data)]();
}

TcrProfileData ProfileDataOf(TRevisionMdl Model) {
    switch (Model) {
    case TRevisionMdl::Alerts:
        return TcrProfileData::Alerts;
    case TRevisionMdl::Collections:
        return TcrProfileData::Collections;
    case TRevisionMdl::Media:
        return TcrProfileData::Media;
    case TRevisionMdl::Presentations:
        return TcrProfileData::Presentations;
    case TRevisionMdl::ServiceIntervals:
        return TcrProfileData::ServiceIntervals;
    case TRevisionMdl::Songs:
        return TcrProfileData::Songs;
    case TRevisionMdl::Themes:
        return TcrProfileData::Themes;
    }
    throw TraceRaise(EUnhandledCaseException(u"ProfileDataOf", TypeInfo<TRevisionMdl>(), &Model));
}

std::vector<TcrProfileData> MembersOf(TcrProfileDataSet Set) {
    std::vector<TcrProfileData> members;
    for (int32_t i = 0; i < ProfileDataCount; ++i)
        if (Set.Contains(static_cast<TcrProfileData>(i)))
            members.push_back(static_cast<TcrProfileData>(i));
    return members;
}

const TAttachedDB& ArchiveAttachedDB() {
    static const TAttachedDB archive{TFilePath(u"main.db"), u"archive"};
    return archive;
}

uint32_t CheckModelVersion(const TcrAppModelVersion& Model) {
    return CheckVersion(Model.Version, TcrAppDataHelper::Version(Model.Data),
                        TcrAppDataHelper::Name(Model.Data));
}

uint32_t CheckModelVersion(const TcrProfileModelVersion& Model) {
    return CheckVersion(Model.Version, TcrProfileDataHelper::Version(Model.Data),
                        TcrProfileDataHelper::Name(Model.Data));
}
