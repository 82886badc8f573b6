// Rows found by their stored path in every written form, and only by it: wildcard characters of
// a path match only themselves.
#include "data/support/CR.TokenQuery.h"
#include "data/support/tests/KT.SupportTestSupport.h"

#include "base/core/KT.Utf8.h"
#include "data/models/Media_Model.h"
#include "data/schema/Media_DDL.h"

#include <algorithm>
#include <functional>
#include <vector>

class TokenQuery : public TSupportTest {
protected:
    void SetUp() override {
        TSupportTest::SetUp();
        DB = Open("Media.db", Media_DDL());
        for (const char16_t* path : Stored) {
            MediaMdl::media media;
            DB->Exec(InsertInto(media.Entity())
                         ->Value(media.filename(), std::u16string(path))
                         ->Value(media.title(), u"clip"));
        }
    }

    // The stored paths that the condition made over the filename column finds, sorted.
    std::vector<std::u16string> Found(const std::function<TQueryExpr(const TQueryExpr&)>& Condition) {
        MediaMdl::media media;
        auto query = SelectFrom(media.Entity())->Select(media.filename());
        const TQueryExpr condition = Condition(media.filename());
        if (!condition.IsEmpty())
            query->Where(condition);
        std::vector<std::u16string> found;
        const auto rows = DB->Fetch(query);
        for (int32_t i = 0; i < rows->GetCount(); ++i)
            found.push_back(rows->GetItem(i)->GetByIndex(0).GetAsString());
        std::sort(found.begin(), found.end());
        return found;
    }
    static auto Path(std::u16string_view Path) {
        return [Path](const TQueryExpr& Field) { return TokenPathCondition(Field, Path); };
    }
    static auto Paths(std::vector<std::u16string> Paths) {
        return [Paths](const TQueryExpr& Field) { return TokenPathsCondition(Field, Paths); };
    }

    static constexpr const char16_t* Stored[] = {
        u"<videos>\\Sub\\clip.mp4",
        u"<VideoResourcesDir>/Sub//clip.mp4",
        u"<VIDEOS>/sub/clip.mp4",
        u"<videos>\\Other\\clip.mp4",
        u"<images>\\Sub\\clip.mp4",
        u"C:\\plain\\clip.mp4",
        u"C:\\plain\\clipXmp4",
        u"<videos>\\it's 50%_off\\a\\b.mp4",
        u"<videos>\\it's 50 percent off\\aXb.mp4",
        u"<videos>\\it's 50%Xoff\\a\\b.mp4",
        u"<videos>\\Sub\\",
    };
    std::shared_ptr<IDataSource> DB;
};

TEST_F(TokenQuery, APathFindsItsRowsInEveryWrittenForm) {
    EXPECT_EQ(Found(Path(u"<videos>\\Sub\\clip.mp4")),
              (std::vector<std::u16string>{u"<VIDEOS>/sub/clip.mp4", u"<VideoResourcesDir>/Sub//clip.mp4",
                                           u"<videos>\\Sub\\clip.mp4"}));
    // The old token finds the current one.
    EXPECT_EQ(Found(Path(u"<videoresourcesdir>\\Other\\clip.mp4")),
              (std::vector<std::u16string>{u"<videos>\\Other\\clip.mp4"}));
    // A folder: everything below it.
    EXPECT_EQ(Found(Path(u"<videos>/Other/")), (std::vector<std::u16string>{u"<videos>\\Other\\clip.mp4"}));
}

TEST_F(TokenQuery, QuotesWildcardsAndTheEscapeCharacterMatchOnlyThemselves) {
    EXPECT_EQ(Found(Path(u"<videos>\\it's 50%_off\\a\\b.mp4")),
              (std::vector<std::u16string>{u"<videos>\\it's 50%_off\\a\\b.mp4"}));
    // A plain path is compared as it is: "." and "\" are no wildcards either.
    EXPECT_EQ(Found(Path(u"C:\\plain\\clip.mp4")), (std::vector<std::u16string>{u"C:\\plain\\clip.mp4"}));
    EXPECT_TRUE(Found(Path(u"C:\\plain\\clip_mp4")).empty());
    EXPECT_TRUE(Found(Path(u"x' or '1'='1")).empty());
}

TEST_F(TokenQuery, TheFilterTellsTheRowsOfThePathFromThoseThePatternAlsoFinds) {
    const TPropFilter filter = NewTokenPathFilter(u"<videos>\\Sub\\clip.mp4");
    MediaMdl::media media;
    const auto rows =
        DB->Fetch(SelectFrom(media.Entity())
                      ->Select(media.filename())
                      ->Where(TokenPathCondition(media.filename(), u"<videos>\\Sub\\clip.mp4")));
    std::vector<std::u16string> accepted;
    for (int32_t i = 0; i < rows->GetCount(); ++i)
        if (filter(rows->GetItem(i)->GetByIndex(0)))
            accepted.push_back(rows->GetItem(i)->GetByIndex(0).GetAsString());
    std::sort(accepted.begin(), accepted.end());
    // The parts' letter case counts: "sub" is another folder.
    EXPECT_EQ(accepted, (std::vector<std::u16string>{u"<VideoResourcesDir>/Sub//clip.mp4",
                                                     u"<videos>\\Sub\\clip.mp4"}));

    EXPECT_TRUE(ListHasTokenPath(rows, u"filename", u"<VideoResourcesDir>\\Sub\\clip.mp4"));
    EXPECT_FALSE(ListHasTokenPath(rows, u"filename", u"<videos>\\Other\\clip.mp4"));
    EXPECT_FALSE(ListHasTokenPath(nullptr, u"filename", u"<videos>\\Sub\\clip.mp4"));
}

TEST_F(TokenQuery, ManyPathsDegradeToEveryFileOfTheirKinds) {
    std::vector<std::u16string> paths;
    for (int i = 0; i < 16; ++i)
        paths.push_back(u"<videos>\\none" + KTStr::FromUTF8(std::to_string(i)) + u".mp4");
    EXPECT_TRUE(Found(Paths(paths)).empty());
    paths.push_back(u"<images>\\none.png");
    const std::vector<std::u16string> all = Found(Paths(paths));
    EXPECT_EQ(all.size(), 9u); // every video and image row, none of the plain paths
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto& p) { return p.starts_with(u"C:"); }), 0);

    const std::vector<std::u16string> mixed = {u"C:\\plain\\clip.mp4", u"<images>\\Sub\\clip.mp4"};
    EXPECT_EQ(Found(Paths(mixed)),
              (std::vector<std::u16string>{u"<images>\\Sub\\clip.mp4", u"C:\\plain\\clip.mp4"}));
    const std::vector<std::u16string> plain = {u"C:\\plain\\clip.mp4", u"C:\\plain\\clipXmp4"};
    EXPECT_EQ(Found(Paths(plain)).size(), 2u);
    EXPECT_TRUE(TokenPathsCondition(MediaMdl::media().filename(), {}).IsEmpty());
}
