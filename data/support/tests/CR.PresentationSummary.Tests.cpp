// The summary of an archive's presentation.
#include "data/support/CR.PresentationSummary.h"
#include "data/support/tests/KT.SupportTestSupport.h"

#include "data/models/PresDocument_Model.h"
#include "data/schema/PresDocument_DDL.h"

class PresentationSummary : public TSupportTest {
protected:
    void Insert(int64_t GroupLevel, int32_t Type, std::u16string AspectRatio) {
        PresDocumentMdl::presentation<PresDocumentMdl::TArchiveModel> p;
        DB->Exec(InsertInto(p.Entity(DB))
                     ->Value(p.presentation_uid(), u"uid-1")
                     ->Value(p.presentation_rev_uid(), u"rev-1")
                     ->Value(p.presentation_type(), Type)
                     ->Value(p.title(), u"Easter")
                     ->Value(p.author(), u"Anna")
                     ->Value(p.aspect_ratio(), AspectRatio)
                     ->Value(p.group_level(), GroupLevel));
    }
    std::shared_ptr<IDataSource> DB = nullptr;
};

TEST_F(PresentationSummary, ReadsTheTopLevelPresentation) {
    DB = Open("main.db", PresDocument_DDL());
    TPresentationSummary summary;
    summary.Title = u"untouched";
    EXPECT_FALSE(TryReadPresentationSummary(DB, summary));
    EXPECT_EQ(summary.Title, u"untouched");

    Insert(1, 6, u"16:9"); // a group below the presentation
    EXPECT_FALSE(TryReadPresentationSummary(DB, summary));
    Insert(0, 10, u"0");
    ASSERT_TRUE(TryReadPresentationSummary(DB, summary));
    EXPECT_EQ(summary.Kind, TPresentationKind::PowerPoint);
    EXPECT_EQ(summary.UID, u"uid-1");
    EXPECT_EQ(summary.RevUID, u"rev-1");
    EXPECT_EQ(summary.Title, u"Easter");
    EXPECT_EQ(summary.Author, u"Anna");
    EXPECT_EQ(summary.AspectRatioStr, u"Auto");
}

TEST_F(PresentationSummary, AnUnknownKindReadsAsNone) {
    DB = Open("main.db", PresDocument_DDL());
    Insert(0, 99, u"16:9");
    TPresentationSummary summary;
    summary.Kind = TPresentationKind::Song;
    ASSERT_TRUE(TryReadPresentationSummary(DB, summary));
    EXPECT_EQ(summary.Kind, TPresentationKind::None);
    EXPECT_EQ(summary.AspectRatioStr, u"16:9");
}
