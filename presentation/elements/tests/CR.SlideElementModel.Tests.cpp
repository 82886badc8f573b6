/*
 * Exercises slide elements inside the lists that own them: identity by UID, links to master
 * elements, prepared state, batched notices, focus, selection, acquire counts and deletion. Tests
 * create elements through a TktSlideElementList and keep the raw pointers, which stop being usable
 * once the list deletes the element. Where a list has to report outwards, a THost is attached with
 * SetHost, and its counters show which calls arrived. To watch calls travel from an element
 * through its foreground painter down to resource data, a TResource is set on the painter and
 * UpdateResourceData then makes the recording TData.
 */
#include "base/core/KT.Utf8.h"
#include "base/test/KT.ServiceScope.h"
#include "base/undo/KT.UndoStack.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/elements/CR.ThemeElements.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using RT = TktShowResourceType;
using ET = TktSlideElementType;

// Fills both host roles with one object: ShowController returns the object itself, and
// ResourceDataList returns a list built on it. The three int32_t fields count callbacks, while
// Live and MasterSlide are inputs that a test sets to steer the code under test.
struct THost : IktElementHost, IktShowResourceDataHost {
    // List receives this while the host is still being constructed, before the fields declared
    // after it have their default values.
    THost() : List(this) {}
    int32_t ResourceDataVolume(TktShowResourceData&) override { return 0; }
    void ResourceDataChanged(TktShowResourceData&, uint32_t) override {}
    void ResourceDataReady(TktShowResourceData&) override {}
    IktShowResourceDataHost* ShowController() override { return this; }
    TktShowResourceDataList* ResourceDataList() override { return &List; }
    std::shared_ptr<IktContext> Context() override { return nullptr; }
    bool HasRenderer() override { return false; }
    void LockShowController() override {}
    void UnLockShowController() override {}
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, 100, 100); }
    void RestoreThemeIfNotModifed() override { ++ThemeRestores; }
    void CheckAllMarginLimits() override { ++MarginChecks; }
    void FixThemeConnection() override { ++ThemeReconnects; }
    bool LivePowerPoint() override { return Live; }
    TktSlideElementList* MasterSlideElements() override { return MasterSlide; }
    TktShowResourceDataList List;
    TktSlideElementList* MasterSlide = nullptr;
    int32_t ThemeReconnects = 0;
    bool Live = false;
    int32_t ThemeRestores = 0;
    int32_t MarginChecks = 0;
};

// Records each selected and focused call in order, so a test can check both the values and how
// many calls came. {true, false} means gained once and then lost once; a repeated notice would
// show up as an extra entry.
struct TData : TktShowResourceData {
    TData(IktShowResourceDataHost* Host, uint32_t Hash) : TktShowResourceData(RT::rtImage, Host) {
        // The base constructor takes only the type and the host, so the hash is set separately
        // here.
        SetDataHash(Hash);
    }
    void SelectedChanged(bool Value) override { Selected.push_back(Value); }
    void FocusedChanged(bool Value) override { Focused.push_back(Value); }
    std::vector<bool> Selected, Focused;
};

// Creates TData whatever type the resource itself was given. Tests rely on this when they cast a
// painter's resource data to TData.
struct TResource : TktShowResource {
    TResource(RT Type, std::u16string UID) : TktShowResource(Type, std::move(UID)) {}
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t Hash,
                                                            IktShowResourceDataHost* Host) override {
        return std::make_shared<TData>(Host, Hash);
    }
};

} // namespace

TEST(CRSlideElementModel, IdentityFollowsTheUidAndTheStoredStyleType) {
    TktSlideElement loose(nullptr, ET::etText, {});
    // The empty UID was replaced by a generated one: 32 hex digits, 4 hyphens and 2 braces make 38
    // characters.
    EXPECT_EQ(loose.UID().size(), 38u); // a GUID string
    EXPECT_FALSE(loose.IsThemeType());
    EXPECT_EQ(loose.LayoutFlag(), 0);
    EXPECT_FALSE(loose.HasPainters()); // the list makes them once the element is in it
    // No style type was set, so it follows from the element type: text reads as estText, while the
    // image below reads as estNone.
    EXPECT_EQ(loose.ElementStyleType(), TktSlideElementStyleType::estText);
    TktSlideElement image(nullptr, ET::etImage, u"PHOTO:2");
    EXPECT_EQ(image.ElementStyleType(), TktSlideElementStyleType::estNone);
    EXPECT_EQ(image.ThemeTypeIndex(), ThemeElementIndex(u"PHOTO:2"));
    // The flag is a single bit at the theme index, so an index of 3 would give 8. An element
    // without a theme type, like the loose one above, gives 0.
    EXPECT_EQ(image.LayoutFlag(), 1 << image.ThemeTypeIndex());
    image.SetElementStyleTypeOrd(200); // out of range
    EXPECT_EQ(image.ElementStyleType(), TktSlideElementStyleType::estNone);
    // Theme status follows the current UID, so it is lost as soon as the suffix is no longer a
    // number.
    image.SetUID(u"PHOTO:x");
    EXPECT_FALSE(image.IsThemeType());
    EXPECT_EQ(ThemeElementHintText(ThemeElementIndex(u"TITLE")), u"title");
    EXPECT_EQ(ThemeElementHintText(99), u"");
}

TEST(CRSlideElementModel, AnElementTakingOrGivingUpTheBackgroundUidKeepsTheListsSlotsInStep) {
    TktSlideElementList list(nullptr);
    list.CreateBackgroundAndAudio();
    // Slot 0 holds the background right after CreateBackgroundAndAudio. This pointer serves only
    // as an address to look up once the image has taken the slot over.
    TktSlideElement* old = list.Get(0);
    TktSlideElement* image = list.CreateElement(ET::etImage);
    image->SetUID(u"BACKGROUND");
    EXPECT_EQ(list.Get(0), image); // the old background went
    EXPECT_EQ(list.IndexOf(old), -1);
    // Two elements to begin with, plus the image, minus the replaced background.
    EXPECT_EQ(list.Count(), 2);
    image->SetUID(u"PICTURE");
    EXPECT_EQ(list.Get(0), image); // giving it up moves and deletes nothing
    EXPECT_EQ(list.Count(), 2);
}

TEST(CRSlideElementModel, DestroyingAMasterLeavesItsChildrenAliveWithoutMaster) {
    THost host;
    TktSlideElementList masters(nullptr), slide(nullptr);
    slide.SetHost(&host);
    TktSlideElement* master = masters.CreateElement(ET::etText, -1, u"TITLE");
    TktSlideElement* child = slide.CreateElement(ET::etText, -1, u"TITLE");
    TktSlideElement* other = slide.CreateElement(ET::etText, -1, u"SUBTITLE");
    child->SetMasterElement(master);
    // The UIDs differ here, SUBTITLE against TITLE, and the link is still made: SetMasterElement
    // does not ask for a matching UID.
    other->SetMasterElement(master);
    ASSERT_EQ(master->ChildElements().size(), 2u);
    child->SetHidden(true);
    // Destroys the master while both children still point to it. The master pointer must not be
    // used after this line; the children have to drop theirs.
    masters.Clear();
    EXPECT_EQ(child->MasterElement(), nullptr);
    EXPECT_EQ(other->MasterElement(), nullptr);
    EXPECT_TRUE(child->Hidden()); // its own values stay readable
    EXPECT_FALSE(other->Hidden());
    // The masters list has no host, so both calls come through the slide list that holds the
    // children.
    EXPECT_EQ(host.ThemeReconnects, 2); // each child's slide connects to its theme again
}

TEST(CRSlideElementModel, PreparedStateSkipsHiddenElementsButNotTheKindsThatRunHidden) {
    TktSlideElementList list(nullptr);
    // The last row is an image, so its false result comes from the UID and not from the element
    // type.
    struct {
        ET Type;
        std::u16string UID;
        bool Expected;
    } const cases[] = {{ET::etText, u"T", true},
                       {ET::etPowerPoint, u"P", false},
                       {ET::etWeb, u"W", false},
                       {ET::etImage, u"POWERPOINT", false}};
    for (const auto& c : cases) {
        TktSlideElement* element = list.CreateElement(c.Type, -1, c.UID);
        element->SetHidden(true);
        EXPECT_EQ(element->Prepared(), c.Expected) << KTStr::ToUTF8(c.UID);
    }
    THost host;
    list.SetHost(&host);
    EXPECT_FALSE(list.ElementsPrepared()); // the hidden PowerPoint, web and "POWERPOINT" ones
    // Indexes follow creation order: 1 is the PowerPoint element and 2 the web one. Index 3, with
    // the UID POWERPOINT, is left unprepared on purpose, so that only the Live flag can let the
    // list pass.
    list.Get(1)->SetPreparedFlag(true);
    list.Get(2)->SetPreparedFlag(true);
    host.Live = true; // a live PowerPoint slide does not wait for its "POWERPOINT" element
    EXPECT_TRUE(list.ElementsPrepared());
    TktSlideElement* shown = list.CreateElement(ET::etImage);
    shown->SetPreparedFlag(true);
    EXPECT_TRUE(shown->Prepared());
    EXPECT_TRUE(shown->PreparedFlag());
    shown->FBorderTexture = std::shared_ptr<IktTexture>(); // none to drop, still unprepared after
    shown->DeviceLost();
    EXPECT_FALSE(shown->Prepared());
    EXPECT_EQ(shown->RenderTargetList().Count(), 0);
    // Set again because DeviceLost cleared it; only then can the next call show that DeviceChanged
    // leaves the flag alone.
    shown->SetPreparedFlag(true);
    shown->DeviceChanged();
    EXPECT_TRUE(shown->PreparedFlag());
}

TEST(CRSlideElementModel, NoticesWaitForTheOutermostUpdateBracket) {
    TktSlideElementList list(nullptr);
    TktSlideElement* element = list.CreateElement(ET::etText);
    std::vector<TktElementNotice> notices;
    list.OnElementNotice = [&](TktSlideElement&, TktElementNotice N) { notices.push_back(N); };
    // Done before the bracket so that the later clearing is visible. Setting the flag sends no
    // notice, or the list of notices would not be empty below.
    element->SetPreparedFlag(true);
    element->BeginUpdate();
    element->BeginUpdate();
    element->Changed();
    element->Invalidate1();
    element->UnPrepared();
    // Two BeginUpdate calls are open, so this one only lowers the depth from 2 to 1. Nothing is
    // delivered, and even the UnPrepared call has not touched the flag yet.
    element->EndUpdate();
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(element->PreparedFlag());
    element->EndUpdate();
    // A deferred repaint request is covered by the change and dropped.
    EXPECT_EQ(notices, (std::vector<TktElementNotice>{TktElementNotice::enChanged}));
    EXPECT_FALSE(element->PreparedFlag());
}

TEST(CRSlideElementModel, StyleBackedLooksReadTheirSectionsAndTheBackgroundHasNoDecoration) {
    TktSlideElementList list(nullptr);
    TktSlideElement* element = list.CreateElement(ET::etImage);
    element->SetBorder(TktElementBorder::ebLine);
    element->SetBorderSize(4);
    element->SetShadow(true);
    element->SetReflection(true);
    element->SetOpacity(140);
    element->SetBorderPosition(TktElementBorderPosition::ebpOuter);
    // 140 is above the range and is limited to 100.
    EXPECT_EQ(element->Opacity(), 100);
    EXPECT_EQ(element->BorderPosition(), TktElementBorderPosition::ebpCenter); // always read centred
    EXPECT_TRUE(element->HasVisibleBorder());
    EXPECT_TRUE(element->Shadow());
    EXPECT_EQ(element->VertTextAlignment(), TktElementVertAlignment::evaCenter);
    // Word wrapping has no setter call here; it is read from the Scrolling field of the
    // Text_Format section, where the value 2 turns it off.
    element->SetStylePropertyValue(u"Text_Format", u"Scrolling", TktFieldType::Byte, TVariant(2));
    EXPECT_FALSE(element->WordWrapping());
    EXPECT_FALSE(element->WantTextPolygonWrapping());
    // Only the UID changes. Border, shadow and reflection were switched on above and now read as
    // off, because the getters take the background UID into account.
    element->SetUID(u"BACKGROUND");
    EXPECT_EQ(element->Border(), TktElementBorder::ebNone);
    EXPECT_FALSE(element->Shadow());
    EXPECT_FALSE(element->Reflection());
}

TEST(CRSlideElementModel, FocusAndSelectionReachTheDataAndOneFocusedElementPerList) {
    // Puts a null collector in place for the length of this test.
    TServiceScope<TktGarbageCollector> noCollector(nullptr);
    THost host;
    TktSlideElementList list(nullptr);
    list.SetHost(&host);
    TktSlideElement* a = list.CreateElement(ET::etImage);
    TktSlideElement* b = list.CreateElement(ET::etImage);
    a->ForegroundPainter().SetResource(std::make_unique<TResource>(RT::rtImage, u"A"));
    // The order matters: the resource must be set first, and this call then creates its data.
    // Before that there would be no TData for the next line to refer to.
    a->ForegroundPainter().UpdateResourceData();
    auto& data = static_cast<TData&>(*a->ForegroundPainter().ResourceData());
    a->SetSelected(true);
    a->SetFocused(true);
    EXPECT_EQ(data.Selected, std::vector<bool>{true});
    EXPECT_EQ(data.Focused, std::vector<bool>{true});
    // Reports a type here because the same element is both focused and selected.
    EXPECT_EQ(list.FocusedType(), ET::etImage);
    // Focusing b takes the focus from a, whose data receives the false. b has no resource of its
    // own and can be focused all the same.
    b->SetFocused(true);
    EXPECT_FALSE(a->Focused());
    EXPECT_EQ(data.Focused, (std::vector<bool>{true, false}));
    EXPECT_EQ(list.FocusedType(), ET::etNone); // the focused element is not the selected one
}

TEST(CRSlideElementModel, SelectionQueriesLeaveStaticElementsOut) {
    TktSlideElementList list(nullptr);
    TktSlideElement* fixed = list.CreateElement(ET::etText);
    TktSlideElement* text = list.CreateElement(ET::etText);
    fixed->SetStaticElement(true);
    fixed->SetSelected(true);
    EXPECT_EQ(list.SelectedElement(), nullptr); // the only selected one is static
    // SelectedCount includes static elements and SelectedCountValid does not, hence 1 against 0.
    EXPECT_EQ(list.SelectedCount(), 1);
    EXPECT_EQ(list.SelectedCountValid(), 0);
    // An internal selection counts in SelectedCountValid, yet CreateSelectedList stays empty until
    // SetSelected is called.
    text->SetInternalSelected(true);
    EXPECT_EQ(list.SelectedCountValid(), 1);
    // One bit per element type, at the position of its enum value. Both elements are text, so one
    // bit is expected.
    EXPECT_EQ(list.SelectedTypes(), 1u << static_cast<unsigned>(ET::etText));
    EXPECT_TRUE(list.CreateSelectedList().empty());
    text->SetSelected(true);
    EXPECT_EQ(list.SelectedElement(), text);
    list.DeleteSelected(); // the static one stays
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0), fixed);
}

TEST(CRSlideElementModel, ANewElementOnAnAcquiredSlideIsAcquiredAsOftenAndReleasesNeverUnderflow) {
    TServiceScope<TktGarbageCollector> noCollector(nullptr);
    THost host;
    TktSlideElementList list(nullptr);
    list.SetHost(&host);
    // Acquired twice before any element exists, so the new element has to catch up to 2 when it is
    // created, and so does its painter.
    list.AquireResourceData();
    list.AquireResourceData();
    TktSlideElement* element = list.CreateElement(ET::etImage);
    EXPECT_EQ(element->AquireCount(), 2);
    EXPECT_EQ(element->ForegroundPainter().AquireCount(), 2);
    element->ForegroundPainter().SetResource(std::make_unique<TResource>(RT::rtImage, u"A"));
    element->ForegroundPainter().UpdateResourceData();
    EXPECT_EQ(element->ForegroundPainter().ResourceData()->AquireCount(), 2); // carried onto the data
    list.ReleaseResourceData();
    list.ReleaseResourceData();
    // One release more than there were acquires: the counts go 2, 1, 0 and then stay at 0 instead
    // of reaching -1.
    list.ReleaseResourceData();
    EXPECT_EQ(list.AquireCount(), 0);
    EXPECT_EQ(element->AquireCount(), 0);
}

TEST(CRSlideElementModel, ObsoleteElementsGoAndAPushingOnesDeletionChecksTheMargins) {
    THost host;
    TktSlideElementList list(nullptr);
    list.SetHost(&host);
    list.CreateElement(ET::etText, -1, u"A");
    TktSlideElement* copyright = list.CreateElement(ET::etText, -1, u"COPYRIGHT");
    copyright->SetWantObsoleteDelete(true);
    // Removes only elements marked with SetWantObsoleteDelete, so A survives and moves up to index
    // 0 if it was not there already.
    list.DeleteObsolete();
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(host.MarginChecks, 1); // the copyright pushes other elements' margins
    EXPECT_EQ(host.ThemeRestores, 1);
    TktSlideElement* plain = list.Get(0);
    // Deletes the element through its own method, so plain is not usable afterwards. The theme
    // restore count rises to 2, while the margin count stays at 1 because this UID pushes nothing.
    plain->DeleteFromSlide();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(host.MarginChecks, 1);
    EXPECT_EQ(host.ThemeRestores, 2);
}

TEST(CRSlideElementModel, DeletingAnInheritingTextElementHidesItAndHandsItsTextBackToTheMaster) {
    TktSlideElementList masters(nullptr), slide(nullptr);
    // The master element is taken back only from the slide's master slide.
    THost host;
    host.MasterSlide = &masters;
    slide.SetHost(&host);
    masters.SetHost(&host);
    TktSlideElement* master = masters.CreateElement(ET::etText, -1, u"TITLE");
    master->ForegroundPainter().SetResource(std::make_unique<TktShowResource>(RT::rtText, u"M"));
    TktSlideElement* element = slide.CreateElement(ET::etText, -1, u"TITLE");
    element->SetMasterElement(master);
    // Gives the element three things of its own, an override, an opacity and a text resource, so
    // that the reset of each can be checked after the deletion.
    element->AddMasterOverride(TktMasterOverrideFlag::mofText);
    element->SetOpacity(50);
    element->ForegroundPainter().SetResource(std::make_unique<TktShowResource>(RT::rtText, u"OWN"));
    slide.DeleteOrHideElement(element);
    // Must hold before the lines below: had the element really been deleted, the pointer would no
    // longer be valid.
    ASSERT_EQ(slide.Count(), 1);
    EXPECT_TRUE(element->Hidden());
    EXPECT_EQ(element->Opacity(), 100); // reset to the master's look
    EXPECT_FALSE(element->IsMasterOverride(TktMasterOverrideFlag::mofText));
    // The element still owns a resource after its own text is gone, so it does not merely fall
    // back to a null one.
    ASSERT_NE(element->ForegroundPainter().OwnResource(), nullptr);
    EXPECT_NE(element->ForegroundPainter().OwnResource()->UID(), u"OWN"); // a copy of the master's
}
