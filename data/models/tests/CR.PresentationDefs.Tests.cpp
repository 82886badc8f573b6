#include "data/models/CR.PresentationDefs.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

namespace {

using PK = TPresentationKind;
using MK = TMediaKind;

template <class F>
std::u16string MessageOf(F&& Call) {
    try {
        Call();
    } catch (const EUnhandledCaseException& e) {
        return e.Message();
    }
    return u"<no exception>";
}

} // namespace

TEST(PresentationKinds, EveryMemberHasItsStoredValueBothWays) {
    const std::pair<PK, int32_t> cases[] = {{PK::None, 0},
                                            {PK::Video, 1},
                                            {PK::Image, 2},
                                            {PK::Feed, 3},
                                            {PK::DVD, 4},
                                            {PK::Audio, 5},
                                            {PK::Song, 6},
                                            {PK::Scripture, 7},
                                            {PK::Presentation, 8},
                                            {PK::Web, 9},
                                            {PK::PowerPoint, 10},
                                            {PK::Theme, 11},
                                            {PK::PresentationTheme, 12},
                                            {PK::SongTheme, 13},
                                            {PK::ScriptureTheme, 14},
                                            {PK::FoldBack, 15},
                                            {PK::Nursery, 16},
                                            {PK::Message, 17}};
    for (const auto& [kind, stored] : cases) {
        EXPECT_EQ(TPresentationKindHelper::FixedIndex(kind), stored);
        PK back = PK::Message;
        EXPECT_TRUE(TPresentationKindHelper::TryFromFixedIndex(stored, back));
        EXPECT_EQ(back, kind) << stored;
        EXPECT_EQ(TPresentationKindHelper::OrdinalFixedIndex(static_cast<int32_t>(kind)), stored);
    }
}

TEST(MediaKinds, ShareNamesAndStoredValuesWithThePresentationKinds) {
    const std::pair<MK, PK> cases[] = {{MK::None, PK::None}, {MK::Video, PK::Video}, {MK::Image, PK::Image},
                                       {MK::Feed, PK::Feed}, {MK::DVD, PK::DVD},     {MK::Audio, PK::Audio}};
    for (const auto& [media, presentation] : cases) {
        const int32_t stored = TMediaKindHelper::FixedIndex(media);
        EXPECT_EQ(stored, TPresentationKindHelper::FixedIndex(presentation));
        EXPECT_EQ(TMediaKindHelper::FromFixedIndex(stored), media);
        EXPECT_EQ(TMediaKindHelper::OrdinalFixedIndex(static_cast<int32_t>(media)), stored);
    }
}

TEST(Kinds, NumbersThatStoreNoKindAreRefused) {
    for (int32_t value : {6, -1, 255, 2147483647, -2147483647 - 1}) {
        MK media = MK::Video;
        EXPECT_FALSE(TMediaKindHelper::TryFromFixedIndex(value, media)) << value;
        EXPECT_EQ(media, MK::Video); // left as it was
        EXPECT_EQ(TMediaKindHelper::OrdinalFixedIndex(value), -1) << value;
    }
    for (int32_t value : {18, -1, 2147483647}) {
        PK presentation = PK::Theme;
        EXPECT_FALSE(TPresentationKindHelper::TryFromFixedIndex(value, presentation)) << value;
        EXPECT_EQ(presentation, PK::Theme);
        EXPECT_EQ(TPresentationKindHelper::OrdinalFixedIndex(value), -1) << value;
    }
    PK song = PK::None;
    EXPECT_TRUE(TPresentationKindHelper::TryFromFixedIndex(6, song));
    EXPECT_EQ(song, PK::Song);
    EXPECT_EQ(MessageOf([] { TMediaKindHelper::FromFixedIndex(6); }),
              u"TMediaKind.FromFixedIndex: unhandled Integer case - 6");
}

TEST(Kinds, FixedIndexOfAValueThatIsNoMemberRaises) {
    EXPECT_EQ(MessageOf([] {
                  TMediaKindHelper::FixedIndex(static_cast<MK>(6));
              }).starts_with(u"TMediaKind.FixedIndex: unhandled TMediaKind case - "),
              true);
    EXPECT_EQ(MessageOf([] {
                  TPresentationKindHelper::FixedIndex(static_cast<PK>(18));
              }).starts_with(u"TPresentationKind.FixedIndex: unhandled TPresentationKind case - "),
              true);
}

TEST(KindSets, GiveTheirStoredValuesInOrdinalOrder) {
    EXPECT_TRUE(TMediaKindSetHelper::FixedIndexes({}).empty());
    EXPECT_EQ(TMediaKindSetHelper::FixedIndexes({MK::Audio, MK::Video}), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(TPresentationKindSetHelper::FixedIndexes({PK::Message, PK::Song, PK::None}),
              (std::vector<int32_t>{0, 6, 17}));
    // The byte of a media kind set has two bits no member stands for.
    EXPECT_THROW(TMediaKindSetHelper::FixedIndexes(TMediaKindSet::FromMask(0x80)), EUnhandledCaseException);
    // Bits beyond the tested ones are not looked at.
    EXPECT_EQ(TPresentationKindSetHelper::FixedIndexes(TPresentationKindSet::FromMask(uint64_t{1} << 20)),
              std::vector<int32_t>{});
}
