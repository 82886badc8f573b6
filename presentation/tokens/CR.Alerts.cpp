/*
 * Loads, names, saves, renames and deletes alert templates in the Alerts database. The public
 * operations that take an IProfileDataAccess open the data source for the alert type, then work by
 * type or row id. Loading fills a TktAlert and notes whether a stored enum value had to be
 * replaced; saving refuses such an alert unless the caller permits it. Names must be free within
 * their type, ignoring case, before a save or rename. A save writes the alert and its token links
 * in one transaction, and a row id of 0 makes it an insert.
 */
#include "presentation/tokens/CR.Alerts.h"

#include "base/core/KT.GUID.h"
#include "base/core/KT.Utf8.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/models/Alerts_Model.h"
#include "presentation/tokens/CR.Tokens.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::u16string_view AlertBaseName = u"Alert";

// The ordinal of the alert type is used directly as the revision key, so the two enums must keep
// the same order.
std::shared_ptr<IDataSource> OpenAlertsOf(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                          TktAlertType Type) {
    return DataAccess->OpenAlerts(static_cast<TAlertRevKey>(static_cast<uint8_t>(Type)), {});
}

int32_t Ord(TktAlertType Type) {
    return static_cast<int32_t>(Type);
}

// The stored ordinal when it lies in [0, Last], else Fallback with Unknown set.
template <class E>
E EnumOr(const TPropValue& Value, int32_t Last, E Fallback, bool& Unknown) {
    // A value that is no integer becomes -1 and counts as out of range. With Last 2, a stored 3
    // gives Fallback. Unknown is set but never cleared here, so one flag can collect the result of
    // several columns.
    const int32_t ordinal = Value.AsIntegerOr(-1);
    if (ordinal < 0 || ordinal > Last) {
        Unknown = true;
        return Fallback;
    }
    return static_cast<E>(ordinal);
}

// Folding can lengthen a text, as "ß" becomes "ss", but by no more than three units for each one,
// which sets the buffer size; the extra unit leaves room for the terminator. If ICU reports an
// error the text comes back unfolded, and comparing it is then case-sensitive.
std::u16string FoldCase(const std::u16string& Text) {
    std::u16string folded(Text.size() * 3 + 1, u'\0');
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), Text.data(),
                                         static_cast<int32_t>(Text.size()), U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error))
        return Text;
    folded.resize(static_cast<size_t>(length));
    return folded;
}

bool Succeeded(TTransactionResult Result) {
    return Result == TTransactionResult::Committed || Result == TTransactionResult::Released;
}

} // namespace

// Rows hold the row id first and the name second. The filter leaves a single type, so in effect
// the list is sorted by name.
std::shared_ptr<IDataObjList>
TktAlert::GetAlertTemplatesFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                  TktAlertType AlertType) {
    const auto db = OpenAlertsOf(DataAccess, AlertType);
    AlertsMdl::alert t;
    return db->Fetch(SelectFrom(t.Entity())
                         ->Select(t.rowid())
                         ->Select(t.name())
                         ->Where(t.alert_type() == Param(Ord(AlertType)))
                         ->OrderBy(t.alert_type())
                         ->OrderBy(t.name()));
}

// Takes the first free name of the series "Alert", "Alert (2)", "Alert (3)". With "Alert" and
// "Alert (3)" stored it returns "Alert (2)", filling the gap. The query only narrows the list to
// names that begin with the base; the loop decides.
std::u16string TktAlert::UniqueAlertName(const std::shared_ptr<IDataSource>& DB, TktAlertType AlertType) {
    AlertsMdl::alert t;
    const auto rows = DB->Fetch(
        SelectFrom(t.Entity())
            ->Select(t.name())
            ->Where(t.alert_type() == Param(Ord(AlertType)))
            ->AndWhere(t.name().Like(LikePattern()->Value(std::u16string(AlertBaseName))->AnyText())));
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < rows->GetCount(); ++i)
        names.push_back(rows->GetItem(i)->GetByIndex(0).AsStringOr(u""));
    std::u16string candidate(AlertBaseName);
    for (int32_t n = 1; std::find(names.begin(), names.end(), candidate) != names.end();) {
        ++n;
        candidate = std::u16string(AlertBaseName) + u" (" + KTStr::FromUTF8(std::to_string(n)) + u")";
    }
    return candidate;
}

// Returns an alert in every case. If there is no such row, or it belongs to another type, the
// result is a new alert of the requested type with a unique name and no row id taken over.
std::unique_ptr<TktAlert> TktAlert::AlertTemplateFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                                        int64_t RowID, TktAlertType AlertType) {
    const auto db = OpenAlertsOf(DataAccess, AlertType);
    AlertsMdl::alert t;
    // The values are read below by position, so the order of these Select calls must match the
    // indexes 0 to 7.
    const auto row = db->TryFetchOne(SelectFrom(t.Entity())
                                         ->Select(t.alert_type())
                                         ->Select(t.name())
                                         ->Select(t.rtf())
                                         ->Select(t.display_type())
                                         ->Select(t.text_alignment())
                                         ->Select(t.end_type())
                                         ->Select(t.end_token())
                                         ->Select(t.repeat_count())
                                         ->Where(t.rowid() == Param(RowID)));
    auto alert = std::make_unique<TktAlert>();
    alert->FAlertType = AlertType;
    if (row && row->GetByIndex(0).AsIntegerOr(-1) == Ord(AlertType)) {
        // Shared by the three enum columns: one bad value among them is enough to mark the alert,
        // which then guards the stored row against a save.
        bool unknown = false;
        alert->FRowID = RowID;
        alert->FName = row->GetByIndex(1).AsStringOr(u"");
        alert->FRTF = row->GetByIndex(2).AsStringOr(u"");
        alert->FDisplayType =
            EnumOr(row->GetByIndex(3), static_cast<int32_t>(TktAlertDisplayType::dtScrollIfNeeded),
                   TktAlertDisplayType::dtScrolling, unknown);
        alert->FTextAlignment =
            EnumOr(row->GetByIndex(4), static_cast<int32_t>(TaeParagraphAlignment::aepaRight),
                   TaeParagraphAlignment::aepaLeft, unknown);
        alert->FExpirationType =
            EnumOr(row->GetByIndex(5), static_cast<int32_t>(TktAlertEndType::etTimeToken),
                   TktAlertEndType::etDuration, unknown);
        alert->FEndToken = row->GetByIndex(6).AsStringOr(u"");
        alert->FRepeatCount = row->GetByIndex(7).AsIntegerOr(0);
        alert->FHasUnknownValues = unknown;
    } else {
        alert->FName = UniqueAlertName(db, AlertType);
    }
    return alert;
}

// The Alerts database's collation tells case apart in equality; names are compared here under
// Unicode case folding, as the name column is meant to be.
bool TktAlert::NameIsFree(const std::shared_ptr<IDataSource>& DB, TktAlertType AlertType,
                          const std::u16string& Name, int64_t RowID) {
    AlertsMdl::alert t;
    // The alert's own row is left out, so it can keep its name or change only the case of it.
    // Every other name of the type is fetched, as the folding is done here and not in the query.
    const auto rows = DB->Fetch(SelectFrom(t.Entity())
                                    ->Select(t.name())
                                    ->Where(t.alert_type() == Param(Ord(AlertType)))
                                    ->AndWhere(t.rowid() != Param(RowID)));
    const std::u16string folded = FoldCase(Name);
    for (int32_t i = 0; i < rows->GetCount(); ++i)
        if (FoldCase(rows->GetItem(i)->GetByIndex(0).AsStringOr(u"")) == folded)
            return false;
    return true;
}

// Returns false if unknown values may not be overwritten, the name is taken or the transaction
// does not succeed; exceptions are passed on after the transaction is ended. Whenever the write
// fails, the alert gets its former row id back.
bool TktAlert::UpdateAlertTemplateInDB(const std::shared_ptr<IProfileDataAccess>& DataAccess, TktAlert& Alert,
                                       TktTokenData* TokenData, bool CanOverwriteUnknownValues) {
    if (Alert.FHasUnknownValues && !CanOverwriteUnknownValues)
        return false;
    const auto db = OpenAlertsOf(DataAccess, Alert.FAlertType);
    AlertsMdl::alert t;
    AlertsMdl::alert_token_link link;
    db->BeginTransaction();
    // An insert sets FRowID before the transaction has ended, so the former value is needed to
    // take that back.
    const int64_t oldRowID = Alert.FRowID;
    try {
        if (!NameIsFree(db, Alert.FAlertType, Alert.FName, Alert.FRowID)) {
            db->DoomTransaction();
            db->EndTransaction();
            return false;
        }
        // A generic lambda because update and insert queries are different types; both thus write
        // the same set of columns.
        const auto columns = [&](auto Query) {
            return Query->Value(t.alert_type(), Param(Ord(Alert.FAlertType)))
                ->Value(t.name(), Param(Alert.FName))
                ->Value(t.rtf(), Param(Alert.FRTF))
                ->Value(t.display_type(), Param(static_cast<int32_t>(Alert.FDisplayType)))
                ->Value(t.text_alignment(), Param(static_cast<int32_t>(Alert.FTextAlignment)))
                ->Value(t.end_type(), Param(static_cast<int32_t>(Alert.FExpirationType)))
                ->Value(t.end_token(), Param(Alert.FEndToken))
                ->Value(t.repeat_count(), Param(Alert.FRepeatCount));
        };
        if (Alert.FRowID != 0)
            db->Exec(columns(UpdateTable(t.Entity()))->Where(t.rowid() == Param(Alert.FRowID)));
        else
            Alert.FRowID = db->ExecId(columns(InsertInto(t.Entity())->FromValues()));
        // Without token data the stored links stay as they are.
        if (TokenData) {
            std::vector<int64_t> ids;
            {
                TktTokenMap& items = TokenData->LockData();
                // A fresh GUID serves as a temporary mark: after LoadFromRTF, the items that carry
                // it in their ResourceSet are the tokens this text uses.
                const std::u16string uid = NewGUIDString();
                // The data is locked here, so an exception from the parsing has to release it
                // before it moves on.
                try {
                    TokenData->LoadFromRTF(uid, Alert.FRTF);
                } catch (...) {
                    TokenData->UnLockData();
                    throw;
                }
                // The erase comes first in the condition so that the mark is removed from every
                // item, including those without a row id, which cannot be linked.
                for (const auto& [key, item] : items)
                    if (item->ResourceSet.erase(uid) > 0 && item->RowID > 0)
                        ids.push_back(item->RowID);
                TokenData->UnLockData();
            }
            // Old links go before the new ones are written, so tokens no longer in the text lose
            // theirs. With no ids the batch is just the delete.
            std::vector<std::shared_ptr<IWriteQuery>> batch{
                DeleteFrom(link.Entity())->Where(link.alert_id() == Param(Alert.FRowID))};
            if (!ids.empty())
                batch.push_back(InsertInto(link.Entity())
                                    ->Value(link.alert_id(), Param(Alert.FRowID))
                                    ->Value(link.token_id(), BatchParam(ids)));
            db->Exec(batch);
        }
    } catch (...) {
        Alert.FRowID = oldRowID;
        db->DoomTransaction();
        db->EndTransaction();
        throw;
    }
    // Only now is the outcome known. After a success the row holds valid values and the guard can
    // be lifted; otherwise an alert that was to be inserted has to count as new again for the next
    // try.
    const bool saved = Succeeded(db->EndTransaction());
    if (saved)
        Alert.FHasUnknownValues = false;
    else
        Alert.FRowID = oldRowID;
    return saved;
}

// Writes the name column alone, so it needs no loaded alert and leaves text, links and unknown
// enum values untouched. False means that the name is taken or the transaction did not succeed.
bool TktAlert::RenameAlertInDB(const std::shared_ptr<IProfileDataAccess>& DataAccess, TktAlertType AlertType,
                               const std::u16string& NewName, int64_t RowID) {
    const auto db = OpenAlertsOf(DataAccess, AlertType);
    if (!NameIsFree(db, AlertType, NewName, RowID))
        return false;
    AlertsMdl::alert t;
    db->BeginTransaction();
    try {
        db->Exec(UpdateTable(t.Entity())->Value(t.name(), Param(NewName))->Where(t.rowid() == Param(RowID)));
    } catch (...) {
        db->DoomTransaction();
        db->EndTransaction();
        throw;
    }
    return Succeeded(db->EndTransaction());
}

// The type only selects the data source to open; the row itself is found by its id.
void TktAlert::DeleteAlertTemplateFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                         TktAlertType AlertType, int64_t RowID) {
    const auto db = OpenAlertsOf(DataAccess, AlertType);
    AlertsMdl::alert t;
    db->WithTransaction([&](const std::shared_ptr<IDataSource>&) {
        db->Exec(DeleteFrom(t.Entity())->Where(t.rowid() == Param(RowID)));
    });
}
