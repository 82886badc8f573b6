#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

std::string Uids(TktSlide* S) {
    std::string text;
    for (int32_t i = 0; i < S->ElementCount(); ++i)
        text += std::string(S->Elements(i)->UID().begin(), S->Elements(i)->UID().end()) + " ";
    return text;
}

// Notes the names of the values of the outer object, in order.
class TKeyWriter : public IInspectWriter {
public:
    std::string Keys;
    IInspectWriter& BeginObject(std::u16string_view Name) override { return Key(Name, +1); }
    IInspectWriter& EndObject() override { return Depth(-1); }
    IInspectWriter& BeginList(std::u16string_view Name) override { return Key(Name, +1); }
    IInspectWriter& EndList() override { return Depth(-1); }
    IInspectWriter& Prop(std::u16string_view Name, std::u16string_view) override { return Key(Name, 0); }
    IInspectWriter& Prop(std::u16string_view Name, int32_t) override { return Key(Name, 0); }
    IInspectWriter& Prop(std::u16string_view Name, int64_t) override { return Key(Name, 0); }
    IInspectWriter& Prop(std::u16string_view Name, bool) override { return Key(Name, 0); }
    IInspectWriter& Prop(std::u16string_view Name, double) override { return Key(Name, 0); }
    IInspectWriter& Prop(std::u16string_view Name, const IInterface*) override { return Key(Name, 0); }
    IInspectWriter& Prop(std::u16string_view Name, const std::shared_ptr<IInterface>&) override {
        return Key(Name, 0);
    }
    TInspectAny Prop(std::u16string_view Name) override {
        Key(Name, 0);
        return TInspectAny(*this);
    }
    IInspectWriter& Value(std::u16string_view) override { return *this; }
    IInspectWriter& Value(int32_t) override { return *this; }
    IInspectWriter& Value(int64_t) override { return *this; }
    IInspectWriter& Value(bool) override { return *this; }
    IInspectWriter& Value(double) override { return *this; }
    IInspectWriter& Value(const IInterface*) override { return *this; }
    IInspectWriter& Value(const std::shared_ptr<IInterface>&) override { return *this; }
    IInspectWriter& Value(const void*, PTypeInfo) override { return *this; }

private:
    int FDepth = 0;
    IInspectWriter& Key(std::u16string_view Name, int Step) {
        if (FDepth == 1)
            Keys += std::string(Name.begin(), Name.end()) + " ";
        return Depth(Step);
    }
    IInspectWriter& Depth(int Step) {
        FDepth += Step;
        return *this;
    }
};

} // namespace

TEST(CRSlideServices, ObsoleteElementsGoAndMirrorsCountOnFromTheHighestNumber) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    for (const char16_t* uid : {u"CONTENT", u"CONTENT#1", u"CONTENT#3", u"NOTE"})
        slide->ElementList().CreateElement(TktSlideElementType::etText, -1, uid);
    EXPECT_EQ(slide->NextUIDMirror(u"CONTENT"), u"CONTENT#4");
    slide->ElementList().CreateElement(TktSlideElementType::etText, -1, u"CONTENT_SONG");
    EXPECT_EQ(slide->NextUIDMirror(u"CONTENT#2"), u"CONTENT#5");

    slide->FindElementByUID(u"CONTENT#1")->SetWantObsoleteDelete(true);
    slide->FindElementByUID(u"NOTE")->SetWantObsoleteDelete(true);
    p->DeleteObsoleteElements();
    EXPECT_EQ(Uids(slide), "BACKGROUND AUDIO CONTENT CONTENT#3 CONTENT_SONG ");
}

TEST(CRSlideServices, TheDiagnosticDumpWritesItsKeysInOrder) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlide* slide = p->CreateSlide();
    TKeyWriter writer;
    slide->InspectProps(writer);
    EXPECT_EQ(writer.Keys,
              "BookMarkValid CheckForChangeSections Content Destroying Duration FirstSlide ForceBookMark "
              "ForcePrepare Hidden InDuplicateText IsModifiedTheme LayoutFlag LayoutRev LockPaintCount "
              "MaintainSpacing MasterSlide PlayBackBookMark Progress Resetting RowID Selected Showing "
              "SlideAdvanceStarted SlideStartPosSet SpoilLayoutRev SpoilThumbRev Style StyleProperties "
              "ThemeSlideUID ThumbDesiredRev ThumbRev Title UID ViewPercent WaitingForUserAction "
              "WantFixThemeConnection WantFixThemeElements WantGotoStart ");
}

namespace {

// Counts the sections queued for their change check.
class TQueueWriter : public TKeyWriter {
public:
    int Queued = 0;
    IInspectWriter& BeginList(std::u16string_view Name) override {
        FInQueue = Name == u"CheckForChangeSections";
        return TKeyWriter::BeginList(Name);
    }
    IInspectWriter& EndList() override {
        FInQueue = false;
        return TKeyWriter::EndList();
    }
    IInspectWriter& Value(std::u16string_view) override {
        Queued += FInQueue ? 1 : 0;
        return *this;
    }
    using TKeyWriter::Value;

private:
    bool FInQueue = false;
};

int QueuedChecks(TktSlide& Slide) {
    TQueueWriter writer;
    Slide.InspectProps(writer);
    return writer.Queued;
}

} // namespace

TEST(CRSlideServices, ASectionWrittenOftenInsideABracketIsCheckedOnceWhenItCloses) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    {
        TUpdateBracket bracket(*slide);
        for (int i = 1; i <= 500; ++i)
            slide->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int, i);
        slide->SetStylePropertyValue(u"SlideAdvance", u"Looping", TktFieldType::Boolean, true);
        EXPECT_EQ(QueuedChecks(*slide), 1);
    }
    EXPECT_EQ(QueuedChecks(*slide), 0);
    EXPECT_TRUE(slide->StyleProperties().Contains(u"SlideAdvance", u"@changed"));
}

TEST(CRSlideServices, DeletingTheSelectionLeavesStaticElements) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    for (const char16_t* uid : {u"TITLE", u"LOGO", u"NOTE"})
        slide->ElementList().CreateElement(TktSlideElementType::etText, -1, uid)->SetSelected(true);
    slide->FindElementByUID(u"LOGO")->SetStaticElement(true);
    ASSERT_TRUE(slide->FindElementByUID(u"LOGO")->StaticElement());
    slide->DeleteSelectedElements();
    EXPECT_EQ(Uids(slide), "BACKGROUND AUDIO LOGO ");
}

TEST(CRSlideServices, TheDeleteLockCountsTakersOnSeveralThreads) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    const auto takeAndDrop = [p] {
        for (int i = 0; i < 20000; ++i) {
            p->AquireDeleteLock();
            p->ReleaseDeleteLock();
        }
    };
    std::thread renderThread(takeAndDrop), prepareWorker(takeAndDrop);
    takeAndDrop();
    renderThread.join();
    prepareWorker.join();
    EXPECT_EQ(p->DeleteLockCount(), 0);
}
