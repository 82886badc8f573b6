// Token data: copies between sets, evaluation of running tokens against the service clock, and
// the token spans of rich text.
#include "presentation/tokens/CR.Tokens.h"

#include "presentation/tokens/tests/CR.TokensTestSupport.h"
#include "richtext/model/KT.AdvEditTextData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

// Tests token sets in three steps that build on each other: copying tokens between sets,
// evaluating them at a set clock time, and writing the results into the token spans of a document.
// Small helpers fill sets, print them as "uid=value;" strings and build documents with one span
// per UID. Values are evaluated for a named resource: CheckResourceChanged comes before a value is
// read or merged into a document. The clock belongs to the fixture, so a test states its own time
// first.
constexpr char16_t OBJ = u'\uFFFC';

void Fill(TktTokenData& Data, std::initializer_list<std::pair<const char16_t*, const char16_t*>> Items) {
    for (auto [uid, value] : Items)
        Data.SetTokenItem({uid, value});
}

std::u16string Values(TktTokenData& Data) {
    std::u16string text;
    // The set stays locked while the text is built, and the LockData call in the loop head needs
    // its UnLockData after the loop.
    for (const auto& [uid, item] : Data.LockData())
        text += uid + u"=" + item->Value + u";";
    Data.UnLockData();
    return text;
}

TktTokenItem Token(const char16_t* UID, TktTokenType Type, const char16_t* Format,
                   const char16_t* Name = u"") {
    // The value is left empty, so what a test later finds there was put in by the evaluation.
    TktTokenItem item(UID, u"", Format);
    item.TokenType = Type;
    item.Name = Name;
    return item;
}

// "Time: " followed by one token span per UID and "!".
std::unique_ptr<TaeTextData> Doc(std::initializer_list<const char16_t*> UIDs) {
    auto doc = std::make_unique<TaeTextData>();
    doc->AppendText(u"Time: ", nullptr);
    for (const char16_t* uid : UIDs)
        doc->AppendImmutable(TaeTextRunImmutableType::itTagText, u"x", uid, nullptr);
    doc->AppendText(u"!", nullptr);
    return doc;
}

// The immutable type of the run after "Time: ".
TaeTextRunImmutableType SpanType(const TaeTextData& Doc) {
    TaeTextDataRunDetailArray runs;
    Doc.GetAllRunDetails(runs);
    for (const auto& run : runs)
        if (run.OffsetInTextData == 7)
            return run.RunAttribPtr->ImmutableType;
    return TaeTextRunImmutableType::itGenericText;
}

} // namespace

TEST(CRTokenData, AssignMergeAndRollUpTreatPresentTokensDifferently) {
    // With A and B in the target and B and C in the source, Assign drops A and takes the source as
    // it is, Merge adds only the missing C, and RollUp adds C and also overwrites B.
    struct TCase {
        const char* Name;
        void (TktTokenData::*Op)(const TktTokenData&);
        const char16_t* Expected;
    } cases[] = {
        {"Assign", &TktTokenData::Assign, u"B=src;C=new;"},
        {"Merge", &TktTokenData::Merge, u"A=own;B=own;C=new;"},
        {"RollUp", &TktTokenData::RollUp, u"A=own;B=src;C=new;"},
    };
    for (const auto& c : cases) {
        TktTokenData own, src;
        Fill(own, {{u"A", u"own"}, {u"B", u"own"}});
        Fill(src, {{u"B", u"src"}, {u"C", u"new"}});
        int changes = 0;
        // Set after the filling, so only the copy itself is counted. RollUp changes two tokens
        // here and must still give a single notice.
        own.SetOnChange([&](TktTokenData&) { ++changes; });
        (own.*c.Op)(src);
        EXPECT_EQ(Values(own), c.Expected) << c.Name;
        EXPECT_EQ(changes, 1) << c.Name;
    }
}

TEST(CRTokenData, CopiesKeepRowIDsOnlyOnAssignWhichAlsoDropsThePreservedRows) {
    TktTokenData own, src;
    TktTokenItem stored(u"A", u"v");
    src.AddUpdate(stored);
    src.FindTokenItem(u"A")->RowID = 7;
    own.Merge(src);
    // The merged token is new to this set and has no row of its own yet, so its row ID is 0
    // although the source has 7.
    EXPECT_EQ(own.FindTokenItem(u"A")->RowID, 0);
    own.Assign(src);
    EXPECT_EQ(own.FindTokenItem(u"A")->RowID, 7);
    // The int64_t argument selects the lookup by row ID. Both lookups must return the same item,
    // not just equal ones.
    EXPECT_EQ(own.FindTokenItem(int64_t{7}), own.FindTokenItem(u"A"));
    EXPECT_EQ(own.FindTokenItem(int64_t{0}), nullptr);
}

TEST(CRTokenData, MergeOfNothingNewRaisesNoChangeAndLookupsAreExact) {
    TktTokenData own, src;
    Fill(own, {{u"CLOCK", u"1"}});
    Fill(src, {{u"CLOCK", u"2"}});
    int changes = 0;
    own.SetOnChange([&](TktTokenData&) { ++changes; });
    own.Merge(src);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(own.FindTokenItem(u"CLOCK")->Value, u"1");
    // UIDs are matched by exact case, so "clock" does not find "CLOCK".
    EXPECT_EQ(own.FindTokenItem(u"clock"), nullptr);
    // Assigning a set to itself must not empty it before it is read; the one token has to remain.
    own.Assign(own);
    EXPECT_EQ(own.Count(), 1);
    own.BeginUpdate();
    EXPECT_TRUE(own.UpdateTokenValue(u"CLOCK", u"3"));
    // The return value tells whether something changed: the same value again and an unknown UID
    // both give false.
    EXPECT_FALSE(own.UpdateTokenValue(u"CLOCK", u"3"));
    EXPECT_FALSE(own.UpdateTokenValue(u"NONE", u"3"));
    EXPECT_EQ(changes, 0);
    // The notice for the changed value was held back by BeginUpdate and comes out here, once.
    own.EndUpdate();
    EXPECT_EQ(changes, 1);
}

// Two sets copying from each other at once must not wait on each other's locks.
TEST(CRTokenData, SetsCopyingFromEachOtherOnTwoThreadsFinish) {
    TktTokenData a, b;
    Fill(a, {{u"A", u"1"}});
    Fill(b, {{u"B", u"2"}});
    // The two threads run this with the sets swapped, so each set is target and source at the same
    // time, over 3000 rounds.
    auto copy = [](TktTokenData& To, TktTokenData& From) {
        for (int i = 0; i < 3000; ++i) {
            To.Assign(From);
            To.Merge(From);
            To.RollUp(From);
        }
    };
    // The copies run in a task so that the test can stop waiting after 20 seconds. The future of
    // std::async waits for its task when destroyed, so a failed test cannot simply return.
    auto done = std::async(std::launch::async, [&] {
        std::thread other([&] { copy(b, a); });
        copy(a, b);
        other.join();
    });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the copies deadlocked";
        std::_Exit(1); // the stuck threads can never be joined
    }
    // Which tokens win depends on how the threads interleave, but only the UIDs A and B exist, so
    // there can be no more than two.
    EXPECT_LE(a.Count(), 2);
}

class CRTokenEval : public TServiceClockTest {
protected:
    // The value of one token evaluated at Now for a resource that shows it.
    std::u16string Evaluate(TktTokenItem Item, TDateTime Now) {
        SetNow(Now);
        // A fresh set for each call keeps the value of an earlier evaluation out of the result.
        TktTokenData data;
        data.AddUpdate(Item);
        data.CheckResourceChanged(u"R");
        return data.FindTokenItem(Item.UID)->Value;
    }
};

TEST_F(CRTokenEval, ClockTokensShowTheTimeOfDayInTheirFormat) {
    // The afternoon marker comes from the user's format settings, so the expected text follows the
    // machine's locale.
    const std::u16string pm = UserFormatSettings().TimePMString;
    struct TCase {
        const char16_t* Format;
        uint16_t H, N;
        std::u16string Text;
    } cases[] = {
        {u"hh:nn", 15, 7, u"03:07"},
        {u"h:nn ampm", 15, 7, u"3:07 " + pm},
        {u"HH:nn", 15, 7, u"15:07"},
        {u"h:nn", 0, 30, u"12:30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Evaluate(Token(u"C", TktTokenType::ttClock, c.Format), DT(2024, 5, 5, c.H, c.N)), c.Text)
            << KTStr::ToUTF8(c.Format);
}

TEST_F(CRTokenEval, TimerAndSpecificTokensCountFromTheirStartTime) {
    TktTokenItem timer = Token(u"T", TktTokenType::ttTimer, u"nn:ss");
    timer.StartTime = DT(2024, 5, 5, 10, 0);
    // Only the time part counts, a length of five minutes. At 10:01:30 it has 3:30 left and shows
    // 03:31, as the countdown text is one second ahead of the plain difference.
    timer.TimeValue = EncodeDate(2000, 2, 1) + EncodeTime(0, 5, 0, 0);
    EXPECT_EQ(Evaluate(timer, DT(2024, 5, 5, 10, 1, 30)), u"03:31");
    TktTokenItem specific = Token(u"S", TktTokenType::ttSpecific, u"hh:nn:ss");
    specific.StartTime = DT(2024, 5, 5, 10, 0);
    specific.TimeValue = EncodeDate(2000, 2, 1) + EncodeTime(9, 0, 0, 0);
    // From 10:00 to 09:00 the next day is 23 hours, again shown with one second more.
    EXPECT_EQ(Evaluate(specific, DT(2024, 5, 5, 10, 0)), u"23:00:01") << "09:00 had passed: the next day";
    TktTokenItem service = Token(u"V", TktTokenType::ttServiceStart, u"hh:nn:ss");
    EXPECT_EQ(Evaluate(service, DT(2024, 5, 5, 10, 0)), u"!") << "no intervals";
}

TEST_F(CRTokenEval, ResourcesLearnOnceThatATokenTheyShowChanged) {
    SetNow(DT(2024, 5, 5, 15, 7));
    TktTokenData data;
    data.AddUpdate(Token(u"C", TktTokenType::ttClock, u"hh:nn"));
    auto doc = Doc({u"C"});
    data.SetEditMode(TktTokenEditMode::temDisplay);
    // Loading the text tells the set which tokens R shows. OTHER has loaded no text, so it wants
    // no animation and learns of no change.
    EXPECT_TRUE(data.LoadFromTextData(u"R", doc.get())) << "the span shows no value yet";
    EXPECT_TRUE(data.WantAnimation(u"R"));
    EXPECT_FALSE(data.WantAnimation(u"OTHER"));
    EXPECT_TRUE(data.CheckResourceChanged(u"R"));
    // The call before has used up the change, so the same resource gets false until a shown value
    // changes again.
    EXPECT_FALSE(data.CheckResourceChanged(u"R"));
    EXPECT_FALSE(data.CheckResourceChanged(u"OTHER"));
    // One minute takes the clock from 15:07 to 15:08, enough to change an hh:nn text.
    Clock.Advance(60000);
    EXPECT_TRUE(data.CheckResourceChanged(u"R"));
    EXPECT_FALSE(data.LoadFromTextData(u"R", nullptr));
}

TEST_F(CRTokenEval, MergeWritesValuesOrNamesIntoTokenSpans) {
    SetNow(DT(2024, 5, 5, 15, 7));
    struct TCase {
        const char* Name;
        TktTokenEditMode Mode;
        const char16_t* UID;
        std::u16string Plain;
        TaeTextRunImmutableType After;
    } cases[] = {
        {"display shows the value", TktTokenEditMode::temDisplay, u"C", u"Time: 03:07!",
         TaeTextRunImmutableType::itTagText},
        {"edit shows the name as a caption", TktTokenEditMode::temEdit, u"C", u"Time: Clock!",
         TaeTextRunImmutableType::itTagText},
        {"hybrid shows a running token's name", TktTokenEditMode::temHybrid, u"C", u"Time: Clock!",
         TaeTextRunImmutableType::itTagText},
        {"hybrid turns a filled-in typed token into text", TktTokenEditMode::temHybrid, u"F",
         u"Time: filled!", TaeTextRunImmutableType::itNone},
        {"hybrid keeps an empty typed token a caption", TktTokenEditMode::temHybrid, u"E", u"Time: Empty!",
         TaeTextRunImmutableType::itTagText},
        {"an unknown token shows a space", TktTokenEditMode::temDisplay, u"GONE", u"Time:  !",
         TaeTextRunImmutableType::itTagText},
    };
    for (const auto& c : cases) {
        TktTokenData data;
        // The set holds C, F and E in each case; GONE is in none of them, which makes it the
        // unknown token.
        data.AddUpdate(Token(u"C", TktTokenType::ttClock, u"hh:nn", u"Clock"));
        TktTokenItem filled(u"F", u"filled");
        filled.Name = u"Filled";
        data.AddUpdate(filled);
        data.AddUpdate(Token(u"E", TktTokenType::ttText, u"", u"Empty"));
        data.SetEditMode(c.Mode);
        auto doc = Doc({c.UID});
        // Evaluates the clock token first, so that the merge has 03:07 to write.
        data.CheckResourceChanged(u"R");
        EXPECT_TRUE(data.MergeTokenTextData(u"R", doc.get())) << c.Name;
        EXPECT_EQ(doc->TextPlain(), c.Plain) << c.Name << " " << KTStr::ToUTF8(doc->Text());
        EXPECT_EQ(SpanType(*doc), c.After) << c.Name;
        // The spans already show what they should, so the merge reports no change; a true here
        // would mean the text is rewritten on each call.
        EXPECT_FALSE(data.MergeTokenTextData(u"R", doc.get()))
            << c.Name << ": the second merge changes nothing";
    }
}

TEST_F(CRTokenEval, ATokenSplitOverRunsAtTheStartIsReplacedOnce) {
    SetNow(DT(2024, 5, 5, 15, 7));
    TktTokenData data;
    data.AddUpdate(Token(u"C", TktTokenType::ttClock, u"hh:nn"));
    data.SetEditMode(TktTokenEditMode::temDisplay);
    TaeTextData doc;
    doc.AppendImmutable(TaeTextRunImmutableType::itTagText, u"long name", u"C", nullptr);
    doc.AppendText(u" left", nullptr);
    doc.AttributeModificationRunArray(3, 3); // splits the span's run in three
    // At least three runs for the one span and one for " left". Without the split, the test would
    // not cover a token spread over several runs.
    ASSERT_GE(doc.Paragraph(0).RunCount(), 4);
    data.CheckResourceChanged(u"R");
    EXPECT_TRUE(data.MergeTokenTextData(u"R", &doc));
    // The value stands there once, although three runs carried the same UID.
    EXPECT_EQ(doc.TextPlain(), u"03:07 left");
    // U+FFFC is the Unicode object replacement character; none may be left in the raw text where
    // the span's old runs were.
    EXPECT_EQ(doc.Text().find(OBJ), std::u16string::npos);
}
