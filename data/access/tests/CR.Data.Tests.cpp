// The database catalogue as one table, its look-ups, and its agreement with the table models.
#include "data/access/CR.Data.h"

#include "base/core/KT.Utf8.h"
#include "data/models/Keys_Model.h"
#include "data/schema/Keys_DDL.h"
#include "data/schema/MediaThumb2_DDL.h"
#include "data/schema/PresDocument_DDL.h"
#include "data/schema/Shapes1_DDL.h"
#include "data/schema/Songs_DDL.h"
#include "data/schema/Transition_DDL.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using P = TcrProfileData;
using R = TcrProfileDataRoot;
constexpr uint32_t None = NoDataVersion;

// What the catalogue must answer for one kind. An empty Revision means that TryGetRevisionModel
// has to return false, and None as Version that the database carries no data version.
struct TProfileRow {
    std::u16string_view Name, Alias;
    R Root;
    std::optional<TRevisionMdl> Revision;
    uint32_t Version;
};

// Every profile kind in ordinal order.
const TProfileRow ProfileRows[] = {
    {u"Collections", u"Collections", R::Content, TRevisionMdl::Collections, None},
    {u"Computers", u"Computers", R::Content, {}, None},
    {u"PresentationLayouts", u"DocumentStore", R::Content, {}, None},
    {u"Media", u"Media", R::Content, TRevisionMdl::Media, None},
    {u"MediaKeys", u"MediaKeys", R::Content, {}, None},
    {u"Packages", u"Packages", R::Content, {}, None},
    {u"PresentationKeys", u"PresentationKeys", R::Content, {}, None},
    {u"Presentations", u"Presentations", R::Content, TRevisionMdl::Presentations, None},
    {u"SongHistory", u"SongHistory", R::Content, {}, None},
    {u"SongKeys", u"SongKeys", R::Content, {}, None},
    {u"Songs", u"Songs", R::Content, TRevisionMdl::Songs, None},
    {u"SongWords", u"SongWords", R::Content, {}, None},
    {u"ThemeKeys", u"ThemeKeys", R::Content, {}, None},
    {u"Themes", u"Themes", R::Content, TRevisionMdl::Themes, None},
    {u"Users", u"Users", R::Content, {}, None},
    {u"Alerts", u"Alerts", R::Options, TRevisionMdl::Alerts, None},
    {u"Alt.Settings", u"AltTheme", R::Options, {}, None},
    {u"AltOutMessage.Settings", u"AltMessageTheme", R::Options, {}, None},
    {u"AltOutNursery.Settings", u"AltNurseryTheme", R::Options, {}, None},
    {u"Foldback.Settings", u"FoldbackTheme", R::Options, {}, None},
    {u"FoldbackMessage.Settings", u"FoldbackMessageTheme", R::Options, {}, None},
    {u"Live.Settings", u"LiveTheme", R::Options, {}, None},
    {u"LiveMessage.Settings", u"LiveMessageTheme", R::Options, {}, None},
    {u"LiveNursery.Settings", u"LiveNurseryTheme", R::Options, {}, None},
    {u"ServiceIntervals", u"ServiceIntervals", R::Options, TRevisionMdl::ServiceIntervals, None},
    {u"slide.thumb.6", u"SlideThumb6", R::Options_Thumbnail, {}, 6},
    {u"media.thumb.2", u"MediaThumb2", R::Cache_Thumbnail, {}, 2},
};

// Gives the text of the error so that the tests can compare it whole. The marker returned without
// an error equals no expected message, so a check that fails to raise fails the comparison too.
// Exceptions of other types pass through to the test framework.
std::u16string ModelVersionError(const auto& Model) {
    try {
        (void)CheckModelVersion(Model);
    } catch (const EKTException& e) {
        return e.Message();
    }
    return u"<not raised>";
}

} // namespace

// Walks the kinds by ordinal and holds each look-up against its row. A kind inserted, removed or
// moved shifts the ordinals against the table and shows up here; the masks used elsewhere depend
// on the same ordinals.
TEST(DatabaseCatalogue, ProfileKindsInOrdinalOrder) {
    // The loop indexes the table by ordinal, so a table of another length has to stop the test
    // before a row past its end is read.
    ASSERT_EQ(std::size(ProfileRows), static_cast<size_t>(ProfileDataCount));
    for (int32_t i = 0; i < ProfileDataCount; ++i) {
        const auto data = static_cast<P>(i);
        const TProfileRow& row = ProfileRows[i];
        SCOPED_TRACE(KTStr::ToUTF8(row.Name));
        EXPECT_EQ(TcrProfileDataHelper::Name(data), row.Name);
        // Names may hold dots of their own: "slide.thumb.6" gives "slide.thumb.6.db", and only the
        // last extension is not part of the name.
        EXPECT_EQ(TcrProfileDataHelper::FileName(data).Text(), std::u16string(row.Name) + u".db");
        EXPECT_EQ(TcrProfileDataHelper::Root(data), row.Root);
        EXPECT_EQ(TcrProfileDataHelper::Alias(data), row.Alias);
        // The attachment carries the bare file name without a root, the same text that FileName
        // gives.
        EXPECT_EQ(TcrProfileDataHelper::AttachedDB(data).FileName.Text(),
                  TcrProfileDataHelper::FileName(data).Text());
        EXPECT_EQ(TcrProfileDataHelper::AttachedDB(data).Alias, row.Alias);
        EXPECT_EQ(TcrProfileDataHelper::Version(data), row.Version);
        TRevisionMdl revision{};
        EXPECT_EQ(TcrProfileDataHelper::TryGetRevisionModel(data, revision), row.Revision.has_value());
        if (row.Revision) {
            EXPECT_EQ(revision, *row.Revision);
            // The way back: the library found for a kind must lead to that kind again, so no two
            // kinds may claim one library.
            EXPECT_EQ(ProfileDataOf(revision), data);
        }
        // The value starts as ordinal 0, which is Collections; for that first row only the
        // returned true shows that the name was found.
        P parsed{};
        EXPECT_TRUE(TcrProfileDataHelper::TryParse(row.Name, parsed));
        EXPECT_EQ(parsed, data);
    }
}

// Addresses are compared, not contents: the look-ups must return the one shared schema object, not
// an equal copy. Several kinds may share a schema, as LiveNurserySettings and the archive do with
// PresDocument_DDL.
TEST(DatabaseCatalogue, SchemasOfEveryFamily) {
    EXPECT_EQ(&TcrProfileDataHelper::DDL(P::Songs), &Songs_DDL());
    EXPECT_EQ(&TcrProfileDataHelper::DDL(P::ThemeKeys), &Keys_DDL());
    EXPECT_EQ(&TcrProfileDataHelper::DDL(P::LiveNurserySettings), &PresDocument_DDL());
    EXPECT_EQ(&TcrProfileDataHelper::DDL(P::MediaThumb2), &MediaThumb2_DDL());
    EXPECT_EQ(&TcrAppDataHelper::DDL(TcrAppData::Shapes1), &Shapes1_DDL());
    EXPECT_EQ(&DDL(TcrFileData::Transition), &Transition_DDL());
    EXPECT_EQ(&DDL(TcrFileData::Archive), &PresDocument_DDL());
    // Every ordinal must lead to a schema with statements, since creating a database from an empty
    // one would leave it without tables.
    for (int32_t i = 0; i < ProfileDataCount; ++i)
        EXPECT_FALSE(TcrProfileDataHelper::DDL(static_cast<P>(i)).Statements.empty());
    for (int32_t i = 0; i < AppDataCount; ++i)
        EXPECT_FALSE(TcrAppDataHelper::DDL(static_cast<TcrAppData>(i)).Statements.empty());
}

// In these names the last part is the data version: "MIDIControls.7" has version 7. Raising a
// version therefore means a new name and a new file, and the row here has to change in both
// places.
TEST(DatabaseCatalogue, ApplicationKinds) {
    using AR = TcrAppDataRoot;
    const std::tuple<TcrAppData, std::u16string_view, AR, uint32_t> rows[] = {
        {TcrAppData::BibleDownloads1, u"bible_downloads.1", AR::Downloads_Bibles, 1},
        {TcrAppData::BibleWraps3, u"biblewraps.3", AR::Cache_User, 3},
        {TcrAppData::MIDIControls7, u"MIDIControls.7", AR::Settings, 7},
        {TcrAppData::RemoteControlClients2, u"RemoteControlClients.2", AR::Settings, 2},
        {TcrAppData::Shapes1, u"Shapes.1", AR::Assets_Shapes, 1},
        {TcrAppData::Updates2, u"updates.2", AR::Downloads_Updates, 2},
    };
    for (const auto& [data, name, root, version] : rows) {
        SCOPED_TRACE(KTStr::ToUTF8(name));
        EXPECT_EQ(TcrAppDataHelper::Name(data), name);
        EXPECT_EQ(TcrAppDataHelper::FileName(data).Text(), std::u16string(name) + u".db");
        EXPECT_EQ(TcrAppDataHelper::Root(data), root);
        EXPECT_EQ(TcrAppDataHelper::Version(data), version);
        EXPECT_EQ(TcrAppDataHelper::Parse(name), data);
        EXPECT_EQ(CheckModelVersion(TcrAppModelVersion{data, version}), version);
    }
}

// Only a whole name matches. "Songs.db" fails because the extension is not removed, "Song" because
// a beginning is not enough, and "DocumentStore" because it is the alias of PresentationLayouts
// and not its name.
TEST(DatabaseCatalogue, NamesParseWithAsciiCaseFoldedAndNothingElse) {
    P profile{};
    EXPECT_TRUE(TcrProfileDataHelper::TryParse(u"songs", profile));
    EXPECT_EQ(profile, P::Songs);
    EXPECT_TRUE(TcrProfileDataHelper::TryParse(u"LIVE.SETTINGS", profile));
    EXPECT_EQ(profile, P::LiveSettings);
    for (std::u16string_view name : {u"Songs.db", u"", u"Song", u"DocumentStore"})
        EXPECT_FALSE(TcrProfileDataHelper::TryParse(name, profile)) << KTStr::ToUTF8(name);
    TcrAppData app{};
    EXPECT_TRUE(TcrAppDataHelper::TryParse(u"BIBLE_DOWNLOADS.1", app));
    EXPECT_EQ(app, TcrAppData::BibleDownloads1);
    // "Songs" is a profile database, so the application look-up must not know it; Parse raises
    // where TryParse would return false.
    try {
        (void)TcrAppDataHelper::Parse(u"Songs");
        ADD_FAILURE() << "not raised";
    } catch (const EKTException& e) {
        EXPECT_EQ(e.Message(), u"Unknown database: Songs");
    }
}

// The versions must be equal, not merely high enough: 5 against the catalogue's 6 raises.
// NoDataVersion is compared like a number, so it agrees with Songs, which carries no version,
// while 1 does not.
TEST(DatabaseCatalogue, ModelVersionsMustMatchTheCatalogue) {
    EXPECT_EQ(CheckModelVersion(TcrProfileModelVersion{P::SlideThumb6, 6}), 6u);
    EXPECT_EQ(CheckModelVersion(TcrProfileModelVersion{P::Songs, NoDataVersion}), NoDataVersion);
    EXPECT_EQ(ModelVersionError(TcrProfileModelVersion{P::SlideThumb6, 5}),
              u"Data version does not match generated model version for \"slide.thumb.6\"");
    EXPECT_EQ(ModelVersionError(TcrProfileModelVersion{P::Songs, 1}),
              u"Data version does not match generated model version for \"Songs\"");
    EXPECT_EQ(ModelVersionError(TcrAppModelVersion{TcrAppData::Updates2, 1}),
              u"Data version does not match generated model version for \"updates.2\"");
}

// Bit n stands for the kind with ordinal n. 2572 is 4 + 8 + 512 + 2048, the bits 2, 3, 9 and 11:
// PresentationLayouts, Media, SongKeys and SongWords. The last kind has ordinal 26, so bit 27 is
// the first that must be ignored.
TEST(DatabaseCatalogue, AttachMasksDecodeInAscendingOrdinalOrder) {
    const std::pair<uint32_t, std::vector<P>> cases[] = {
        {11412, {P::PresentationLayouts, P::MediaKeys, P::Presentations, P::Songs, P::SongWords, P::Themes}},
        {2572, {P::PresentationLayouts, P::Media, P::SongKeys, P::SongWords}},
        {0, {}},
        // Bits above the last kind name no database.
        {(1u << 27) | (1u << 31) | 1u, {P::Collections}},
    };
    for (const auto& [mask, members] : cases)
        EXPECT_EQ(MembersOf(TcrProfileDataSet::FromMask(mask)), members) << mask;
}

// The models qualify their tables with DBQualifier, and an attached database is reached under the
// catalogue's alias. The two must be the same text, or a query across databases names a schema
// that the connection does not have. Name and alias can differ: LiveSettings is "Live.Settings" in
// the one and "LiveTheme" in the other.
TEST(DatabaseCatalogue, AliasesAreTheModelsQualifiers) {
    EXPECT_EQ(ArchiveAttachedDB().FileName.Text(), u"main.db");
    EXPECT_EQ(ArchiveAttachedDB().Alias, u"archive");
    const std::pair<TPresDocumentMdl, P> documents[] = {
        {TPresDocumentMdl::DocumentStore, P::PresentationLayouts},
        {TPresDocumentMdl::LiveTheme, P::LiveSettings},
        {TPresDocumentMdl::LiveMessageTheme, P::LiveMessageSettings},
        {TPresDocumentMdl::LiveNurseryTheme, P::LiveNurserySettings},
        {TPresDocumentMdl::FoldbackTheme, P::FoldbackSettings},
        {TPresDocumentMdl::FoldbackMessageTheme, P::FoldbackMessageSettings},
        {TPresDocumentMdl::AltTheme, P::AltSettings},
        {TPresDocumentMdl::AltMessageTheme, P::AltOutMessageSettings},
        {TPresDocumentMdl::AltNurseryTheme, P::AltOutNurserySettings}};
    for (const auto& [model, data] : documents) {
        EXPECT_EQ(DBName(model), TcrProfileDataHelper::Name(data));
        EXPECT_EQ(DBQualifier(model), TcrProfileDataHelper::Alias(data));
    }
    const std::pair<TKeysMdl, P> keys[] = {{TKeysMdl::Media, P::MediaKeys},
                                           {TKeysMdl::Presentation, P::PresentationKeys},
                                           {TKeysMdl::Song, P::SongKeys},
                                           {TKeysMdl::Theme, P::ThemeKeys}};
    for (const auto& [model, data] : keys) {
        EXPECT_EQ(DBName(model), TcrProfileDataHelper::Name(data));
        EXPECT_EQ(DBQualifier(model), TcrProfileDataHelper::Alias(data));
    }
    // Shapes is an application database; that catalogue has no aliases, so only the name can be
    // compared.
    EXPECT_EQ(DBName(TKeysMdl::Shapes), TcrAppDataHelper::Name(TcrAppData::Shapes1));
    // Covers the seven revisioned libraries by ordinal, 0 to 6; a library added to the enum needs
    // a higher bound here.
    for (int32_t i = 0; i < 7; ++i) {
        const auto model = static_cast<TRevisionMdl>(i);
        EXPECT_EQ(DBName(model), TcrProfileDataHelper::Name(ProfileDataOf(model)));
        EXPECT_EQ(DBQualifier(model), TcrProfileDataHelper::Alias(ProfileDataOf(model)));
    }
}
