/*
 * Checks how a text element turns its style sections into ready text and paragraph defaults, and
 * when these are built or pushed again. The host supplies a target size, a DPI helper, one default
 * font and the hash table through which elements with equal values share one set. A style write
 * raises the revision of its section, and the caches compare that number with the one they hold.
 * Tests therefore resolve, change a value or the output, and resolve again to see what was
 * rebuilt. The last part follows an auto-size request from one element to elements of the same UID
 * on sibling slides.
 */
#include "graphics/helpers/KT.DPIHelper.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "richtext/model/KT.AdvEditAttributes.Para.h"
#include "richtext/model/KT.AdvEditAttributes.Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ET = TktSlideElementType;
using EST = TktSlideElementStyleType;

// Overrides no master slide, so in the tests that use it as it is, an element gets a master only
// through SetMasterElement.
struct TTextHost : IktElementHost {
    IktShowResourceDataHost* ShowController() override { return nullptr; }
    TktShowResourceDataList* ResourceDataList() override { return nullptr; }
    std::shared_ptr<IktContext> Context() override { return nullptr; }
    bool HasRenderer() override { return false; }
    void LockShowController() override {}
    void UnLockShowController() override {}
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, 100, 100); }
    std::u16string PresentationUID() override { return UID; }
    std::shared_ptr<TktTextDefaultHashTable> TextDefaultHashTable() override { return Table; }
    std::shared_ptr<IktDPIHelper> DPIHelper() override { return DPI; }
    // Width and height differ, so a margin scaled by the wrong side gives another number: 0.05 of
    // the width is 50, of the height only 25.
    TPointF TargetSize() override { return {1000, 500}; }
    // Only style 0 has a default font, so reading "Arial" for another style shows that the look-up
    // fell back to style 0.
    TVariant DefaultStyleValue(const std::u16string& Section, const std::u16string& Field) override {
        if (Section == u"Text_Style_0" && Field == u"Font_Name")
            return TVariant(std::u16string(u"Arial"));
        return {};
    }
    std::u16string UID = u"P";
    // Each host gets a table of its own, so its count covers the sets of this slide and not those
    // of another test.
    std::shared_ptr<TktTextDefaultHashTable> Table = std::make_shared<TktTextDefaultHashTable>();
    // Kept as a shared helper that the host hands out, so a test can change the output size later
    // and see whether the element notices.
    std::shared_ptr<TktDPIHelper> DPI = [] {
        auto dpi = std::make_shared<TktDPIHelper>();
        dpi->SetOutputSize(TRect{0, 0, 1920, 1080});
        dpi->SetDPI(96);
        return dpi;
    }();
};

// Host comes before List, so it outlives the list that holds its address.
struct TTextSlide {
    TTextSlide() { List.SetHost(&Host); }
    // With Text false the element has no foreground resource. Tests use that for elements which a
    // walk has to pass over.
    TktSlideElement* Add(std::u16string UID, EST Style, bool Text = true) {
        TktSlideElement* element = List.CreateElement(ET::etText, -1, std::move(UID));
        element->SetElementStyleType(Style);
        if (Text)
            element->SetForegroundResource(std::make_unique<TktTextResource>(u"T" + element->UID()));
        return element;
    }
    TTextHost Host;
    TktSlideElementList List{nullptr};
};

// The set must not be null, as it is used without a check.
std::u16string FontName(const IktTextDefaultPropertySet& Set) {
    return Set->GetObject()->GetPropertyValue(u"Font_Name", TVariant()).VUString();
}

} // namespace

TEST(CRTextStyles, TemplateStylesOfEachStyleType) {
    TTextSlide slide;
    // An index counts from 0 within a style type. For estSong 0 gives 101 and 1 gives 102, while 2
    // is past the end and gives 0, as does a negative index. A type with no styles, such as
    // estMedia, gives 0 from the start.
    struct {
        EST Type;
        int32_t Index;
        int32_t Expected;
    } cases[] = {
        {EST::estTitle, 0, 300},         {EST::estSubTitle, 0, 301},     {EST::estSong, 0, 101},
        {EST::estSong, 1, 102},          {EST::estSong, 2, 0},           {EST::estMedia, 0, 0},
        {EST::estScripture, 1, 202},     {EST::estScripture, 2, 203},    {EST::estPresentation, 7, 309},
        {EST::estPresentation, 8, 0},    {EST::estMessageAlert, 0, 600}, {EST::estMessageAlert, 1, 0},
        {EST::estFoldBackClock, 0, 401}, {EST::estCopyright, -1, 0},
    };
    for (const auto& c : cases) {
        TktSlideElement* e = slide.Add(u"", c.Type, false);
        EXPECT_EQ(e->GetTemplateTextStyle(c.Index), c.Expected) << static_cast<int>(c.Type) << " " << c.Index;
        // DefaultTextStyle takes no index; it has to agree with the style at index 0, including
        // the 0 of a type without styles.
        if (c.Index == 0) {
            EXPECT_EQ(e->DefaultTextStyle(), c.Expected);
        }
    }
    EXPECT_TRUE(TktSlideElement::DoesTextStyleExist(0));
    EXPECT_TRUE(TktSlideElement::DoesTextStyleExist(600));
    // 150 lies between the existing styles 102 and 202, so a check of the range alone would
    // wrongly accept it.
    EXPECT_FALSE(TktSlideElement::DoesTextStyleExist(150));
    EXPECT_FALSE(TktSlideElement::DoesTextStyleExist(-1));
}

TEST(CRTextStyles, ResolvedSetsAreCachedByRevisionAndSharedByHash) {
    TTextSlide slide;
    TktSlideElement* a = slide.Add(u"A", EST::estSong);
    TktSlideElement* b = slide.Add(u"B", EST::estSong);
    // Revision 0 is what the cache reads for a style it never held: still resolved.
    IktTextDefaultPropertySet first = a->FixTextStyles(u"Text_Style_101", 101, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FontName(first), u"Arial"); // style 101 falls back to style 0, then the defaults
    // Pointers are compared, so this asks for the cached set itself and not for an equal copy.
    EXPECT_EQ(a->FixTextStyles(u"Text_Style_101", 101, 0), first);
    // Another element with equal values gets the very same set from the table.
    EXPECT_EQ(b->FixTextStyles(u"Text_Style_101", 101, 0), first);
    EXPECT_EQ(slide.Host.Table->Count(), 1);
    a->SetStylePropertyValue(u"Text_Style_101", u"Font_Name", TktFieldType::Str,
                             TVariant(std::u16string(u"Serif")));
    // The caller says which revision it wants. The write has given the section a new number that
    // the cache does not hold, so the set is built again.
    const int64_t revision = a->GetStylePropertyValue(u"Text_Style_101", u"$revision$").VInt();
    IktTextDefaultPropertySet changed = a->FixTextStyles(u"Text_Style_101", 101, revision);
    EXPECT_NE(changed, first);
    EXPECT_EQ(FontName(changed), u"Serif");
    EXPECT_EQ(a->TextDefaultItems()->GetRevision(101), revision);
    // Two sets now: the Arial one that b still uses and the Serif one of a.
    EXPECT_EQ(slide.Host.Table->Count(), 2);
    // The test lets go of its own pointers as well as the caches of a and b. The table is expected
    // to drop a set only when nobody holds it any more.
    first.reset();
    changed.reset();
    a->ClearTextDefaultItems();
    b->ClearTextDefaultItems();
    EXPECT_EQ(slide.Host.Table->Count(), 0);
}

TEST(CRTextStyles, AMasterOutsideTheGlobalThemeIsMergedAndTheGlobalThemeIsReadFieldByField) {
    TTextSlide master, slide;
    TktSlideElement* m = master.Add(u"CONTENT", EST::estSong);
    m->SetStylePropertyValue(u"Text_Style_101", u"Font_Name", TktFieldType::Str,
                             TVariant(std::u16string(u"Mono")));
    TktSlideElement* e = slide.Add(u"CONTENT", EST::estSong);
    e->SetMasterElement(m);
    // The name is set only on the master and the bold flag only on the element, so a set with both
    // must have been merged.
    e->SetStylePropertyValue(u"Text_Style_101", u"Font_Bold", TktFieldType::Boolean, TVariant(true));
    // The 7, and the 8 and 9 below, are picked by the test. A number the cache does not hold is
    // enough to have the set built, and the master is resolved under the same number.
    IktTextDefaultPropertySet merged = e->FixTextStyles(u"Text_Style_101", 101, 7);
    EXPECT_EQ(FontName(merged), u"Mono");
    EXPECT_TRUE(merged->GetObject()->GetPropertyValue(u"Font_Bold", TVariant()).VBoolean());
    EXPECT_NE(m->TextDefaultItems(), nullptr); // the master resolved first
    EXPECT_EQ(m->TextDefaultItems()->GetRevision(101), 7);
    // A master of the "GLOBAL" theme: the element resolves every field itself.
    master.Host.UID = u"GLOBAL";
    e->ClearTextDefaultItems();
    // Cleared too, so that finding null here afterwards proves that the master was not resolved
    // this time.
    m->ClearTextDefaultItems();
    IktTextDefaultPropertySet own = e->FixTextStyles(u"Text_Style_101", 101, 8);
    EXPECT_EQ(FontName(own), u"Mono"); // still inherited, through the style chain
    EXPECT_EQ(m->TextDefaultItems(), nullptr);
    // Masters that follow each other (a damaged file) end instead of recursing.
    master.Host.UID = u"P";
    m->SetMasterElement(e);
    EXPECT_NE(e->FixTextStyles(u"Text_Style_101", 101, 9), nullptr);
    // Unlinked before the test ends, because slide is destroyed before master and takes e with it.
    m->SetMasterElement(nullptr);
}

TEST(CRTextStyles, InvalidatingTextStylesReachesChildrenWithText) {
    TTextSlide slide;
    TktSlideElement* master = slide.Add(u"M", EST::estSong);
    TktSlideElement* child = slide.Add(u"C", EST::estSong);
    // Follows the same master but has no text resource, so the walk over the children has to step
    // past it.
    TktSlideElement* plain = slide.Add(u"P", EST::estSong, false);
    child->SetMasterElement(master);
    plain->SetMasterElement(master);
    auto* childText = static_cast<TktTextResource*>(child->ForegroundResource());
    // Valid beforehand, so the false below can only come from the call on the master.
    ASSERT_TRUE(childText->TextStylesValid());
    master->InvalidateTextStyles();
    EXPECT_FALSE(static_cast<TktTextResource*>(master->ForegroundResource())->TextStylesValid());
    EXPECT_FALSE(childText->TextStylesValid());
    // A master chain that loops back ends.
    master->SetMasterElement(child);
    // There is nothing to check afterwards: returning at all is the result.
    master->InvalidateTextStyles();
}

TEST(CRTextStyles, WithoutTextAutoSizeTheFactorIsCleared) {
    TTextSlide slide;
    TktSlideElement* e = slide.Add(u"A", EST::estSong);
    auto& text = static_cast<TktTextResource*>(e->ForegroundResource())->Text();
    // The factor is kept in two places, in the text and in a field of the Text_Format section.
    // Both are filled here, since clearing only one would leave the two at odds.
    text.SetAutoSizeFactor(0.5f, 40, 101);
    e->StyleProperties()
        .Field(u"Text_Format", u"!AutoSizeFactor", true, TktFieldType::Numeric)
        ->SetAsVariant(TVariant(0.5));
    e->SetTextAutoSize(TktElementTextAutoSize::tasNone);
    e->CheckAutoSizeFactor();
    float factor = 0, baseLine = 0;
    int32_t style = 0;
    EXPECT_FALSE(text.AutoSizeFactorExists(factor, baseLine, style));
    EXPECT_FALSE(e->StyleProperties().Contains(u"Text_Format", u"!AutoSizeFactor"));
}

TEST(CRTextStyles, AStyleSectionBecomesTextAndParagraphAttributesScaledToTheOutput) {
    TTextSlide slide;
    TktSlideElement* e = slide.Add(u"A", EST::estSong);
    std::unique_ptr<TaeTextAttributes> text = std::make_unique<TaeTextAttributes>();
    std::unique_ptr<TaeParagraphAttributes> para = std::make_unique<TaeParagraphAttributes>();
    // Both objects exist before the call and are null after it. A caller must not go on using what
    // it passed in once this returns false.
    EXPECT_FALSE(e->GetTextStyleDefaults(150, text, para));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(para, nullptr);
    auto set = [&](const char16_t* Field, TktFieldType Type, TVariant Value) {
        e->SetStylePropertyValue(u"Text_Style_101", Field, Type, Value);
    };
    set(u"Font_Opacity", TktFieldType::Byte, TVariant(50));
    set(u"Font_Size", TktFieldType::Numeric, TVariant(0.1));
    set(u"Font_Bold", TktFieldType::Boolean, TVariant(true));
    set(u"Shadow_Enabled", TktFieldType::Boolean, TVariant(true));
    set(u"Left_Margin", TktFieldType::Numeric, TVariant(0.05));
    set(u"Top_Margin", TktFieldType::Numeric, TVariant(0.1));
    set(u"Text_Alignment", TktFieldType::Byte, TVariant(1));
    // Both pointers are still null from the failed call, so this one has to create the objects
    // itself.
    ASSERT_TRUE(e->GetTextStyleDefaults(101, text, para));
    // 50 percent of 255 is 127.5, rounded up to 128.
    EXPECT_EQ(text->GetAlpha(), 128);
    EXPECT_FLOAT_EQ(text->GetSizeRaw(), 81); // 1080 x 0.1 x 72 / 96
    EXPECT_EQ(text->GetTemplateStyle(), 101);
    EXPECT_EQ(para->GetAlignment(), TaeParagraphAlignment::aepaCenter);
    EXPECT_FLOAT_EQ(para->GetMarginLeftRaw(), 50); // of the target width 1000
    EXPECT_FLOAT_EQ(para->GetMarginTopRaw(), 50);  // of the target height 500
    EXPECT_FALSE(text->UpdatedFromSelection());
    // An alignment outside the enumeration (a damaged file) reads as left.
    set(u"Text_Alignment", TktFieldType::Byte, TVariant(200));
    ASSERT_TRUE(e->GetTextStyleDefaults(101, text, para));
    EXPECT_EQ(para->GetAlignment(), TaeParagraphAlignment::aepaLeft);
}

TEST(CRTextStyles, DefaultsArePushedAgainOnlyWhenTheirRevisionOrTheOutputChanges) {
    TTextSlide slide;
    TktSlideElement* e = slide.Add(u"A", EST::estSong);
    static_cast<TktTextResource*>(e->ForegroundResource())->Text().SetText(u"Verse"); // style 0
    // With -1 no single style is named and the styles used by the text are visited, here only
    // style 0. Nothing has been pushed before, so the check cannot skip it.
    EXPECT_TRUE(e->UpdateTextStyleDefaults(-1, true));
    EXPECT_FALSE(e->UpdateTextStyleDefaults(-1, true));
    EXPECT_TRUE(e->UpdateTextStyleDefaults(-1, false)); // without the check every time
    e->SetStylePropertyValue(u"Text_Style_0", u"Font_Size", TktFieldType::Numeric, TVariant(0.2));
    EXPECT_TRUE(e->UpdateTextStyleDefaults(0, true));
    EXPECT_FALSE(e->UpdateTextStyleDefaults(0, true));
    // No style is written this time. The output height drops from 1080 to 720, so a size of 0.2
    // turns from 162 into 108 points, and the pushed defaults are wrong although their revision is
    // the same.
    slide.Host.DPI->SetOutputSize(TRect{0, 0, 1280, 720});
    EXPECT_TRUE(e->UpdateTextStyleDefaults(0, true));
    // A style the text does not use is not visited; an element without text pushes nothing.
    EXPECT_FALSE(e->UpdateTextStyleDefaults(101, false));
    EXPECT_FALSE(slide.Add(u"B", EST::estSong, false)->UpdateTextStyleDefaults(-1, false));
}

namespace {

// Adds a master slide, sibling slides and a count of forced prepares. The lists are borrowed from
// the test's own slides.
struct TSiblingHost : TTextHost {
    TktSlideElementList* MasterSlideElements() override { return Master; }
    std::vector<TktSlideElementList*> SiblingSlideElements() override { return Siblings; }
    void ForcePrepare() override { ++Forced; }
    TktSlideElementList* Master = nullptr;
    std::vector<TktSlideElementList*> Siblings;
    int32_t Forced = 0;
};

} // namespace

TEST(CRTextStyles, AutoSizeRunsAgainOnSameUIDSiblingsThatSizeAndNormaliseTheirText) {
    TTextSlide master, a, b, c;
    TSiblingHost host;
    host.Master = &master.List;
    // The starting element's own list is among its siblings, so the walk has to leave that element
    // out by itself.
    host.Siblings = {&a.List, &b.List, &c.List};
    // Despite its name this element stays in its list; it is the one from which the call starts.
    TktSlideElement* deleted = a.Add(u"CONTENT", EST::estSong);
    TktSlideElement* sized = b.Add(u"CONTENT", EST::estSong);
    TktSlideElement* plain = c.Add(u"CONTENT", EST::estSong);
    // The element plain is left out and so does not size its text. It shares the UID but must not
    // be touched.
    for (TktSlideElement* e : {deleted, sized}) {
        e->SetTextAutoSize(TktElementTextAutoSize::tasText);
        e->SetNormalizeText(true);
    }
    a.List.SetHost(&host);
    // A new revision on Text_Format is the trace that a request to size the text again leaves on
    // an element, so comparing numbers shows who was reached.
    auto revision = [](TktSlideElement* E) {
        return E->GetStylePropertyValue(u"Text_Format", u"$revision$").VInt();
    };
    const int64_t own = revision(deleted), sizedBefore = revision(sized), plainBefore = revision(plain);
    // With true as first argument the element itself is skipped and only its siblings are reached.
    // The call with false further down raises its own revision too.
    deleted->InvalidateAutoSize(true, true);
    EXPECT_GT(revision(sized), sizedBefore);
    EXPECT_EQ(revision(plain), plainBefore); // does not size its text
    EXPECT_EQ(revision(deleted), own);       // not itself
    EXPECT_EQ(host.Forced, 1);
    deleted->InvalidateAutoSize(false);
    EXPECT_GT(revision(deleted), own);
    // Hidden siblings and elements that do not size their text are left alone.
    sized->SetHidden(true);
    // Read again after hiding, so that only the call below is measured.
    const int64_t hiddenBefore = revision(sized);
    deleted->InvalidateAutoSize(false, true);
    EXPECT_EQ(revision(sized), hiddenBefore);
    plain->InvalidateAutoSize(true);
    EXPECT_EQ(revision(plain), plainBefore);
}
