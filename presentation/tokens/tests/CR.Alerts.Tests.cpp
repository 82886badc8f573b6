// Message alert templates in the Alerts database.
#include "presentation/tokens/CR.Alerts.h"

#include "presentation/tokens/CR.Tokens.h"
#include "presentation/tokens/tests/CR.TokensTestSupport.h"
#include "richtext/model/KT.AdvEditTextData.h"
#include "richtext/rtf/KT.AdvEditRTF.h"

#include <gtest/gtest.h>

namespace {

// DB gives the tests direct SQL access to the Alerts database, to plant rows and count results
// behind TktAlert's back.
class CRAlerts : public TProfileTest {
protected:
    void SetUp() override {
        TProfileTest::SetUp();
        DB = Access->OpenAlerts(TAlertRevKey::Live, {});
    }
    void Exec(std::u16string_view Sql) {
        DB->WithTransaction([&](const std::shared_ptr<IDataSource>&) { DB->Exec(RawWrite(Sql)); });
    }
    int64_t Count(std::u16string_view Sql) { return DB->FetchValue(RawRead(Sql)).GetAsInt64(); }
    // Row id 0 asks for a fresh template instead of a stored one.
    std::unique_ptr<TktAlert> Fresh(TktAlertType Type = TktAlertType::atLive) {
        return TktAlert::AlertTemplateFromDB(Access, 0, Type);
    }

    std::shared_ptr<IDataSource> DB;
};

// RTF showing one token span per UID.
std::u16string TokenRTF(std::initializer_list<const char16_t*> UIDs) {
    // Each span shows the same "t"; only its tag, the UID, tells the tokens apart.
    TaeTextData doc;
    doc.AppendText(u"Next service in ", nullptr);
    for (const char16_t* uid : UIDs)
        doc.AppendImmutable(TaeTextRunImmutableType::itTagText, u"t", uid, nullptr);
    return TextDataRTF(doc);
}

} // namespace

TEST_F(CRAlerts, FreshTemplatesGetTheFirstFreeDefaultName) {
    auto alert = Fresh();
    EXPECT_EQ(alert->Name(), u"Alert");
    EXPECT_EQ(alert->RowID(), 0);
    EXPECT_EQ(alert->DisplayType(), TktAlertDisplayType::dtScrolling);
    EXPECT_EQ(alert->ExpirationType(), TktAlertEndType::etDuration);
    EXPECT_EQ(alert->RepeatCount(), 3);
    // Taking "Alert (2)" leaves plain "Alert" free, so that is still offered. Once both are taken
    // the next is "Alert (3)". The last check shows that names of another alert type do not count.
    Exec(u"insert into alert (alert_type, name) values (0, 'Alert (2)')");
    EXPECT_EQ(Fresh()->Name(), u"Alert");
    Exec(u"insert into alert (alert_type, name) values (0, 'Alert')");
    EXPECT_EQ(Fresh()->Name(), u"Alert (3)");
    EXPECT_EQ(Fresh(TktAlertType::atAlt)->Name(), u"Alert");
}

TEST_F(CRAlerts, NamesAreUniquePerAlertTypeIgnoringCase) {
    auto first = Fresh();
    ASSERT_TRUE(TktAlert::UpdateAlertTemplateInDB(Access, *first, nullptr, false));
    ASSERT_GT(first->RowID(), 0);
    auto second = Fresh();
    // Differs from the stored "Alert" only in case, so the save is refused and the row id stays 0.
    // The same name is accepted for atFoldBack.
    second->SetName(u"alert");
    EXPECT_FALSE(TktAlert::UpdateAlertTemplateInDB(Access, *second, nullptr, false));
    EXPECT_EQ(second->RowID(), 0);
    EXPECT_EQ(Count(u"select count(*) from alert"), 1);
    auto other = Fresh(TktAlertType::atFoldBack);
    other->SetName(u"alert");
    EXPECT_TRUE(TktAlert::UpdateAlertTemplateInDB(Access, *other, nullptr, false));
    EXPECT_TRUE(TktAlert::RenameAlertInDB(Access, TktAlertType::atLive, u"Alert", first->RowID()))
        << "its own name";
    EXPECT_TRUE(TktAlert::RenameAlertInDB(Access, TktAlertType::atLive, u"Welcome", first->RowID()));
    EXPECT_EQ(TktAlert::AlertTemplateFromDB(Access, first->RowID(), TktAlertType::atLive)->Name(),
              u"Welcome");
    EXPECT_EQ(TktAlert::AlertTemplateFromDB(Access, first->RowID(), TktAlertType::atAlt)->RowID(), 0)
        << "a row of another type opens a fresh template";
    const auto list = TktAlert::GetAlertTemplatesFromDB(Access, TktAlertType::atLive);
    ASSERT_EQ(list->GetCount(), 1);
    // Column 1 of the list holds the template name.
    EXPECT_EQ(list->GetItem(0)->GetByIndex(1).GetAsString(), u"Welcome");
}

// Only display_type 7 is out of range here; the other columns load as stored. The fallback must
// not silently overwrite the 7, so a save is refused until the last argument is true. Then
// dtScrolling is written as 1 and the unknown mark disappears.
TEST_F(CRAlerts, StoredValuesOutOfRangeFallBackAndBlockAnOrdinarySave) {
    Exec(u"insert into alert (rowid, alert_type, name, display_type, text_alignment, end_type, repeat_count) "
         u"values (5, 0, 'Odd', 7, 1, 2, 4)");
    auto alert = TktAlert::AlertTemplateFromDB(Access, 5, TktAlertType::atLive);
    EXPECT_TRUE(alert->HasUnknownValues());
    EXPECT_EQ(alert->DisplayType(), TktAlertDisplayType::dtScrolling);
    EXPECT_EQ(alert->TextAlignment(), TaeParagraphAlignment::aepaCenter);
    EXPECT_EQ(alert->ExpirationType(), TktAlertEndType::etTimeToken);
    EXPECT_EQ(alert->RepeatCount(), 4);
    EXPECT_FALSE(TktAlert::UpdateAlertTemplateInDB(Access, *alert, nullptr, false));
    EXPECT_EQ(Count(u"select display_type from alert where rowid = 5"), 7);
    EXPECT_TRUE(TktAlert::UpdateAlertTemplateInDB(Access, *alert, nullptr, true));
    EXPECT_FALSE(alert->HasUnknownValues());
    EXPECT_EQ(Count(u"select display_type from alert where rowid = 5"), 1);
}

TEST_F(CRAlerts, SavingLinksTheStoredTokensTheTextUses) {
    TktTokenData tokens;
    for (const char16_t* uid : {u"T1", u"T2", u"T3", u"UNUSED"}) {
        TktTokenItem item(uid);
        item.TokenType = TktTokenType::ttServiceStart;
        // AddUpdate stores a copy, so the loop's local item may go out of scope.
        tokens.AddUpdate(item);
    }
    // Gives the four tokens their rows before NEW is added. Of T1, T2 and NEW in the text only the
    // first two can then be linked, and UNUSED is not linked because the text does not show it.
    tokens.SaveAlertTokens(Access, TktAlertType::atLive);
    TktTokenItem unsaved(u"NEW");
    tokens.AddUpdate(unsaved);
    auto alert = Fresh();
    alert->SetRTF(TokenRTF({u"T1", u"T2", u"NEW"}));
    ASSERT_TRUE(TktAlert::UpdateAlertTemplateInDB(Access, *alert, &tokens, false));
    EXPECT_EQ(Count(u"select count(*) from alert_token_link"), 2)
        << "a token not yet stored has no row to link";
    // Lock and LockData each take the lock, so two releases follow below.
    tokens.Lock();
    for (const auto& [uid, item] : tokens.LockData())
        EXPECT_TRUE(item->ResourceSet.empty()) << KTStr::ToUTF8(uid);
    tokens.UnLockData();
    tokens.UnLock();
    // A second save replaces the links rather than adding to them: those of T1 and T2 go and the
    // one of T3 remains, so the count is 1, not 3.
    alert->SetRTF(TokenRTF({u"T3"}));
    ASSERT_TRUE(TktAlert::UpdateAlertTemplateInDB(Access, *alert, &tokens, false));
    EXPECT_EQ(Count(u"select count(*) from alert_token_link"), 1);
    // Saving the token set keeps the link; deleting the template takes it along.
    tokens.SaveAlertTokens(Access, TktAlertType::atLive);
    EXPECT_EQ(Count(u"select count(*) from alert_token_link"), 1);
    TktAlert::DeleteAlertTemplateFromDB(Access, TktAlertType::atLive, alert->RowID());
    EXPECT_EQ(Count(u"select count(*) from alert"), 0);
    EXPECT_EQ(Count(u"select count(*) from alert_token_link"), 0);
}
