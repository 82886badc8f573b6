#pragma once
// Text tokens: named values that rich text shows in place, as immutable tag spans whose tag GUID is
// the token's UID. A value typed in (ttText), the time of day (ttClock), countdowns to the service
// intervals (ttServiceStart, ttServiceEnd, ttServiceAuto), to a fixed time of day (ttSpecific) or
// of a duration (ttTimer), all evaluated against ServiceClock.
//
// Every presentation owns one TktTokenData, every queued message alert its own copy. The data
// records which text resources show a token whose value changed (CheckResourceChanged), so that
// only those are merged again (MergeTokenTextData). Lock order: a presentation's lock before its
// token data's; a copy between two sets takes their locks one after the other, never both.
#include "base/containers/KT.Objects.h"
#include "base/core/KT.DateTime.h"
#include "data/access/CR.Data.Profile.h"
#include "presentation/tokens/CR.AlertTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TaeTextData;

// Stored as the ordinal.
enum class TktTokenType : uint8_t {
    ttText,
    ttClock,
    ttServiceStart,
    ttServiceEnd,
    ttServiceAuto,
    ttSpecific,
    ttTimer
};
KT_ENUM_INFO("CR.Tokens", TktTokenType, ttText, ttClock, ttServiceStart, ttServiceEnd, ttServiceAuto,
             ttSpecific, ttTimer)
// Chosen in the token editor; neither stored nor evaluated.
enum class TktStartingPoint : uint8_t { spPresentation, spSlide, spElement };
// temEdit shows names, temDisplay values, temHybrid values of filled-in typed tokens (as plain
// text) and names of the others.
enum class TktTokenEditMode : uint8_t { temEdit, temDisplay, temHybrid };

class TktTokenItem {
public:
    // StartTime now on ServiceClock, TimeValue 2000-02-01 00:00.
    TktTokenItem();
    // A typed-in token with its value (and a format), as presentations build them.
    TktTokenItem(std::u16string AUID, std::u16string AValue = {}, std::u16string AFormat = {});

    // Leaves StartingPoint and ResourceSet as they are; RowID only with WantRowID.
    void Assign(const TktTokenItem& Src, bool WantRowID);

    TktAlertType AlertType = TktAlertType::atLive;
    int64_t RowID = 0;
    std::u16string UID;
    std::u16string Name;
    std::u16string Value;
    TktTokenType TokenType = TktTokenType::ttText;
    std::u16string Format;
    TktStartingPoint StartingPoint = TktStartingPoint::spPresentation;
    TDateTime TimeValue = 0;
    bool AllowOverRun = false;
    std::set<std::u16string> ResourceSet;
    bool Expired = false;
    TDateTime StartTime = 0;
};

using TktTokenMap = std::map<std::u16string, std::unique_ptr<TktTokenItem>>;

class TktTokenData : public TktBeginEndObject {
public:
    using TNotifyEvent = std::function<void(TktTokenData& Sender)>;

    TktTokenData();
    ~TktTokenData() override;

    // Lock and UnLock come with the base; LockData hands the items out under the lock.
    TktTokenMap& LockData();
    void UnLockData() { UnLock(); }

    // Frees all items and forgets the preserved row ids; the caller holds the lock.
    void Clear();
    void Assign(const TktTokenData& Src);
    // Copies of Src's items whose UID is absent; present items stay.
    void Merge(const TktTokenData& Src);
    // Copies of Src's items over those of the same UID, or added.
    void RollUp(const TktTokenData& Src);
    // A copy (without RowID) over the item of the same UID, or added.
    void AddUpdate(const TktTokenItem& TokenItem);
    // The presentation model's name for AddUpdate.
    void SetTokenItem(const TktTokenItem& TokenItem) { AddUpdate(TokenItem); }
    void DeleteItem(const std::u16string& UID);
    int32_t Count() const noexcept { return static_cast<int32_t>(FData.size()); }

    // No lock: the caller holds it.
    bool ValueExists(const std::u16string& UID) const { return FData.contains(UID); }
    TktTokenItem* FindTokenItem(const std::u16string& UID);
    // nullptr for 0 or none.
    TktTokenItem* FindTokenItem(int64_t RowID);

    void StartPresentationTime();
    // Whether the value changed; OnChange fires once the bracket closes.
    bool UpdateTokenValue(const std::u16string& UID, const std::u16string& Value);
    void Changed();

    // Registers the tokens a resource's text shows; true when a span shows stale text.
    bool LoadFromTextData(const std::u16string& ResourceUID, TaeTextData* TextData);
    // Lists the typed-in tokens the text shows, in order of first appearance.
    bool LoadFromTextData(const std::u16string& ResourceUID, TaeTextData* TextData,
                          std::vector<std::u16string>& LocalTokens);
    bool LoadFromRTF(const std::u16string& ResourceUID, std::u16string_view RTF);
    bool LoadFromRTF(const std::u16string& ResourceUID, std::u16string_view RTF,
                     std::vector<std::u16string>& LocalTokens);
    // Evaluates the running tokens; whether ResourceUID showed a changed value (the mark is cleared).
    bool CheckResourceChanged(const std::u16string& ResourceUID);
    // Writes values or names into the document's token spans; true when it changed.
    bool MergeTokenTextData(const std::u16string& ResourceUID, TaeTextData* TextData);
    bool WantAnimation(const std::u16string& ResourceUID);

    TktTokenEditMode EditMode() const noexcept { return FEditMode; }
    void SetEditMode(TktTokenEditMode Value) noexcept { FEditMode = Value; }
    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const std::set<int64_t>& PreserveRowIDs() const noexcept { return FPreserveRowIDs; }

    // ---- storage: the "token" tables of presentation document databases and of the Alerts
    // database. Saves update the rows of stored items in place (by row id, else by UID), insert the
    // new ones and delete only the rows of removed tokens, so row ids and the template links that
    // refer to them stay. Rows the loader cannot interpret are preserved across saves.
    void LoadFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                    const std::shared_ptr<IDataSource>& DB, int64_t PresentationID);
    void LoadFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess, int64_t PresentationID);
    void LoadFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess, TktAlertType AlertType);
    void SaveToDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                  const std::shared_ptr<IDataSource>& DB, int64_t PresentationID);
    void SaveAlertTokens(const std::shared_ptr<IProfileDataAccess>& DataAccess, TktAlertType AlertType);
    static void AddUpdateTokenItemToDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                       TktTokenItem& TokenItem, bool IsAlert);
    static void DeleteFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                             const TktTokenItem& TokenItem, bool IsAlert);

protected:
    void DoUpdate(uint32_t Flags) override;

private:
    struct TOwner;
    static std::vector<TktTokenItem> Snapshot(const TktTokenData& Src);
    void EvaluateRunningTokens();
    bool SetTokenValue(TktTokenItem& Item, const std::u16string& Value);
    std::u16string FormatClockText(std::u16string_view Format, TDateTime T) const;
    TktTokenItem& StoreCopy(const TktTokenItem& Src, bool WantRowID);
    void LoadTokenRows(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                       const std::shared_ptr<IDataSource>& DB, const TOwner& Owner);
    void SaveTokenRows(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                       const std::shared_ptr<IDataSource>& DB, const TOwner& Owner);

    TktTokenMap FData;
    std::set<int64_t> FPreserveRowIDs;
    TktTokenEditMode FEditMode = TktTokenEditMode::temEdit;
    TNotifyEvent FOnChange;
    std::set<std::u16string> FChangeSet;
    std::set<std::u16string> FLocalSet;
    std::vector<std::u16string> FLocalArray;
    TFormatSettings FFormatSettings;
};
