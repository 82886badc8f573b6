// The element's style chain: own values, master elements, the global theme and the defaults;
// writes with undo and revisions, change marks, copying and resetting sections.
#include "base/core/KT.Exceptions.h"
#include "base/undo/KT.UndoStack.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.PresentationsUndo.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/elements/CR.StyleSections.h"
#include "presentation/elements/CR.TextStyleTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

namespace {

using EST = TktSlideElementStyleType;

// Bookkeeping fields sit in a section beside its style values: the revision stamp, the change
// mark, and a forced mark that RunSectionCheck puts above its own comparison.
const std::u16string RevisionKey = u"$revision$";
const std::u16string ChangedKey = u"@changed";
const std::u16string MofChangedKey = u"@mofChanged";
const std::u16string ElementSection = u"Element";
const std::u16string HiddenField = u"Hidden";
const std::u16string TextStylePrefix = u"Text_Style_";
const std::u16string UndoTagKey = u"se-undo-action";

// Master chains and theme look-ups are short; a chain that loops back ends here.
constexpr int32_t MaxStyleDepth = 64;

bool EqualsNoCase(const std::u16string& A, const std::u16string& B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char16_t a, char16_t b) {
               // Folds case for ASCII and compares other characters exactly. The range test also
               // keeps values away from std::tolower for which it is not defined.
               return a < 128 && b < 128 ? std::tolower(a) == std::tolower(b) : a == b;
           });
}

bool IsRevision(const std::u16string& Field) {
    return EqualsNoCase(Field, RevisionKey);
}

// Reads the variant through the accessor for its stored type. Fractions are cut toward zero, so
// 2.9 gives 2, and empty, null and string values give 0, so a missing revision loses against a
// real one.
int64_t AsInt64(const TVariant& V) {
    switch (V.VarType()) {
    case varDouble:
    case varDate:
        return static_cast<int64_t>(V.VDouble());
    case varSingle:
        return static_cast<int64_t>(V.VSingle());
    case varByte:
    case varWord:
    case varLongWord:
    case varUInt64:
        return static_cast<int64_t>(V.VUInt());
    case varBoolean:
        return V.VBoolean() ? 1 : 0;
    case varEmpty:
    case varNull:
    case varUString:
        return 0;
    default:
        return V.VInt();
    }
}

bool AsBool(const TVariant& V) {
    // Other types go through AsInt64 first, so a stored 0.5 reads as false.
    return V.VarType() == varBoolean ? V.VBoolean() : AsInt64(V) != 0;
}

// The six style types that follow a master or theme element of the same style type.
bool IsContentStyleType(EST Type) {
    switch (Type) {
    case EST::estPresentation:
    case EST::estSong:
    case EST::estScripture:
    case EST::estTitle:
    case EST::estSubTitle:
    case EST::estCopyright:
        return true;
    default:
        return false;
    }
}

// Style types that fall back to the theme slide's default element.
bool TakesDefaultElement(EST Type) {
    switch (Type) {
    case EST::estText:
    case EST::estFoldBackNextItem:
    case EST::estFoldBackClock:
    case EST::estFoldBackSI:
        return true;
    default:
        return IsContentStyleType(Type);
    }
}

// The suffix is appended to a section name: Text_Format for a song becomes Text_Format_Song. Null
// means that the type has no defaults of its own.
const char16_t* StyleTypeSuffix(EST Type) {
    switch (Type) {
    case EST::estPresentation:
        return u"_Presentation";
    case EST::estSong:
        return u"_Song";
    case EST::estScripture:
        return u"_Scripture";
    case EST::estTitle:
        return u"_Title";
    case EST::estSubTitle:
        return u"_SubTitle";
    case EST::estCopyright:
        return u"_Copyright";
    case EST::estFoldBack:
        return u"_FoldBack_Target";
    case EST::estFoldBackNextItem:
        return u"_FoldBack_NextItem";
    case EST::estFoldBackClock:
        return u"_FoldBack_Clock";
    case EST::estNurseryAlert:
        return u"_Nursery_Alert";
    case EST::estMessageAlert:
        return u"_Message_Alert";
    case EST::estFoldBackSI:
        return u"_FoldBack_SI";
    default:
        return nullptr;
    }
}

// The theme slide whose elements a style type follows.
const char16_t* ThemeSlideFor(EST Type) {
    switch (Type) {
    case EST::estPresentation:
    case EST::estTitle:
    case EST::estSubTitle:
        return u"PRESENTATION";
    case EST::estSong:
    case EST::estCopyright:
        return u"SONG";
    case EST::estScripture:
        return u"SCRIPTURE";
    default:
        return u"MASTER";
    }
}

// The parent of a template text style: 0 for every style of the table but 0 itself.
int32_t ParentTextStyle(const std::u16string& Section) {
    if (!Section.starts_with(TextStylePrefix))
        return -1;
    std::string digits;
    // Non-ASCII characters become '?', so that narrowing cannot turn one into a digit.
    for (char16_t c : Section.substr(TextStylePrefix.size()))
        digits.push_back(c < 128 ? static_cast<char>(c) : '?');
    int32_t n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // from_chars stops at the first character that is no digit, so the end test is what refuses a
    // suffix such as 12a; it is then treated as style 0.
    if (ec != std::errc() || end != digits.data() + digits.size())
        n = 0;
    return TextStyleIndex(n) > 0 ? 0 : -1;
}

TktSlideElement* FirstOfStyleType(TktSlideElementList& List, EST Type) {
    return List.FindByStyleType(Type);
}

} // namespace

// ---- reading ----

TktPropertySet* TktSlideElement::OwnSection(const std::u16string& Section, bool Create) const {
    // Without Create, a missing section gives null. The returned set belongs to FStyleProperties
    // and is no copy, so writing to it changes the element.
    TktPropertyValue* field = Create ? FStyleProperties->Field(Section, true, TktFieldType::PropSet)
                                     : FStyleProperties->Field(Section);
    return field && field->FieldType() == TktFieldType::PropSet ? field->GetPropSet() : nullptr;
}

// A missing stamp gives 0 here, whereas OwnStyleValue reports a revision of at least 1.
int64_t TktSlideElement::OwnSectionRevision(const std::u16string& Section) const {
    TktPropertySet* section = OwnSection(Section, false);
    return section && section->Contains(RevisionKey)
               ? AsInt64(section->GetPropertyValue(RevisionKey, TVariant()))
               : 0;
}

TktSlideElement* TktSlideElement::ResolveMasterElement(int32_t Kind, bool MatchType) const {
    TktSlideElement* master = FMasterElement;
    // Kind 2 takes the master as it is. Kind 0 wants it on the host's current master slide, kind 1
    // in a presentation with the key of that slide's presentation. A master that fails the test
    // counts as none.
    if (Kind != 2 && master) {
        IktElementHost* host = Host();
        TktSlideElementList* masterSlide = host ? host->MasterSlideElements() : nullptr;
        // Null comes back from this branch alone. Elsewhere a missing master yields the element
        // itself, which is why callers compare the result with this.
        if (!masterSlide)
            return nullptr;
        if (Kind == 0) {
            if (master->Owner() != masterSlide)
                master = nullptr;
        } else if (Kind == 1) {
            IktElementHost* masterHost = master->Host();
            if (!masterHost || masterHost->PresentationKey() != host->MasterSlidePresentationKey())
                master = nullptr;
        } else {
            master = nullptr;
        }
    }
    auto* self = const_cast<TktSlideElement*>(this);
    if (!master)
        return self;
    if (!MatchType || master->UID() == Fuid)
        return master;
    // With MatchType, a master of another uid is still accepted if both have the same content
    // style type, such as two song elements.
    return IsContentStyleType(ElementStyleType()) && master->ElementStyleType() == ElementStyleType() ? master
                                                                                                      : self;
}

TVariant TktSlideElement::GetStylePropertyValue(const std::u16string& Section, const std::u16string& Field,
                                                const TVariant& Default) const {
    if (!FOwner)
        throw EKTException(u"Cannot get properties from a slide element with no owner.");
    // Default steps in when the whole chain gave an empty value; a stored false or 0 is a value
    // and is returned.
    TVariant value = StyleValue(Section, Field, 0);
    return value.IsEmpty() ? Default : value;
}

TVariant TktSlideElement::StyleValue(const std::u16string& Section, const std::u16string& Field,
                                     int32_t Depth) const {
    if (Depth >= MaxStyleDepth || !FOwner)
        return {};
    // The nearest source wins: own values and masters, then the theme, then the parent text style.
    TVariant value = OwnStyleValue(Section, Field, Depth + 1);
    if (value.IsEmpty())
        value = ThemeStyleValue(Section, Field, Depth + 1);
    const int32_t parent = ParentTextStyle(Section);
    if (parent >= 0) {
        const std::u16string parentSection = TextStyleSectionName(parent);
        if (value.IsEmpty()) {
            const std::u16string number = Section.substr(TextStylePrefix.size());
            // These styles and elements take the parent style straight from the theme and pass
            // over parent values set on the element or its masters.
            if (number == u"400" || number == u"401" || number == u"402" || Fuid == u"FOLDBACK_TARGET" ||
                Fuid == u"ALT_TARGET")
                value = ThemeStyleValue(parentSection, Field, Depth + 1);
            else
                value = StyleValue(parentSection, Field, Depth + 1);
        } else if (IsRevision(Field)) {
            // A style depends on its parent too, so the newer revision counts: 12 here and 15 in
            // the parent give 15. Without this a change to the parent would not show in the
            // style's revision.
            value = TVariant(std::max(AsInt64(value), AsInt64(StyleValue(parentSection, Field, Depth + 1))));
        }
    }
    return value;
}

TVariant TktSlideElement::GetOwnStylePropertyValue(const std::u16string& Section,
                                                   const std::u16string& Field) const {
    return OwnStyleValue(Section, Field, 0);
}

TVariant TktSlideElement::OwnStyleValue(const std::u16string& Section, const std::u16string& Field,
                                        int32_t Depth) const {
    const bool revision = IsRevision(Field);
    // Revisions start from 1 and do not stop at the first hit as other fields do. The highest one
    // along the master chain is returned, so a write to a master also raises the revision of its
    // followers.
    int64_t rev = 1;
    if (FStyleProperties->Contains(Section, revision ? RevisionKey : Field)) {
        const TVariant own =
            FStyleProperties->GetPropertyValue(Section, revision ? RevisionKey : Field, TVariant());
        if (!revision)
            return own;
        rev = std::max<int64_t>(rev, AsInt64(own));
    }
    if (Depth >= MaxStyleDepth)
        return revision ? TVariant(rev) : TVariant();
    const TktSlideElement* master = ResolveMasterElement(2, false);
    // Type defaults are tried before a master of another style type, whose values would otherwise
    // hide them. With a master of the same type, the question is passed on to that master first.
    if (!revision && (master == this || master->ElementStyleType() != ElementStyleType())) {
        TVariant def;
        if (GetStyleTypeDefault(Section, Field, def))
            return def;
    }
    const bool hidden = Section == ElementSection && Field == HiddenField;
    if (hidden && master->UID() != Fuid)
        master = this; // visibility follows only a master of the same uid
    if (master != this) {
        IktElementHost* host = Host();
        if (hidden && host && host->MasterSlideElements() && !HasMasterElement(0, true) &&
            master->UID() == Fuid)
            return TVariant(true); // follows a same-uid element off its master slide: hidden
        // Recurses into OwnStyleValue, not StyleValue, so masters do not consult the theme for
        // themselves. StyleValue does that once, for the element where the look-up began, after
        // its masters gave nothing.
        const TVariant inherited = master->OwnStyleValue(Section, Field, Depth + 1);
        if (!revision)
            return inherited;
        rev = std::max(rev, AsInt64(inherited));
    }
    return revision ? TVariant(rev) : TVariant();
}

bool TktSlideElement::GetStyleTypeDefault(const std::u16string& Section, const std::u16string& Field,
                                          TVariant& Value) const {
    IktElementHost* host = Host();
    if (!FOwner || !host || host->PresentationUID() != u"GLOBAL")
        return false;
    // Other sections have no variant for a style type, so the caller goes on to the master.
    if (!EqualsNoCase(Section, u"Text_Margins") && !EqualsNoCase(Section, u"Text_Format") &&
        !EqualsNoCase(Section, u"Text_Layout"))
        return false;
    const char16_t* suffix = StyleTypeSuffix(ElementStyleType());
    if (!suffix)
        return false;
    Value = host->DefaultStyleValue(Section + suffix, Field);
    // Value may have been set to empty by now, so the caller may use it only when the result is
    // true.
    return !Value.IsEmpty();
}

TVariant TktSlideElement::GetThemeStylePropertyValue(const std::u16string& Section,
                                                     const std::u16string& Field) const {
    return ThemeStyleValue(Section, Field, 0);
}

TVariant TktSlideElement::ThemeStyleValue(const std::u16string& Section, const std::u16string& Field,
                                          int32_t Depth) const {
    if (IsRevision(Field))
        return {};
    IktElementHost* host = Host();
    // Inside GLOBAL the theme slides are skipped and the defaults answer directly, as they do when
    // the depth is used up.
    if (host && host->PresentationUID() != u"GLOBAL" && Depth < MaxStyleDepth) {
        const EST type = ElementStyleType();
        auto candidateOn = [&](TktSlideElementList* slide) -> TktSlideElement* {
            if (!slide)
                return nullptr;
            // A content type first looks for its own type, a song for the song element. If there
            // is none, or it is this very element, the slide's default element stands in.
            TktSlideElement* candidate = IsContentStyleType(type) ? FirstOfStyleType(*slide, type) : nullptr;
            if ((!candidate || candidate == this) && TakesDefaultElement(type))
                candidate = FirstOfStyleType(*slide, EST::estDefault);
            int32_t depth = 0;
            // A candidate from the element's own master chain has been asked already, and asking
            // it again could lead back here.
            for (const TktSlideElement* m = this; m && depth < MaxStyleDepth; m = m->FMasterElement, ++depth)
                if (m == candidate)
                    return nullptr; // this element or one of its masters
            return candidate;
        };
        const std::u16string slideUID = ThemeSlideFor(type);
        TktSlideElement* candidate = candidateOn(host->GlobalThemeSlideElements(slideUID));
        // MASTER is tried when the slide for the type gives no usable candidate, not when the
        // candidate has no value for the field.
        if (!candidate && slideUID != u"MASTER")
            candidate = candidateOn(host->GlobalThemeSlideElements(u"MASTER"));
        // The candidate answers with its own full chain, which itself ends at the defaults, so the
        // answer is returned even if it is empty.
        if (candidate)
            return candidate->StyleValue(Section, Field, Depth + 1);
    }
    return GetDefaultStylePropertyValue(Section, Field);
}

TVariant TktSlideElement::GetDefaultStylePropertyValue(const std::u16string& Section,
                                                       const std::u16string& Field) const {
    IktElementHost* host = Host();
    if (IsRevision(Field) || !host)
        return {};
    return host->DefaultStyleValue(Section, Field);
}

int32_t TktSlideElement::GetStylePropertySetLevel(const std::u16string& Section) const {
    return StyleSetLevel(Section, 0);
}

int32_t TktSlideElement::StyleSetLevel(const std::u16string& Section, int32_t Depth) const {
    IktElementHost* host = Host();
    int32_t level = 0;
    // Tests for the key, not its value, which is why RunSectionCheck removes the mark instead of
    // storing false. An unmodified theme adds no level here, though its masters are still asked.
    if (host && (!host->IsThemePresentation() || host->IsModifiedTheme()) &&
        FStyleProperties->Contains(Section, ChangedKey))
        level = host->SlideLevel();
    const TktSlideElement* master = ResolveMasterElement(2, false);
    if (master != this && Depth < MaxStyleDepth)
        level |= master->StyleSetLevel(Section, Depth + 1);
    return level;
}

bool TktSlideElement::IsDefaultText() const {
    int32_t changed = 0;
    for (const char16_t* section : {u"Element", u"Background", u"Foreground", u"Border", u"Shadow",
                                    u"Reflection", u"Text_Format", u"Text_Margins", u"Text_Layout"})
        changed |= GetStylePropertySetLevel(section);
    auto* text = dynamic_cast<TktTextResource*>(ForegroundResource());
    // Marks on the Text section are left out when there is a text resource and it is empty.
    if (!text || !text->Text().IsEmptyText())
        changed |= GetStylePropertySetLevel(u"Text");
    IktElementHost* host = Host();
    const int32_t level = host ? host->SlideLevel() : 1;
    // Only the bits of this slide's own level decide; changes made at other levels leave the text
    // default. If the level is 4, a combined 3 is still default and 6 is not.
    return changed == 0 || (changed & level) != level;
}

// ---- theme elements ----

TktSlideElement* TktSlideElement::FindThemeElement() const {
    IktElementHost* host = Host();
    TktSlideElementList* master = host ? host->MasterSlideElements() : nullptr;
    if (!master)
        return nullptr;
    const EST type = ElementStyleType();
    // Searches one slide from the closest match to the loosest: the same uid, the first element of
    // the same content type, then CONTENT if the caller allows it.
    auto search = [&](TktSlideElementList& slide, bool Content) -> TktSlideElement* {
        if (TktSlideElement* same = slide.FindByUID(Fuid))
            return same;
        if (IsContentStyleType(type))
            if (TktSlideElement* byType = FirstOfStyleType(slide, type))
                return byType;
        return Content ? slide.FindByUID(u"CONTENT") : nullptr;
    };
    if (TktSlideElement* found = search(*master, true))
        return found;
    const char16_t* slideUID = nullptr;
    switch (type) {
    case EST::estPresentation:
    case EST::estTitle:
    case EST::estSubTitle:
        slideUID = u"PRESENTATION";
        break;
    case EST::estSong:
    case EST::estCopyright:
        slideUID = u"SONG";
        break;
    case EST::estScripture:
        slideUID = u"SCRIPTURE";
        break;
    default:
        break;
    }
    // CONTENT is not accepted on this middle slide, since it would hide a match by uid or type on
    // the theme's MASTER, which is searched last. Types without a slide of their own go there
    // directly.
    if (slideUID)
        if (TktSlideElementList* slide = host->MasterThemeSlideElements(slideUID))
            if (TktSlideElement* found = search(*slide, false))
                return found;
    TktSlideElementList* themeMaster = host->MasterThemeSlideElements(u"MASTER");
    return themeMaster ? search(*themeMaster, true) : nullptr;
}

TktSlideElement* TktSlideElement::FindThemeBackupElement() const {
    IktElementHost* host = Host();
    if (!host)
        return nullptr;
    if (TktSlideElementList* backup = host->ThemeBackupSlideElements())
        if (TktSlideElement* found = backup->FindByUID(Fuid))
            return found;
    // The master slide serves as backup only if it is the presentation's own. Both look-ups go by
    // uid alone, with none of the looser matches of FindThemeElement.
    if (TktSlideElementList* master = host->MasterSlideElements())
        if (master == host->PresentationMasterSlideElements())
            return master->FindByUID(Fuid);
    return nullptr;
}

bool TktSlideElement::HasThemeBackup() const {
    IktElementHost* host = Host();
    // An unmodified theme reports a backup without looking for one.
    if (host && host->IsThemePresentation() && !host->IsModifiedTheme())
        return true;
    return FindThemeBackupElement() != nullptr;
}

// ---- undo logging ----

bool TktSlideElement::StyleUndoBegin(bool Append, const std::u16string& Tag, const std::u16string& Caption) {
    // Counted even when nothing is logged, so StyleUndoEnd has to follow whatever the result is.
    // StyleUndoAction makes no action at depth 0.
    ++FStyleUndoDepth;
    if (!FUndoStack || !UndoLogState().CanLogAction())
        return false;
    TktUndoSequenceInfo info;
    // With Append, the step joins the last sequence if that can still be extended and has the same
    // object and tag, so a run of like edits becomes one sequence.
    if (Append && FUndoStack->GetUndoSeqInfo(info) && info.CanExtend &&
        info.BeginSeqObjectID == FUndoObjectID && info.Tag == Tag)
        FUndoStack->ExtendLastEventSequence();
    else
        FUndoStack->BeginEventSequence(FUndoObjectID, Caption, Tag);
    return true;
}

void TktSlideElement::StyleUndoEnd() {
    // The log state is asked again here, so it has to match the state at StyleUndoBegin. Otherwise
    // a sequence would stay open, or one would be closed that was not begun.
    if (FUndoStack && UndoLogState().CanLogAction())
        FUndoStack->EndEventSequence();
    --FStyleUndoDepth;
}

std::shared_ptr<IktUndoActionPropSet> TktSlideElement::StyleUndoAction(const std::u16string& Tag,
                                                                       const std::u16string& Caption) {
    if (FStyleUndoDepth <= 0 || !FUndoStack || !UndoLogState().CanLogAction())
        return nullptr;
    auto action = NewSlideElementUndoAction(FUndoObjectID, Caption);
    // Pushed before it is filled: the tag and the caller's fields are added afterwards through the
    // shared pointer. A null result above tells the caller to skip that work.
    FUndoStack->Push(action);
    action->GetPropSet()->SetPropertyValue(UndoTagKey, TktFieldType::Str, TVariant(Tag));
    return action;
}

// Callers make their change between a call with true and one with false, which logs the section
// before and after it.
void TktSlideElement::LogSection(const std::u16string& Section, bool Before) {
    StyleUndoBegin(false, u"se-log-properties", u"(element log properties)");
    if (auto action = StyleUndoAction(u"se-log-properties", u"(element log properties)")) {
        action->GetPropSet()->SetPropertyValue(u"lp-before", TktFieldType::Boolean, TVariant(Before));
        action->GetPropSet()->SetPropertyValue(u"lp-section", TktFieldType::Str, TVariant(Section));
        // The snapshot is a separate set, filled by Assign; a missing section is logged as an
        // empty one.
        auto copy = std::make_unique<TktPropertySet>();
        if (TktPropertySet* own = OwnSection(Section, false))
            copy->Assign(own);
        action->GetObjectDictionary()[u"lp-section-obj"] = std::move(copy);
    }
    StyleUndoEnd();
}

// Records both rectangles and moves nothing. It has to run before SetPositionLow, while FDims
// still holds the old position.
void TktSlideElement::LogPositionLow(const TktElementDims& Before, const TktElementDims& After) {
    StyleUndoBegin(false, u"se-set-position-low", u"Element Position (low)");
    if (auto action = StyleUndoAction(u"se-set-position-low", u"Element Position (low)")) {
        SetUndoActionRect(*action, Before.X, Before.Y, Before.Width, Before.Height, u"pos-before-");
        SetUndoActionRect(*action, After.X, After.Y, After.Width, After.Height, u"pos-after-");
    }
    StyleUndoEnd();
}

// ---- writing ----

namespace {

// Model lock and the update brackets of controller, presentation and slide, in reverse on leave.
class TStyleWriteScope {
public:
    // The destructor also runs on early returns and exceptions, so a writer can leave without
    // keeping the lock. Without a host the scope does nothing.
    explicit TStyleWriteScope(IktElementHost* Host) : FHost(Host) {
        if (FHost) {
            FHost->LockShowController();
            FHost->BeginStyleUpdate();
        }
    }
    ~TStyleWriteScope() {
        if (FHost) {
            FHost->EndStyleUpdate();
            FHost->UnLockShowController();
        }
    }
    // A copy would end the update and release the lock a second time.
    TStyleWriteScope(const TStyleWriteScope&) = delete;
    TStyleWriteScope& operator=(const TStyleWriteScope&) = delete;

private:
    IktElementHost* FHost;
};

} // namespace

void TktSlideElement::StampSectionRevision(const std::u16string& Section) {
    // Creates the section if needed, so after a stamp it exists even when it holds no style value.
    OwnSection(Section, true)
        ->SetPropertyValue(RevisionKey, TktFieldType::Int64, TVariant(NextStyleRevision()));
}

bool TktSlideElement::SetStylePropertyValue(const std::u16string& Section, const std::u16string& Field,
                                            TktFieldType FieldType, const TVariant& Value) {
    return DoSetStylePropertyValue(Section, Field, FieldType, Value);
}

bool TktSlideElement::DoSetStylePropertyValue(const std::u16string& Section, const std::u16string& Field,
                                              TktFieldType FieldType, const TVariant& Value) {
    IktElementHost* host = Host();
    TStyleWriteScope scope(host);
    const bool revision = IsRevision(Field);
    if (!revision) {
        StyleUndoBegin(false, u"spc-stylepropchange", u"Style Property Change");
        if (auto action = StyleUndoAction(u"spc-stylepropchange", u"Style Property Change")) {
            TktPropertySet& set = *action->GetPropSet();
            // Has to be read before the value is removed below. The old value is logged only if
            // there was one, and this flag tells the two cases apart.
            const bool existed = FStyleProperties->Contains(Section, Field);
            set.SetPropertyValue(u"spc-styleprop-section", TktFieldType::Str, TVariant(Section));
            set.SetPropertyValue(u"spc-styleprop-field", TktFieldType::Str, TVariant(Field));
            set.SetPropertyValue(u"spc-styleprop-newvalue", FieldType, Value);
            set.SetPropertyValue(u"spc-styleprop-valueexisted", TktFieldType::Boolean, TVariant(existed));
            if (existed)
                set.SetPropertyValue(u"spc-styleprop-oldvalue", FieldType,
                                     FStyleProperties->GetPropertyValue(Section, Field, TVariant()));
        }
        StyleUndoEnd();
    }
    // Writes made while a presentation loads neither save the theme nor count as changes.
    const bool markChange = !revision && !(host && host->PresentationLoading());
    if (markChange && host)
        host->SaveThemeIfNeeded();
    TUpdateBracket bracket(*this);
    StampSectionRevision(Section);
    bool stored = false;
    // Writing the revision field just renews the stamp: the passed value is not used, and false is
    // returned because no style value was stored.
    if (revision) {
        UnPrepared();
        return false;
    }
    Changed();
    // The own value has to go first, or the look-up below would find it instead of what the
    // element would inherit.
    FStyleProperties->Remove(Section, Field);
    const TVariant inherited = FOwner ? StyleValue(Section, Field, 0) : TVariant();
    // A value equal to the inherited one is not stored, so the element keeps following its chain.
    // With 40 inherited, writing 40 stores nothing and returns false, while 44 is stored and
    // returns true. ForceStyles stores the value in both cases.
    if ((host && host->ForceStyles()) || !StyleValuesEqual(inherited, Value)) {
        OwnSection(Section, true)->SetPropertyValue(Field, FieldType, Value);
        stored = true;
    }
    if (markChange)
        CheckSectionChanged(Section);
    return stored;
}

// ---- change marks ----

void TktSlideElement::CheckSectionChanged(const std::u16string& Section) {
    // During an update the check is put off, and a section is queued once however many of its
    // fields are written.
    if (IsUpdating()) {
        if (std::find(FCheckForChangeSections.begin(), FCheckForChangeSections.end(), Section) ==
            FCheckForChangeSections.end())
            FCheckForChangeSections.push_back(Section);
        return;
    }
    std::erase(FCheckForChangeSections, Section);
    RunSectionCheck(Section);
}

void TktSlideElement::RunQueuedSectionChecks() {
    std::vector<std::u16string> sections;
    // Swapped out first, so a section queued while the checks run goes into the emptied member
    // list and does not disturb this loop.
    sections.swap(FCheckForChangeSections);
    for (const auto& section : sections)
        RunSectionCheck(section);
}

void TktSlideElement::RunSectionCheck(const std::u16string& Section) {
    // Without an own section there is nothing to mark, and returning avoids creating one just for
    // the check.
    TktPropertySet* own = OwnSection(Section, false);
    if (!own)
        return;
    IktElementHost* host = Host();
    const bool theme = host && host->IsThemePresentation();
    bool changed;
    // A mark forced by MarkSectionChanged outranks the comparison, except in a theme that is not
    // modified yet.
    if ((!theme || host->IsModifiedTheme()) && own->Contains(MofChangedKey) &&
        AsBool(own->GetPropertyValue(MofChangedKey, TVariant())))
        changed = true;
    else if (theme) {
        // A theme section counts as changed when it differs from the backup. With no backup, as
        // outside themes, it counts when it is not empty.
        TktSlideElement* backup = FindThemeBackupElement();
        changed = backup ? !SectionsEqual(*FStyleProperties, *backup->FStyleProperties, Section)
                         : !SectionIsEmpty(*FStyleProperties, Section);
    } else
        changed = !SectionIsEmpty(*FStyleProperties, Section);
    own = OwnSection(Section, true); // SectionsEqual may have made it
    if (changed)
        own->SetPropertyValue(ChangedKey, TktFieldType::Boolean, TVariant(true));
    else
        own->Remove(ChangedKey);
}

void TktSlideElement::MarkSectionChanged(const std::u16string& Section) {
    auto marks = [&](TktPropertySet* Own, const std::u16string& Key) {
        return Own && Own->Contains(Key) && AsBool(Own->GetPropertyValue(Key, TVariant()));
    };
    // Called on both sides of the change, so one action holds the old marks and the next one the
    // new. A missing section or key is logged as false.
    auto log = [&](bool Before) {
        StyleUndoBegin(false, u"se-setchangedproperties", u"Element Set Changed Properties");
        if (auto action = StyleUndoAction(u"se-setchangedproperties", u"Element Set Changed Properties")) {
            TktPropertySet* own = OwnSection(Section, false);
            TktPropertySet& set = *action->GetPropSet();
            set.SetPropertyValue(u"se-cp-field", TktFieldType::Str, TVariant(Section));
            set.SetPropertyValue(u"se-cp-before", TktFieldType::Boolean, TVariant(Before));
            set.SetPropertyValue(ChangedKey, TktFieldType::Boolean, TVariant(marks(own, ChangedKey)));
            set.SetPropertyValue(MofChangedKey, TktFieldType::Boolean, TVariant(marks(own, MofChangedKey)));
        }
        StyleUndoEnd();
    };
    log(true);
    TktPropertySet* own = OwnSection(Section, true);
    own->SetPropertyValue(ChangedKey, TktFieldType::Boolean, TVariant(true));
    // ChangedKey alone could be removed by the next RunSectionCheck if the section turned out
    // empty or equal to its backup; this second mark makes it stay.
    own->SetPropertyValue(MofChangedKey, TktFieldType::Boolean, TVariant(true));
    log(false);
}

void TktSlideElement::ForceChangedProperties(TktMasterOverrides ForceSet) {
    using F = TktMasterOverrideFlag;
    // An override counts when it is both asked for and in force on this element. Position and
    // layer order share the Element section.
    const TktMasterOverrides both = MasterOverrides() & ForceSet;
    auto has = [&](F Flag) { return (both & MasterOverrideBit(Flag)) != 0; };
    if (has(F::mofDims) || has(F::mofLayerOrder))
        MarkSectionChanged(u"Element");
    if (has(F::mofBackground))
        MarkSectionChanged(u"Background");
    if (has(F::mofForeground))
        MarkSectionChanged(u"Foreground");
    if (has(F::mofText))
        MarkSectionChanged(u"Text");
    if (has(F::mofShape))
        MarkSectionChanged(u"Shape");
}

void TktSlideElement::ClearChangedFlag() {
    IktElementHost* host = Host();
    if (host)
        host->LockSlide();
    // Clears the element's own marks; those of its masters remain and still count in
    // StyleSetLevel. Keys are removed inside the nested sets, so the dictionary being walked stays
    // intact.
    for (const auto& [key, value] : FStyleProperties->Dictionary())
        if (value->FieldType() == TktFieldType::PropSet) {
            value->GetPropSet()->Remove(ChangedKey);
            value->GetPropSet()->Remove(MofChangedKey);
        }
    if (host)
        host->UnLockSlide();
}

// ---- copying and resetting sections ----

void TktSlideElement::CopyTextFrom(TktSlideElement& From) {
    // Text is copied when the source overrides it; text that the source merely inherits is left
    // alone, as are theme and static sources.
    if (!From.IsMasterOverride(TktMasterOverrideFlag::mofText) || From.IsThemeType() ||
        From.StaticElement() || !HasText() || !From.HasText())
        return;
    ForegroundResource()->Assign(*From.ForegroundResource());
    // Marks the copied text as this element's own, which ResetTextFrom requires before it will
    // undo it.
    AddMasterOverride(TktMasterOverrideFlag::mofText);
}

void TktSlideElement::CopyShapeFrom(TktSlideElement& From) {
    if (!From.IsMasterOverride(TktMasterOverrideFlag::mofShape) || !HasShape() || !From.HasShape())
        return;
    ShapePainter().Resource()->Assign(*From.ShapePainter().Resource());
    AddMasterOverride(TktMasterOverrideFlag::mofShape);
}

void TktSlideElement::ApplyStyleProperties(const std::u16string& Section, TktSlideElement* FromElement) {
    IktElementHost* host = Host();
    // The low version leaves out this save, the lock and the update bracket, so its callers have
    // to provide them.
    if (host && !host->PresentationLoading())
        host->SaveThemeIfNeeded();
    TStyleWriteScope scope(host);
    ApplyStylePropertiesLow(Section, FromElement);
}

void TktSlideElement::ApplyStylePropertiesLow(const std::u16string& Section, TktSlideElement* FromElement) {
    // A source without an own section leaves this element untouched; values that the source merely
    // inherits are not copied.
    if (!FromElement || FromElement == this || !FromElement->OwnSection(Section, false))
        return;
    LogSection(Section, true);
    OwnSection(Section, true)->Merge(FromElement->OwnSection(Section, false), true);
    if (Section == ElementSection) {
        // The position is copied only where the source overrides it, so an inherited one does not
        // become an override here.
        if (FromElement->IsMasterOverride(TktMasterOverrideFlag::mofDims)) {
            LogPositionLow(FDims, FromElement->FDims);
            SetPositionLow(FromElement->FDims);
            AddMasterOverride(TktMasterOverrideFlag::mofDims);
        }
        CopyTextFrom(*FromElement);
        CopyShapeFrom(*FromElement);
    } else if (Section == u"Text")
        CopyTextFrom(*FromElement);
    else if (Section == u"Shape")
        CopyShapeFrom(*FromElement);
    Changed();
    // Comes after the merge, so the section ends with a fresh revision whatever stamp the source's
    // section brought along.
    StampSectionRevision(Section);
    CheckSectionChanged(Section);
    LogSection(Section, false);
}

void TktSlideElement::ResetTextFrom(TktSlideElement* Source) {
    if (!Source || Source == this || !IsMasterOverride(TktMasterOverrideFlag::mofText) || !HasText() ||
        !Source->HasText())
        return;
    if (!IsThemeType()) {
        ForegroundResource()->Assign(*Source->ForegroundResource());
        RemoveMasterOverride(TktMasterOverrideFlag::mofText);
    } else {
        // A theme element keeps its own text here instead of taking the source's.
        IktElementHost* host = Host();
        auto* text = dynamic_cast<TktTextResource*>(ForegroundResource());
        if (!(host && host->IsThemeEditor()) && text && !text->Text().IsEmptyText())
            AddMasterOverride(TktMasterOverrideFlag::mofText);
    }
    SetFocused(false);
}

void TktSlideElement::ResetShapeFrom(TktSlideElement* Source) {
    if (!Source || !IsMasterOverride(TktMasterOverrideFlag::mofShape) || !HasShape() || !Source->HasShape())
        return;
    // Unlike text, a shape may be reset against the element itself, which is what
    // ResetStyleSection passes when there is no master. Nothing is copied then, but the override
    // is still removed.
    if (Source != this)
        ShapePainter().Resource()->Assign(*Source->ShapePainter().Resource());
    RemoveMasterOverride(TktMasterOverrideFlag::mofShape);
    SetFocused(false);
}

void TktSlideElement::ResetStyleSection(const std::u16string& Section) {
    IktElementHost* host = Host();
    TStyleWriteScope scope(host);
    LogSection(Section, true);
    TktSlideElement* source = nullptr;
    if (host && host->IsThemeEdit()) {
        source = FindThemeBackupElement();
        // A theme edit resets to the backup; without one the section keeps its values.
        if (!source)
            return;
    }
    Changed();
    // Removing the section also drops its change marks, and its values come from the chain again.
    FStyleProperties->Remove(Section);
    if (source) {
        // If the backup is also the master, the values are inherited from it anyway, so the
        // section stays removed instead of holding copies.
        if (source != FMasterElement && source->OwnSection(Section, false))
            FStyleProperties->AssignSection(*source->FStyleProperties, Section);
        if (Section == ElementSection) {
            SetMasterOverrides(source->MasterOverrides());
            LogPositionLow(FDims, source->FDims);
            SetPositionLow(source->FDims);
            ResetTextFrom(source);
            ResetShapeFrom(source);
        } else if (Section == u"Text")
            ResetTextFrom(source);
        else if (Section == u"Shape")
            ResetShapeFrom(source);
    } else {
        TktSlideElement* master = ResolveMasterElement(2, false);
        if (Section == u"Text")
            ResetTextFrom(master);
        else if (Section == u"Shape")
            ResetShapeFrom(master);
        else if (Section == ElementSection) {
            LogPositionLow(FDims, FDims);
            // Read before the mask below clears the flag.
            const bool dims = IsMasterOverride(TktMasterOverrideFlag::mofDims);
            // Text and shape overrides survive, because they are reset through sections of their
            // own. The position is not set here; if it was overridden, the host is called to
            // restore the connection.
            SetMasterOverrides(MasterOverrides() & (MasterOverrideBit(TktMasterOverrideFlag::mofText) |
                                                    MasterOverrideBit(TktMasterOverrideFlag::mofShape)));
            if (dims && host)
                host->FixThemeConnectionForced();
        }
    }
    // Creates the section again if it is gone, so the reset shows as a new revision even with no
    // values left.
    StampSectionRevision(Section);
    LogSection(Section, false);
}

// ---- style-backed visibility ----

void TktSlideElement::SetHidden(bool Value) {
    if (Fuid == u"POWERPOINT" || Fuid == u"BUILDVIDEOCONTROL" || Value == Hidden())
        return;
    StyleUndoBegin(false, u"se-set-hidden", u"Set Hidden");
    if (auto action = StyleUndoAction(u"se-set-hidden", u"Set Hidden"))
        action->GetPropSet()->SetPropertyValue(u"value", TktFieldType::Boolean, TVariant(Value));
    // The style write would log a property change of its own; with logging off, the sequence holds
    // just the action above.
    UndoLogState().DisableUndoLog();
    try {
        SetStylePropertyValue(ElementSection, HiddenField, TktFieldType::Boolean, TVariant(Value));
    } catch (...) {
        // A failed write must not leave logging off or the sequence open, so both are put right
        // before the exception goes on.
        UndoLogState().EnableUndoLog();
        StyleUndoEnd();
        throw;
    }
    // Has to come before StyleUndoEnd, which closes the sequence only while logging is possible.
    UndoLogState().EnableUndoLog();
    if (Value) {
        ElementHidden();
        SetFocused(false);
        SetSelected(false);
    }
    StyleUndoEnd();
    // Painters are told after the value is written, for showing as well as hiding.
    ForEachPainter([](TktElementPainter& P) { P.VisibilityChanged(); });
    InvalidateAutoSize(Value);
}

void TktSlideElement::ResetHidden() {
    LogSection(ElementSection, true);
    // Removes the own value instead of writing false, so that visibility follows the master or the
    // theme again. Undo gets the whole section before and after.
    FStyleProperties->Remove(ElementSection, HiddenField);
    LogSection(ElementSection, false);
    ElementHidden();
    SetFocused(false);
    ForEachPainter([](TktElementPainter& P) { P.VisibilityChanged(); });
}
