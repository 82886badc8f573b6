/*
 * Checks that changes to slide elements can be undone and redone through the presentation's undo
 * stack, and that notices and content reach the right child elements. Most tests build a slide
 * whose host and list write into one shared log, make a change inside an undo sequence, and then
 * compare the state after Undo and Redo. Others hand a single logged action straight to an element
 * to see whether it is applied, passed over or refused. Setup steps are cleared from the stack
 * before the change under test, because otherwise an Undo could reach them. Elements and actions
 * can own each other, so the order in which a slide is torn down matters.
 */
#include "base/core/KT.Utf8.h"
#include "base/test/KT.ServiceScope.h"
#include "base/undo/KT.UndoStack.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.PresentationsUndo.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ET = TktSlideElementType;
using RT = TktShowResourceType;

// A slide with a show controller that records what its elements tell it.
struct THost : IktElementHost, IktShowResourceDataHost {
    // The object plays both roles: it is the slide's host and also the show controller it returns,
    // and its resource list reports back to it.
    THost() : Data(this) {}
    int32_t ResourceDataVolume(TktShowResourceData&) override { return 0; }
    void ResourceDataChanged(TktShowResourceData&, uint32_t) override {}
    void ResourceDataReady(TktShowResourceData&) override {}
    IktShowResourceDataHost* ShowController() override { return this; }
    TktShowResourceDataList* ResourceDataList() override { return &Data; }
    std::shared_ptr<IktContext> Context() override { return nullptr; }
    bool HasRenderer() override { return false; }
    void LockShowController() override {}
    void UnLockShowController() override {}
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, 100, 100); }
    void ElementDimsChanged(TktSlideElement&) override { Log.push_back(u"dims"); }
    void SelectionChanged() override { ++SelectionChanges; }
    TktSlideElement* CaretElement() override { return Caret; }
    void SetCaretElement(TktSlideElement* Value) override { Caret = Value; }
    bool IsThemeEdit() override { return ThemeEdit; }
    void DuplicateText(TktSlideElement&) override { Log.push_back(u"mirrors"); }
    // A balance, not a total: each lock must be matched by an unlock, so anything but zero after a
    // dispatch means that the slide was left locked.
    void LockSlide() override { ++SlideLocks; }
    void UnLockSlide() override { --SlideLocks; }
    TktShowResourceDataList Data;
    std::vector<std::u16string> Log;
    TktSlideElement* Caret = nullptr;
    int32_t SelectionChanges = 0;
    int32_t SlideLocks = 0;
    bool ThemeEdit = false;
};

// A bare resource with only a type and a UID, for tests that need an element to hold something but
// never draw it.
struct TResource : TktShowResource {
    TResource(RT Type, std::u16string UID) : TktShowResource(Type, std::move(UID)) {}
};

// A list on that slide with the presentation's undo stack.
struct TSlide {
    // The host is set first, then the stack is made for the list's undo reference, and only then
    // is it given to the list, which passes it on to its elements.
    TSlide() {
        List.SetHost(&Host);
        Stack = NewUndoStack(List.UndoAwareRef());
        List.InitUndoStackInfo(Stack);
        // Notices go into the same log as the host's calls, so a test can check the order between
        // the two kinds.
        List.OnElementNotice = [this](TktSlideElement&, TktElementNotice N) {
            Host.Log.push_back(N == TktElementNotice::enChanged ? u"changed" : u"invalidate");
        };
    }
    // Elements held by actions hold the stack in turn.
    ~TSlide() { Stack->Clear(); }
    // Creating an element can leave a step on the stack. Clearing it here means that the first
    // Undo in a test reverts the test's own change and does not remove the element. It also drops
    // whatever was logged earlier, so add all elements before making changes to be undone.
    TktSlideElement* Add(ET Type, std::u16string UID = {}) {
        TktSlideElement* element = List.CreateElement(Type, -1, std::move(UID));
        Stack->Clear();
        return element;
    }
    // The order matters for teardown: this slide's hold on the stack goes first, then the list,
    // then the host that the list points to, and the collector scope last.
    TServiceScope<TktGarbageCollector> NoCollector{nullptr};
    THost Host;
    TktSlideElementList List{nullptr};
    std::shared_ptr<IktUndoStack> Stack;
};

// Logs one action in a sequence of its own, with the tag also serving as its caption. The returned
// pointer keeps the action usable after the sequence has closed. It stays null if the element does
// not fill it, which callers use to tell whether logging works.
std::shared_ptr<IktUndoActionPropSet> LogAction(TktSlideElement& Element, const std::u16string& Tag) {
    std::shared_ptr<IktUndoActionPropSet> action;
    Element.BeginUndoSequence(false, Tag, Tag);
    Element.CreateUndoAction(Tag, Tag, action);
    Element.EndUndoSequence();
    return action;
}

// Runs the step and returns the text of the exception it raised. An empty result means that
// nothing was thrown; anything not derived from std::exception passes through and fails the test.
std::string MessageOf(const std::function<void()>& Step) {
    try {
        Step();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(CRSlideElementUndo, FocusMovesTheCaretAndOneUndoGivesItBack) {
    TSlide s;
    TktSlideElement* a = s.Add(ET::etText);
    TktSlideElement* b = s.Add(ET::etText);
    a->SetFocused(true);
    EXPECT_EQ(s.Host.Caret, a);
    // The count is the baseline for the repeated call below, which must not add a step.
    const int32_t actions = s.Stack->GetActionCount();
    a->SetFocused(true); // unchanged: nothing logged, the caret stays
    EXPECT_EQ(s.Stack->GetActionCount(), actions);
    EXPECT_EQ(s.Host.Caret, a);
    b->SetFocused(true);
    EXPECT_FALSE(a->Focused());
    EXPECT_EQ(s.Host.Caret, b);
    // Giving focus to b also took it from a. Both changes sit in one step, so a single Undo
    // restores the two flags and the caret together.
    ASSERT_TRUE(s.Stack->Undo());
    EXPECT_TRUE(a->Focused());
    EXPECT_FALSE(b->Focused());
    EXPECT_EQ(s.Host.Caret, a);
    EXPECT_EQ(s.Host.SlideLocks, 0); // every dispatch let the slide go
    ASSERT_TRUE(s.Stack->Redo());
    EXPECT_TRUE(b->Focused());
    EXPECT_FALSE(a->Focused());
}

TEST(CRSlideElementUndo, FocusRulesForCopyrightAndThemeTexts) {
    TSlide s;
    TktSlideElement* copyright = s.Add(ET::etText, u"COPYRIGHT");
    copyright->SetElementStyleType(TktSlideElementStyleType::estCopyright);
    TktSlideElement* title = s.Add(ET::etText, u"TITLE");
    // Both texts get a resource, so a refusal below comes from the style or the static flag and
    // not from missing content.
    for (TktSlideElement* e : {copyright, title})
        e->ForegroundPainter().SetResource(std::make_unique<TResource>(RT::rtText, u"T"));
    EXPECT_FALSE(copyright->CanFocus());
    EXPECT_FALSE(copyright->CanDBLClickFocus());
    EXPECT_TRUE(title->CanEdit());
    s.Host.ThemeEdit = true; // in the theme editor a theme text is laid out, not edited
    EXPECT_FALSE(title->CanEdit());
    // The static flag is set while the theme editor is still on, and only then is the editor
    // switched off. What is tested is the pair "static and outside the editor".
    title->SetStaticElement(true);
    s.Host.ThemeEdit = false;
    EXPECT_FALSE(title->CanEdit()); // outside it a static text is not edited
    // The refusals above concern texts: an image can be edited here even without a resource.
    EXPECT_TRUE(s.Add(ET::etImage)->CanEdit());
}

TEST(CRSlideElementUndo, SelectingSeveralElementsInOneClickIsOneUndoStep) {
    TSlide s;
    std::vector<TktSlideElement*> elements{s.Add(ET::etImage), s.Add(ET::etText), s.Add(ET::etShape)};
    s.List.SetHost(nullptr); // selection works without a show controller
    for (TktSlideElement* e : elements)
        e->SetSelected(true);
    // The test opens no sequence itself, yet the three selections form one step: a single Undo
    // clears them all and leaves nothing more to undo.
    ASSERT_TRUE(s.Stack->Undo());
    for (TktSlideElement* e : elements)
        EXPECT_FALSE(e->Selected());
    EXPECT_FALSE(s.Stack->GetCanUndo());
    ASSERT_TRUE(s.Stack->Redo());
    for (TktSlideElement* e : elements)
        EXPECT_TRUE(e->Selected());
}

TEST(CRSlideElementUndo, DeferredNoticesArriveDimsFirstAndChangedOnceAndReachTheChildren) {
    TSlide s;
    TktSlideElement* master = s.Add(ET::etImage);
    TktSlideElement* follows = s.Add(ET::etImage);
    TktSlideElement* own = s.Add(ET::etImage);
    follows->SetMasterElement(master);
    own->SetMasterElement(master);
    // Having its own dims keeps this child out of the dims notice only. It still gets the change
    // notice, which is why three of those are expected but just two for dims.
    own->AddMasterOverride(TktMasterOverrideFlag::mofDims);
    s.Host.Log.clear();
    // Until EndUpdate the notices are only collected. Dims is called third but arrives first, and
    // the two Changed calls and the ContentChanged between them merge into one change.
    master->BeginUpdate();
    master->Changed();
    master->ContentChanged();
    master->DimsChanged();
    master->Changed();
    master->EndUpdate();
    // The master's dims, then the follower's (the one with its own dims is skipped); the change
    // goes once to the master and once to each child.
    EXPECT_EQ(s.Host.Log,
              (std::vector<std::u16string>{u"dims", u"dims", u"changed", u"changed", u"changed"}));
}

TEST(CRSlideElementUndo, ContentPassesToChildrenThatDoNotHaveTheirOwn) {
    TSlide s;
    // The UID is a parameter because it affects the outcome: "TITLE" marks a theme text, which
    // does not take its master's content in the ordinary case.
    const auto withText = [&](std::u16string UID) {
        TktSlideElement* e = s.Add(ET::etText, std::move(UID));
        e->ForegroundPainter().SetResource(std::make_unique<TResource>(RT::rtText, u"T"));
        return e;
    };
    TktSlideElement* master = withText(u"M");
    TktSlideElement* follows = withText(u"A");
    TktSlideElement* own = withText(u"B");
    TktSlideElement* theme = withText(u"TITLE");
    for (TktSlideElement* child : {follows, own, theme})
        child->SetMasterElement(master);
    own->AddMasterOverride(TktMasterOverrideFlag::mofText);
    // The title stands for the content here. It starts out empty on every element, so "new words"
    // on a child can only have come from the master.
    master->ForegroundResource()->SetTitle(u"new words");
    s.Host.Log.clear();
    master->ContentChanged();
    EXPECT_EQ(follows->ForegroundResource()->Title(), u"new words");
    EXPECT_EQ(own->ForegroundResource()->Title(), u"");
    EXPECT_EQ(theme->ForegroundResource()->Title(), u"");
    // The whole pass makes one DuplicateText call and raises no changed notice.
    EXPECT_EQ(s.Host.Log, std::vector<std::u16string>{u"mirrors"});
    // With a static master, both earlier reasons to be left out stop counting: the child's text
    // override and the theme UID.
    master->SetStaticElement(true); // a static parent's text is everybody's
    master->ContentChanged();
    EXPECT_EQ(own->ForegroundResource()->Title(), u"new words");
    EXPECT_EQ(theme->ForegroundResource()->Title(), u"new words");
}

TEST(CRSlideElementUndo, ClearedResourcesLiveInTheActionAndSwapOnUndoAndRedo) {
    TSlide s;
    TktSlideElement* e = s.Add(ET::etImage);
    e->ForegroundPainter().SetResource(std::make_unique<TResource>(RT::rtImage, u"IMG"));
    TktShowResource* resource = e->ForegroundPainter().OwnResource();
    ASSERT_NE(resource, nullptr);
    // With no sequence open there is no action to take the resource over, so the call leaves it
    // where it is.
    e->ClearResource(TktElementPainterType::eptForeground); // outside any logging scope
    EXPECT_EQ(e->ForegroundPainter().OwnResource(), resource);

    e->BeginUndoSequence(false, u"clear", u"Clear");
    e->ClearResource(TktElementPainterType::eptForeground);
    e->EndUndoSequence();
    // The resource is not freed but handed to the action, and it loses its link to the element.
    // That is why the raw pointer can still be read here and compared later.
    EXPECT_EQ(e->ForegroundPainter().OwnResource(), nullptr);
    EXPECT_TRUE(resource->OwnedByUndoAction());
    EXPECT_EQ(resource->Element(), nullptr);
    // Two rounds show that ownership can pass back and forth repeatedly, with the very same object
    // returning each time instead of a copy.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(s.Stack->Undo());
        EXPECT_EQ(e->ForegroundPainter().OwnResource(), resource);
        EXPECT_FALSE(resource->OwnedByUndoAction());
        EXPECT_EQ(resource->Element(), e);
        ASSERT_TRUE(s.Stack->Redo());
        EXPECT_EQ(e->ForegroundPainter().OwnResource(), nullptr);
        EXPECT_TRUE(resource->OwnedByUndoAction());
    }
}

TEST(CRSlideElementUndo, EachActionKindIsUndoneAndRedone) {
    // One kind of change: Setup prepares the element and may be empty, Act logs and makes the
    // change, and Observe turns the affected state into a string. Observe has to give different
    // strings before and after Act, or the case fails.
    struct TCase {
        const char* Name;
        std::function<void(TktSlideElement&)> Setup;
        std::function<void(TSlide&, TktSlideElement&)> Act; // logged inside one sequence
        std::function<std::u16string(TktSlideElement&)> Observe;
    };
    const auto shadow = [](TktSlideElement& E) {
        // Reads through to the master, whose Size is 2, when the element has no value of its own.
        // The "-" would appear only if neither had one.
        return KTVar::ToStr(E.GetStylePropertyValue(u"Shadow", u"Size", TVariant(u"-")));
    };
    const std::vector<TCase> cases{
        {"hidden", nullptr,
         [](TSlide&, TktSlideElement& E) {
             std::shared_ptr<IktUndoActionPropSet> a;
             E.CreateUndoAction(u"se-set-hidden", u"Set Hidden", a);
             // Only the new value is recorded, so undo has to arrive at its opposite.
             a->GetPropSet()->SetPropertyValue(u"value", TktFieldType::Boolean, TVariant(true));
             E.SetHidden(true);
         },
         [](TktSlideElement& E) { return std::u16string(E.Hidden() ? u"hidden" : u"shown"); }},
        {"style value that did not exist falls back to the master's", nullptr,
         [](TSlide&, TktSlideElement& E) {
             std::shared_ptr<IktUndoActionPropSet> a;
             E.CreateUndoAction(u"spc-stylepropchange", u"Style Property Change", a);
             auto& v = *a->GetPropSet();
             v.SetPropertyValue(u"spc-styleprop-section", TktFieldType::Str, TVariant(u"Shadow"));
             v.SetPropertyValue(u"spc-styleprop-field", TktFieldType::Str, TVariant(u"Size"));
             v.SetPropertyValue(u"spc-styleprop-newvalue", TktFieldType::Int, TVariant(9));
             // No old value is recorded because there was none. Undo must remove the element's
             // value instead of writing one, so the reading goes from 2 to 9 and back to the
             // master's 2.
             v.SetPropertyValue(u"spc-styleprop-valueexisted", TktFieldType::Boolean, TVariant(false));
             E.SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(9));
         },
         shadow},
        {"style value that existed",
         [](TktSlideElement& E) {
             E.SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(4));
         },
         [](TSlide&, TktSlideElement& E) {
             std::shared_ptr<IktUndoActionPropSet> a;
             E.CreateUndoAction(u"spc-stylepropchange", u"Style Property Change", a);
             auto& v = *a->GetPropSet();
             v.SetPropertyValue(u"spc-styleprop-section", TktFieldType::Str, TVariant(u"Shadow"));
             v.SetPropertyValue(u"spc-styleprop-field", TktFieldType::Str, TVariant(u"Size"));
             v.SetPropertyValue(u"spc-styleprop-newvalue", TktFieldType::Int, TVariant(9));
             v.SetPropertyValue(u"spc-styleprop-valueexisted", TktFieldType::Boolean, TVariant(true));
             // Here the old value is part of the record, so the reading returns to the element's
             // own 4 and not to the master's 2.
             v.SetPropertyValue(u"spc-styleprop-oldvalue", TktFieldType::Int, TVariant(4));
             E.SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(9));
         },
         shadow},
        {"section reset",
         [](TktSlideElement& E) {
             // The reset in the next step creates no action by hand, so ResetStyleProperties has
             // to record the section itself. The reading goes from 7 to the master's 2, and undo
             // brings back 7.
             E.SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(7));
         },
         [](TSlide&, TktSlideElement& E) { E.ResetStyleProperties(u"Shadow"); }, shadow},
        {"position", nullptr,
         [](TSlide&, TktSlideElement& E) {
             std::shared_ptr<IktUndoActionPropSet> a;
             E.CreateUndoAction(u"se-set-position", u"Element Position", a);
             // The "before" rectangle must agree with the position of a new element, since undo
             // restores what is recorded here. Observe compares X alone: 0, then 0.25, then 0
             // again.
             SetUndoActionRect(*a, 0, 0, 1, 1, u"pos-before-");
             SetUndoActionRect(*a, 0.25f, 0.5f, 0.5f, 0.25f, u"pos-after-");
             E.SetPositionLow({0.25f, 0.5f, 0.5f, 0.25f});
         },
         [](TktSlideElement& E) { return KTStr::FromUTF8(std::to_string(E.Dims().X)); }},
        {"master override", nullptr,
         [](TSlide&, TktSlideElement& E) { E.AddMasterOverride(TktMasterOverrideFlag::mofText); },
         [](TktSlideElement& E) { return KTStr::FromUTF8(std::to_string(E.MasterOverrides())); }},
        {"changed markers", nullptr,
         [](TSlide&, TktSlideElement& E) {
             // Two records describe one change. The one flagged as "before" carries @changed as
             // false and the other carries it as true, so undo and redo each have a state to
             // return to.
             for (bool before : {true, false}) {
                 std::shared_ptr<IktUndoActionPropSet> a;
                 E.CreateUndoAction(u"se-setchangedproperties", u"Element Set Changed Properties", a);
                 a->GetPropSet()->SetPropertyValue(u"se-cp-field", TktFieldType::Str, TVariant(u"Border"));
                 a->GetPropSet()->SetPropertyValue(u"se-cp-before", TktFieldType::Boolean, TVariant(before));
                 a->GetPropSet()->SetPropertyValue(u"@changed", TktFieldType::Boolean, TVariant(!before));
             }
             E.StyleProperties()
                 .Field(u"Border", u"@changed", true, TktFieldType::Boolean)
                 ->SetAsBoolean(true);
         },
         [](TktSlideElement& E) {
             return std::u16string(E.StyleProperties().Contains(u"Border", u"@changed") ? u"marked" : u"-");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh slide, so no steps or style values carry over from the case
        // before.
        TSlide s;
        TktSlideElement* master = s.Add(ET::etImage);
        master->SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(2));
        TktSlideElement* e = s.Add(ET::etImage);
        e->SetMasterElement(master);
        if (c.Setup)
            c.Setup(*e);
        // Drops the steps that Setup and the master link may have logged, leaving the action under
        // test as the only thing to undo.
        s.Stack->Clear();
        const std::u16string before = c.Observe(*e);
        e->BeginUndoSequence(false, u"act", u"Act");
        c.Act(s, *e);
        e->EndUndoSequence();
        const std::u16string after = c.Observe(*e);
        // Guards the rest: if the change had no visible effect, the comparisons after Undo and
        // Redo would pass without proving anything.
        EXPECT_NE(before, after);
        ASSERT_TRUE(s.Stack->Undo());
        EXPECT_EQ(c.Observe(*e), before);
        ASSERT_TRUE(s.Stack->Redo());
        EXPECT_EQ(c.Observe(*e), after);
        // A second Undo shows that the Redo left the actions in a state from which they can be
        // reversed again.
        ASSERT_TRUE(s.Stack->Undo());
        EXPECT_EQ(c.Observe(*e), before);
    }
}

TEST(CRSlideElementUndo, ASectionRecordTakenAfterTheChangeIsAppliedByRedoOnlyWithAFreshRevision) {
    TSlide s;
    TktSlideElement* e = s.Add(ET::etImage);
    e->SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(7));
    const int32_t logged = s.Stack->GetActionCount(); // the write logs its own action
    e->LogSectionProperties(u"Shadow", false);        // outside any scope: nothing is logged
    EXPECT_EQ(s.Stack->GetActionCount(), logged);
    e->BeginUndoSequence(false, u"log", u"Log");
    e->LogSectionProperties(u"Shadow", false);
    TktUndoSequenceInfo info;
    // LogSectionProperties hands nothing back, so the record is fetched as the last action of the
    // sequence. This has to happen while the sequence is still open.
    ASSERT_TRUE(s.Stack->GetUndoSeqInfo(info));
    e->EndUndoSequence();
    const auto record = std::dynamic_pointer_cast<IktUndoActionPropSet>(info.LastInSequence);
    ASSERT_NE(record, nullptr);
    // Moves the live value away from the recorded 7, so the checks below can tell whether the
    // record was applied.
    e->SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(1));
    const auto size = [&] {
        return KTVar::ToInt64(e->GetStylePropertyValue(u"Shadow", u"Size", TVariant(0)));
    };
    const int32_t changes = e->ChangeCount();
    // The second argument is true for undo. A record of the state after the change has nothing to
    // offer there, yet the call still reports success and leaves both value and change count
    // alone.
    EXPECT_TRUE(e->DispatchUndoAction(*record, true)); // passed over
    EXPECT_EQ(size(), 1);
    EXPECT_EQ(e->ChangeCount(), changes);
    EXPECT_TRUE(e->DispatchUndoAction(*record, false));
    EXPECT_EQ(size(), 7);
    // The default of 0 makes this fail as well when the redo writes no revision at all.
    EXPECT_GT(KTVar::ToInt64(e->StyleProperties().GetPropertyValue(u"Shadow", u"$revision$", TVariant(0))),
              0);
}

TEST(CRSlideElementUndo, AnActionOfAnotherOrADeletedElementIsRefused) {
    TSlide s;
    TktSlideElement* a = s.Add(ET::etImage);
    TktSlideElement* b = s.Add(ET::etImage);
    // The returned pointer keeps this action alive, so it can be offered to the wrong element and
    // again after a is deleted.
    const auto ofA = LogAction(*a, u"se-set-hidden");
    ASSERT_NE(ofA, nullptr);
    EXPECT_EQ(MessageOf([&] { b->UndoAction(ofA); }), "Incorrect undo object");
    EXPECT_EQ(MessageOf([&] { b->RedoAction(ofA); }), "Incorrect undo object");
    // Deleted (held by the list's action, as a moved element is too): it answers for nothing.
    s.List.DeleteElement(s.List.IndexOf(a));
    ASSERT_TRUE(a->OwnedByUndoAction());
    EXPECT_EQ(MessageOf([&] { a->UndoAction(ofA); }), "Incorrect undo object");
    // Its processing count was ended: b logs again.
    EXPECT_NE(LogAction(*b, u"se-set-hidden"), nullptr);
}

TEST(CRSlideElementUndo, UndoingAMasterChangeOfAnElementFreedSinceRaisesInsteadOfTouchingIt) {
    for (bool freeChild : {true, false}) {
        SCOPED_TRACE(freeChild ? "child freed" : "old master freed");
        TSlide s;
        TktSlideElement* oldMaster = s.Add(ET::etImage);
        TktSlideElement* newMaster = s.Add(ET::etImage);
        TktSlideElement* child = s.Add(ET::etImage);
        child->SetMasterElement(oldMaster);
        // Leaves the relinking below as the only step, so the Undo has to meet the freed element.
        s.Stack->Clear();
        child->BeginUndoSequence(false, u"relink", u"Relink");
        child->SetMasterElement(newMaster);
        child->EndUndoSequence();
        TktSlideElement* freed = freeChild ? child : oldMaster;
        // Extract takes the element out of the list without handing it to an undo action, so it
        // can really be freed. Deleting it while it was still in the list would leave the list
        // with a dangling pointer. The stack's records still name it.
        s.List.Extract(freed);
        delete freed;
        // The new master's record names the freed child; the child's names the freed master.
        EXPECT_EQ(MessageOf([&] { s.Stack->Undo(); }), "Incorrect undo object");
        // Whichever element was freed, the survivor must not keep a pointer to it: the new master
        // has no children left, and the child does not point back to its old master.
        if (freeChild)
            EXPECT_TRUE(newMaster->ChildElements().empty());
        else {
            EXPECT_NE(child->MasterElement(), oldMaster);
            EXPECT_FALSE(child->Hidden()); // reads through whatever master it has
        }
    }
}

TEST(CRSlideElementUndo, TheListFindsItsElementsAndGivesThemItsStack) {
    TktSlideElementList list(nullptr);
    // The element is created before the list has a stack, so the check below shows that
    // InitUndoStackInfo also reaches elements that already exist.
    TktSlideElement* e = list.CreateElement(ET::etImage);
    const auto stack = NewUndoStack(list.UndoAwareRef());
    list.InitUndoStackInfo(stack);
    EXPECT_EQ(e->GetUndoStack(), stack);
    std::shared_ptr<IktUndoAwareObject> found;
    ASSERT_TRUE(list.FindUndoObject(e->GetUndoObjectID(), found));
    // The cast compares the same interface on both sides; the address of that base need not equal
    // the address of the whole element.
    EXPECT_EQ(found.get(), static_cast<IktUndoAwareObject*>(e));
    // A freshly made ID belongs to no element, and the lookup reports this through its return
    // value instead of raising.
    EXPECT_FALSE(list.FindUndoObject(NewGUID(), found));
}
