// Table models on real connections: where each form finds its table, and how a value holds one
// occurrence of its table.
#include "data/models/Keys_Model.h"
#include "data/models/Revision_Model.h"
#include "data/models/SongWords_Model.h"
#include "data/models/Songs_Model.h"
#include "data/models/tests/KT.ModelTestSupport.h"

#include "base/core/KT.Utf8.h"
#include "data/schema/Songs_DDL.h"

namespace {

using PresDocumentMdl::TArchiveModel;
using PresDocumentMdl::TDocumentStoreModel;

} // namespace

class TableModels : public TModelTest {};

TEST_F(TableModels, QualifyTheirTableUnlessItIsTheConnectionsOwn) {
    Check({
        {"archive on its own MAIN.db, case folded",
         "MAIN.db",
         {},
         [](auto& DB) { return PresDocumentMdl::slide<TArchiveModel>().Entity(DB); },
         u""},
        {"archive elsewhere",
         "Songs.db",
         {{u"Archive", "main.db"}},
         [](auto& DB) { return PresDocumentMdl::slide<TArchiveModel>().Entity(DB); },
         u"Archive"},
        {"document store on its own",
         "PresentationLayouts.db",
         {},
         [](auto& DB) { return PresDocumentMdl::presentation<TDocumentStoreModel>().Entity(DB); },
         u""},
        {"document store attached",
         "Songs.db",
         {{u"DocumentStore", "PresentationLayouts.db"}},
         [](auto& DB) { return PresDocumentMdl::presentation<TDocumentStoreModel>().Entity(DB); },
         u"DocumentStore"},
        {"keys of shapes on Shapes.1",
         "Shapes.1.db",
         {},
         [](auto& DB) { return KeysMdl::word_key().Entity(DB, TKeysMdl::Shapes); },
         u""},
        {"keys of shapes elsewhere: the alias, not the name",
         "Songs.db",
         {},
         [](auto& DB) { return KeysMdl::word_key().Entity(DB, TKeysMdl::Shapes); },
         u"Shapes1"},
        {"song keys on SongKeys",
         "SongKeys.db",
         {},
         [](auto& DB) { return KeysMdl::word_list().Entity(DB, TKeysMdl::Song); },
         u""},
        {"song keys on Songs",
         "Songs.db",
         {{u"SongKeys", "SongKeys.db"}},
         [](auto& DB) { return KeysMdl::word_list().Entity(DB, TKeysMdl::Song); },
         u"SongKeys"},
        {"media revisions on Media",
         "Media.db",
         {},
         [](auto& DB) { return RevisionMdl::revision().Entity(DB, TRevisionMdl::Media); },
         u""},
        {"media revisions on MediaKeys",
         "MediaKeys.db",
         {},
         [](auto& DB) { return RevisionMdl::revision().Entity(DB, TRevisionMdl::Media); },
         u"Media"},
        {"songs on Songs", "Songs.db", {}, [](auto& DB) { return SongsMdl::song().Entity(DB); }, u""},
        {"songs on Media",
         "Media.db",
         {{u"Songs", "Songs.db"}},
         [](auto& DB) { return SongsMdl::song().Entity(DB); },
         u"Songs"},
    });
    // Never qualified, wherever the connection is.
    EXPECT_EQ(QualifierText(SongWordsMdl::word().Entity()), u"");
}

TEST_F(TableModels, QualifiedTablesAreFoundOnTheConnection) {
    auto songs = NewDataSource(Engine->NewContext(
        Engine->NewConfig(PathOf("Songs.db"), {TDataOpen::AllowCreate}, TICULocaleID::Root())));
    Engine->InitIfEmpty(songs, Songs_DDL());
    songs->Exec(RawWrite(u"insert into song (title) values ('Amazing Grace')"));
    for (const char* file : {"Songs.db", "Media.db"}) {
        SCOPED_TRACE(file);
        SongsMdl::song song;
        const auto db =
            Open(file, file == std::string("Songs.db") ? TAttach{} : TAttach{{u"Songs", "Songs.db"}});
        EXPECT_EQ(db->FetchValue(SelectFrom(song.Entity(db))->Select(song.title())).AsStringOr(u""),
                  u"Amazing Grace");
    }
}

TEST_F(TableModels, EachValueIsOneOccurrenceInitialisedOnFirstNeed) {
    PresDocumentMdl::slide<TArchiveModel> a, b;
    EXPECT_EQ(a.Ident().Name, u"slide");
    EXPECT_FALSE(a.FRef.IsInitialized()); // the identifier leaves the value alone
    (void)a.Field(u"rowid");
    (void)b.order_index();
    EXPECT_EQ(a.FRef.Prefix, u"s");
    EXPECT_EQ(b.FRef.Prefix, u"s");
    EXPECT_NE(a.FRef.Ref, b.FRef.Ref);
    // The alias and a copy are the same occurrence.
    const TQueryAlias alias = a;
    EXPECT_EQ(alias.Ref().Ref, a.FRef.Ref);
    auto copy = a;
    EXPECT_EQ(As<IFieldExpr>(copy.rowid())->GetEntity()->GetRef(), a.FRef.Ref);
}
