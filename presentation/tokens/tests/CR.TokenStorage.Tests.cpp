// Token data in the "token" tables of the Alerts and PresentationLayouts databases.
#include "presentation/tokens/CR.Tokens.h"

#include "base/core/KT.Instant.h"
#include "data/models/Alerts_Model.h"
#include "data/models/CR.Model.h"
#include "data/models/PresDocument_Model.h"
#include "presentation/tokens/tests/CR.TokensTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks what saving and loading token sets does to the "token" tables, where alert tokens are
// kept per alert type and presentation tokens per presentation ID. The fixture opens both
// databases through the test profile and inserts the parent rows that tokens and links refer to.
// Tests plant rows with raw SQL where a token set would not write them that way, run a load or
// save, and count what is left. Row IDs matter throughout: template links point at them, so a
// token that stays must keep its row.
class CRTokenStorage : public TProfileTest {
protected:
    void SetUp() override {
        TProfileTest::SetUp();
        Alerts = Access->OpenAlerts(TAlertRevKey::Live, {});
        Layouts = Access->OpenPresentationLayouts({});
        Exec(Layouts, u"insert into presentation (rowid) values (1)");
        // The second presentation is there to own a token row that saves of the first must leave
        // alone.
        Exec(Layouts, u"insert into presentation (rowid) values (2)");
        Exec(Alerts, u"insert into alert (rowid, alert_type, name) values (1, 0, 'Alert')");
    }
    static void Exec(const std::shared_ptr<IDataSource>& DB, std::u16string_view Sql) {
        // Each statement runs in a transaction of its own, so it is complete before the next call
        // reads or changes the tables.
        DB->WithTransaction([&](const std::shared_ptr<IDataSource>&) { DB->Exec(RawWrite(Sql)); });
    }
    static int64_t Count(const std::shared_ptr<IDataSource>& DB, std::u16string_view Sql) {
        return DB->FetchValue(RawRead(Sql)).GetAsInt64();
    }
    static TktTokenItem Item(const char16_t* UID, TktTokenType Type = TktTokenType::ttText) {
        // The item starts without a row ID; a save finds or creates its row and writes the ID back
        // into the item.
        TktTokenItem item(UID, u"value of " + std::u16string(UID), u"hh:nn");
        item.Name = UID;
        item.TokenType = Type;
        return item;
    }
    void LinkAll() {
        // Links alert 1 to the tokens in the table at this moment. Tokens saved later get no link,
        // which the link counts below depend on.
        Exec(Alerts, u"insert into alert_token_link (alert_id, token_id) select 1, rowid from token");
    }

    std::shared_ptr<IDataSource> Alerts;
    std::shared_ptr<IDataSource> Layouts;
};

} // namespace

// Template links refer to token row ids and go with their token: a save keeps the row of every
// token still present, and the links with it.
TEST_F(CRTokenStorage, SavingAlertTokensKeepsRowIDsAndTheTemplateLinks) {
    TktTokenData data;
    data.AddUpdate(Item(u"A"));
    data.AddUpdate(Item(u"B", TktTokenType::ttClock));
    data.AddUpdate(Item(u"C"));
    data.SaveAlertTokens(Access, TktAlertType::atLive);
    // The save has filled in the row IDs; they are kept here to compare with those after the
    // second save.
    const int64_t a = data.FindTokenItem(u"A")->RowID;
    const int64_t b = data.FindTokenItem(u"B")->RowID;
    ASSERT_GT(a, 0);
    LinkAll();
    ASSERT_EQ(Count(Alerts, u"select count(*) from alert_token_link"), 3);

    // One save now has to update A, leave B, delete C and insert D. That gives three rows again,
    // but only two links: C's went with its row and D never had one.
    data.FindTokenItem(u"A")->Format = u"nn:ss";
    data.DeleteItem(u"C");
    data.AddUpdate(Item(u"D"));
    data.SaveAlertTokens(Access, TktAlertType::atLive);
    EXPECT_EQ(data.FindTokenItem(u"A")->RowID, a);
    EXPECT_EQ(data.FindTokenItem(u"B")->RowID, b);
    EXPECT_EQ(Count(Alerts, u"select count(*) from token"), 3);
    EXPECT_EQ(Count(Alerts, u"select count(*) from token where token_format = 'nn:ss'"), 1);
    EXPECT_EQ(Count(Alerts, u"select count(*) from alert_token_link"), 2)
        << "only the removed token's link went";

    // A token set loaded afresh (no row ids) finds its rows by uid.
    TktTokenData copy;
    copy.AddUpdate(Item(u"A"));
    copy.AddUpdate(Item(u"B"));
    copy.AddUpdate(Item(u"D"));
    copy.SaveAlertTokens(Access, TktAlertType::atLive);
    EXPECT_EQ(copy.FindTokenItem(u"A")->RowID, a);
    // Still two links: the rows of A and B were found and reused. Deleting and inserting them
    // again would have taken the links with them.
    EXPECT_EQ(Count(Alerts, u"select count(*) from alert_token_link"), 2);

    TktTokenData loaded;
    loaded.LoadFromDB(Access, TktAlertType::atLive);
    EXPECT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.FindTokenItem(u"A")->RowID, a);
    EXPECT_EQ(loaded.FindTokenItem(u"A")->Value, u"") << "alert tokens store no value";
    TktTokenData other;
    // Rows are loaded by alert type, so the three live tokens do not show up under another type.
    other.LoadFromDB(Access, TktAlertType::atFoldBack);
    EXPECT_EQ(other.Count(), 0);
}

TEST_F(CRTokenStorage, ALoadThatConvertsOlderRowsKeepsTheirLinks) {
    const TDateTime when = DT(2024, 5, 5, 9, 45);
    Alerts->WithTransaction([&](const std::shared_ptr<IDataSource>&) {
        // Only token_time_value is set. The empty token_time_value_fixed is what marks the row as
        // the older form that a load converts.
        Alerts->Exec(InsertInto(AlertsMdl::token().Entity(Alerts))
                         ->Value(AlertsMdl::token().uid(), Param(std::u16string(u"OLD")))
                         ->Value(AlertsMdl::token().token_type(), Param(5))
                         ->Value(AlertsMdl::token().alert_type(), Param(0))
                         ->Value(AlertsMdl::token().token_time_value(), Param(TInstant::FromLocal(when))));
    });
    // This row has neither time column filled, so the load must fall back on a default time.
    Exec(Alerts, u"insert into token (uid, token_type, alert_type) values ('NODATE', 6, 0)");
    LinkAll();
    TktTokenData data;
    data.LoadFromDB(Access, TktAlertType::atLive);
    ASSERT_EQ(data.Count(), 2);
    EXPECT_EQ(data.FindTokenItem(u"OLD")->TimeValue, when);
    // The default is the ZeroDateTicks instant in local time. Comparing text down to the minute
    // keeps tiny differences in the TDateTime values out of the test.
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn", data.FindTokenItem(u"NODATE")->TimeValue),
              FormatDateTime(u"yyyy-mm-dd hh:nn", TicksToDateTime(TInstant(ZeroDateTicks).ToLocalTicks())));
    EXPECT_EQ(Count(Alerts, u"select count(*) from token where token_time_value_fixed is null"), 0)
        << "converted rows are written back at once";
    // Both links were made before the load, so two left means that the converted rows were updated
    // in place.
    EXPECT_EQ(Count(Alerts, u"select count(*) from alert_token_link"), 2);
}

TEST_F(CRTokenStorage, RowsOfUnknownTypesSurviveSavesAndDuplicateUIDsGo) {
    // Type 9 is unknown here: the row is not loaded as a token, but its ID is remembered in
    // PreserveRowIDs so that a save does not delete it as missing from the set.
    Exec(Layouts, u"insert into token (rowid, presentation_id, uid, token_type) values (10, 1, 'FUTURE', 9)");
    // Rows 11 and 12 share the UID 'A', and the first one's value wins. Their fixed time is filled
    // in, so no conversion takes part in this test.
    Exec(Layouts,
         u"insert into token (rowid, presentation_id, uid, token_type, token_value, token_time_value_fixed) "
         u"values (11, 1, 'A', 0, 'first', 125938368000000000)");
    Exec(Layouts,
         u"insert into token (rowid, presentation_id, uid, token_type, token_value, token_time_value_fixed) "
         u"values (12, 1, 'A', 0, 'second', 125938368000000000)");
    Exec(Layouts, u"insert into token (rowid, presentation_id, uid, token_type) values (20, 2, 'OTHER', 0)");
    // The second round loads what the first round's saves left: row 10 has to be there still, and
    // NEW has to be gone again, or the count would not be 1.
    for (int round = 0; round < 2; ++round) {
        TktTokenData data;
        data.LoadFromDB(Access, Layouts, 1);
        ASSERT_EQ(data.Count(), 1) << round;
        EXPECT_EQ(data.FindTokenItem(u"A")->Value, u"first");
        EXPECT_EQ(data.FindTokenItem(u"FUTURE"), nullptr);
        EXPECT_EQ(data.PreserveRowIDs(), std::set<int64_t>{10});
        data.AddUpdate(Item(u"NEW"));
        data.SaveToDB(Access, Layouts, 1);
        data.DeleteItem(u"NEW");
        data.SaveToDB(Access, Layouts, 1);
    }
    EXPECT_EQ(Count(Layouts, u"select count(*) from token where rowid = 10"), 1);
    EXPECT_EQ(Count(Layouts, u"select count(*) from token where rowid = 12"), 0) << "the duplicate went";
    EXPECT_EQ(Count(Layouts, u"select count(*) from token where rowid = 20"), 1)
        << "another presentation's row";
    TktTokenData data;
    data.LoadFromDB(Access, Layouts, 1);
    TktTokenData cleared;
    // Assign copies the tokens but not the preserved row IDs, which belong to the rows that data
    // was loaded from.
    cleared.Assign(data);
    EXPECT_TRUE(cleared.PreserveRowIDs().empty());
}

TEST_F(CRTokenStorage, PresentationRowsInTheOlderFormAreReadInLocalTimeAndRewritten) {
    // Day zero of a TDateTime is 30 December 1899, so a bare time lands on that date: 07:30 is the
    // fraction 0.3125 of day 0.
    const TDateTime old = DT(1899, 12, 30, 7, 30); // a time without its date
    Layouts->WithTransaction([&](const std::shared_ptr<IDataSource>&) {
        PresDocumentMdl::token<TSourcePresDocumentModel> t;
        Layouts->Exec(InsertInto(t.Entity(Layouts))
                          ->Value(t.presentation_id(), Param(int64_t{1}))
                          ->Value(t.uid(), Param(std::u16string(u"T")))
                          ->Value(t.token_type(), Param(6))
                          ->Value(t.token_value(), Param(std::u16string(u"v")))
                          ->Value(t.token_time_value(), Param(TInstant::FromLocal(DT(2023, 1, 2, 8, 15)))));
        // U has the newer column filled already, but with the bare time. Its date is what needs
        // correcting, while T above needs its column converted.
        Layouts->Exec(InsertInto(t.Entity(Layouts))
                          ->Value(t.presentation_id(), Param(int64_t{1}))
                          ->Value(t.uid(), Param(std::u16string(u"U")))
                          ->Value(t.token_type(), Param(5))
                          ->Value(t.token_time_value_fixed(), Param(DateTimeToTicks(old))));
    });
    TktTokenData data;
    data.LoadFromDB(Access, Layouts, 1);
    EXPECT_EQ(data.FindTokenItem(u"T")->TimeValue, DT(2023, 1, 2, 8, 15));
    EXPECT_EQ(data.FindTokenItem(u"T")->Value, u"v");
    EXPECT_EQ(data.FindTokenItem(u"U")->TimeValue, DT(2000, 2, 1, 7, 30))
        << "years up to 1900 move to 2000-02-01";
    EXPECT_EQ(Count(Layouts, u"select count(*) from token where token_time_value_fixed is null"), 0);
    // Exactly one row holds the moved time as ticks, so U's new date was written back and not just
    // applied in memory. The time of day, 07:30, is kept.
    EXPECT_EQ(Count(Layouts, u"select count(*) from token where token_time_value_fixed = " +
                                 std::u16string(KTStr::FromUTF8(
                                     std::to_string(DateTimeToTicks(DT(2000, 2, 1, 7, 30)))))),
              1);
}

TEST_F(CRTokenStorage, SingleItemsAreAddedUpdatedAndDeleted) {
    TktTokenItem item = Item(u"S");
    TktTokenData::AddUpdateTokenItemToDB(Access, item, false);
    // The call writes the new row ID into the item it is given. That ID makes the second call an
    // update of the same row instead of another insert.
    const int64_t first = item.RowID;
    ASSERT_GT(first, 0);
    item.Value = u"changed";
    TktTokenData::AddUpdateTokenItemToDB(Access, item, false);
    EXPECT_EQ(item.RowID, first);
    EXPECT_EQ(Count(Layouts, u"select count(*) from token where token_value = 'changed'"), 1);
    TktTokenData::DeleteFromDB(Access, item, false);
    EXPECT_EQ(Count(Layouts, u"select count(*) from token"), 0);
    // The item is used again after its row was deleted, so the call must not count on finding the
    // row.
    TktTokenData::AddUpdateTokenItemToDB(Access, item, false);
    EXPECT_EQ(Count(Layouts, u"select count(*) from token"), 1) << "a deleted row is inserted again";

    TktTokenItem alert = Item(u"AL");
    alert.AlertType = TktAlertType::atAlt;
    // The last argument picks the table: true stores the item with the alert tokens under its
    // AlertType, false with the presentation tokens.
    TktTokenData::AddUpdateTokenItemToDB(Access, alert, true);
    TktTokenData alt;
    alt.LoadFromDB(Access, TktAlertType::atAlt);
    ASSERT_NE(alt.FindTokenItem(u"AL"), nullptr);
    EXPECT_EQ(alt.FindTokenItem(u"AL")->RowID, alert.RowID);
}

TEST_F(CRTokenStorage, HostileTextsRoundTripAsBoundValues) {
    const std::u16string texts[] = {
        std::u16string(u"it's \"quoted\"; drop table token; --"),
        std::u16string(u"line\r\nbreak"),
        std::u16string(4096, u'x'),
    };
    TktTokenData data;
    for (const std::u16string& text : texts) {
        // Each text serves as UID, value, format and name at once, so finding the token again
        // already needs the UID to come back unchanged.
        TktTokenItem item(text, text, text);
        item.Name = text;
        data.AddUpdate(item);
    }
    data.SaveToDB(Access, Layouts, 1);
    TktTokenData loaded;
    loaded.LoadFromDB(Access, Layouts, 1);
    ASSERT_EQ(loaded.Count(), static_cast<int32_t>(std::size(texts)));
    for (const std::u16string& text : texts) {
        const TktTokenItem* item = loaded.FindTokenItem(text);
        ASSERT_NE(item, nullptr) << KTStr::ToUTF8(text);
        EXPECT_EQ(item->Value, text);
        EXPECT_EQ(item->Format, text);
    }
    // The table is still there with three rows, so the SQL inside the first text was stored as
    // text and not run.
    EXPECT_EQ(Count(Layouts, u"select count(*) from token"), static_cast<int64_t>(std::size(texts)));
}
