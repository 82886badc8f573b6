// The word-wrap cache on a real bible-wraps database: stored once, reused for equal inputs, rebuilt
// for other inputs or a damaged blob, and never stored with a length that does not fit.
#include "data/scripture/CR.BibleWordWrap.h"

#include "base/test/KT.TestTempFolder.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/BibleWraps3_Model.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

// A list per text: the low byte of each unit, so lists read off their texts.
class TFakeBuilder final : public IWordWrapBuilder {
public:
    float ScaleFactor(float) override { return 1.0f; }
    std::shared_ptr<IWordWrapBatch> NewBatch(std::u16string_view, double, float) override {
        ++Batches;
        struct TBatch final : IWordWrapBatch {
            explicit TBatch(int32_t& Built) : FBuilt(Built) {}
            TBytes Build(std::u16string_view Text) override {
                ++FBuilt;
                TBytes list;
                for (char16_t c : Text)
                    list.push_back(static_cast<uint8_t>(c));
                return list;
            }
            int32_t& FBuilt;
        };
        return std::make_shared<TBatch>(Built);
    }
    int32_t Batches = 0;
    int32_t Built = 0;
};

class BibleWordWrapCache : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.Valid());
        TcrAppDataRootPaths roots;
        for (auto& root : roots)
            root = TFilePath(Folder.Path16());
        Access = NewAppDataAccess(Engine, roots);
        Bible.FHeader.Translation = 5;
        Bible.FHeader.Version = 2;
        for (uint8_t verse = 1; verse <= 3; ++verse)
            Bible.FScriptureIDs.push_back(TScriptureRef{5, 43, 3, verse}.ToScriptureID());
        Texts = {u"ab", u"", u"cde"};
    }
    TWordWrapLists Get(const TWordWrapInputs& Inputs) {
        return GetCachedWordWraps(
            *Access, Bible, [&](const TScriptureRef& Ref) { return Texts.at(Ref.FVerseNo - 1u); }, Builder,
            Inputs);
    }
    int64_t StoredRows() {
        BibleWraps3Mdl::word_wrap_cache cache;
        return Access->OpenBibleWraps({})
            ->Fetch(SelectFrom(cache.Entity())->Select(cache.translation()))
            ->GetCount();
    }

    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    std::shared_ptr<IAppDataAccess> Access;
    TBibleTranslation Bible;
    std::vector<std::u16string> Texts;
    TFakeBuilder Builder;
    const TWordWrapInputs Inputs{2, u"DejaVu Sans", 24, 1};
};

} // namespace

TEST_F(BibleWordWrapCache, StoresOnceAndReusesForEqualInputs) {
    const TWordWrapLists expected = {{'a', 'b'}, {}, {'c', 'd', 'e'}};
    EXPECT_EQ(Get(Inputs), expected);
    EXPECT_EQ(Builder.Built, 3);
    EXPECT_EQ(StoredRows(), 1);
    // The font name's letter case plays no part.
    EXPECT_EQ(Get({2, u"dejavu SANS", 24, 1}), expected);
    EXPECT_EQ(Builder.Built, 3);
    EXPECT_EQ(MakeWordWrapInputs(Bible, Builder, u"F", 12, 2.5f), (TWordWrapInputs{2, u"F", 12, 1}));
}

TEST_F(BibleWordWrapCache, OtherInputsOrADamagedBlobRebuild) {
    Get(Inputs);
    for (const TWordWrapInputs& other :
         {TWordWrapInputs{2, u"DejaVu Sans", 25, 1}, TWordWrapInputs{3, u"DejaVu Sans", 25, 1},
          TWordWrapInputs{3, u"DejaVu Serif", 25, 1}, TWordWrapInputs{3, u"DejaVu Serif", 25, 2}}) {
        const int32_t before = Builder.Built;
        Get(other);
        EXPECT_EQ(Builder.Built, before + 3) << other.FontSize;
        Get(other);
        EXPECT_EQ(Builder.Built, before + 3) << other.FontSize;
    }
    EXPECT_EQ(StoredRows(), 1);
    // Cut short: rebuilt and replaced.
    BibleWraps3Mdl::word_wrap_cache cache;
    Access->OpenBibleWraps({})->Exec(
        UpdateTable(cache.Entity())->Value(cache.word_wrap_list(), Param(TBytes{2, 0, 'a'})));
    const int32_t before = Builder.Built;
    EXPECT_EQ(Get({3, u"DejaVu Serif", 25, 2}), (TWordWrapLists{{'a', 'b'}, {}, {'c', 'd', 'e'}}));
    EXPECT_EQ(Builder.Built, before + 3);
}

// A translation file replaced by another with the same id and version once got the old verses'
// lists back: the stored lists carry the file's size and modification time.
TEST_F(BibleWordWrapCache, AReplacedTranslationFileRebuilds) {
    const std::string file = Folder.Path() + "/t.crb";
    Bible.FFileName = TFilePath(KTStr::FromUTF8(file));
    const auto write = [&](std::string_view Bytes, int32_t Second) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << Bytes;
        std::filesystem::last_write_time(file, std::filesystem::file_time_type(std::chrono::seconds(Second)));
    };
    const auto get = [&] { return Get(MakeWordWrapInputs(Bible, Builder, u"F", 12, 1)); };
    write("first", 1000);
    EXPECT_EQ(get(), (TWordWrapLists{{'a', 'b'}, {}, {'c', 'd', 'e'}}));
    EXPECT_EQ(get().size(), 3u);
    EXPECT_EQ(Builder.Built, 3);
    const struct {
        std::string_view Bytes;
        int32_t Second;
    } replacements[] = {{"other", 2000}, {"longer file", 2000}};
    for (const auto& r : replacements) {
        Texts = {std::u16string(1, static_cast<char16_t>(r.Bytes[0])), u"", u"z"};
        write(r.Bytes, r.Second);
        EXPECT_EQ(get(), (TWordWrapLists{{static_cast<uint8_t>(r.Bytes[0])}, {}, {'z'}})) << r.Bytes;
    }
    EXPECT_EQ(Builder.Built, 9);
    // A row stored without a stamp (by an older build) is rebuilt too.
    BibleWraps3Mdl::word_wrap_cache cache;
    Access->OpenBibleWraps({})->Exec(
        UpdateTable(cache.Entity())->Value(cache.word_wrap_list(), Param(PackWordWrapLists(get()))));
    get();
    EXPECT_EQ(Builder.Built, 12);
    get();
    EXPECT_EQ(Builder.Built, 12);
}

// A verse list of 65,536 bytes or more once went into the blob with the low 16 bits of its length,
// and the next read "succeeded" with wrong lists.
TEST_F(BibleWordWrapCache, ListsBeyondA16BitLengthAreNeverStoredWrong) {
    Texts = {std::u16string(65536, u'x'), u"ab", u"cde"};
    const TWordWrapLists first = Get(Inputs);
    ASSERT_EQ(first[0].size(), 65536u);
    EXPECT_EQ(Get(Inputs), first);
    EXPECT_THROW(PackWordWrapLists({TBytes(65536, 1)}), EWordWrapCacheError);
    const TBytes edge = PackWordWrapLists({TBytes(65535, 1), {}});
    ASSERT_EQ(edge.size(), 65535u + 4);
    EXPECT_EQ(edge[0], 0xFF);
    EXPECT_EQ(edge[1], 0xFF);
    EXPECT_EQ(UnpackWordWrapLists(edge, 2), (TWordWrapLists{TBytes(65535, 1), {}}));
}

TEST(BibleWordWrapBlob, UnpackChecksEveryLength) {
    struct Case {
        TBytes Blob;
        size_t Count;
        std::optional<TWordWrapLists> Lists;
    };
    const std::vector<Case> cases = {
        {{}, 0, TWordWrapLists{}},
        {{0, 0, 1, 0, 9, 7}, 2, TWordWrapLists{{}, {9}}}, // bytes after the last entry are ignored
        {{0, 0}, 2, std::nullopt},
        {{1}, 1, std::nullopt},
        {{3, 0, 1, 2}, 1, std::nullopt},
        {{0xFF, 0xFF, 1}, 1, std::nullopt},
        {{0, 0}, SIZE_MAX, std::nullopt}, // a huge count reserves nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnpackWordWrapLists(c.Blob, c.Count), c.Lists) << c.Blob.size() << " " << c.Count;
    EXPECT_EQ(PackWordWrapLists({{1, 2}, {}, {3}}), (TBytes{2, 0, 1, 2, 0, 0, 1, 0, 3}));
}
