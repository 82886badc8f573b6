/*
 * Keeps tokens by UID and carries their values into text spans. LoadFromTextData registers a
 * resource in the ResourceSet of each known token it shows. When a token's value changes, that set
 * is copied into FChangeSet. CheckResourceChanged then evaluates the running tokens and takes the
 * mark of one resource, and MergeTokenTextData rewrites that resource's spans. A resource must
 * therefore be registered before a value change can mark it.
 */
#include "presentation/tokens/CR.Tokens.h"

#include "presentation/tokens/CR.Clock.h"
#include "richtext/model/KT.AdvEditTextData.h"
#include "richtext/rtf/KT.AdvEditRTF.h"

#include <cstdio>

namespace {

constexpr uint32_t ChangedFlag = 1;

bool IsRunning(TktTokenType Type) {
    return Type != TktTokenType::ttText;
}

// Widening char by char is enough because digits are ASCII. With 5 the result is "05" when padded
// and "5" when not; 12 gives "12" both ways.
std::u16string TwoDigits(int32_t Value, bool Padded) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, Padded ? "%.2d" : "%d", Value);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

// The search goes on behind the inserted text, so a replacement that contains From is not replaced
// again. From must not be empty, since an empty string is found at every position and the loop
// would not end.
void ReplaceAll(std::u16string& Text, std::u16string_view From, std::u16string_view To) {
    for (size_t at = Text.find(From); at != std::u16string::npos; at = Text.find(From, at + To.size()))
        Text.replace(at, From.size(), To);
}

} // namespace

// Src's items, copied under its lock alone: a copy between two sets never holds both locks, so
// two sets copying from each other cannot deadlock.
std::vector<TktTokenItem> TktTokenData::Snapshot(const TktTokenData& Src) {
    // TLocked needs a non-const object, hence the cast; the items themselves are only read.
    TLocked other(const_cast<TktTokenData&>(Src));
    std::vector<TktTokenItem> items;
    items.reserve(Src.FData.size());
    for (const auto& [uid, item] : Src.FData)
        items.push_back(*item);
    return items;
}

TktTokenItem::TktTokenItem() : TimeValue(EncodeDate(2000, 2, 1)), StartTime(ServiceClock().GetNow()) {}

TktTokenItem::TktTokenItem(std::u16string AUID, std::u16string AValue, std::u16string AFormat)
    : TktTokenItem() {
    UID = std::move(AUID);
    Value = std::move(AValue);
    Format = std::move(AFormat);
}

// ResourceSet stays behind because it describes which resources show the destination item.
// StoreCopy relies on this to mark those resources after overwriting the value.
void TktTokenItem::Assign(const TktTokenItem& Src, bool WantRowID) {
    if (WantRowID)
        RowID = Src.RowID;
    AlertType = Src.AlertType;
    UID = Src.UID;
    Name = Src.Name;
    Value = Src.Value;
    TokenType = Src.TokenType;
    Format = Src.Format;
    TimeValue = Src.TimeValue;
    AllowOverRun = Src.AllowOverRun;
    StartTime = Src.StartTime;
    Expired = Src.Expired;
}

TktTokenData::TktTokenData() : FFormatSettings(UserFormatSettings()) {}

TktTokenData::~TktTokenData() = default;

// The lock is still held on return, so each call needs its own UnLockData, and the map may be used
// only until then.
TktTokenMap& TktTokenData::LockData() {
    Lock();
    return FData;
}

// Frees the items along with their registrations, so pointers from FindTokenItem dangle
// afterwards. Marks already in FChangeSet stay.
void TktTokenData::Clear() {
    FData.clear();
    FPreserveRowIDs.clear();
}

// The caller holds the lock. Indexing FData creates an empty slot for an unknown UID, which is how
// a new item is recognised. A new item has no registrations yet; an existing one keeps its own,
// and they are marked when the value differs.
TktTokenItem& TktTokenData::StoreCopy(const TktTokenItem& Src, bool WantRowID) {
    auto& slot = FData[Src.UID];
    const bool isNew = !slot;
    if (isNew)
        slot = std::make_unique<TktTokenItem>();
    // Copied before Assign overwrites it, as the comparison below needs the former value.
    const std::u16string old = slot->Value;
    slot->Assign(Src, WantRowID);
    if (isNew || old != slot->Value)
        for (const auto& resource : slot->ResourceSet)
            FChangeSet.insert(resource);
    return *slot;
}

// Every item is created anew after Clear and starts with an empty ResourceSet, so resources have
// to be registered again through LoadFromTextData before value changes mark them.
void TktTokenData::Assign(const TktTokenData& Src) {
    if (&Src == this)
        return;
    const std::vector<TktTokenItem> items = Snapshot(Src);
    // Declared before the lock and so destroyed after it: the bracket closes, and OnChange can
    // fire, when this method has already released its lock. The other methods with a bracket keep
    // the same order.
    TUpdateBracket bracket(*this);
    TLocked own(*this);
    Clear();
    for (const TktTokenItem& item : items)
        StoreCopy(item, true);
    Changed();
}

// With T1 here and T1 and T2 in Src, only T2 is added, with RowID 0, and T1 keeps its value. If
// nothing is added, Changed is not called.
void TktTokenData::Merge(const TktTokenData& Src) {
    if (&Src == this)
        return;
    const std::vector<TktTokenItem> items = Snapshot(Src);
    TUpdateBracket bracket(*this);
    TLocked own(*this);
    for (const TktTokenItem& item : items)
        if (!FData.contains(item.UID)) {
            StoreCopy(item, false);
            Changed();
        }
}

// An overwritten item keeps its own RowID and registrations. Changed is called even when no value
// differs.
void TktTokenData::RollUp(const TktTokenData& Src) {
    if (&Src == this)
        return;
    const std::vector<TktTokenItem> items = Snapshot(Src);
    TUpdateBracket bracket(*this);
    TLocked own(*this);
    for (const TktTokenItem& item : items)
        StoreCopy(item, false);
    Changed();
}

void TktTokenData::AddUpdate(const TktTokenItem& TokenItem) {
    TUpdateBracket bracket(*this);
    TLocked own(*this);
    StoreCopy(TokenItem, false);
    Changed();
}

// An unknown UID is ignored. The item is freed, so pointers to it dangle; neither OnChange nor a
// resource mark follows.
void TktTokenData::DeleteItem(const std::u16string& UID) {
    TLocked own(*this);
    FData.erase(UID);
}

TktTokenItem* TktTokenData::FindTokenItem(const std::u16string& UID) {
    const auto it = FData.find(UID);
    return it == FData.end() ? nullptr : it->second.get();
}

// The map is ordered by UID, so this is a linear search. Zero is the RowID of items not stored
// yet, which several can share, so it identifies none.
TktTokenItem* TktTokenData::FindTokenItem(int64_t RowID) {
    if (RowID == 0)
        return nullptr;
    TLocked own(*this);
    for (const auto& [uid, item] : FData)
        if (item->RowID == RowID)
            return item.get();
    return nullptr;
}

void TktTokenData::StartPresentationTime() {
    TLocked own(*this);
    // Read once so that all tokens count from the same instant.
    const TDateTime now = ServiceClock().GetNow();
    for (const auto& [uid, item] : FData)
        item->StartTime = now;
}

// The caller holds the lock. An equal value marks nothing: a clock formatted "hh:nn" can be
// evaluated every second, yet marks its resources only when the minute changes.
bool TktTokenData::SetTokenValue(TktTokenItem& Item, const std::u16string& Value) {
    if (Item.Value == Value)
        return false;
    Item.Value = Value;
    for (const auto& resource : Item.ResourceSet)
        FChangeSet.insert(resource);
    return true;
}

// False covers both an unknown UID and an unchanged value; in either case Changed is not called.
bool TktTokenData::UpdateTokenValue(const std::u16string& UID, const std::u16string& Value) {
    TUpdateBracket bracket(*this);
    TLocked own(*this);
    TktTokenItem* item = FindTokenItem(UID);
    if (!item || !SetTokenValue(*item, Value))
        return false;
    Changed();
    return true;
}

// FOnChange is reached by two routes: directly from here when DoUpdateAction returns true, and
// through DoUpdate with the collected flags.
void TktTokenData::Changed() {
    if (DoUpdateAction(ChangedFlag) && FOnChange)
        FOnChange(*this);
}

void TktTokenData::DoUpdate(uint32_t Flags) {
    if (IsUpdateFlagSet(Flags, ChangedFlag) && FOnChange)
        FOnChange(*this);
}

std::u16string TktTokenData::FormatClockText(std::u16string_view Format, TDateTime T) const {
    uint16_t hour = 0, min = 0, sec = 0, msec = 0;
    DecodeTime(T, hour, min, sec, msec);
    // Hours on a 12-hour dial: 0 and 12 give 12, 15 gives 3.
    const int32_t h12 = hour % 12 == 0 ? 12 : hour % 12;
    std::u16string format(Format);
    // "hh" has to go before "h", or each of its letters would be replaced singly. At 15:07 "h:nn
    // am/pm" becomes "3:nn ampm", and FormatDateTime fills in the rest.
    ReplaceAll(format, u"hh", TwoDigits(h12, true));
    ReplaceAll(format, u"h", TwoDigits(h12, false));
    ReplaceAll(format, u"am/pm", u"ampm");
    return FormatDateTime(format, T, FFormatSettings);
}

// The caller holds the lock. Changes only mark resources in FChangeSet; OnChange is not raised.
// The countdown calls also update each item's Expired.
void TktTokenData::EvaluateRunningTokens() {
    TcrClock& clock = ServiceClock();
    const TDateTime now = clock.GetNow();
    for (const auto& [uid, item] : FData) {
        TktTokenItem& t = *item;
        std::u16string value;
        switch (t.TokenType) {
        // A typed-in value must survive; falling through to SetTokenValue would overwrite it with
        // an empty string.
        case TktTokenType::ttText:
            continue;
        case TktTokenType::ttClock:
            value = FormatClockText(t.Format, now);
            break;
        case TktTokenType::ttServiceStart:
            value = clock.GetCountDownStartTime(t.Format, t.StartTime, t.AllowOverRun, t.Expired);
            break;
        case TktTokenType::ttServiceEnd:
            value = clock.GetCountDownEndTime(t.Format, t.StartTime, t.AllowOverRun, t.Expired);
            break;
        case TktTokenType::ttServiceAuto:
            value = clock.GetCountDownAuto(t.Format, t.StartTime, t.AllowOverRun, t.Expired);
            break;
        case TktTokenType::ttSpecific:
            value = TcrClock::FormatDateDiff(t.Format, now, t.StartTime, t.TimeValue, true, t.AllowOverRun,
                                             t.Expired);
            break;
        // The target is StartTime plus the time of day in TimeValue, whose date is ignored. A
        // start at 10:00 and a TimeValue of 00:05 give 10:05, so a duration stays below 24 hours.
        case TktTokenType::ttTimer:
            value = TcrClock::FormatDateDiff(
                t.Format, now, t.StartTime,
                KTClock::FromMS(KTClock::ToMS(t.StartTime) + KTClock::TimeOfDayMS(t.TimeValue)), false,
                t.AllowOverRun, t.Expired);
            break;
        }
        SetTokenValue(t, value);
    }
}

bool TktTokenData::LoadFromTextData(const std::u16string& ResourceUID, TaeTextData* TextData) {
    if (!TextData)
        return false;
    TLocked own(*this);
    // Dropped from every item first, so that tokens no longer in the text stop marking this
    // resource.
    for (const auto& [uid, item] : FData)
        item->ResourceSet.erase(ResourceUID);
    bool stale = false;
    TextData->PopulateTokenGUIDs(ResourceUID, [&](TaeTextData*, const std::u16string& Resource,
                                                  const std::u16string& UID, const std::u16string& Text) {
        TktTokenItem* item = FindTokenItem(UID);
        if (!item)
            return false;
        item->ResourceSet.insert(Resource);
        const bool itemStale =
            FEditMode == TktTokenEditMode::temEdit ? Text != item->Name : Text != item->Value;
        stale = stale || itemStale;
        return itemStale;
    });
    return stale;
}

// Registers nothing. FLocalSet filters repeats while FLocalArray keeps the order: a text showing
// T2, a clock, T2 and T1 yields T2, T1. The result is true for any known token, so it can be true
// with an empty list.
bool TktTokenData::LoadFromTextData(const std::u16string& ResourceUID, TaeTextData* TextData,
                                    std::vector<std::u16string>& LocalTokens) {
    LocalTokens.clear();
    if (!TextData)
        return false;
    TLocked own(*this);
    FLocalSet.clear();
    FLocalArray.clear();
    bool any = false;
    TextData->PopulateTokenGUIDs(ResourceUID, [&](TaeTextData*, const std::u16string&,
                                                  const std::u16string& UID, const std::u16string&) {
        TktTokenItem* item = FindTokenItem(UID);
        if (!item)
            return false;
        any = true;
        if (item->TokenType == TktTokenType::ttText && FLocalSet.insert(UID).second)
            FLocalArray.push_back(UID);
        return true;
    });
    LocalTokens = FLocalArray;
    return any;
}

// The RTF is parsed before LoadFromTextData takes the lock, which keeps the locked stretch short.
bool TktTokenData::LoadFromRTF(const std::u16string& ResourceUID, std::u16string_view RTF) {
    TaeTextData text;
    TaeRTFParser().RTFToTextData(RTF, &text);
    return LoadFromTextData(ResourceUID, &text);
}

bool TktTokenData::LoadFromRTF(const std::u16string& ResourceUID, std::u16string_view RTF,
                               std::vector<std::u16string>& LocalTokens) {
    TaeTextData text;
    TaeRTFParser().RTFToTextData(RTF, &text);
    return LoadFromTextData(ResourceUID, &text, LocalTokens);
}

// All running tokens are evaluated, so a call for one resource can mark others, whose marks wait
// for their own call. Erasing both answers and clears: a second call returns false unless a value
// changed in between.
bool TktTokenData::CheckResourceChanged(const std::u16string& ResourceUID) {
    TLocked own(*this);
    EvaluateRunningTokens();
    return FChangeSet.erase(ResourceUID) > 0;
}

bool TktTokenData::MergeTokenTextData(const std::u16string& ResourceUID, TaeTextData* TextData) {
    if (!TextData)
        return false;
    TLocked own(*this);
    TaeTextDataRunDetailArray runs;
    TextData->GetAllRunDetails(runs);
    bool changed = false;
    const auto isTag = [](const TaeTextDataRunDetail& Run) {
        return Run.RunAttribPtr->ImmutableType == TaeTextRunImmutableType::itTagText;
    };
    // Runs are handled from last to first because a replacement can change the text length, which
    // would shift the offsets of everything behind it. The index is signed so that an empty list
    // starts at -1 and skips the loop.
    for (int64_t i = static_cast<int64_t>(runs.size()) - 1; i >= 0;) {
        if (!isTag(runs[i])) {
            --i;
            continue;
        }
        const int32_t last = runs[i].OffsetInTextData + runs[i].RunTextLength - 1;
        int64_t first = i;
        // One span can consist of several runs, which share an ImmutableGUID. Neighbouring spans
        // with different GUIDs stay separate.
        while (first > 0 && isTag(runs[first - 1]) &&
               runs[first - 1].RunAttribPtr->ImmutableGUID == runs[i].RunAttribPtr->ImmutableGUID)
            --first;
        const int32_t start = runs[first].OffsetInTextData;
        const std::u16string tag = runs[i].RunAttribPtr->TagGUID;
        // Without a tag no token can be looked up, so the span becomes ordinary text and keeps its
        // wording.
        if (tag.empty()) {
            TextData->SetSpanImmutable(start, last - start + 1, TaeTextRunImmutableType::itNone, u"");
            changed = true;
        } else {
            std::u16string newText;
            bool keepImmutable = true;
            bool asCaption = FEditMode != TktTokenEditMode::temDisplay;
            if (const TktTokenItem* item = FindTokenItem(tag)) {
                // In temHybrid a typed token with a value is written without immutability and so
                // becomes plain text; running tokens and empty typed ones show their name there.
                const bool showValue = FEditMode == TktTokenEditMode::temDisplay ||
                                       (FEditMode == TktTokenEditMode::temHybrid &&
                                        item->TokenType == TktTokenType::ttText && !item->Value.empty());
                if (showValue) {
                    newText = item->Value;
                    asCaption = false;
                    keepImmutable = FEditMode != TktTokenEditMode::temHybrid;
                } else {
                    newText = item->Name;
                }
            }
            // An unknown token, an empty value or an empty name all end up here; the space leaves
            // a character to carry the tag.
            if (newText.empty())
                newText = u" ";
            if (TextData->ReplaceImmutableTag(start, last - start + 1, newText, tag, asCaption,
                                              keepImmutable))
                changed = true;
        }
        i = first - 1;
    }
    // The text now holds the current values, so the mark is settled. Running tokens are not
    // evaluated here; their values date from the last CheckResourceChanged.
    FChangeSet.erase(ResourceUID);
    return changed;
}

// In the other modes running tokens show their names, which do not tick. The answer depends on the
// registrations made by LoadFromTextData.
bool TktTokenData::WantAnimation(const std::u16string& ResourceUID) {
    if (FEditMode != TktTokenEditMode::temDisplay)
        return false;
    TLocked own(*this);
    for (const auto& [uid, item] : FData)
        if (IsRunning(item->TokenType) && item->ResourceSet.contains(ResourceUID))
            return true;
    return false;
}
