// Verse ids and range ids packed and unpacked, their comparisons and the reference text.
#include "data/scripture/CR.ScriptureRef.h"

#include <gtest/gtest.h>

TEST(ScriptureRef, VerseIdsRoundTrip) {
    const TScriptureRef refs[] = {
        {5, 43, 3, 16, 0, 1000, 120},
        {127, 127, 255, 255, 31, (1 << 19) - 1, 1023},
        {64, 1, 1, 1, 2, 0, 0}, // sets the top bit
    };
    for (const auto& ref : refs) {
        const TScriptureID id = ref.ToScriptureID();
        EXPECT_EQ(ScriptureIDToRef(id), ref) << int(ref.FTranslation);
    }
    EXPECT_LT((TScriptureRef{64, 1, 1, 1}.ToScriptureID().FValue), 0);
}

TEST(ScriptureRef, FieldsWiderThanTheirBitsAreMasked) {
    TScriptureRef ref{200, 130, 1, 1, 40, 1 << 19, 1024};
    const TScriptureRef back = ScriptureIDToRef(ref.ToScriptureID());
    EXPECT_EQ(back.FTranslation, 200 & 127);
    EXPECT_EQ(back.FBookNo, 130 & 127);
    EXPECT_EQ(back.FThruVerse, 40 & 31);
    EXPECT_EQ(back.FOffset, 0);
    EXPECT_EQ(back.FVerseLength, 0);
}

TEST(ScriptureRef, RangeIdsRoundTripWithoutOffsetAndLength) {
    const TScriptureRef ref{3, 19, 23, 1, 6, 77, 88};
    const TScriptureRef back = RangeIDToRef(ref.ToRangeID());
    EXPECT_EQ(back, (TScriptureRef{3, 19, 23, 1, 6, 0, 0}));
    EXPECT_EQ(ref.ToRangeID().FValue & ((1 << 26) - 1), 0);
}

TEST(ScriptureRef, ComparisonsTakeTheirKeysOnly) {
    const TScriptureID a = TScriptureRef{70, 2, 3, 4}.ToScriptureID();
    const TScriptureID b = TScriptureRef{70, 2, 3, 9, 0, 500, 7}.ToScriptureID();
    const TScriptureID c = TScriptureRef{1, 2, 4, 1}.ToScriptureID();
    EXPECT_EQ(TScriptureID::CompareTranBook(a, b), 0);
    EXPECT_EQ(TScriptureID::CompareTranBookChapter(a, b), 0);
    EXPECT_LT(TScriptureID::CompareBookChapterVerse(a, b), 0);
    EXPECT_GT(TScriptureID::CompareTranBook(a, c), 0); // translation 70 is unsigned, above 1
    EXPECT_EQ(TScriptureID::CompareBook(a, c), 0);
    EXPECT_LT(TScriptureID::CompareBookChapter(a, c), 0);
    EXPECT_EQ(TScriptureID::MinForBook(70, 2).FValue, (TScriptureRef{70, 2}.ToScriptureID().FValue));
}

TEST(ScriptureRef, ReferenceText) {
    EXPECT_EQ(FormatScriptureRef(u"John", 3, 16, -1, u"KJV"), u"John 3:16 (KJV)");
    EXPECT_EQ(FormatScriptureRef(u"John", 3, 16, 18, u""), u"John 3:16-18");
    EXPECT_EQ(FormatScriptureRef(u"John", 3, 16, 16, u""), u"John 3:16");
}
