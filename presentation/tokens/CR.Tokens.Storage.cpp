// Loading and saving token data in the "token" tables of presentation documents and of the Alerts
// database.
#include "presentation/tokens/CR.Tokens.h"

#include "base/core/KT.DateUtils.h"
#include "base/core/KT.Instant.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/models/Alerts_Model.h"
#include "data/models/CR.Model.h"
#include "data/models/PresDocument_Model.h"

#include <set>
#include <unordered_map>

namespace {

using TPresToken = PresDocumentMdl::token<TSourcePresDocumentModel>;
using TAlertToken = AlertsMdl::token;

// Upper bounds for the checks in ReadTokenRow. A value added after the last one of either enum has
// to move its bound, or rows that use it are refused on load.
constexpr int32_t LastTokenType = static_cast<int32_t>(TktTokenType::ttTimer);
constexpr int32_t LastAlertType = static_cast<int32_t>(TktAlertType::atAlt);

TAlertRevKey RevKeyOf(TktAlertType Type) {
    // Relies on both enums giving the outputs the same numbers; reordering one alone would open
    // another output's database.
    return static_cast<TAlertRevKey>(static_cast<uint8_t>(Type));
}

std::shared_ptr<IDataSource> OpenAlertsOf(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                          TktAlertType Type) {
    return DataAccess->OpenAlerts(RevKeyOf(Type), {});
}

bool NullOrEmpty(const TPropValue& Value) {
    return Value.IsNull() || Value.IsEmpty();
}

// Columns in the order the readers below take them.
template <class TTable>
std::shared_ptr<ISelectQuery> SelectTokenRows(TTable& T, const std::shared_ptr<IDataSource>& DB) {
    return SelectFrom(T.Entity(DB))
        ->Select(T.rowid())
        ->Select(T.uid())
        ->Select(T.token_name())
        ->Select(T.token_type())
        ->Select(T.token_format())
        ->Select(T.token_allow_overrun())
        ->Select(T.token_time_value_fixed())
        ->Select(T.token_time_value());
}

// Positions in a row from SelectTokenRows, whose Select order must match: the fixed ticks come
// before the instant. cExtra is the ninth column, which LoadTokenRows appends: alert_type for
// alerts, token_value for presentations.
enum : int32_t { cRowID, cUID, cName, cType, cFormat, cOverRun, cFixed, cInstant, cExtra };

// The shared columns of a row; the owner's come with the caller.
template <class TQuery, class TTable>
std::shared_ptr<TQuery> WithTokenColumns(std::shared_ptr<TQuery> Query, TTable& T, const TktTokenItem& Item) {
    // The time is written twice, as an instant and as plain local ticks. Loading prefers the
    // ticks, so a token set to 18:00 still reads 18:00 on a machine in another time zone, where
    // the instant would convert to a different hour.
    auto q = Query->Value(T.uid(), Param(Item.UID))
                 ->Value(T.token_name(), Param(Item.Name))
                 ->Value(T.token_type(), Param(static_cast<int32_t>(Item.TokenType)))
                 ->Value(T.token_format(), Param(Item.Format))
                 ->Value(T.token_allow_overrun(), Param(Item.AllowOverRun))
                 ->Value(T.token_time_value(), Param(TInstant::FromLocal(Item.TimeValue)))
                 ->Value(T.token_time_value_fixed(), Param(DateTimeToTicks(Item.TimeValue)));
    return q;
}

} // namespace

// Says whose rows a load or save covers. IsAlert picks the table and which of the other two fields
// counts; the other one is not read.
struct TktTokenData::TOwner {
    bool IsAlert = false;
    int64_t PresentationID = 0;
    TktAlertType AlertType = TktAlertType::atLive;
};

namespace {

// One row into an item; false for a row it cannot interpret. Sets NeedsSave for rows in an older
// form.
bool ReadTokenRow(const std::shared_ptr<IDataObj>& Row, bool IsAlert, TktTokenItem& Item, bool& NeedsSave) {
    // A missing type becomes -1 and so fails the same range check as an unknown one. On false the
    // item may be half filled, and the caller has to discard it.
    const int32_t type = Row->GetByIndex(cType).AsIntegerOr(-1);
    if (type < 0 || type > LastTokenType)
        return false;
    Item.TokenType = static_cast<TktTokenType>(type);
    if (IsAlert) {
        const int32_t alertType = Row->GetByIndex(cExtra).AsIntegerOr(-1);
        if (alertType < 0 || alertType > LastAlertType)
            return false;
        Item.AlertType = static_cast<TktAlertType>(alertType);
    } else {
        Item.Value = Row->GetByIndex(cExtra).AsStringOr(u"");
    }
    Item.RowID = Row->GetByIndex(cRowID).GetAsInt64();
    Item.UID = Row->GetByIndex(cUID).AsStringOr(u"");
    Item.Name = Row->GetByIndex(cName).AsStringOr(u"");
    Item.Format = Row->GetByIndex(cFormat).AsStringOr(u"");
    Item.AllowOverRun = Row->GetByIndex(cOverRun).AsBooleanOr(false);
    const TPropValue fixed = Row->GetByIndex(cFixed);
    // Older form: without fixed ticks the time comes from the instant, converted to local time, or
    // from the zero date when that is missing too. The save that NeedsSave asks for writes the
    // ticks, so the next load takes the other branch.
    if (NullOrEmpty(fixed)) {
        const TPropValue instant = Row->GetByIndex(cInstant);
        const TInstant value = NullOrEmpty(instant) ? TInstant(ZeroDateTicks) : instant.GetAsInstant();
        Item.TimeValue = TicksToDateTime(value.ToLocalTicks());
        NeedsSave = true;
    } else {
        Item.TimeValue = TicksToDateTime(fixed.GetAsInt64());
    }
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Item.TimeValue, year, month, day);
    // Moves times with a very early date to 1 February 2000 and keeps the time of day: 18:30 in
    // the year 1899 becomes 18:30 on that day. The new year is past the limit, so once saved the
    // row is not converted again.
    if (year <= 1900) {
        Item.TimeValue = DateWithTimeOf(2000, 2, 1, Item.TimeValue);
        NeedsSave = true;
    }
    return true;
}

} // namespace

// Replaces the set with the owner's stored rows. The query runs before the lock is taken and
// before Clear, so a slow fetch does not hold up other threads here, and one that throws leaves
// the old tokens in place.
void TktTokenData::LoadTokenRows(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                 const std::shared_ptr<IDataSource>& DB, const TOwner& Owner) {
    std::shared_ptr<IDataObjList> rows;
    if (Owner.IsAlert) {
        TAlertToken t;
        rows = DB->Fetch(SelectTokenRows(t, DB)
                             ->Select(t.alert_type())
                             ->Where(t.alert_type() == Param(static_cast<int32_t>(Owner.AlertType)))
                             ->OrderBy(t.rowid()));
    } else {
        TPresToken t;
        rows = DB->Fetch(SelectTokenRows(t, DB)
                             ->Select(t.token_value())
                             ->Where(t.presentation_id() == Param(Owner.PresentationID))
                             ->OrderBy(t.rowid()));
    }
    // The bracket is opened before the lock, so on leaving it closes after this lock is released.
    // Swapping the two lines would close it with the lock still held.
    TUpdateBracket bracket(*this);
    TLocked own(*this);
    Clear();
    bool needsSave = false;
    for (int32_t i = 0; i < rows->GetCount(); ++i) {
        const std::shared_ptr<IDataObj> row = rows->GetItem(i);
        // The rows come in row id order, so the lowest id wins: of rows 4 and 9 with one uid, 4 is
        // loaded. The save then finds no token for 9 and deletes it.
        if (FData.contains(row->GetByIndex(cUID).AsStringOr(u"")))
            continue; // a second row of a loaded uid goes with the next save
        auto item = std::make_unique<TktTokenItem>();
        if (ReadTokenRow(row, Owner.IsAlert, *item, needsSave)) {
            FData[item->UID] = std::move(item);
        } else {
            // Remembers a row it could not interpret, so that SaveTokenRows neither reuses nor
            // deletes it.
            FPreserveRowIDs.insert(row->GetByIndex(cRowID).GetAsInt64());
        }
    }
    // Waits until the loop is done: a save deletes stored rows that have no token in FData, so
    // saving earlier would remove rows still to be read. It takes the bracket and the lock again
    // inside these, so both have to nest.
    if (needsSave)
        SaveTokenRows(DataAccess, DB, Owner);
    Changed();
}

// Makes the owner's stored rows match FData: each token updates a row it can claim or inserts a
// new one, then the rows nobody claimed are deleted. An empty set therefore deletes the owner's
// rows, except the preserved ones.
void TktTokenData::SaveTokenRows(const std::shared_ptr<IProfileDataAccess>&,
                                 const std::shared_ptr<IDataSource>& DB, const TOwner& Owner) {
    TUpdateBracket bracket(*this);
    TLocked own(*this);
    TAlertToken at;
    TPresToken pt;
    const TQueryExpr ownerMatch = Owner.IsAlert
                                      ? (at.alert_type() == Param(static_cast<int32_t>(Owner.AlertType)))
                                      : (pt.presentation_id() == Param(Owner.PresentationID));
    // One transaction around matching, writing and deleting, so that a failure part way does not
    // leave a half-written set in the database.
    DB->WithTransaction([&](const std::shared_ptr<IDataSource>&) {
        // The owner's stored rows that a save may reuse: by row id, else by uid.
        const std::shared_ptr<IDataObjList> stored =
            Owner.IsAlert
                ? DB->Fetch(
                      SelectFrom(at.Entity(DB))->Select(at.rowid())->Select(at.uid())->Where(ownerMatch))
                : DB->Fetch(
                      SelectFrom(pt.Entity(DB))->Select(pt.rowid())->Select(pt.uid())->Where(ownerMatch));
        std::set<int64_t> storedIDs;
        std::unordered_map<std::u16string, int64_t> byUID;
        for (int32_t i = 0; i < stored->GetCount(); ++i) {
            const std::shared_ptr<IDataObj> row = stored->GetItem(i);
            const int64_t id = row->GetByIndex(0).GetAsInt64();
            // Preserved rows stay out of both lookups, which keeps them from being overwritten
            // above all, and from the delete loop at the end.
            if (FPreserveRowIDs.contains(id))
                continue;
            storedIDs.insert(id);
            // For a uid stored twice the first row fetched stays; the other can still be claimed
            // by its row id.
            byUID.try_emplace(row->GetByIndex(1).AsStringOr(u""), id);
        }
        // Row ids written in this save. It stops two tokens from landing in one row and tells the
        // delete loop what to spare.
        std::set<int64_t> kept;
        const auto write = [&](TktTokenItem& Item) {
            // 0 means insert. A RowID counts just when it is among this owner's rows, since a
            // token copied from another owner brings a foreign one. With stored rows 3 and 5, a
            // token with RowID 12 and the uid of row 5 updates row 5; with an unknown uid it is
            // inserted and gets a new id.
            int64_t target = 0;
            if (Item.RowID > 0 && storedIDs.contains(Item.RowID) && !kept.contains(Item.RowID))
                target = Item.RowID;
            else if (const auto it = byUID.find(Item.UID); it != byUID.end() && !kept.contains(it->second))
                target = it->second;
            if (Owner.IsAlert) {
                if (target != 0)
                    DB->Exec(WithTokenColumns(UpdateTable(at.Entity(DB)), at, Item)
                                 ->Value(at.alert_type(), Param(static_cast<int32_t>(Owner.AlertType)))
                                 ->Where(at.rowid() == Param(target)));
                else
                    target = DB->ExecId(
                        WithTokenColumns(InsertInto(at.Entity(DB))->FromValues(), at, Item)
                            ->Value(at.alert_type(), Param(static_cast<int32_t>(Owner.AlertType))));
            } else {
                if (target != 0)
                    DB->Exec(WithTokenColumns(UpdateTable(pt.Entity(DB)), pt, Item)
                                 ->Value(pt.presentation_id(), Param(Owner.PresentationID))
                                 ->Value(pt.token_value(), Param(Item.Value))
                                 ->Where(pt.rowid() == Param(target)));
                else
                    target = DB->ExecId(WithTokenColumns(InsertInto(pt.Entity(DB))->FromValues(), pt, Item)
                                            ->Value(pt.presentation_id(), Param(Owner.PresentationID))
                                            ->Value(pt.token_value(), Param(Item.Value)));
            }
            // Written back so that the next save finds the row by its id, even after the uid has
            // changed.
            Item.RowID = target;
            kept.insert(target);
        };
        // Tokens with a row id go first. Suppose row 7 holds uid x, its token has since got uid y,
        // and a new token has uid x: written first, the new one would take row 7 by uid and push
        // the old token into a fresh row.
        for (const bool withRowID : {true, false})
            for (const auto& [uid, item] : FData)
                if ((item->RowID > 0) == withRowID)
                    write(*item);
        // Only the rows of removed tokens go, and with them their links.
        for (const int64_t id : storedIDs)
            if (!kept.contains(id)) {
                // storedIDs holds rows of this owner without the preserved ones, so the row id
                // alone is enough as the condition.
                if (Owner.IsAlert)
                    DB->Exec(DeleteFrom(at.Entity(DB))->Where(at.rowid() == Param(id)));
                else
                    DB->Exec(DeleteFrom(pt.Entity(DB))->Where(pt.rowid() == Param(id)));
            }
    });
}

void TktTokenData::LoadFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                              const std::shared_ptr<IDataSource>& DB, int64_t PresentationID) {
    // atLive just fills the field; with IsAlert false it is not read. The 0 for PresentationID in
    // the alert calls is the same.
    LoadTokenRows(DataAccess, DB, {false, PresentationID, TktAlertType::atLive});
}

void TktTokenData::LoadFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess, int64_t PresentationID) {
    LoadFromDB(DataAccess, DataAccess->OpenPresentationLayouts({}), PresentationID);
}

void TktTokenData::LoadFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess, TktAlertType AlertType) {
    LoadTokenRows(DataAccess, OpenAlertsOf(DataAccess, AlertType), {true, 0, AlertType});
}

void TktTokenData::SaveToDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                            const std::shared_ptr<IDataSource>& DB, int64_t PresentationID) {
    SaveTokenRows(DataAccess, DB, {false, PresentationID, TktAlertType::atLive});
}

void TktTokenData::SaveAlertTokens(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                   TktAlertType AlertType) {
    // Rows get the AlertType given here, not the one in each item, so a set is stored under one
    // output even if its items name another.
    SaveTokenRows(DataAccess, OpenAlertsOf(DataAccess, AlertType), {true, 0, AlertType});
}

// Writes one token and leaves the other rows alone. It takes neither the lock nor a bracket, and
// it matches by RowID without falling back to the uid as SaveTokenRows does.
void TktTokenData::AddUpdateTokenItemToDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                          TktTokenItem& TokenItem, bool IsAlert) {
    const std::shared_ptr<IDataSource> db =
        IsAlert ? OpenAlertsOf(DataAccess, TokenItem.AlertType) : DataAccess->OpenPresentationLayouts({});
    db->WithTransaction([&](const std::shared_ptr<IDataSource>&) {
        TAlertToken at;
        TPresToken pt;
        bool exists = false;
        // A RowID above 0 is looked up first, because the row may have been deleted since; then
        // the token is inserted again and TokenItem gets the new id.
        if (TokenItem.RowID > 0)
            exists =
                (IsAlert ? db->TryFetchOne(SelectFrom(at.Entity(db))
                                               ->Select(at.rowid())
                                               ->Where(at.rowid() == Param(TokenItem.RowID)))
                         : db->TryFetchOne(SelectFrom(pt.Entity(db))
                                               ->Select(pt.rowid())
                                               ->Where(pt.rowid() == Param(TokenItem.RowID)))) != nullptr;
        if (IsAlert) {
            if (exists)
                db->Exec(WithTokenColumns(UpdateTable(at.Entity(db)), at, TokenItem)
                             ->Value(at.alert_type(), Param(static_cast<int32_t>(TokenItem.AlertType)))
                             ->Where(at.rowid() == Param(TokenItem.RowID)));
            else
                TokenItem.RowID = db->ExecId(
                    WithTokenColumns(InsertInto(at.Entity(db))->FromValues(), at, TokenItem)
                        ->Value(at.alert_type(), Param(static_cast<int32_t>(TokenItem.AlertType))));
        } else {
            // The update does not set presentation_id, so the row stays with the presentation it
            // belongs to.
            if (exists)
                db->Exec(WithTokenColumns(UpdateTable(pt.Entity(db)), pt, TokenItem)
                             ->Value(pt.token_value(), Param(TokenItem.Value))
                             ->Where(pt.rowid() == Param(TokenItem.RowID)));
            else
                TokenItem.RowID =
                    db->ExecId(WithTokenColumns(InsertInto(pt.Entity(db))->FromValues(), pt, TokenItem)
                                   ->Value(pt.token_value(), Param(TokenItem.Value)));
        }
    });
}

// Deletes the stored row and leaves the set in memory as it is. The caller has to remove the token
// there too, or the next SaveTokenRows finds no row for it and inserts it again.
void TktTokenData::DeleteFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                const TktTokenItem& TokenItem, bool IsAlert) {
    // For alerts the item's AlertType chooses the database, so it must still be the output the
    // token was stored under.
    const std::shared_ptr<IDataSource> db =
        IsAlert ? OpenAlertsOf(DataAccess, TokenItem.AlertType) : DataAccess->OpenPresentationLayouts({});
    db->WithTransaction([&](const std::shared_ptr<IDataSource>&) {
        if (IsAlert) {
            TAlertToken t;
            db->Exec(DeleteFrom(t.Entity(db))->Where(t.rowid() == Param(TokenItem.RowID)));
        } else {
            TPresToken t;
            db->Exec(DeleteFrom(t.Entity(db))->Where(t.rowid() == Param(TokenItem.RowID)));
        }
    });
}
