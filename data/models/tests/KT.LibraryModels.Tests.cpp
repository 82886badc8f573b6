// The models of the libraries, the shared models over like tables and the side databases: where
// each finds its table, which table a kind picks, and the version each versioned model carries.
#include "data/access/CR.Data.h"
#include "data/models/Alerts_Model.h"
#include "data/models/BibleDownloads1_Model.h"
#include "data/models/BibleWraps3_Model.h"
#include "data/models/Bible_Model.h"
#include "data/models/CR.Data.ModelKinds.h"
#include "data/models/Collections_Model.h"
#include "data/models/Device_Model.h"
#include "data/models/MIDIControls7_Model.h"
#include "data/models/MediaThumb2_Model.h"
#include "data/models/Media_Model.h"
#include "data/models/MidiControlsShared_Model.h"
#include "data/models/PresSlide_Model.h"
#include "data/models/PresTheme_Model.h"
#include "data/models/PropertyBag_Model.h"
#include "data/models/RemoteControlClients2_Model.h"
#include "data/models/ResourceDetail_Model.h"
#include "data/models/ResourceFileDetail_Model.h"
#include "data/models/ResourceFile_Model.h"
#include "data/models/Resource_Model.h"
#include "data/models/Shapes1_Model.h"
#include "data/models/SlideThumb6_Model.h"
#include "data/models/SongHistory_Model.h"
#include "data/models/Songs_Model.h"
#include "data/models/Thumbnails_Model.h"
#include "data/models/Token_Model.h"
#include "data/models/Updates2_Model.h"
#include "data/models/tests/KT.ModelTestSupport.h"

#include "base/core/KT.Utf8.h"

class LibraryModels : public TModelTest {};

TEST_F(LibraryModels, FixedAndSelectedDatabasesQualifyUnlessTheConnectionIsTheirOwn) {
    Check({
        {"alert tokens on ALERTS.db, case folded",
         "ALERTS.db",
         {},
         [](auto& DB) { return AlertsMdl::token().Entity(DB); },
         u"",
         u"token"},
        {"alert tokens attached",
         "Media.db",
         {{u"Alerts", "Alerts.db"}},
         [](auto& DB) { return AlertsMdl::token().Entity(DB); },
         u"Alerts",
         u"token"},
        {"song history's songs elsewhere",
         "Songs.db",
         {{u"SongHistory", "SongHistory.db"}},
         [](auto& DB) { return SongHistoryMdl::song().Entity(DB); },
         u"SongHistory",
         u"song"},
        {"slide thumbnails on their own",
         "slide.thumb.6.db",
         {},
         [](auto& DB) { return ThumbnailsMdl::thumbnails().Entity(DB, TThumbnailsMdl::SlideThumb6); },
         u"",
         u"thumbnails"},
        {"slide thumbnails attached",
         "Songs.db",
         {{u"SlideThumb6", "slide.thumb.6.db"}},
         [](auto& DB) { return ThumbnailsMdl::thumbnails().Entity(DB, TThumbnailsMdl::SlideThumb6); },
         u"SlideThumb6",
         u"thumbnails"},
        {"slide thumbnail table of its own model",
         "Songs.db",
         {},
         [](auto& DB) { return SlideThumb6Mdl::thumbnails().Entity(DB); },
         u"SlideThumb6",
         u"thumbnails"},
        {"document tokens on the store",
         "PresentationLayouts.db",
         {},
         [](auto& DB) { return TokenMdl::token().Entity(DB, TTokenMdl::DocumentStore); },
         u"",
         u"token"},
        {"document tokens elsewhere: the alias, not the file's name",
         "Songs.db",
         {},
         [](auto& DB) { return TokenMdl::token().Entity(DB, TTokenMdl::DocumentStore); },
         u"DocumentStore",
         u"token"},
        {"songs as resources",
         "Media.db",
         {},
         [](auto& DB) { return ResourceMdl::resource().Entity(DB, TResourceMdl::Songs); },
         u"Songs",
         u"song"},
        {"presentations as resources on their own",
         "Presentations.db",
         {},
         [](auto& DB) { return ResourceMdl::resource().Entity(DB, TResourceMdl::Presentations); },
         u"",
         u"file_item"},
        {"themes as resources on presentations",
         "Presentations.db",
         {},
         [](auto& DB) { return ResourceMdl::resource().Entity(DB, TResourceMdl::Themes); },
         u"Themes",
         u"file_item"},
        {"media files",
         "Media.db",
         {},
         [](auto& DB) { return ResourceFileMdl::resource().Entity(DB, TResourceFileMdl::Media); },
         u"",
         u"media"},
        {"theme file items elsewhere",
         "Songs.db",
         {},
         [](auto& DB) { return PresThemeMdl::file_item().Entity(DB, TPresThemeMdl::Themes); },
         u"Themes",
         u"file_item"},
        {"shape files on shapes.1",
         "shapes.1.db",
         {},
         [](auto& DB) { return Shapes1Mdl::file().Entity(DB); },
         u"",
         u"file"},
        {"shape files elsewhere",
         "Songs.db",
         {},
         [](auto& DB) { return Shapes1Mdl::file().Entity(DB); },
         u"Shapes1",
         u"file"},
    });
}

TEST_F(LibraryModels, PrimaryOnlyTablesAreNeverQualified) {
    EXPECT_EQ(QualifierText(MediaMdl::media().Entity()), u"");
    EXPECT_EQ(QualifierText(Shapes1Mdl::category().Entity()), u"");
    EXPECT_EQ(BibleMdl::header().Entity().Name().Name, u"header");
    const TQueryEntity video = DeviceMdl::device().Entity(TDeviceEntity::Video);
    EXPECT_EQ(video.Name().Name, u"device_video");
    EXPECT_EQ(QualifierText(video), u"");
    EXPECT_EQ(
        MidiControlsSharedMdl::midicontrol_shared().Entity(TMidiControlsSharedEntity::Output).Name().Name,
        u"midicontrol_out");
}

TEST_F(LibraryModels, ColumnsClashingWithTheRecordGetFldAndStillNameTheirColumn) {
    CollectionsMdl::condition condition;
    EXPECT_EQ(ColumnText(condition.condition_fld()), u"condition");
    EXPECT_EQ(ColumnText(condition.field_fld()), u"field");
    EXPECT_EQ(condition.Entity().Name().Name, u"condition");
}

TEST_F(LibraryModels, TwoTablesOfOneNameKeepTheirOwnOccurrences) {
    SongsMdl::song song;
    SongHistoryMdl::song history;
    const auto db = Open("Songs.db", {{u"SongHistory", "SongHistory.db"}});
    EXPECT_EQ(QualifierText(song.Entity(db)), u"");
    EXPECT_EQ(QualifierText(history.Entity(db)), u"SongHistory");
    EXPECT_NE(song.FRef.Ref, history.FRef.Ref);
}

TEST_F(LibraryModels, SelectedTablesTakeTheirPrefixFromTheFirstUse) {
    PresSlideMdl::layout_item byColumn, byEntity;
    (void)byColumn.order_index();
    EXPECT_EQ(byColumn.FRef.Prefix, u"l");
    const auto db = Open("PresentationLayouts.db");
    EXPECT_EQ(byColumn.Entity(db, TPresSlideEntity::Presentation).Name().Name, u"presentation");
    EXPECT_EQ(byColumn.FRef.Prefix, u"l");
    (void)byEntity.Entity(db, TPresSlideEntity::Presentation);
    EXPECT_EQ(byEntity.FRef.Prefix, u"p");
    EXPECT_EQ(PresSlideMdl::layout_item::Ident(TPresSlideEntity::Slide).Name, u"slide");

    // A column of a value whose table the kind picked belongs to that table's occurrence.
    DeviceMdl::device device;
    (void)device.Entity(TDeviceEntity::Video);
    EXPECT_EQ(As<IFieldExpr>(device.device_uid())->GetEntity()->GetRef(), device.FRef.Ref);
    EXPECT_EQ(device.FRef.Prefix, u"d");
}

TEST_F(LibraryModels, KindsPickTheirMemberTables) {
    using PropertyBagMdl::property;
    using PropertyBagMdl::property_group;
    EXPECT_EQ(property::Ident(TPropertyBagEntity::PresentationGlobal).Name, u"presentation_property_global");
    EXPECT_EQ(property_group::Ident(TPropertyBagEntity::PresentationGlobal).Name,
              u"presentation_property_group_global");
    EXPECT_EQ(property_group::Ident(TPropertyBagEntity::Info).Name, u"info_property_group");
    // One kind, two ordinals, one table.
    EXPECT_EQ(static_cast<int>(TResourceDetailEntity::PowerPoint), 5);
    EXPECT_EQ(static_cast<int>(TResourceFileDetailEntity::PowerPoint), 1);
    EXPECT_EQ(ResourceDetailMdl::resource_detail::Ident(TResourceDetailEntity::Video).Name,
              ResourceFileDetailMdl::resource_detail::Ident(TResourceFileDetailEntity::Video).Name);
    EXPECT_EQ(ResourceMdl::resource::Ident(TResourceMdl::Media).Name, u"media");
    EXPECT_EQ(PresThemeMdl::file_item::Ident().Name, u"file_item");

    property bag;
    const TQueryEntity info = bag.Entity(Open("fade.dfx"), TPropertyBagEntity::Info);
    EXPECT_EQ(info.Name().Name, u"info_property");
    EXPECT_EQ(QualifierText(info), u"");
}

TEST_F(LibraryModels, ANoDocumentFailureLeavesTheValueForItsColumns) {
    PresDocumentMdl::presentation<TSourcePresDocumentModel> presentation;
    EXPECT_THROW((void)presentation.Entity(Open("Songs.db")), EKTException);
    (void)presentation.title();
    EXPECT_EQ(presentation.FRef.Prefix, u"p");
}

TEST(ModelVersions, EveryVersionedModelAgreesWithTheCatalogue) {
    EXPECT_EQ(CheckModelVersion(BibleDownloads1Mdl::ModelVersion), 1u);
    EXPECT_EQ(CheckModelVersion(BibleWraps3Mdl::ModelVersion), 3u);
    EXPECT_EQ(CheckModelVersion(MIDIControls7Mdl::ModelVersion), 7u);
    EXPECT_EQ(CheckModelVersion(RemoteControlClients2Mdl::ModelVersion), 2u);
    EXPECT_EQ(CheckModelVersion(Shapes1Mdl::ModelVersion), 1u);
    EXPECT_EQ(CheckModelVersion(Updates2Mdl::ModelVersion), 2u);
    EXPECT_EQ(CheckModelVersion(SlideThumb6Mdl::ModelVersion), 6u);
    EXPECT_EQ(CheckModelVersion(MediaThumb2Mdl::ModelVersion), 2u);
}

TEST(ModelKinds, LibraryItemsFindTheirLibraryByKind) {
    using K = TPresentationKind;
    EXPECT_EQ(ToResFileModel(K::PowerPoint), TResourceFileMdl::Presentations);
    EXPECT_EQ(ToResFileModel(K::SongTheme), TResourceFileMdl::Themes);
    EXPECT_EQ(ToResFileModel(K::Feed), TResourceFileMdl::Media);
    EXPECT_EQ(ToPresThemeModel(K::ScriptureTheme), TPresThemeMdl::Themes);
    try {
        (void)ToResFileModel(K::Song);
        FAIL() << "no library file for a song";
    } catch (const EUnhandledCaseException& e) {
        EXPECT_EQ(e.Message(), u"ToResFileModel: unhandled TPresentationKind case - Song");
    }
    EXPECT_THROW((void)ToPresThemeModel(K::Video), EUnhandledCaseException);
    TPresThemeMdl model = TPresThemeMdl::Themes;
    EXPECT_FALSE(TryToPresThemeModel(K::Video, model));
    EXPECT_EQ(model, TPresThemeMdl::Themes);
    EXPECT_TRUE(TryToPresThemeModel(K::Presentation, model));
    EXPECT_EQ(model, TPresThemeMdl::Presentations);
}
