#include "data/schema/tests/KT.SchemaTestSupport.h"

#include <initializer_list>
#include <map>

namespace {

// Each schema's database once per test, created through the engine with foreign keys on.
class SchemaConstraints : public TSchemaTest {
protected:
    IDataSource& DB(std::u16string_view Schema) {
        auto& source = FSources[std::u16string(Schema)];
        if (!source)
            source = Create(Schema);
        return *source;
    }
    void Run(std::u16string_view Schema, std::initializer_list<std::u16string_view> Statements) {
        for (std::u16string_view statement : Statements)
            Exec(DB(Schema), statement);
    }
    int64_t Count(std::u16string_view Schema, std::u16string_view Table) {
        return Int(DB(Schema), u"select count(*) from " + std::u16string(Table));
    }

private:
    std::map<std::u16string, std::shared_ptr<IDataSource>> FSources;
};

struct TDefaultCase {
    std::u16string_view Schema;
    std::u16string_view Insert;
    std::u16string_view Select; // one text of the row's values joined by "|"
    std::u16string_view Expected;
};

struct TRefusedCase {
    std::u16string_view Schema;
    std::u16string_view Setup;   // succeeds
    std::u16string_view Refused; // breaks a unique key or a NOT NULL column
};

} // namespace

TEST_F(SchemaConstraints, RowsInsertedWithoutValuesTakeTheDeclaredDefaults) {
    const TDefaultCase cases[] = {
        {u"Songs", u"insert into song (title) values ('t')",
         u"select provider_id||'|'||layout_revision||'|'||revision||'|'||ifnull(vendor_id,'null') from song",
         u"-1|1|1|null"},
        {u"SongHistory", u"insert into song (title) values ('t')", u"select provider_id from song", u"-1"},
        {u"Media", u"insert into media (title) values ('t')",
         u"select "
         u"start_pos||'|'||end_pos||'|'||poster_frame_pos||'|'||video_stream_type||'|'||audio_stream_type||'|"
         u"'||"
         u"audio_stream_profile||'|'||volume||'|'||location_flag||'|'||layout_revision||'|'||revision||'|'||"
         u"error_no||'|'"
         u"||ready from media",
         u"-1|-1|-1|-1|-1|-1|100|1|1|1|0|1"},
        {u"PresDocument", u"insert into presentation default values",
         u"select "
         u"layout_revision||'|'||thumbnail_desired_rev||'|'||thumbnail_rev||'|'||ready||'|'||provider_id||'|'"
         u"||"
         u"ifnull(error_no,'null')||'|'||ifnull(pptState,'null') from presentation",
         u"1|1|1|1|-1|null|null"},
        {u"PresDocument", u"insert into slide (presentation_id) values (1)",
         u"select layout_revision||'|'||thumbnail_desired_rev||'|'||thumbnail_rev from slide", u"1|1|1"},
        {u"PresDocument", u"insert into resource_video default values",
         u"select "
         u"start_pos||'|'||end_pos||'|'||poster_frame_pos||'|'||video_stream_type||'|'||audio_stream_type||'|"
         u"'||"
         u"audio_stream_profile||'|'||ifnull(video_stream_count,'null')||'|'||ifnull(audio_stream_count,'"
         u"null') from "
         u"resource_video",
         u"-1|-1|-1|-1|-1|-1|null|null"},
        {u"PresDocument", u"insert into resource_audio default values",
         u"select "
         u"start_pos||'|'||end_pos||'|'||video_stream_type||'|'||audio_stream_type||'|'||audio_stream_"
         u"profile "
         u"from resource_audio",
         u"-1|-1|-1|-1|-1"},
        {u"PresDocument", u"insert into resource_dvd default values",
         u"select start_pos||'|'||end_pos||'|'||poster_frame_pos from resource_dvd", u"-1|-1|-1"},
        {u"Presentations", u"insert into file_item (title) values ('t')",
         u"select "
         u"location_flag||'|'||file_based||'|'||layout_revision||'|'||revision||'|'||error_no||'|'||ready||'|"
         u"'||"
         u"pptstate from file_item",
         u"1|1|1|1|0|1|0"},
        {u"Themes", u"insert into file_item (title) values ('t')",
         u"select "
         u"location_flag||'|'||file_based||'|'||layout_revision||'|'||revision||'|'||error_no||'|'||ready "
         u"from "
         u"file_item",
         u"1|1|1|1|0|1"},
        {u"MediaThumb2", u"insert into thumbnails (item_id) values (1)",
         u"select valid || '' from thumbnails", u"1"},
        {u"Alerts", u"insert into alert default values", u"select alert_type from alert", u"0"},
        {u"Alerts", u"insert into token default values", u"select alert_type from token", u"0"},
        {u"BibleDownloads1", u"insert into bible (translation_id) values (7)", u"select error_no from bible",
         u"0"},
        {u"Updates2", u"insert into update_info (version) values ('9')",
         u"select flag||'|'||error_no from update_info", u"0|0"}};
    Run(u"PresDocument", {u"insert into presentation (presentation_uid) values ('owner')"});
    for (const TDefaultCase& c : cases) {
        SCOPED_TRACE(KTStr::ToUTF8(c.Insert));
        Exec(DB(c.Schema), c.Insert);
        EXPECT_EQ(Text(DB(c.Schema), std::u16string(c.Select) + u" order by rowid desc limit 1"), c.Expected);
    }
}

TEST_F(SchemaConstraints, UniqueKeysAndRequiredColumnsRefuseRows) {
    const TRefusedCase cases[] = {
        {u"Songs", u"insert into song (title, song_item_uid) values ('a', 'u')",
         u"insert into song (title, song_item_uid) values ('b', 'u')"},
        {u"Songs", u"", u"insert into song (author) values ('no title')"},
        {u"Songs", u"insert into revision (tablename, \"key\") values ('song', 1)",
         u"insert into revision (tablename, \"key\") values ('song', 1)"},
        {u"Songs", u"", u"insert into revision (\"key\") values (2)"},
        {u"SongWords", u"insert into word (song_id) values (1)", u"insert into word (song_id) values (1)"},
        {u"SongHistory", u"insert into song (title, song_uid) values ('a', 'g')",
         u"insert into song (title, song_uid) values ('b', 'g')"},
        {u"Keys", u"insert into word_list (rowid, word) values (1, 'word')",
         u"insert into word_list (word) values ('word')"},
        {u"Keys", u"insert into word_key (link_id, word_list_id) values (5, 1)",
         u"insert into word_key (link_id, word_list_id) values (5, 1)"},
        {u"Keys", u"", u"insert into word_list (word) values (null)"},
        {u"Media", u"insert into media (title, media_uid) values ('a', 'm')",
         u"insert into media (title, media_uid) values ('b', 'm')"},
        {u"Media", u"", u"insert into media (media_uid) values ('no title')"},
        {u"Media", u"insert into device_link (media_id, computer_id) values (1, 3)",
         u"insert into device_link (media_id, computer_id) values (1, 3)"},
        {u"Media", u"insert into revision (tablename, \"key\") values ('media', 1)",
         u"insert into revision (tablename, \"key\") values ('media', 1)"},
        {u"Computers", u"insert into computer (computer_uid) values ('c')",
         u"insert into computer (computer_uid) values ('c')"},
        {u"Users", u"insert into user (user_uid) values ('u')", u"insert into user (user_uid) values ('u')"},
        {u"Collections", u"insert into collection (rowid, name) values (1, 'c')",
         u"insert into collection (name) values (null)"},
        {u"Collections", u"insert into detail (collection_id) values (1)",
         u"insert into detail (collection_id) values (1)"},
        {u"Collections", u"insert into layout_setting (layout_id, user_id, version) values (1, 'u', 1)",
         u"insert into layout_setting (layout_id, user_id, version) values (1, 'u', 1)"},
        {u"Collections", u"", u"insert into condition (detail_id) values (1)"},
        {u"Presentations", u"insert into file_item (title, file_item_uid) values ('a', 'f')",
         u"insert into file_item (title, file_item_uid) values ('b', 'f')"},
        {u"Presentations", u"insert into local_ready_state (link_id, computer_id) values (1, 2)",
         u"insert into local_ready_state (link_id, computer_id) values (1, 2)"},
        {u"Shapes1", u"insert into category (name) values ('Basic')",
         u"insert into category (name) values ('BASIC')"},
        {u"Bible", u"",
         u"insert into header (id, \"key\", abbrev_name, lang_code, plugin_version, format_version) "
         u"values (1, 1, 'a', 'en', 1, 1)"},
        {u"Bible", u"",
         u"insert into header (id, \"key\", name, abbrev_name, plugin_version, format_version) "
         u"values (1, 1, 'n', 'a', 1, 1)"},
        {u"BibleDownloads1", u"insert into bible (translation_id) values (3)",
         u"insert into bible (translation_id) values (3)"},
        {u"Updates2", u"insert into update_info (version) values ('8.1')",
         u"insert into update_info (version) values ('8.1')"},
        {u"BibleWraps3", u"insert into word_wrap_cache (translation) values (1)",
         u"insert into word_wrap_cache (translation) values (1)"}};
    for (const TRefusedCase& c : cases) {
        SCOPED_TRACE(KTStr::ToUTF8(c.Refused));
        if (!c.Setup.empty())
            Exec(DB(c.Schema), c.Setup);
        EXPECT_THROW(Exec(DB(c.Schema), c.Refused), ESQLiteException);
    }
}

TEST_F(SchemaConstraints, UniqueKeysLeaveWhatTheyDoNotCover) {
    // Any number of songs without an item uid; words differ by letter case; the same word serves two items.
    Run(u"Songs", {u"insert into song (title) values ('a')", u"insert into song (title) values ('b')"});
    EXPECT_EQ(Count(u"Songs", u"song"), 2);
    Run(u"Keys",
        {u"insert into word_list (word) values ('Word')", u"insert into word_list (word) values ('word')",
         u"insert into word_key (link_id, word_list_id) values (1, 1)",
         u"insert into word_key (link_id, word_list_id) values (2, 1)"});
    EXPECT_EQ(Count(u"Keys", u"word_list"), 2);
    // Titles sort by the adapter's locale collation: texts that differ only in letter case sort together
    // (the collation keeps them apart at its default strength).
    Run(u"Songs", {u"insert into song (title) values ('B')", u"insert into song (title) values ('A')"});
    EXPECT_EQ(
        Text(DB(u"Songs"), u"select group_concat(title, '') from (select title from song order by title)"),
        u"aAbB");
    // A second ready state of one item and computer replaces the first.
    Run(u"Presentations",
        {u"insert into file_item (rowid, title) values (1, 'p')",
         u"insert or replace into local_ready_state (link_id, computer_id, error_no) values (1, 2, 5)",
         u"insert or replace into local_ready_state (link_id, computer_id, error_no) values (1, 2, 6)"});
    EXPECT_EQ(Text(DB(u"Presentations"), u"select group_concat(error_no) from local_ready_state"), u"6");
}

TEST_F(SchemaConstraints, DeletingAPresentationDeletesEverythingItOwns) {
    Run(u"PresDocument", {u"insert into presentation (rowid) values (1)",
                          u"insert into slide (rowid, presentation_id) values (1, 1)",
                          u"insert into element (rowid, slide_id) values (1, 1)",
                          u"insert into element_property_group (rowid, link_id) values (1, 1)",
                          u"insert into element_property (group_id) values (1)",
                          u"insert into slide_property_group (rowid, link_id) values (1, 1)",
                          u"insert into slide_property (group_id) values (1)",
                          u"insert into presentation_property_group (rowid, link_id) values (1, 1)",
                          u"insert into presentation_property (group_id) values (1)",
                          u"insert into presentation_property_group_global (rowid, link_id) values (1, 1)",
                          u"insert into presentation_property_global (group_id) values (1)",
                          u"insert into token (presentation_id) values (1)",
                          u"update presentation set thumbnail_slide_id = 1"});
    Run(u"PresDocument", {u"delete from presentation"});
    for (std::u16string_view table :
         {u"slide", u"element", u"element_property_group", u"element_property", u"slide_property_group",
          u"slide_property", u"presentation_property_group", u"presentation_property",
          u"presentation_property_group_global", u"presentation_property_global", u"token"})
        EXPECT_EQ(Count(u"PresDocument", table), 0) << KTStr::ToUTF8(table);
}

TEST_F(SchemaConstraints, SharedRowsAreClearedNotDeleted) {
    Run(u"PresDocument",
        {u"insert into presentation (rowid) values (1)",
         u"insert into slide (rowid, presentation_id) values (1, 1)",
         u"update presentation set thumbnail_slide_id = 1", u"insert into resource (rowid) values (1)",
         u"insert into resource (rowid) values (2)",
         u"insert into element (slide_id, background_resource_id, foreground_resource_id, shape_resource_id) "
         u"values (1, 1, 1, 1)",
         u"insert into file (rowid) values (1)",
         u"insert into resource_image (resource_id, file_id) values (2, 1)",
         u"insert into resource_video (resource_id, file_id) values (2, 1)",
         u"insert into resource_dvd_disk (rowid) values (1)",
         u"insert into resource_dvd (resource_id, resource_dvd_disk_id) values (2, 1)",
         u"insert into resource_gradient (resource_id) values (1)",
         u"insert into resource_gradient_color (resource_id) values (1)"});
    IDataSource& db = DB(u"PresDocument");
    Exec(db, u"delete from resource where rowid = 1");
    EXPECT_EQ(Text(db, u"select ifnull(background_resource_id,'n')||ifnull(foreground_resource_id,'n')||"
                       u"ifnull(shape_resource_id,'n') from element"),
              u"nnn");
    EXPECT_EQ(
        Count(u"PresDocument", u"resource_gradient") + Count(u"PresDocument", u"resource_gradient_color"), 0);
    Exec(db, u"delete from file");
    EXPECT_EQ(Int(db, u"select count(*) from resource_image where file_id is null"), 1);
    EXPECT_EQ(Int(db, u"select count(*) from resource_video where file_id is null"), 1);
    Exec(db, u"delete from resource_dvd_disk");
    EXPECT_EQ(Count(u"PresDocument", u"resource_dvd"), 0);
    Exec(db, u"delete from slide");
    EXPECT_EQ(Text(db, u"select ifnull(thumbnail_slide_id, 'null') from presentation"), u"null");
    EXPECT_EQ(Count(u"PresDocument", u"element"), 0);
}

TEST_F(SchemaConstraints, PresentationAndSlideIdsAreNeverReused) {
    IDataSource& db = DB(u"PresDocument");
    Run(u"PresDocument",
        {u"insert into presentation (rowid) values (1)", u"insert into presentation (rowid) values (2)",
         u"insert into slide (rowid, presentation_id) values (5, 1)",
         u"insert into element (rowid) values (9)", u"delete from presentation where rowid = 2",
         u"delete from slide", u"delete from element", u"insert into presentation default values",
         u"insert into slide (presentation_id) values (1)", u"insert into element default values"});
    EXPECT_EQ(Int(db, u"select max(rowid) from presentation"), 3);
    EXPECT_EQ(Int(db, u"select rowid from slide"), 6);
    EXPECT_EQ(Int(db, u"select rowid from element"), 1); // other tables may reuse
}

TEST_F(SchemaConstraints, DeletingAMediaItemDeletesItsRowsAndDevicesAreCleared) {
    Run(u"Media",
        {u"insert into media (rowid, title) values (1, 'm')", u"insert into dvd_disk (rowid) values (1)",
         u"insert into dvd_pc (media_id) values (1)", u"insert into effect (rowid, media_id) values (1, 1)",
         u"insert into effect_property (efffect_id, \"key\") values (1, 1)",
         u"insert into feed_pc (media_id) values (1)", u"insert into media_feed (media_id) values (1)",
         u"insert into media_dvd (media_id, dvd_disk_id) values (1, 1)",
         u"insert into device_video (rowid) values (1)", u"insert into device_audio (rowid) values (1)",
         u"insert into media (rowid, title) values (2, 'feed')",
         u"insert into device_link (media_id, computer_id, device_video_id, device_audio_id) values (1, 1, "
         u"1, 1)",
         u"insert into device_link (media_id, computer_id, device_video_id, device_audio_id) values (2, 1, "
         u"1, 1)",
         u"delete from media where rowid = 1"});
    for (std::u16string_view table :
         {u"dvd_pc", u"effect", u"effect_property", u"feed_pc", u"media_feed", u"media_dvd"})
        EXPECT_EQ(Count(u"Media", table), 0) << KTStr::ToUTF8(table);
    EXPECT_EQ(Count(u"Media", u"device_link"), 1);
    Run(u"Media", {u"delete from device_video", u"delete from device_audio"});
    EXPECT_EQ(Text(DB(u"Media"),
                   u"select ifnull(device_video_id,'n')||ifnull(device_audio_id,'n')||media_id from "
                   u"device_link"),
              u"nn2");
    Run(u"Media", {u"insert into media_dvd (media_id, dvd_disk_id) values (2, 1)", u"delete from dvd_disk"});
    EXPECT_EQ(Count(u"Media", u"media_dvd"), 0);
}

TEST_F(SchemaConstraints, DeletingACollectionDeletesItsChildrenButNotItsGrandchildren) {
    Run(u"Collections",
        {u"insert into collection (rowid, parent_id, name) values (1, 0, 'root')",
         u"insert into collection (rowid, parent_id, name) values (2, 1, 'child')",
         u"insert into collection (rowid, parent_id, name) values (3, 2, 'grandchild')",
         u"insert into detail (rowid, collection_id) values (1, 1)",
         u"insert into detail (rowid, collection_id) values (2, 2)",
         u"insert into condition (detail_id, field) values (1, 'title')",
         u"insert into condition (detail_id, field) values (2, 'title')",
         u"insert into setting (rowid, library_id) values (1, 1)",
         u"insert into setting (rowid, library_id) values (2, 3)",
         u"insert into setting_data (setting_id) values (1)", u"delete from collection where rowid = 1"});
    IDataSource& db = DB(u"Collections");
    // The trigger does not fire again for the children it deletes.
    EXPECT_EQ(Text(db, u"select group_concat(rowid) from collection"), u"3");
    EXPECT_EQ(Count(u"Collections", u"detail") + Count(u"Collections", u"condition"), 0);
    EXPECT_EQ(Text(db, u"select group_concat(rowid) from setting"), u"2");
    EXPECT_EQ(Count(u"Collections", u"setting_data"), 0);
}

TEST_F(SchemaConstraints, DeletingACollectionsOwnSettingsDeletesItsLayout) {
    struct TCase {
        int CollectionId, LayoutId;
        int LayoutsLeft;
    };
    for (const TCase& c : {TCase{4, 4, 0}, TCase{4, 5, 1}, TCase{0, 0, 1}}) {
        SCOPED_TRACE(c.CollectionId * 10 + c.LayoutId);
        IDataSource& db = DB(u"Collections");
        Exec(db, u"delete from layout_setting");
        Exec(db, Format(u"insert into layout_setting (layout_id, user_id, version) values (%d, 'u', 1)",
                        {c.LayoutId}));
        Exec(db, u"insert into layout_setting (layout_id, user_id, version) values (99, 'u', 1)");
        Exec(db, Format(u"insert into library_setting (collection_id, user_id, version, layout_id) values "
                        u"(%d, 'u', 1, %d)",
                        {c.CollectionId, c.LayoutId}));
        Exec(db, u"delete from library_setting");
        EXPECT_EQ(Int(db, u"select count(*) from layout_setting where layout_id <> 99"), c.LayoutsLeft);
        EXPECT_EQ(Int(db, u"select count(*) from layout_setting where layout_id = 99"), 1);
    }
}

TEST_F(SchemaConstraints, OwnedRowsGoWithTheirOwnerInTheSmallerSchemas) {
    struct TCase {
        std::u16string_view Schema;
        std::initializer_list<std::u16string_view> Statements;
        std::u16string_view Gone; // the tables that must be empty afterwards
    };
    const TCase cases[] = {
        {u"Keys",
         {u"insert into word_list (rowid, word) values (1, 'w')",
          u"insert into word_key (link_id, word_list_id) values (1, 1)", u"delete from word_list"},
         u"word_key"},
        {u"SongHistory",
         {u"insert into song (rowid, title) values (1, 's')", u"insert into \"action\" (song_id) values (1)",
          u"delete from song"},
         u"\"action\""},
        {u"Alerts",
         {u"insert into alert (rowid) values (1)", u"insert into token (rowid) values (1)",
          u"insert into alert_token_link (alert_id, token_id) values (1, 1)", u"delete from token"},
         u"alert_token_link"},
        {u"Shapes1",
         {u"insert into \"file\" (rowid) values (1)", u"insert into category (rowid, name) values (1, 'c')",
          u"insert into file_category (rowid, file_id, category_id) values (1, 1, 1)",
          u"insert into shape_item (rowid, file_category_id) values (1, 1)",
          u"insert into word_list (rowid, word) values (1, 'w')",
          u"insert into word_key (link_id, word_list_id) values (1, 1)", u"delete from \"file\""},
         u"file_category shape_item word_key"},
        {u"Transition",
         {u"insert into info (rowid, version) values (1, 2)",
          u"insert into info_property_group (rowid, link_id) values (1, 1)",
          u"insert into info_property (group_id, \"key\") values (1, 'k')", u"delete from info"},
         u"info_property_group info_property"},
        {u"Presentations",
         {u"insert into file_item (rowid, title) values (7, 'p')",
          u"insert into local_ready_state (link_id, computer_id) values (7, 1)", u"delete from file_item"},
         u"local_ready_state"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(KTStr::ToUTF8(c.Schema));
        for (std::u16string_view statement : c.Statements)
            Exec(DB(c.Schema), statement);
        std::u16string tables(c.Gone);
        for (size_t start = 0; start < tables.size();) {
            const size_t end = std::min(tables.find(u' ', start), tables.size());
            EXPECT_EQ(Count(c.Schema, tables.substr(start, end - start)), 0)
                << KTStr::ToUTF8(tables.substr(start));
            start = end + 1;
        }
    }
}
