/*
 * Checks where a slide element gets the value of a style property from, and what a write, reset or
 * merge does to the element's own values, marks and undo log. Each test builds small slides whose
 * host answers from plain fields, so a test can switch a mode or point at another list halfway
 * through. Reads go through GetStylePropertyValue and may be answered by an element of another
 * slide, while StyleProperties shows what the element itself holds. A recording undo stack tells
 * which actions a call logged and in which order. Another slide's list takes part only once a host
 * field points at it or SetMasterElement links to one of its elements.
 */
#include "base/core/KT.Exceptions.h"
#include "base/undo/KT.UndoStack.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/elements/CR.StyleSections.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using ET = TktSlideElementType;
using EST = TktSlideElementStyleType;
using MOF = TktMasterOverrideFlag;

// One slide's view of its presentation: master slide, global theme and defaults.
struct TStyleHost : IktElementHost {
    IktShowResourceDataHost* ShowController() override { return nullptr; }
    TktShowResourceDataList* ResourceDataList() override { return nullptr; }
    std::shared_ptr<IktContext> Context() override { return nullptr; }
    bool HasRenderer() override { return false; }
    // Locks and Brackets go up and down with the paired calls. A zero at the end of a test
    // therefore means that what was opened was also closed, not that nothing was opened.
    void LockShowController() override { ++Locks; }
    void UnLockShowController() override { --Locks; }
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, 100, 100); }
    bool IsThemePresentation() override { return Theme; }
    const void* PresentationKey() override { return Presentation; }
    std::u16string PresentationUID() override { return UID; }
    TktSlideElementList* MasterSlideElements() override { return MasterSlide; }
    const void* MasterSlidePresentationKey() override { return MasterPresentation; }
    // A slide UID that the test did not register gives null, which stands for a theme without that
    // slide.
    TktSlideElementList* GlobalThemeSlideElements(const std::u16string& SlideUID) override {
        auto it = GlobalTheme.find(SlideUID);
        return it == GlobalTheme.end() ? nullptr : it->second;
    }
    TktSlideElementList* ThemeBackupSlideElements() override { return Backup; }
    // The key joins section and field with a slash, such as "Shadow/Offset". An unknown pair gives
    // an empty variant, so the element can still hand out the default its own caller passed.
    TVariant DefaultStyleValue(const std::u16string& Section, const std::u16string& Field) override {
        auto it = Defaults.find(Section + u"/" + Field);
        return it == Defaults.end() ? TVariant() : it->second;
    }
    int32_t SlideLevel() override { return Level; }
    bool IsModifiedTheme() override { return ModifiedTheme; }
    bool IsThemeEdit() override { return ThemeEdit; }
    bool PresentationLoading() override { return Loading; }
    bool ForceStyles() override { return Force; }
    void SaveThemeIfNeeded() override { ++ThemeSaves; }
    void BeginStyleUpdate() override { ++Brackets; }
    void EndStyleUpdate() override { --Brackets; }
    // Only counted. The stub relinks nothing, so masters stay as the test set them.
    void FixThemeConnectionForced() override { ++Reconnects; }

    // Presentations are told apart by address. TSlide puts its own address here, so two slides
    // count as two presentations until a test sets something else.
    const void* Presentation = nullptr;
    const void* MasterPresentation = nullptr;
    // Slides start out as "P". Setting "GLOBAL" instead is what makes an element read the sections
    // named after its style type.
    std::u16string UID = u"P";
    // The lists below are borrowed from other TSlide objects of the same test, which own them and
    // have to stay alive while elements are read.
    TktSlideElementList* MasterSlide = nullptr;
    TktSlideElementList* Backup = nullptr;
    std::map<std::u16string, TktSlideElementList*> GlobalTheme;
    std::map<std::u16string, TVariant> Defaults;
    int32_t Level = 1;
    bool Theme = false, ModifiedTheme = false, ThemeEdit = false, Loading = false, Force = false;
    int32_t Locks = 0, Brackets = 0, ThemeSaves = 0, Reconnects = 0;
};

// A stack that keeps what was pushed, to read the logged keys.
struct TRecordingStack : TktUndoStack {
    using TktUndoStack::TktUndoStack;
    // An action that is not a property set is stored as a null entry, so Pushed has one entry for
    // each push. The action then goes on to the real stack, which behaves as usual.
    void Push(const std::shared_ptr<IktUndoAction>& Action) override {
        Pushed.push_back(std::dynamic_pointer_cast<IktUndoActionPropSet>(Action));
        TktUndoStack::Push(Action);
    }
    // Null entries are passed over, so an index into the result matches an index into Pushed only
    // as long as no null was recorded.
    std::vector<std::u16string> Tags() const {
        std::vector<std::u16string> tags;
        for (const auto& action : Pushed)
            if (action)
                tags.push_back(
                    action->GetPropSet()->GetPropertyValue(u"se-undo-action", TVariant()).VUString());
        return tags;
    }
    // Shared ownership keeps a logged action readable for the test, whatever the base stack does
    // with its own copy of the pointer.
    std::vector<std::shared_ptr<IktUndoActionPropSet>> Pushed;
};

// A slide with its own host and undo stack.
struct TSlide {
    TSlide() {
        Host.Presentation = this;
        List.SetHost(&Host);
        Stack = std::make_shared<TRecordingStack>(List.UndoAwareRef());
        List.InitUndoStackInfo(Stack);
    }
    // The log is cleared after the element is set up, so a test sees only its own actions. It is
    // the log of the whole slide: adding an element halfway through a test also drops what earlier
    // elements logged.
    TktSlideElement* Add(std::u16string UID, EST Style = EST::estText, ET Type = ET::etText) {
        TktSlideElement* element = List.CreateElement(Type, -1, std::move(UID));
        element->SetElementStyleType(Style);
        Stack->Pushed.clear();
        return element;
    }
    // Declared before List, so it is built first and destroyed last, and the address given to
    // SetHost stays valid for as long as the list exists. Swapping the two members would break
    // that.
    TStyleHost Host;
    TktSlideElementList List{nullptr};
    std::shared_ptr<TRecordingStack> Stack;
};

// An empty variant reads as -1. No test here expects that number, so a missing value shows up as a
// plain mismatch.
int64_t Int(const TVariant& V) {
    return V.IsEmpty() ? -1 : V.VInt();
}

} // namespace

// Each source holds a different number for the same field, so the number read names the source
// that answered: 9 is the element's own, 3 and 4 come from the two masters, 5 from the theme and 7
// from the defaults.
TEST(CRStyleChain, ReadsOwnThenMasterThenGlobalThemeThenDefaults) {
    TSlide theme, master, slide;
    slide.Host.MasterSlide = &master.List;
    // The theme slide is found under a name that belongs to the style type, here estSong. Nothing
    // is registered for estMedia, which is why followsDefaults falls through to 7.
    slide.Host.GlobalTheme[u"SONG"] = &theme.List;
    slide.Host.Defaults[u"Shadow/Offset"] = TVariant(7);
    theme.Host.UID = u"GLOBAL";
    // The theme element inherits 7 from here, so its write of 5 differs and is kept. A write of 7
    // would be dropped as equal to the inherited value.
    theme.Host.Defaults[u"Shadow/Offset"] = TVariant(7);
    TktSlideElement* themeSong = theme.Add(u"CONTENT_SONG", EST::estSong);
    themeSong->SetStylePropertyValue(u"Shadow", u"Offset", TktFieldType::Int, TVariant(5));
    TktSlideElement* sameUID = master.Add(u"CONTENT", EST::estText);
    sameUID->SetStylePropertyValue(u"Shadow", u"Offset", TktFieldType::Int, TVariant(3));
    TktSlideElement* otherUID = master.Add(u"OTHER", EST::estText);
    otherUID->SetStylePropertyValue(u"Shadow", u"Offset", TktFieldType::Int, TVariant(4));

    TktSlideElement* own = slide.Add(u"CONTENT", EST::estSong);
    // Linked before the write below, so the 9 is compared with the master's 3, differs from it and
    // is stored.
    own->SetMasterElement(sameUID);
    own->SetStylePropertyValue(u"Shadow", u"Offset", TktFieldType::Int, TVariant(9));
    TktSlideElement* followsMaster = slide.Add(u"CONTENT", EST::estText);
    followsMaster->SetMasterElement(sameUID);
    // A master of another uid is still asked (the look-up walks masters without matching).
    TktSlideElement* followsOther = slide.Add(u"X", EST::estSong);
    followsOther->SetMasterElement(otherUID);
    // No master: the theme element of the own style type.
    TktSlideElement* followsTheme = slide.Add(u"Z", EST::estSong);
    // No theme element of its style type: the defaults.
    TktSlideElement* followsDefaults = slide.Add(u"Y", EST::estMedia);

    struct {
        TktSlideElement* Element;
        int64_t Expected;
    } cases[] = {{own, 9}, {followsMaster, 3}, {followsOther, 4}, {followsTheme, 5}, {followsDefaults, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(Int(c.Element->GetStylePropertyValue(u"Shadow", u"Offset")), c.Expected)
            << std::string(c.Element->UID().begin(), c.Element->UID().end());
    // Nothing anywhere: a cleared value, or the caller's default.
    EXPECT_TRUE(followsDefaults->GetStylePropertyValue(u"Shadow", u"Nothing").IsEmpty());
    EXPECT_EQ(Int(followsDefaults->GetStylePropertyValue(u"Shadow", u"Nothing", TVariant(2))), 2);
}

TEST(CRStyleChain, AnElementWithoutOwnerCannotBeRead) {
    // Built directly with a null list instead of through CreateElement. Without an owner there is
    // no host to ask for defaults, and the read has to throw rather than return an empty value
    // that looks like a normal answer.
    TktSlideElement loose(nullptr, ET::etText, u"A");
    try {
        loose.GetStylePropertyValue(u"Element", u"Rotation");
        FAIL() << "no exception";
    } catch (const Exception& E) {
        // The exact text is compared, so rewording the message means changing it here as well.
        EXPECT_EQ(E.Message(), u"Cannot get properties from a slide element with no owner.");
    }
}

TEST(CRStyleChain, TheGlobalThemeReadsTextSectionsFromTheStyleTypeDefaultFirst) {
    // The suffixed and the plain section hold opposite values, so the result tells which one was
    // read: false comes from Text_Format_Song, true from Text_Format.
    TSlide global;
    global.Host.UID = u"GLOBAL";
    global.Host.Defaults[u"Text_Format_Song/Word_Wrapping"] = TVariant(false);
    global.Host.Defaults[u"Text_Format/Word_Wrapping"] = TVariant(true);
    global.Host.Defaults[u"Shadow_Song/Offset"] = TVariant(1); // only the text sections have these
    global.Host.Defaults[u"Shadow/Offset"] = TVariant(2);
    TktSlideElement* song = global.Add(u"CONTENT_SONG", EST::estSong);
    TktSlideElement* clock = global.Add(u"FOLDBACK_CLOCK", EST::estDefault); // no suffix
    EXPECT_FALSE(song->GetStylePropertyValue(u"Text_Format", u"Word_Wrapping").VBoolean());
    EXPECT_TRUE(clock->GetStylePropertyValue(u"Text_Format", u"Word_Wrapping").VBoolean());
    // Shadow_Song holds 1, yet 2 from the plain section is expected, because the suffix is tried
    // for text sections only.
    EXPECT_EQ(Int(song->GetStylePropertyValue(u"Shadow", u"Offset")), 2);
    // Another presentation's song element does not read the style-type sections.
    TSlide other;
    // The same defaults under the UID "P" instead of "GLOBAL". The result turns from false to
    // true, which shows that the suffixed section was passed over.
    other.Host.Defaults = global.Host.Defaults;
    EXPECT_TRUE(
        other.Add(u"S", EST::estSong)->GetStylePropertyValue(u"Text_Format", u"Word_Wrapping").VBoolean());
}

// Asking for the revision field gives the largest number found on the element and its masters. A
// reader that remembers the number therefore notices a write to a master even when the element
// itself did not change.
TEST(CRStyleChain, ARevisionIsTheLargestAlongTheChainAndTemplateStylesFollowStyleZero) {
    TSlide master, slide;
    slide.Host.MasterSlide = &master.List;
    TktSlideElement* m = master.Add(u"CONTENT");
    TktSlideElement* e = slide.Add(u"CONTENT");
    e->SetMasterElement(m);
    // Neither element holds a Border section yet, and the answer is 1 rather than an empty value,
    // so callers can read it as a number straight away.
    EXPECT_EQ(Int(e->GetStylePropertyValue(u"Border", u"$revision$")), 1); // never written
    e->SetStylePropertyValue(u"Border", u"Size", TktFieldType::Int, TVariant(2));
    // OwnSectionRevision leaves the masters out, which gives the test something to compare the
    // chain's answer with.
    const int64_t own = e->OwnSectionRevision(u"Border");
    m->SetStylePropertyValue(u"Border", u"Size", TktFieldType::Int, TVariant(3));
    const int64_t masters = m->OwnSectionRevision(u"Border");
    // The next check would prove nothing if the element's own number were the larger one, so the
    // test stops here in that case.
    ASSERT_GT(masters, own);
    // Upper case on purpose: the field name has to be recognised whatever its case.
    EXPECT_EQ(Int(e->GetStylePropertyValue(u"Border", u"$REVISION$")), masters);

    // Style 300 is written on the slide first and style 0 on the master afterwards, so the newest
    // number belongs to another style of another element. Reading style 300 still has to return
    // it, since style 300 takes its missing fields from style 0 and is out of date once that
    // changes.
    e->SetStylePropertyValue(u"Text_Style_300", u"Font_Size", TktFieldType::Numeric, TVariant(0.1));
    const int64_t style300 = e->OwnSectionRevision(u"Text_Style_300");
    m->SetStylePropertyValue(u"Text_Style_0", u"Font_Size", TktFieldType::Numeric, TVariant(0.2));
    EXPECT_EQ(Int(e->GetStylePropertyValue(u"Text_Style_300", u"$revision$")),
              m->OwnSectionRevision(u"Text_Style_0"));
    EXPECT_GT(m->OwnSectionRevision(u"Text_Style_0"), style300);
    // A style with no value of its own reads its parent style 0 through the chain.
    EXPECT_DOUBLE_EQ(e->GetStylePropertyValue(u"Text_Style_101", u"Font_Size").VDouble(), 0.2);
    // Not a style of the table: no parent.
    EXPECT_TRUE(e->GetStylePropertyValue(u"Text_Style_150", u"Font_Size").IsEmpty());
    // Damaged section names read as style 0 (none), never as a wrapped or partial number.
    for (const char16_t* name :
         {u"Text_Style_", u"Text_Style_99999999999999999999", u"Text_Style_101x", u"Text_Style_-101",
          u"Text_Style_\u0661\u0660\u0661", u"Text_Style_4294967397"})
        EXPECT_TRUE(e->GetStylePropertyValue(name, u"Font_Size").IsEmpty());
}

TEST(CRStyleChain, AWriteEqualToTheInheritedValueStoresNothingButTakesARevision) {
    TSlide master, slide;
    slide.Host.MasterSlide = &master.List;
    TktSlideElement* m = master.Add(u"CONTENT");
    m->SetStylePropertyValue(u"Shadow", u"Angle", TktFieldType::Int, TVariant(45));
    TktSlideElement* e = slide.Add(u"CONTENT");
    e->SetMasterElement(m);
    // Draws a number after the master's write and before the element's. The section must end up
    // above it, so a reader that compares revisions looks again even though no value was stored.
    const int64_t before = NextStyleRevision();
    // The result says whether the element holds an own value afterwards: false for 45, which the
    // master already gives, and true for 90 further down.
    EXPECT_FALSE(e->SetStylePropertyValue(u"Shadow", u"Angle", TktFieldType::Int, TVariant(45)));
    EXPECT_FALSE(e->StyleProperties().Contains(u"Shadow", u"Angle"));
    EXPECT_GT(e->OwnSectionRevision(u"Shadow"), before);
    const int32_t changes = e->ChangeCount();
    EXPECT_TRUE(e->SetStylePropertyValue(u"Shadow", u"Angle", TktFieldType::Int, TVariant(90)));
    EXPECT_EQ(Int(e->GetStylePropertyValue(u"Shadow", u"Angle")), 90);
    EXPECT_GT(e->ChangeCount(), changes);
    // Back to the inherited value: the own value goes.
    EXPECT_FALSE(e->SetStylePropertyValue(u"Shadow", u"Angle", TktFieldType::Int, TVariant(45)));
    // With the own 90 gone the element follows its master again. Keeping an own 45 would look the
    // same now but would cut it off from later changes of the master.
    EXPECT_FALSE(e->StyleProperties().Contains(u"Shadow", u"Angle"));
    // A presentation that forces styles stores it anyway.
    slide.Host.Force = true;
    // The very write that stored nothing at the start of the test. Only the host's flag is
    // different, and now the value is kept and the result is true.
    EXPECT_TRUE(e->SetStylePropertyValue(u"Shadow", u"Angle", TktFieldType::Int, TVariant(45)));
    EXPECT_TRUE(e->StyleProperties().Contains(u"Shadow", u"Angle"));
    // Every write ran under the model lock and inside the update brackets, all closed again.
    EXPECT_EQ(slide.Host.Locks, 0);
    EXPECT_EQ(slide.Host.Brackets, 0);
}

TEST(CRStyleChain, AWriteIsLoggedWithItsOldValueAndARevisionWriteIsNot) {
    TSlide slide;
    TktSlideElement* e = slide.Add(u"A");
    e->SetStylePropertyValue(u"Border", u"Size", TktFieldType::Int, TVariant(2));
    e->SetStylePropertyValue(u"Border", u"Size", TktFieldType::Int, TVariant(4));
    // An ASSERT, because the lines below index the first two entries.
    ASSERT_EQ(slide.Stack->Tags(),
              (std::vector<std::u16string>{u"spc-stylepropchange", u"spc-stylepropchange"}));
    // Plain references into the logged actions, used only up to the point where the log is cleared
    // below.
    TktPropertySet& first = *slide.Stack->Pushed[0]->GetPropSet();
    TktPropertySet& second = *slide.Stack->Pushed[1]->GetPropSet();
    EXPECT_EQ(first.GetPropertyValue(u"spc-styleprop-section", TVariant()).VUString(), u"Border");
    EXPECT_EQ(first.GetPropertyValue(u"spc-styleprop-field", TVariant()).VUString(), u"Size");
    EXPECT_EQ(Int(first.GetPropertyValue(u"spc-styleprop-newvalue", TVariant())), 2);
    // Before the first write there was no own value. The log says so with a flag and leaves the
    // old value out altogether, which keeps "there was none" apart from "it was empty".
    EXPECT_FALSE(first.GetPropertyValue(u"spc-styleprop-valueexisted", TVariant()).VBoolean());
    EXPECT_FALSE(first.Contains(u"spc-styleprop-oldvalue"));
    // The second write goes from 2 to 4, so the flag is true and the old value is the 2 that the
    // first write stored.
    EXPECT_TRUE(second.GetPropertyValue(u"spc-styleprop-valueexisted", TVariant()).VBoolean());
    EXPECT_EQ(Int(second.GetPropertyValue(u"spc-styleprop-oldvalue", TVariant())), 2);
    EXPECT_EQ(slide.Stack->Pushed[0]->GetUndoObjectID(), e->GetUndoObjectID());

    // Emptied so that the next check sees the revision write alone.
    slide.Stack->Pushed.clear();
    const int64_t before = e->OwnSectionRevision(u"Border");
    e->SetStylePropertyValue(u"Border", u"$revision$", TktFieldType::Int64, TVariant(int64_t(5)));
    EXPECT_TRUE(slide.Stack->Pushed.empty());
    EXPECT_GT(e->OwnSectionRevision(u"Border"), before); // a fresh one, not the value passed
    EXPECT_EQ(slide.Host.ThemeSaves, 2);                 // ordinary writes only
    // While loading nothing is marked and the theme is not saved.
    slide.Host.Loading = true;
    // An ordinary write that would otherwise raise the count of theme saves to 3 and mark Shadow
    // as changed.
    e->SetStylePropertyValue(u"Shadow", u"Angle", TktFieldType::Int, TVariant(10));
    EXPECT_EQ(slide.Host.ThemeSaves, 2);
    EXPECT_FALSE(e->StyleProperties().Contains(u"Shadow", u"@changed"));
}

TEST(CRStyleChain, HiddenFollowsOnlyAMasterOfTheSameUID) {
    TSlide master, other, slide;
    slide.Host.MasterSlide = &master.List;
    TktSlideElement* sameUID = master.Add(u"CONTENT");
    sameUID->SetHidden(true);
    TktSlideElement* otherUID = master.Add(u"LOGO");
    otherUID->SetHidden(true);
    TktSlideElement* a = slide.Add(u"CONTENT");
    a->SetMasterElement(sameUID);
    TktSlideElement* b = slide.Add(u"B");
    b->SetMasterElement(otherUID);
    // Both masters are hidden and both links are set, so the UID alone decides: a shares "CONTENT"
    // with its master, while b does not share "LOGO".
    EXPECT_TRUE(a->Hidden());
    EXPECT_FALSE(b->Hidden());
    // A same-uid element that is not on the slide's master slide hides unless it says otherwise.
    TktSlideElement* offMaster = other.Add(u"C");
    TktSlideElement* c = slide.Add(u"C");
    // The element offMaster sits in a list that the host does not name as its master slide.
    // Nothing hides it, yet c reads as hidden just by sharing its UID.
    c->SetMasterElement(offMaster);
    EXPECT_TRUE(c->Hidden());
    // An own false is not the same as no own value: it overrules the rule that hid c a moment ago.
    c->SetHidden(false);
    EXPECT_FALSE(c->Hidden());
}

TEST(CRStyleChain, SettingHiddenLogsOneActionWithTheNewValue) {
    TSlide slide;
    TktSlideElement* e = slide.Add(u"A");
    // Focused first, because hiding an element has to take the focus away from it.
    e->SetFocused(true);
    e->SetHidden(true);
    // One entry only: neither gaining the focus nor losing it through the hide leaves an action of
    // its own in the log.
    ASSERT_EQ(slide.Stack->Tags(), std::vector<std::u16string>{u"se-set-hidden"});
    EXPECT_TRUE(slide.Stack->Pushed[0]->GetPropSet()->GetPropertyValue(u"value", TVariant()).VBoolean());
    EXPECT_TRUE(e->Hidden());
    EXPECT_FALSE(e->Focused());
    // Logging must be on again once SetHidden returns, or later changes to the element would go
    // unrecorded.
    EXPECT_FALSE(e->UndoLogState().DisabledExplicitly());
    e->SetHidden(true); // unchanged: nothing
    EXPECT_EQ(slide.Stack->Pushed.size(), 1u);
    // Drops the own value instead of storing false. There is no master to follow, so the element
    // is shown.
    e->ResetHidden();
    EXPECT_FALSE(e->Hidden());
}

// Kinds 0 and 1 answer with e's master, which lies on the slide's master slide, but not with f's,
// which lies elsewhere. Kind 2 takes the linked master wherever it is, and MatchType then refuses
// one of another style type, as for g. Where no master qualifies, the answer is the element
// itself, and so it is for the unknown kind 5.
TEST(CRStyleChain, MasterResolutionByKindAndMatchType) {
    TSlide master, elsewhere, slide;
    slide.Host.MasterSlide = &master.List;
    // Equal to the master list's own presentation key below, while elsewhere has a different one,
    // so the two masters can be told apart by key as well as by list.
    slide.Host.MasterPresentation = &master; // the master slide's presentation
    master.Host.Presentation = &master;
    elsewhere.Host.Presentation = &elsewhere;
    TktSlideElement* onMaster = master.Add(u"T", EST::estTitle);
    TktSlideElement* offMaster = elsewhere.Add(u"T", EST::estTitle);
    TktSlideElement* otherType = master.Add(u"Q", EST::estSong);
    TktSlideElement* e = slide.Add(u"T", EST::estTitle);
    TktSlideElement* f = slide.Add(u"U", EST::estTitle);
    TktSlideElement* g = slide.Add(u"V", EST::estTitle);
    TktSlideElement* alone = slide.Add(u"W", EST::estTitle);
    e->SetMasterElement(onMaster);
    f->SetMasterElement(offMaster);
    g->SetMasterElement(otherType);
    struct {
        TktSlideElement* Element;
        int32_t Kind;
        bool MatchType;
        TktSlideElement* Expected;
    } cases[] = {
        // f: another uid, the same content style type; g: another uid and style type.
        {e, 0, true, onMaster}, {e, 1, false, onMaster},  {e, 2, true, onMaster},  {f, 0, false, f},
        {f, 1, false, f},       {f, 2, false, offMaster}, {f, 2, true, offMaster}, {g, 2, false, otherType},
        {g, 2, true, g},        {alone, 2, false, alone}, {e, 5, false, e},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Element->ResolveMasterElement(c.Kind, c.MatchType), c.Expected)
            << "kind " << c.Kind << " match " << c.MatchType;
    EXPECT_TRUE(e->HasMasterElement(0, true));
    // With kind 2, alone resolves to itself, and that counts as having no master.
    EXPECT_FALSE(alone->HasMasterElement(2, false));
    // Without a master slide kinds 0 and 1 answer nothing.
    slide.Host.MasterSlide = nullptr;
    // Null here, not the element itself as in the table above, so a caller of kinds 0 and 1 has to
    // be ready for both. Kind 2 goes by the link and needs no master slide.
    EXPECT_EQ(e->ResolveMasterElement(0, false), nullptr);
    EXPECT_EQ(e->ResolveMasterElement(2, false), onMaster);
}

TEST(CRStyleChain, ChangeMarksFollowOwnSettingsAndWaitForTheUpdateBracket) {
    TSlide slide;
    TktSlideElement* e = slide.Add(u"A");
    EXPECT_TRUE(e->IsDefaultText());
    e->SetStylePropertyValue(u"Border", u"Size", TktFieldType::Int, TVariant(3));
    // The mark is a field inside the section it describes, so it is looked up like a value, and
    // code that walks a section's fields meets it too.
    EXPECT_TRUE(e->StyleProperties().Contains(u"Border", u"@changed"));
    EXPECT_EQ(e->GetStylePropertySetLevel(u"Border"), 1);
    EXPECT_FALSE(e->IsDefaultText());

    // Inside a bracket the check waits for the bracket to close.
    e->BeginUpdate();
    // The value is stored at once; only the mark is put off until EndUpdate.
    e->SetStylePropertyValue(u"Shadow", u"Angle", TktFieldType::Int, TVariant(10));
    EXPECT_FALSE(e->StyleProperties().Contains(u"Shadow", u"@changed"));
    e->EndUpdate();
    EXPECT_TRUE(e->StyleProperties().Contains(u"Shadow", u"@changed"));

    // Removing the own value removes the mark; "@mofChanged" keeps a section changed.
    e->SetStylePropertyValue(u"Shadow", u"Angle", TktFieldType::Int, TVariant());
    EXPECT_FALSE(e->StyleProperties().Contains(u"Shadow", u"@changed"));
    e->AddMasterOverride(MOF::mofBackground);
    // Two bits are asked for, but the element overrides only mofBackground, so only the Background
    // section gets a mark.
    e->ForceChangedProperties(MasterOverrideBit(MOF::mofBackground) | MasterOverrideBit(MOF::mofText));
    EXPECT_TRUE(e->StyleProperties().Contains(u"Background", u"@mofChanged"));
    EXPECT_FALSE(e->StyleProperties().Contains(u"Text", u"@changed")); // not an override of e
    EXPECT_EQ(slide.Stack->Tags().back(), u"se-setchangedproperties");
    // The test wrote no ordinary value to Background, so "@mofChanged" alone has to make this
    // check set "@changed".
    e->CheckSectionChanged(u"Background");
    EXPECT_TRUE(e->StyleProperties().Contains(u"Background", u"@changed"));
    // Clears both kinds of mark at once. Leaving "@mofChanged" behind would let the next check
    // mark the section as changed again.
    e->ClearChangedFlag();
    EXPECT_FALSE(e->StyleProperties().Contains(u"Border", u"@changed"));
    EXPECT_FALSE(e->StyleProperties().Contains(u"Background", u"@mofChanged"));
    EXPECT_TRUE(e->IsDefaultText());
}

TEST(CRStyleChain, AThemeSectionCountsAsChangedOnlyWhereItDiffersFromItsBackup) {
    TSlide backup, slide;
    // With both flags on, an own value is no longer enough to count as a change, as it is on an
    // ordinary slide. The section is compared with the element of the same UID in the backup list.
    slide.Host.Theme = true;
    slide.Host.ModifiedTheme = true;
    slide.Host.Backup = &backup.List;
    TktSlideElement* saved = backup.Add(u"A");
    saved->SetStylePropertyValue(u"Border", u"Size", TktFieldType::Int, TVariant(3));
    TktSlideElement* e = slide.Add(u"A");
    // The backup also holds 3, so nothing differs and no mark is set. The write of 4 below differs
    // from 3 and sets it.
    e->SetStylePropertyValue(u"Border", u"Size", TktFieldType::Int, TVariant(3));
    EXPECT_FALSE(e->StyleProperties().Contains(u"Border", u"@changed"));
    e->SetStylePropertyValue(u"Border", u"Size", TktFieldType::Int, TVariant(4));
    EXPECT_TRUE(e->StyleProperties().Contains(u"Border", u"@changed"));
    EXPECT_TRUE(e->HasThemeBackup());
    // An unmodified theme slide's marks do not count.
    slide.Host.ModifiedTheme = false;
    // The mark was set just above and only the host's flag has changed since, yet the level is 0.
    // The level is worked out when asked for and cannot be read off the mark alone.
    EXPECT_EQ(e->GetStylePropertySetLevel(u"Border"), 0);
}

TEST(CRStyleChain, ResettingElementKeepsOnlyTextAndShapeOverridesAndReconnectsTheTheme) {
    TSlide master, slide;
    slide.Host.MasterSlide = &master.List;
    TktSlideElement* m = master.Add(u"A");
    TktSlideElement* e = slide.Add(u"A");
    e->SetMasterElement(m);
    e->SetStylePropertyValue(u"Element", u"Opacity", TktFieldType::Byte, TVariant(40));
    // Three flags go in and only mofText is left after the reset. Resetting Element drops the dims
    // and background flags along with the section's values.
    e->SetMasterOverrides(MasterOverrideBit(MOF::mofDims) | MasterOverrideBit(MOF::mofText) |
                          MasterOverrideBit(MOF::mofBackground));
    slide.Stack->Pushed.clear();
    e->ResetStyleSection(u"Element");
    EXPECT_EQ(e->MasterOverrides(), MasterOverrideBit(MOF::mofText));
    // The reset took mofDims away, so the element gives up its own position and the host is asked
    // once to connect it to the theme again.
    EXPECT_EQ(slide.Host.Reconnects, 1);
    EXPECT_FALSE(e->StyleProperties().Contains(u"Element", u"Opacity"));
    // The section is emptied, not deleted. Without a revision of its own, the largest number along
    // the chain could fall back to an older one of the master, and a reader comparing revisions
    // would miss the reset.
    EXPECT_TRUE(e->StyleProperties().Contains(u"Element", u"$revision$")); // exists, fresh revision
    EXPECT_FALSE(e->StyleProperties().Contains(u"Element", u"@changed"));
    // The order is part of the check: one property log, the position change, then another property
    // log. Applying a section together with its dims, tested further down, logs the same three
    // steps.
    EXPECT_EQ(slide.Stack->Tags(), (std::vector<std::u16string>{u"se-log-properties", u"se-set-position-low",
                                                                u"se-log-properties"}));
    // Without mofDims nothing reconnects.
    e->ResetStyleSection(u"Element");
    EXPECT_EQ(slide.Host.Reconnects, 1);
}

TEST(CRStyleChain, ResettingWhileAThemeIsEditedCopiesTheBackupOrDoesNothing) {
    TSlide backup, slide;
    // The backup list is still null at this point, so the first reset finds nothing to copy and
    // has to leave the 10 alone.
    slide.Host.ThemeEdit = true;
    TktSlideElement* e = slide.Add(u"A");
    e->SetStylePropertyValue(u"Shadow", u"Angle", TktFieldType::Int, TVariant(10));
    e->ResetStyleSection(u"Shadow"); // no backup: kept
    EXPECT_EQ(Int(e->GetStylePropertyValue(u"Shadow", u"Angle")), 10);
    slide.Host.Backup = &backup.List;
    TktSlideElement* saved = backup.Add(u"A");
    saved->SetStylePropertyValue(u"Shadow", u"Angle", TktFieldType::Int, TVariant(30));
    // The position and its override flag are not values of the Shadow section. The reset of
    // Element further down is the one expected to bring both over.
    saved->SetPositionLow({0.1f, 0.2f, 0.3f, 0.4f});
    saved->SetMasterOverrides(MasterOverrideBit(MOF::mofDims));
    e->ResetStyleSection(u"Shadow");
    EXPECT_EQ(Int(e->GetStylePropertyValue(u"Shadow", u"Angle")), 30);
    // The value is copied but not its revision. Taking over the backup's older number could make
    // the section look unchanged to a reader that remembers a newer one.
    EXPECT_GT(e->OwnSectionRevision(u"Shadow"), saved->OwnSectionRevision(u"Shadow"));
    e->ResetStyleSection(u"Element");
    EXPECT_EQ(e->Dims(), (TktElementDims{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_TRUE(e->IsMasterOverride(MOF::mofDims));
}

TEST(CRStyleChain, ApplyingASectionMergesItAndTakesOverriddenDims) {
    TSlide slide;
    TktSlideElement* from = slide.Add(u"A");
    TktSlideElement* to = slide.Add(u"B");
    from->SetStylePropertyValue(u"Element", u"Opacity", TktFieldType::Byte, TVariant(20));
    // The position is set without the mofDims flag, so the first apply must leave the target's
    // position alone.
    from->SetPositionLow({0.5f, 0.5f, 0.25f, 0.25f});
    // The source has no Rotation. That the 90 is still there after the apply tells a merge from a
    // replacement.
    to->SetStylePropertyValue(u"Element", u"Rotation", TktFieldType::Int, TVariant(90));
    to->ApplyStyleProperties(u"Shadow", from); // the source has no such section: nothing
    // Only the section name is given: an apply that does nothing must not leave an empty section
    // behind either.
    EXPECT_FALSE(to->StyleProperties().Contains(u"Shadow"));
    to->ApplyStyleProperties(u"Element", from);
    EXPECT_EQ(Int(to->GetStylePropertyValue(u"Element", u"Opacity")), 20);
    EXPECT_EQ(Int(to->GetStylePropertyValue(u"Element", u"Rotation")), 90);
    EXPECT_EQ(to->Dims(), TktElementDims{}); // the source does not override its dims
    // The position has been the same since the start of the test. Only this flag makes the second
    // apply copy it, and the flag is copied with it.
    from->AddMasterOverride(MOF::mofDims);
    slide.Stack->Pushed.clear();
    to->ApplyStyleProperties(u"Element", from);
    EXPECT_EQ(to->Dims(), (TktElementDims{0.5f, 0.5f, 0.25f, 0.25f}));
    EXPECT_TRUE(to->IsMasterOverride(MOF::mofDims));
    EXPECT_TRUE(to->StyleProperties().Contains(u"Element", u"@changed"));
    EXPECT_EQ(slide.Stack->Tags(), (std::vector<std::u16string>{u"se-log-properties", u"se-set-position-low",
                                                                u"se-log-properties"}));
}

TEST(CRStyleChain, FindsItsThemeElementBySameUIDThenStyleTypeThenContent) {
    TSlide master, slide;
    slide.Host.MasterSlide = &master.List;
    // The last resort: "Z" with estMedia matches no UID and no style type on the master slide and
    // still gets this element.
    TktSlideElement* content = master.Add(u"CONTENT");
    TktSlideElement* title = master.Add(u"TITLE_1", EST::estTitle);
    TktSlideElement* logo = master.Add(u"LOGO");
    // CONTENT has the same style type as LOGO and was added first, so only a match by UID can pick
    // the right one.
    EXPECT_EQ(slide.Add(u"LOGO")->FindThemeElement(), logo);
    EXPECT_EQ(slide.Add(u"T", EST::estTitle)->FindThemeElement(), title);
    EXPECT_EQ(slide.Add(u"Z", EST::estMedia)->FindThemeElement(), content);
    slide.Host.MasterSlide = nullptr;
    // With no master slide the answer is null even for a UID that was found before, so callers
    // have to check it.
    EXPECT_EQ(slide.Add(u"LOGO")->FindThemeElement(), nullptr);
}

// A theme whose element follows this slide's element back (a broken file) ends the look-up
// instead of recursing until the stack runs out.
TEST(CRStyleChain, AThemeLookupThatLoopsBackEndsWithNothing) {
    TSlide a, b;
    // Each host names the other's list as its theme slide, so the look-up for x leads to y and
    // from there back to x.
    a.Host.GlobalTheme[u"MASTER"] = &b.List;
    b.Host.GlobalTheme[u"MASTER"] = &a.List;
    TktSlideElement* x = a.Add(u"X", EST::estDefault);
    TktSlideElement* y = b.Add(u"Y", EST::estDefault);
    x->SetMasterElement(nullptr);
    // Neither host has defaults, so nothing can end the look-up early with a value. It has to
    // notice the loop itself.
    EXPECT_TRUE(x->GetStylePropertyValue(u"Shadow", u"Angle").IsEmpty());
    EXPECT_TRUE(y->GetStylePropertyValue(u"Shadow", u"Angle").IsEmpty());
    // And a master chain that loops back.
    TktSlideElement* p = a.Add(u"P");
    TktSlideElement* q = a.Add(u"Q");
    p->SetMasterElement(q);
    q->SetMasterElement(p);
    // The number of a section that was never written. The walk has to stop after p and q and still
    // give a usable answer.
    EXPECT_EQ(Int(p->GetStylePropertyValue(u"Shadow", u"$revision$")), 1);
    EXPECT_FALSE(p->Hidden());
}
