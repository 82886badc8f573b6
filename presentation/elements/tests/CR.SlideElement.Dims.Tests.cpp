#include "base/undo/KT.UndoStack.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "richtext/model/KT.AdvEditTextData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ET = TktSlideElementType;

struct TDimsHost : IktElementHost {
    IktShowResourceDataHost* ShowController() override { return nullptr; }
    TktShowResourceDataList* ResourceDataList() override { return nullptr; }
    std::shared_ptr<IktContext> Context() override { return nullptr; }
    bool HasRenderer() override { return false; }
    void LockShowController() override {}
    void UnLockShowController() override {}
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, 500, 250); }
    float Zoom() override { return 0.5f; }
    void ClearMaintainSpacing() override { ++SpacingCleared; }
    int32_t SpacingCleared = 0;
};

struct TDimsSlide {
    TDimsSlide() {
        List.SetHost(&Host);
        Stack = NewUndoStack(List.UndoAwareRef());
        List.InitUndoStackInfo(Stack);
    }
    TktSlideElement* Add(std::u16string UID, const std::u16string& Text = {}) {
        TktSlideElement* element = List.CreateElement(ET::etText, -1, std::move(UID));
        auto resource = std::make_unique<TktTextResource>(u"T" + element->UID());
        if (!Text.empty())
            resource->Text().SetTextPlain(Text);
        element->SetForegroundResource(std::move(resource));
        Stack->Clear();
        return element;
    }
    TDimsHost Host;
    TktSlideElementList List{nullptr};
    std::shared_ptr<IktUndoStack> Stack;
};

} // namespace

TEST(CRElementDims, SettingDimsRoundsTurnsNegativeSizesAndKeepsTheCopyrightOnTheBottomEdge) {
    struct {
        const char16_t* UID;
        TktElementDims In, Out;
    } cases[] = {
        {u"A", {0.1234567f, 0.5f, 0.3f, 0.2f}, {0.123457f, 0.5f, 0.3f, 0.2f}},
        {u"A", {0.5f, 0.5f, -0.2f, 0.1f}, {0.3f, 0.5f, 0.2f, 0.1f}},
        {u"A", {0.5f, 0.5f, 0.2f, -0.1f}, {0.5f, 0.4f, 0.2f, 0.1f}},
        {u"A", {0.0000005f, 0, 1, 1}, {0, 0, 1, 1}}, // a half rounds to the even neighbour
        {u"COPYRIGHT", {0, 0.1f, 1, 0.05f}, {0, 0.95f, 1, 0.05f}},
        {u"COPYRIGHT", {0, 0.95f, 1, 0.05f}, {0, 0.95f, 1, 0.05f}},
    };
    for (const auto& c : cases) {
        TDimsSlide slide;
        TktSlideElement* e = slide.Add(c.UID);
        e->SetPositionLow({0.9f, 0.9f, 0.01f, 0.01f});
        e->SetDims(c.In);
        EXPECT_NEAR(e->Dims().X, c.Out.X, 1e-7);
        EXPECT_NEAR(e->Dims().Y, c.Out.Y, 1e-6);
        EXPECT_NEAR(e->Dims().Width, c.Out.Width, 1e-7);
        EXPECT_NEAR(e->Dims().Height, c.Out.Height, 1e-7);
    }
}

TEST(CRElementDims, TheSameDimsTwiceLogOnceAndSuccessiveMovesJoinOneStep) {
    TDimsSlide slide;
    TktSlideElement* e = slide.Add(u"A");
    const int64_t revision = e->GetStylePropertyValue(u"Text_Format", u"$revision$").VInt();
    e->SetPosition(0.1f, 0.1f, 0.5f, 0.5f);
    const int32_t actions = slide.Stack->GetActionCount();
    EXPECT_GT(actions, 0);
    EXPECT_EQ(e->DimsChangeCount(), 1);
    EXPECT_EQ(slide.Host.SpacingCleared, 1);
    // A new size runs auto size again.
    EXPECT_GT(e->GetStylePropertyValue(u"Text_Format", u"$revision$").VInt(), revision);
    e->SetPosition(0.1f, 0.1f, 0.5f, 0.5f);
    EXPECT_EQ(slide.Stack->GetActionCount(), actions);
    EXPECT_EQ(e->DimsChangeCount(), 1);
    e->SetPosition(0.2f, 0.1f, 0.5f, 0.5f); // joins the step before
    EXPECT_GT(slide.Stack->GetActionCount(), actions);
    const auto sequences = slide.Stack->GetAllUndoSeqInfosFromBookmarkDown();
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_EQ(sequences[0].Tag, u"se-set-position");
    EXPECT_FALSE(e->IsMasterOverride(TktMasterOverrideFlag::mofDims));
}

TEST(CRElementDims, AnInteractiveMoveOverridesTheMastersDims) {
    TDimsSlide slide;
    TktSlideElement* e = slide.Add(u"A");
    // Turning and flipping change the painted dims too.
    e->SetRotation(45);
    e->SetIsFlipped(true);
    EXPECT_EQ(e->DimsChangeCount(), 2);
    e->SetInDimsChange(true);
    e->SetPosition(0.2f, 0.2f, 0.2f, 0.2f);
    EXPECT_TRUE(e->IsMasterOverride(TktMasterOverrideFlag::mofDims));
}

TEST(CRElementDims, MarginsAreFractionsOfTheTarget) {
    TDimsSlide slide; // target 1000 x 500
    TktSlideElement* e = slide.Add(u"A");
    e->SetStylePropertyValue(u"Text_Margins", u"Left", TktFieldType::Numeric, TVariant(0.1));
    e->SetStylePropertyValue(u"Text_Margins", u"Right", TktFieldType::Numeric, TVariant(0.05));
    e->SetStylePropertyValue(u"Text_Margins", u"Top", TktFieldType::Numeric, TVariant(0.2));
    e->SetStylePropertyValue(u"Text_Margins", u"Bottom", TktFieldType::Numeric, TVariant(0.1));
    EXPECT_FLOAT_EQ(e->MarginLeft(), 100);
    EXPECT_FLOAT_EQ(e->MarginRight(), 50);
    EXPECT_FLOAT_EQ(e->MarginTop(), 100);
    EXPECT_FLOAT_EQ(e->MarginBottom(), 50);
    EXPECT_FLOAT_EQ(e->MarginXScaled(), 150);
    EXPECT_FLOAT_EQ(e->MarginYScaled(), 150);
    const TktVectorRectF screen = e->GetElementMarginsScaled(); // zoom 0.5
    EXPECT_FLOAT_EQ(screen.Left, 50);
    EXPECT_FLOAT_EQ(screen.Top, 50);
    EXPECT_FLOAT_EQ(screen.Left + screen.Width, 25);
    EXPECT_FLOAT_EQ(screen.Top + screen.Height, 25);
}

TEST(CRElementDims, ASmallEdgeElementPushesTheTextOfAContentItOverlaps) {
    struct {
        TktElementDims Copyright;
        bool Hidden;
        const char16_t* Text;
        float Bottom;
    } cases[] = {
        {{0.2f, 0.95f, 0.6f, 0.05f}, false, u"(c)", 0.05f}, // content 0 .. 1: the overlap
        {{0.2f, 0.4f, 0.6f, 0.6f}, false, u"(c)", 0},       // too high
        {{0.2f, 0.95f, 0.6f, 0.05f}, true, u"(c)", 0},      // hidden
        {{0.2f, 0.95f, 0.6f, 0.05f}, false, u"", 0},        // no text
    };
    for (const auto& c : cases) {
        TDimsSlide slide;
        TktSlideElement* content = slide.Add(u"CONTENT");
        content->SetPositionLow({0, 0, 1, 1});
        TktSlideElement* copyright = slide.Add(u"COPYRIGHT", c.Text);
        copyright->SetPositionLow(c.Copyright);
        if (c.Hidden)
            copyright->SetHidden(true);
        float top = -1, bottom = -1;
        EXPECT_TRUE(content->CheckMarginPush(top, bottom, true)); // nothing stored yet
        EXPECT_EQ(top, 0);
        EXPECT_NEAR(bottom, c.Bottom, 1e-6);
        EXPECT_FALSE(content->CheckMarginPush(top, bottom, true));
        EXPECT_NEAR(content->MarginBottomPush(), 500 * c.Bottom, 1e-3);
        // A push source is no target.
        EXPECT_FALSE(copyright->CheckMarginPush(top, bottom, true));
    }
}

TEST(CRElementDims, AnEdgeElementAtTheTopPushesTheTopMargin) {
    TDimsSlide slide;
    TktSlideElement* content = slide.Add(u"CONTENT");
    content->SetPositionLow({0.1f, 0.05f, 0.8f, 0.9f});
    TktSlideElement* next = slide.Add(u"NEXT_SLIDE"); // counts even without text
    next->SetPositionLow({0.7f, 0, 0.3f, 0.1f});
    float top = 0, bottom = 0;
    content->CheckMarginPush(top, bottom, false);
    EXPECT_NEAR(top, 0.05f, 1e-6);
    EXPECT_EQ(bottom, 0);
    next->SetPositionLow({0.95f, 0, 0.05f, 0.1f}); // beside the content: no overlap
    content->CheckMarginPush(top, bottom, false);
    EXPECT_EQ(top, 0);
}

TEST(CRElementDims, DimsFollowTheMasterUntilTheElementOverridesThem) {
    TDimsSlide master, slide;
    TktSlideElement* m = master.Add(u"CONTENT");
    m->SetPositionLow({0.1f, 0.1f, 0.8f, 0.8f});
    TktSlideElement* e = slide.Add(u"CONTENT");
    e->SetMasterElement(m);
    EXPECT_EQ(e->Dims(), m->Dims());
    TktSlideElement* other = slide.Add(u"LOGO"); // another uid, no content style type
    other->SetMasterElement(m);
    EXPECT_EQ(other->Dims(), TktElementDims{});
    e->SetInDimsChange(true);
    e->SetPosition(0.2f, 0.2f, 0.5f, 0.5f);
    e->SetInDimsChange(false);
    EXPECT_EQ(e->Dims(), (TktElementDims{0.2f, 0.2f, 0.5f, 0.5f}));
    EXPECT_EQ(m->Dims(), (TktElementDims{0.1f, 0.1f, 0.8f, 0.8f}));
}

TEST(CRElementDims, TargetDimsConvertWithTheTargetAndKeepTheSizeWhenRotated) {
    TDimsSlide slide; // target 1000 x 500
    TktSlideElement* e = slide.Add(u"A");
    e->SetPositionLow({0.1f, 0.2f, 0.4f, 0.2f});
    const TktVectorRectF t = e->TargetDims();
    EXPECT_FLOAT_EQ(t.Left, 100);
    EXPECT_FLOAT_EQ(t.Top, 100);
    EXPECT_FLOAT_EQ(t.Width, 400);
    EXPECT_FLOAT_EQ(t.Height, 100);
    e->SetRotation(90); // bounds 100 wide, 400 high about the same centre (300, 150)
    const TktVectorRectF r = e->TargetDimsRotated();
    EXPECT_NEAR(r.Left, 250, 1e-3);
    EXPECT_NEAR(r.Top, -50, 1e-3);
    EXPECT_FLOAT_EQ(r.Width, 400);
    // Moving the rotated bounds moves the element by as much.
    e->SetTargetDimsRotated(TktVectorRectF::Create(TPointF{350, 0}, 400, 100));
    EXPECT_NEAR(e->Dims().X, 0.2f, 1e-6);
    EXPECT_NEAR(e->Dims().Y, 0.3f, 1e-6);
    e->SetTargetDims(TktVectorRectF::Create(TPointF{0, 0}, 500, 250));
    EXPECT_EQ(e->Dims(), (TktElementDims{0, 0, 0.5f, 0.5f}));
}
