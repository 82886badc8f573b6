#include "base/core/KT.Format.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/elements/CR.StyleSections.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideUndoRecords.h"
#include "presentation/show/CR.TransitionHandle.h"
#include "presentation/show/CR.UndoValues.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

const std::u16string RevisionKey = u"$revision$";
const std::u16string ChangedKey = u"@changed";
const std::u16string MofChangedKey = u"@mofChanged";

bool IsRevision(const std::u16string& FieldName) {
    return FieldName.size() == RevisionKey.size() &&
           std::equal(FieldName.begin(), FieldName.end(), RevisionKey.begin(),
                      [](char16_t a, char16_t b) { return std::tolower(a) == std::tolower(b); });
}

bool IsTransitionSection(const std::u16string& Section) {
    return Section.starts_with(u"TransitionIn");
}

int64_t VariantInt(const TVariant& V) {
    switch (V.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varInt64:
        return V.VInt();
    case varDouble:
        return static_cast<int64_t>(V.VDouble());
    default:
        return 0;
    }
}

// The update brackets of a style change: controller, presentation and slide, closed in reverse.
class TStyleBrackets {
public:
    explicit TStyleBrackets(TktSlide& Slide) : FPresentation(Slide.Presentation()) {
        if (FPresentation) {
            FPresentation->Lock();
            FController = FPresentation->ShowController();
        }
        if (FController)
            FControllerBracket.emplace(*FController);
        if (FPresentation)
            FPresentationBracket.emplace(*FPresentation);
        FSlideBracket.emplace(Slide);
    }
    ~TStyleBrackets() {
        FSlideBracket.reset();
        FPresentationBracket.reset();
        FControllerBracket.reset();
        if (FPresentation)
            FPresentation->UnLock();
    }
    TStyleBrackets(const TStyleBrackets&) = delete;
    TStyleBrackets& operator=(const TStyleBrackets&) = delete;

private:
    TktPresentation* FPresentation;
    TktShowController* FController = nullptr;
    std::optional<TUpdateBracket> FControllerBracket, FPresentationBracket, FSlideBracket;
};

} // namespace

TktPropertySet* TktSlide::OwnSection(const std::u16string& Section, bool Create) {
    TktPropertyValue* field = Create ? FStyleProperties->Field(Section, true, TktFieldType::PropSet)
                                     : FStyleProperties->Field(Section);
    return field ? field->GetPropSet() : nullptr;
}

bool TktSlide::HasOwnValue(const std::u16string& Section, const std::u16string& FieldName) const {
    return FStyleProperties->Contains(Section, FieldName);
}

void TktSlide::StampRevision(const std::u16string& Section) {
    OwnSection(Section, true)->SetPropertyValue(RevisionKey, TktFieldType::Int64, NextStyleRevision());
}

std::u16string TktSlide::TransitionUID(const std::u16string& Section) {
    const TVariant uid = GetStylePropertyValue(Section, u"UID");
    return uid.VarType() == varUString ? uid.VUString() : std::u16string();
}

TVariant TktSlide::GetStylePropertyValue(const std::u16string& Section, const std::u16string& FieldName) {
    const bool revision = IsRevision(FieldName);
    int64_t maximum = 1;
    if (HasOwnValue(Section, revision ? RevisionKey : FieldName)) {
        const TVariant own =
            FStyleProperties->GetPropertyValue(Section, revision ? RevisionKey : FieldName, TVariant());
        if (!revision)
            return own;
        maximum = VariantInt(own);
    }
    if (FMasterSlide) {
        if (IsTransitionSection(Section) && FieldName.starts_with(u"Value-") &&
            TransitionUID(Section) != FMasterSlide->TransitionUID(Section))
            return GetStyleFromDefaults(Section, FieldName);
        const TVariant inherited = FMasterSlide->GetStylePropertyValue(Section, FieldName);
        return revision ? TVariant(std::max(maximum, VariantInt(inherited))) : inherited;
    }
    return revision ? TVariant(maximum) : GetStyleFromDefaults(Section, FieldName);
}

TVariant TktSlide::GetStyleFromDefaults(const std::u16string& Section, const std::u16string& FieldName) {
    if (IsTransitionSection(Section) && FieldName == u"AlwaysReset") {
        TktPresentation* presentation = Presentation();
        TktPresentation* top = presentation ? presentation->TopPresentation() : nullptr;
        const TPresentationKind kind = top ? top->PresentationType() : TPresentationKind::None;
        return TVariant(kind != TPresentationKind::Presentation &&
                        kind != TPresentationKind::PresentationTheme);
    }
    return PresentationDefaults().GetPropertyValue(Section, FieldName, TVariant());
}

bool TktSlide::SetStylePropertyValue(const std::u16string& Section, const std::u16string& FieldName,
                                     TktFieldType FieldType, const TVariant& Value) {
    TStyleBrackets brackets(*this);
    TktPresentation* presentation = Presentation();
    const bool revision = IsRevision(FieldName);
    if (!revision) {
        BeginUndo(false, u"sl-setpropval", u"Slide Property Change");
        TScopeExit end([this] { EndUndo(); });
        if (auto action =
                NewSlideAction(TSlideUndoRecords::TStylePropChange::Name, u"Style Property Change")) {
            const bool existed = HasOwnValue(Section, FieldName);
            TSlideUndoRecords::TStylePropChange::Record(
                *action, Section, FieldName, FieldType, Value, existed,
                existed ? FStyleProperties->GetPropertyValue(Section, FieldName, TVariant()) : TVariant());
        }
    }
    const bool checkChange = !revision && !(presentation && presentation->Loading());
    if (checkChange)
        SaveThemeIfNeeded();
    StampRevision(Section);
    if (revision) {
        for (int32_t i = 0; i < FElementList->Count(); ++i)
            FElementList->Get(i)->SetPreparedFlag(false);
        return false;
    }
    Changed();
    if (IsTransitionSection(Section) && FieldName == u"UID") {
        const std::u16string current = TransitionUID(Section);
        if (Value.VarType() != varUString || current != Value.VUString())
            ClearTransitionValues(Section);
    }
    TktPropertySet* section = OwnSection(Section, true);
    section->Remove(FieldName);
    bool stored = false;
    if (FMasterSlide && IsTransitionSection(Section) && FieldName.starts_with(u"Value-") &&
        TransitionUID(Section) != FMasterSlide->TransitionUID(Section)) {
        stored = section->SetPropertyValue(FieldName, FieldType, Value);
    } else {
        const TVariant inherited = GetStylePropertyValue(Section, FieldName);
        if ((presentation && presentation->ForceStyles()) || !StyleValuesEqual(inherited, Value))
            stored = section->SetPropertyValue(FieldName, FieldType, Value);
    }
    if (checkChange)
        CheckForChange(Section);
    return stored;
}

int32_t TktSlide::GetStylePropertySetLevel(const std::u16string& Section) {
    int32_t own = 0;
    TktPresentation* presentation = Presentation();
    TktPropertySet* section = OwnSection(Section, false);
    if (section && section->Contains(ChangedKey) &&
        (!(presentation && presentation->IsTheme()) || FIsModifiedTheme))
        own = Level();
    return FMasterSlide ? own | FMasterSlide->GetStylePropertySetLevel(Section) : own;
}

void TktSlide::CheckForChange(const std::u16string& Section) {
    if (IsUpdating()) {
        // Once per section, however often it is written inside the bracket.
        if (std::find(FCheckForChangeSections.begin(), FCheckForChangeSections.end(), Section) ==
            FCheckForChangeSections.end())
            FCheckForChangeSections.push_back(Section);
        return;
    }
    if (auto found = std::find(FCheckForChangeSections.begin(), FCheckForChangeSections.end(), Section);
        found != FCheckForChangeSections.end())
        FCheckForChangeSections.erase(found);
    TktPropertySet* section = OwnSection(Section, true);
    bool changed;
    TktPresentation* presentation = Presentation();
    if (presentation && presentation->IsThemeType()) {
        TktSlide* backup = GetBackupSlide();
        changed = !backup || !SectionsEqual(*FStyleProperties, backup->StyleProperties(), Section);
    } else {
        changed = !FMasterSlide || !SectionIsEmpty(*FStyleProperties, Section);
    }
    if (changed)
        section->SetPropertyValue(ChangedKey, TktFieldType::Boolean, true);
    else
        section->Remove(ChangedKey);
}

void TktSlide::ClearChangedFlag() {
    TScopedLock<TktSlide> lock(*this);
    for (auto& key : PropertyKeys(*FStyleProperties))
        if (TktPropertySet* section = OwnSection(key, false)) {
            section->Remove(ChangedKey);
            section->Remove(MofChangedKey);
        }
}

void TktSlide::ApplyStyleProperties(const std::u16string& Section, TktSlide* FromSlide) {
    TktPropertySet* from = FromSlide->OwnSection(Section, false);
    if (!from)
        return;
    TStyleBrackets brackets(*this);
    TktPresentation* presentation = Presentation();
    if (!(presentation && presentation->Loading()))
        SaveThemeIfNeeded();
    LogSectionProperties(Section, true);
    if (Section == u"TransitionIn" && TransitionUID(Section) != FromSlide->TransitionUID(Section))
        ClearTransitionValues(Section);
    OwnSection(Section, true)->Merge(from, true);
    StampRevision(Section);
    CheckForChange(Section);
    LogSectionProperties(Section, false);
    Changed();
}

void TktSlide::ResetStyleProperties(const std::u16string& Section) {
    TStyleBrackets brackets(*this);
    TktPresentation* presentation = Presentation();
    TktSlide* backup = GetBackupSlide();
    if (presentation && presentation->IsThemeEdit() && !backup)
        return;
    LogSectionProperties(Section, true);
    FStyleProperties->Remove(Section);
    if (backup)
        if (TktPropertySet* saved = backup->OwnSection(Section, false))
            OwnSection(Section, true)->Assign(saved);
    StampRevision(Section);
    LogSectionProperties(Section, false);
    Changed();
}

void TktSlide::ClearTransitionValues(const std::u16string& Section) {
    TktPropertySet* section = OwnSection(Section, false);
    if (!section)
        return;
    TStyleBrackets brackets(*this);
    for (auto& key : PropertyKeys(*section))
        if (key.starts_with(u"Value-"))
            section->Remove(key);
    StampRevision(Section);
    Changed();
}

void TktSlide::CollectTransitionValues(TktPropertySet& Values, const std::u16string& TransitionUID,
                                       const std::u16string& Section) {
    if (TktPropertySet* section = OwnSection(Section, false))
        for (auto& key : PropertyKeys(*section)) {
            if (!key.starts_with(u"Value-"))
                continue;
            const std::u16string name = key.substr(6);
            if (Values.Contains(name))
                continue;
            TktPropertyValue* field = section->Field(key);
            Values.Field(name, true, field->FieldType())->Assign(*field);
        }
    if (FMasterSlide && FMasterSlide->TransitionUID(Section) == TransitionUID)
        FMasterSlide->CollectTransitionValues(Values, TransitionUID, Section);
}

std::unique_ptr<TktPropertySet>
TktSlide::CreateTransitionValues(TktPresentationsTransitionHandle& TransitionHandle,
                                 const std::u16string& Section) {
    auto values = std::make_unique<TktPropertySet>();
    CollectTransitionValues(*values, TransitionUID(Section), Section);
    for (int32_t i = 0;; ++i) {
        TktPropertyValue* entry = TransitionHandle.PropertySet().Field(Format(u"inputs.%.2d", {i}));
        TktPropertySet* input = entry ? entry->GetPropSet() : nullptr;
        if (!input)
            break;
        if (!input->Contains(u"fieldname") || !input->Contains(u"fieldtype") ||
            !input->Contains(u"defaultvalue") || !input->Contains(u"displayname"))
            continue;
        const TVariant name = input->GetPropertyValue(u"fieldname", TVariant(u""));
        const int64_t type = VariantInt(input->GetPropertyValue(u"fieldtype", TVariant(0)));
        if (name.VarType() != varUString || values->Contains(name.VUString()) || type < 0 ||
            type > static_cast<int64_t>(TktFieldType::Matrix))
            continue;
        // A float2 has no field of its own: its default ("1,0") is kept as the text it is.
        const auto stored = static_cast<TktFieldType>(type) == TktFieldType::Float2
                                ? TktFieldType::Str
                                : static_cast<TktFieldType>(type);
        values->SetPropertyValue(name.VUString(), stored,
                                 input->GetPropertyValue(u"defaultvalue", TVariant()));
    }
    return values;
}

TktSlideAdvanceType TktSlide::GetEffectiveSlideAdvanceAction() {
    const int64_t action = VariantInt(GetStylePropertyValue(u"SlideAdvance", u"Action"));
    return action >= 0 && action <= 2 ? static_cast<TktSlideAdvanceType>(action)
                                      : TktSlideAdvanceType::saClick;
}

void TktSlide::CalculateProgress() {
    const TktSlideAdvanceType action = GetEffectiveSlideAdvanceAction();
    // Elements report no playback of their own yet: their longest duration is 0.
    const int64_t longest = 0, longestProgress = 0;
    int64_t duration = longest, progress = longestProgress;
    if (action != TktSlideAdvanceType::saClick) {
        const int64_t transition =
            TransitionUID(u"TransitionIn").empty()
                ? 0
                : VariantInt(GetStylePropertyValue(u"TransitionIn", u"Duration")) * 10000;
        const int64_t delay = VariantInt(GetStylePropertyValue(u"SlideAdvance", u"Delay")) * 10000;
        progress = FStopwatchProgress;
        duration = action == TktSlideAdvanceType::saAuto ? std::max(transition, delay)
                                                         : std::max(longest, transition) + delay;
    }
    FDuration = duration;
    FProgress = FWantGotoStart ? 0 : progress;
    if (FProgress < FDuration && FWaitingForUserAction)
        FWaitingForUserAction = false;
}

bool TktSlide::Looping() {
    const TVariant value = GetStylePropertyValue(u"SlideAdvance", u"Looping");
    return value.VarType() == varBoolean && value.VBoolean();
}

void TktSlide::SetLooping(bool Value) {
    SetStylePropertyValue(u"SlideAdvance", u"Looping", TktFieldType::Boolean, Value);
}

int32_t TktSlide::Level() {
    TktPresentation* presentation = Presentation();
    if (!presentation || !presentation->IsThemeEdit())
        return 1;
    if (presentation->IsGlobal())
        return 8;
    return Fuid == u"MASTER" ? 4 : 2;
}

bool TktSlide::IsDefault() {
    if (FHidden)
        return false;
    for (auto& key : PropertyKeys(*FStyleProperties))
        if (TktPropertySet* section = OwnSection(key, false); section && section->Contains(ChangedKey))
            return false;
    return true;
}
