/*
 * Builds queue messages from a template or a typed text and decides when a message has ended. A
 * factory copies content and token data into a fresh item; finished passes then arrive through
 * FinishedScrolling, which counts RepeatCount down, and MessageFinished works out the answer from
 * the state at the time of the call. Whether an item is current, priority or next is not stored
 * here: those methods ask or tell the parent queue, which holds one marker of each kind.
 */
#include "presentation/tokens/CR.MessageAlertsItem.h"

#include "base/core/KT.HighResTimer.h"
#include "presentation/tokens/CR.Alerts.h"
#include "presentation/tokens/CR.MessageAlerts.h"
#include "presentation/tokens/CR.Tokens.h"
#include "richtext/rtf/KT.AdvEditRTF.h"

TktMessageAlertItem::TktMessageAlertItem(TktMessageAlerts* AParent, std::u16string AID)
    : FParent(AParent), FID(std::move(AID)), FInstanceID(NewGUID()),
      FCreationTime(static_cast<double>(GetHighResTickCount())),
      FTokenData(std::make_unique<TktTokenData>()) {
    FTokenData->SetEditMode(TktTokenEditMode::temDisplay);
}

TktMessageAlertItem::~TktMessageAlertItem() = default;

std::shared_ptr<TktMessageAlertItem>
TktMessageAlertItem::NewAlertItemFromTemplate(TktMessageAlerts* Parent, const std::u16string& ID,
                                              const TktAlert& Alert, const TktTokenData* TokenData) {
    auto item = std::make_shared<TktMessageAlertItem>(Parent, ID);
    item->FRowId = Alert.RowID();
    item->FAlertType = Alert.AlertType();
    item->FName = Alert.Name();
    item->FRTF = Alert.RTF();
    item->FDisplayType = Alert.DisplayType();
    item->FTextAlignment = Alert.TextAlignment();
    item->FExpirationType = Alert.ExpirationType();
    item->FEndToken = Alert.EndToken();
    // Written straight to the field: SetRepeatCount would drop the count for a template whose end
    // type is not etDuration.
    item->FRepeatCount = Alert.RepeatCount();
    if (TokenData)
        item->FTokenData->Assign(*TokenData);
    return item;
}

std::shared_ptr<TktMessageAlertItem>
TktMessageAlertItem::NewAlertItemFromText(TktMessageAlerts* Parent, const std::u16string& ID,
                                          const std::u16string& RTF, int32_t RepeatCount,
                                          const TktTokenData* TokenData) {
    auto item = std::make_shared<TktMessageAlertItem>(Parent, ID);
    item->FRTF = RTF;
    // With -1 the item stays etManual and its passes are not counted. Otherwise the type has to be
    // set first, because SetRepeatCount ignores a value while the type is not etDuration.
    if (RepeatCount != -1) {
        item->FExpirationType = TktAlertEndType::etDuration;
        item->SetRepeatCount(RepeatCount);
    }
    if (TokenData)
        item->FTokenData->Assign(*TokenData);
    return item;
}

bool TktMessageAlertItem::Current() const {
    // Compares the object, not the ID, so an item replaced under the same ID no longer counts as
    // current.
    return FParent && FParent->CurrentMessage().get() == this;
}

bool TktMessageAlertItem::Priority() const {
    return FParent && FParent->PriorityMessage().get() == this;
}

bool TktMessageAlertItem::Next() const {
    return FParent && FParent->NextMessage().get() == this;
}

void TktMessageAlertItem::SetCurrent(bool Value) {
    // The comparison keeps SetCurrent(false) on a waiting item from clearing the marker that
    // another item holds.
    if (FParent && Value != Current())
        FParent->SetCurrentMessage(Value ? shared_from_this() : nullptr);
}

void TktMessageAlertItem::SetPriority(bool Value) {
    if (FParent && Value != Priority())
        FParent->SetPriorityMessage(Value ? shared_from_this() : nullptr);
}

void TktMessageAlertItem::SetNext(bool Value) {
    if (FParent && Value != Next())
        FParent->SetNextMessage(Value ? shared_from_this() : nullptr);
}

void TktMessageAlertItem::SetRepeatCount(int32_t Value) {
    if (Value == FRepeatCount || FExpirationType != TktAlertEndType::etDuration)
        return;
    FRepeatCount = Value;
    Changed();
}

void TktMessageAlertItem::SetScrolling(bool Value) {
    if (Value != FScrolling)
        FScrolling = Value;
}

bool TktMessageAlertItem::MessageFinished() const {
    // Comes first, so a finish by hand or an expired token waits for the end of the pass.
    // SetScrolling leaves FScrollCompleted alone; after a first pass this hold works again once
    // SetScrollCompleted(false) was called.
    if (FScrolling && !FScrollCompleted)
        return false;
    if (FMessageFinished)
        return true;
    if (FExpirationType == TktAlertEndType::etDuration)
        return FRepeatCount == 0;
    if (FExpirationType == TktAlertEndType::etTimeToken) {
        FTokenData->Lock();
        // The token is read under the token data's lock and just the flag is carried out. An end
        // token that is not in the set counts as not expired, so the message stays.
        const TktTokenItem* token = FTokenData->FindTokenItem(FEndToken);
        const bool expired = token && token->Expired;
        FTokenData->UnLock();
        return expired;
    }
    return false;
}

void TktMessageAlertItem::FinishedScrolling() {
    // Both flags change before the count, because SetRepeatCount raises Changed and a listener may
    // ask MessageFinished. With RepeatCount 2, the first pass leaves 1 and the message goes on;
    // the second leaves 0 and it is finished.
    FScrolling = false;
    FScrollCompleted = true;
    if (FExpirationType == TktAlertEndType::etDuration)
        SetRepeatCount(FRepeatCount - 1);
}

std::u16string TktMessageAlertItem::Caption() {
    if (FCaption.empty()) {
        if (!FRTF.empty())
            FCaption = RTFToPlainText(FRTF, true);
        // Also reached when the RTF holds no plain text, so a list has the ID to show.
        if (FCaption.empty())
            FCaption = FID;
    }
    return FCaption;
}

void TktMessageAlertItem::Changed() {
    if (FOnChange)
        FOnChange(*this);
}
