/*
 * Checks the program's built-in style defaults, first by reading them directly and then through a
 * slide that has no style of its own. Each test installs the defaults through a guard object and
 * removes them when it ends, since they are shared by the whole program. Values that are
 * deliberately absent are checked as well, because a read then gives an empty variant.
 */
#include "base/core/KT.Utf8.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/elements/CR.TextStyleTable.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The defaults for the length of a test; the set is empty again afterwards.
struct TInstalledDefaults {
    // Installing and removing are tied to the object's life, so a test that stops early on a
    // failed assertion also leaves the set empty.
    TInstalledDefaults() { TktPresentationDefaults::InstallStyles(); }
    ~TInstalledDefaults() { TktPresentationDefaults::RemoveStyles(); }
};

struct TDefaultCase {
    const char16_t* Section;
    const char16_t* Key;
    TVariant Expected;
};

} // namespace

TEST(CRPresentationDefaults, TheInstalledValuesAnswerEverySectionTheShowReads) {
    TInstalledDefaults defaults;
    const TDefaultCase cases[] = {
        {u"TransitionIn", u"UID", std::u16string(u"ktDXBlend")},
        {u"TransitionInLogo", u"UID", std::u16string(u"ktDXBlend")},
        {u"TransitionInBlack", u"Duration", 500},
        {u"TransitionInClear", u"Ramp", 2},
        {u"TransitionIn", u"LockBackground", false},
        {u"SlideAdvance", u"Delay", 0},
        {u"Text_Margins", u"Left", 0.01},
        {u"Text_Format", u"Auto_Size", 1},
        {u"Shadow", u"Angle", 315},
        {u"Text_Style_0", u"Font_Size", 0.09},
        {u"Text_Style_0", u"Shadow_Offset", 0.009765625},
        {u"Text_Style_400", u"Shadow_Blur", 0.001953125},
        {u"Text_Style_202", u"Font_Relative_Size", 2.0 / 3.0},
        {u"Text_Style_309", u"Indent_Level", 7},
    };
    for (const auto& c : cases) {
        const TVariant value = TktPresentationDefaults::GetPropertyValue(c.Section, c.Key);
        // Compares the values as text, so an integer and a float that print alike count as equal.
        // The message names the section and key, as one loop serves all cases.
        EXPECT_EQ(KTVar::ToStr(value), KTVar::ToStr(c.Expected))
            << KTStr::ToUTF8(c.Section) << "/" << KTStr::ToUTF8(c.Key);
    }
    // Absent: a section of its own for style 301, "AlwaysReset" (computed by the slide), an
    // unknown key of group "P".
    EXPECT_TRUE(TktPresentationDefaults::GetPropertyValue(TextStyleSectionName(301), u"Font_Name").IsEmpty());
    EXPECT_TRUE(TktPresentationDefaults::GetPropertyValue(u"TransitionIn", u"AlwaysReset").IsEmpty());
    TktPropertySet* p = PresentationDefaults().Field(u"P")->GetPropSet();
    EXPECT_EQ(p->GetPropertyValue(u"Nursery_Attributes", u"Delay", TVariant()).VInt(), 60000);
    EXPECT_TRUE(p->GetPropertyValue(u"NextLine_Attributes", u"Line_Count", TVariant()).IsEmpty());
}

// A slide without a style of its own reads the program's transition and easing.
TEST(CRPresentationDefaults, ASlideWithoutItsOwnTransitionReadsTheDefaultBlend) {
    // Stands before the controller, so it is destroyed after it and the slide never outlives the
    // defaults it reads.
    TInstalledDefaults defaults;
    TktShowController controller;
    TktSlide* slide =
        controller.PresentationList().CreatePresentation(TPresentationKind::Song)->CreateSlide();
    EXPECT_EQ(KTVar::ToStr(slide->GetStylePropertyValue(u"TransitionIn", u"UID")), u"ktDXBlend");
    EXPECT_EQ(slide->GetStylePropertyValue(u"TransitionIn", u"Duration").VInt(), 500);
    EXPECT_EQ(slide->GetStylePropertyValue(u"TransitionIn", u"Ramp").VInt(), 2);
    // The defaults hold no value for this key, so the answer comes from the slide, which works it
    // out from the kind of its presentation.
    EXPECT_TRUE(slide->GetStylePropertyValue(u"TransitionIn", u"AlwaysReset").VBoolean()) << "a song";
}
