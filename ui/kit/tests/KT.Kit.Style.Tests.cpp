// Style resources: dotted lookups under both interface colours, the state fallbacks, caching and
// the built-in documents.
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Services.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "ui/kit/KT.StyleResource.h"

#include <gtest/gtest.h>

namespace {

// Installs the interface colour and a style book of the test's own for its scope.
class StyleResource : public testing::Test {
protected:
    void SetUp() override {
        FOldColor = KTServices::Exchange(std::make_shared<TktInterfaceColorState>());
        FOldBook = KTServices::Exchange(std::make_shared<TktStyleBook>());
        // The light document holds one entry for each path a lookup can take: a plain colour,
        // states with gaps, forwards to another name, pictures, and two entries that forward to
        // each other.
        Book().LoadFromJson(R"({
            "plain.clr": {"color": "#FF000001"},
            "target.clr": {"color": "#FF00000A"},
            "two.clr": {"normal": {"color": "#FF000002"}, "hot": {"color": "#FF000003"}},
            "one.clr": {"normal": {"color": "#FF000004"}},
            "none.clr": {"focused2": {"color": "#FF000005"}},
            "sel.clr": {"normal": {"color": "#FF000006"}, "hot": {"color": "#FF000007"},
                        "selected": {"color": "#FF000008"}},
            "fwd.clr": {"normal": {"lookup": "two.clr"}, "hot": {"lookup": "two.clr"}},
            "pic.img": {"normal": {"image": "ic/a"}, "hot": {"image": "ic/a_hot"}},
            "picfwd.img": {"hot": {"lookup": "pic.img"}},
            "loop.a.clr": {"normal": {"lookup": "loop.b.clr"}},
            "loop.b.clr": {"normal": {"lookup": "loop.a.clr"}}
        })",
                            u"light");
        // The dark document has only plain.clr, so the other names show what a lookup gives when
        // the active colour has no entry for them.
        Book().LoadFromJson(R"({"plain.clr": {"color": "#FF0000D1"}})", u"dark");
    }
    void TearDown() override {
        // Both services were replaced in SetUp, and each original must go back to its place, or
        // later tests would read this test's colours.
        KTServices::Exchange(FOldBook);
        KTServices::Exchange(FOldColor);
    }
    // The current book is dereferenced without a check, so this may only be called while the
    // fixture's book is installed.
    static TktStyleBook& Book() { return *KTServices::Get<TktStyleBook>(); }

private:
    std::shared_ptr<TktInterfaceColorState> FOldColor;
    std::shared_ptr<TktStyleBook> FOldBook;
};

TEST_F(StyleResource, StatesFallBackThroughTheirChains) {
    struct TCase {
        const char16_t* Lookup;
        const char16_t* State;
        TAlphaColor Expected;
    };
    // For a combined state the selected child comes before the hot one, as sel.clr shows; two.clr
    // has no selected child and gives hot, and one.clr ends at normal. The forward fwd.clr in
    // state selected finds only its normal child, which looks up two.clr as normal and gives
    // 0xFF000002. A name or state that leads nowhere gives 0.
    const TCase cases[] = {
        {u"plain.clr", u"hot", 0xFF000001},       // a plain object ignores the state
        {u"two.clr", u"hotselected", 0xFF000003}, // selected missing: hot
        {u"two.clr", u"hotdown", 0xFF000003},
        {u"two.clr", u"focused", 0xFF000002},
        {u"one.clr", u"hotselected", 0xFF000004},
        {u"none.clr", u"hot", 0}, // the layout itself: no colour
        {u"sel.clr", u"hotselected", 0xFF000008},
        {u"fwd.clr", u"hot", 0xFF000003}, // forwarded in the state of its own name
        {u"fwd.clr", u"selected", 0xFF000002},
        {u"missing.clr", u"", 0},
        {u"", u"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TktStyleResource::GetColor(c.Lookup, c.State), c.Expected)
            << std::string(c.Lookup, c.Lookup + std::char_traits<char16_t>::length(c.Lookup));
}

TEST_F(StyleResource, FollowsTheInterfaceColourAndFallsBackToTheOnlyOne) {
    TktStyleResource plain(u"plain.clr"), two(u"two.clr", u"hot");
    EXPECT_EQ(plain.Color(), 0xFF000001u);
    EXPECT_EQ(two.Color(), 0xFF000003u);
    // Both objects have already found their items, so the checks after the switch also show that
    // neither goes on answering from the light one.
    SetInterfaceColor(TktInterfaceColorType::icDark);
    EXPECT_EQ(plain.Color(), 0xFF0000D1u); // the found item was dropped on the switch
    EXPECT_EQ(two.Color(), 0u);            // no dark child: the layout of both colours holds no colour
}

TEST_F(StyleResource, CachesUntilTheLookupOrTheBookChanges) {
    TktStyleResource res(u"later.clr");
    int changed = 0;
    res.OnChanged = [&](TktStyleResource&) { ++changed; };
    // A name that is not in the book is no error: the colour is 0 and the item is null.
    EXPECT_EQ(res.Color(), 0u);
    EXPECT_EQ(res.StyleResourceItem(), nullptr);
    res.SetStyleLookup(u"plain.clr");
    EXPECT_EQ(changed, 1);
    const TktStyleObject* item = res.StyleResourceItem();
    ASSERT_NE(item, nullptr);
    // The same pointer on the second call shows that the found item is kept.
    EXPECT_EQ(res.StyleResourceItem(), item);
    // The book changes behind the object's back; nothing is called on res, yet it gives the new
    // colour at the next read.
    Book().LoadFromJson(R"({"plain.clr": {"color": "#FF000099"}})", u"light");
    EXPECT_EQ(res.Color(), 0xFF000099u);
    // plain.clr has no state children, so no bit is set.
    EXPECT_EQ(res.ValidStates(), 0);
    TktStyleResource states(u"sel.clr");
    // The mask has one bit for each state child present, at the position of its enum value.
    EXPECT_EQ(states.ValidStates(), (1 << int(TktStyleState::Normal)) | (1 << int(TktStyleState::Hot)) |
                                        (1 << int(TktStyleState::Selected)));
    TktStyleResource pic(u"pic.img", u"hotdown");
    EXPECT_EQ(pic.PictureName(), u"ic/a_hot");
}

TEST_F(StyleResource, FaultyDocumentsAreRefusedAndChangeNothing) {
    // The documents fail in different ways: no object at the top, cut off text, a value that is no
    // object, colours in a wrong form, and very deep nesting. The sixth has a valid plain.clr
    // before its faulty entry, so the check below would notice if the first part had been applied.
    const char* documents[] = {
        "[1, 2]",
        "{",
        R"({"a.clr": 5})",
        R"({"a.clr": {"color": "red"}})",
        R"({"a.clr": {"color": "#FF00000G"}})",
        R"({"plain.clr": {"color": "#FF000000"}, "b.clr": {"color": "#12"}})",
        R"({"a": {"b": {"c": {"d": {"e": {"f": {"g": {"h": {"i": {"j": {"k": {"l": {"m": {"n": {"o": {"p": {"q": {"r": {}}}}}}}}}}}}}}}}}}})",
    };
    for (const char* document : documents) {
        EXPECT_THROW(Book().LoadFromJson(document, u"light"), EKTException) << document;
        EXPECT_EQ(TktStyleResource::GetColor(u"plain.clr", u""), 0xFF000001u) << document;
    }
}

TEST(StyleBook, BuiltInDocumentsGiveTheWindowColoursOfBothInterfaceColours) {
    auto oldColor = KTServices::Exchange(std::make_shared<TktInterfaceColorState>());
    // With the book taken out, the lookups have to come from the built-in documents. The old book
    // is put back at the end.
    auto oldBook = KTServices::Remove<TktStyleBook>();
    EXPECT_EQ(TktStyleResource::GetColor(u"kt.window.bk2.clr", u""), 0xFFF0F0F0u);
    // The two names are compared with each other and not with a number, so the highlight colour
    // may change without breaking this check.
    EXPECT_EQ(TktStyleResource::GetColor(u"kt.button.fill.clr", TktStyleState::HotSelected),
              TktStyleResource::GetColor(u"kt.highlight.2.clr", u""));
    SetInterfaceColor(TktInterfaceColorType::icDark);
    EXPECT_EQ(TktStyleResource::GetColor(u"kt.window.bk2.clr", u""), 0xFF363636u);
    KTServices::Exchange(oldBook);
    KTServices::Exchange(oldColor);
}

} // namespace

#include "ui/kit/KT.Forms.h"
#include "ui/kit/KT.InterfaceColor.h"

#include <QPalette>

namespace {

class InterfaceColorSelector : public testing::Test {
protected:
    void SetUp() override { FOld = KTServices::Exchange(std::make_shared<TktInterfaceColorState>()); }
    void TearDown() override { KTServices::Exchange(FOld); }

private:
    std::shared_ptr<TktInterfaceColorState> FOld;
};

// A form that counts its colour notices.
class TColorForm : public TktForm {
public:
    int Changes = 0;

protected:
    void InterfaceColorChanged() override { ++Changes; }
};

TEST_F(InterfaceColorSelector, SwitchAnnouncesOnceAndFormsTakeTheWindowColour) {
    TColorForm form;
    TktInterfaceColorSelector selector(&form);
    std::u16string nameSeen;
    // The subscriber notes the stored name at the moment of the announcement. It refers to a local
    // variable, so it is unsubscribed with this id before the test ends.
    const int id = TktInterfaceColorChangedMessage::Subscribe(
        [&] { nameSeen = KTServices::Get<TktInterfaceColorState>()->InterfaceColorName; });
    // Choosing the colour that is already active still marks it as chosen, so that flag does not
    // depend on a change.
    selector.SetActiveColor(TktInterfaceColorType::icLight); // the same: chosen, nothing sent
    EXPECT_TRUE(KTServices::Get<TktInterfaceColorState>()->InterfaceColorChosen);
    EXPECT_EQ(form.Changes, 0);
    // The message goes out first and the name is stored after it, so a subscriber that reads the
    // name still sees "light". Code that needs the new colour in a subscriber cannot take it from
    // there.
    selector.SetActiveColor(TktInterfaceColorType::icDark);
    EXPECT_EQ(form.Changes, 1);
    EXPECT_EQ(nameSeen, u"light"); // the stored name follows after the announcement
    EXPECT_EQ(KTServices::Get<TktInterfaceColorState>()->InterfaceColorName, u"dark");
    EXPECT_EQ(form.palette().color(QPalette::Window).rgba(), 0xFF363636u);
    TktInterfaceColorChangedMessage::Unsubscribe(id);
}

TEST_F(InterfaceColorSelector, WhileLoadingOnlyTheColourIsStored) {
    int sent = 0;
    const int id = TktInterfaceColorChangedMessage::Subscribe([&] { ++sent; });
    TktInterfaceColorSelector selector;
    // Between BeginLoading and Loaded the selector takes the new colour but sends no message, and
    // the stored name stays "light" until Loaded() brings it up to date.
    selector.BeginLoading();
    selector.SetActiveColor(TktInterfaceColorType::icDark);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(selector.ActiveColor(), TktInterfaceColorType::icDark);
    EXPECT_EQ(KTServices::Get<TktInterfaceColorState>()->InterfaceColorName, u"light");
    selector.Loaded();
    EXPECT_EQ(KTServices::Get<TktInterfaceColorState>()->InterfaceColorName, u"dark");
    TktInterfaceColorChangedMessage::Unsubscribe(id);
}

TEST_F(StyleResource, ForwardsGiveTheirTargetsBrushAndPictureAndALoopReadsNothing) {
    // The hot child forwards to two.clr in state hot, so the brush and its colour 0xFF000003 come
    // from the target.
    TktStyleResource fwd(u"fwd.clr", u"hot");
    ASSERT_NE(fwd.Brush(), nullptr);
    EXPECT_EQ(fwd.Brush()->Color, 0xFF000003u);
    TktStyleResource picture(u"picfwd.img", u"hot");
    EXPECT_EQ(picture.PictureName(), u"ic/a_hot");
    EXPECT_EQ(picture.Brush(), nullptr);
    // A style whose forwards lead back to themselves ends the chain instead of recursing.
    TktStyleResource loop(u"loop.a.clr", u"hot"); // falls back to normal
    EXPECT_EQ(loop.Color(), 0u);
    EXPECT_EQ(loop.Brush(), nullptr);
    EXPECT_EQ(loop.PictureName(), u"");
    EXPECT_EQ(TktStyleResource::GetColor(u"loop.b.clr", u"hot"), 0u);
}

TEST_F(StyleResource, AStyleChangeDropsAFoundItemButDoesNotSearchAgainForNothing) {
    TktStyleResource found(u"plain.clr");
    TktStyleResource missing(u"later.clr");
    EXPECT_EQ(found.Color(), 0xFF000001u);
    EXPECT_EQ(missing.Color(), 0u);
    // The new document adds later.clr without touching plain.clr, so both objects face a changed
    // book while only one of them had found something.
    Book().LoadFromJson(R"({"later.clr": {"color": "#FF00000B"}})", u"light"); // a new book revision
    found.DoStyleChanged();
    missing.DoStyleChanged();
    EXPECT_EQ(found.Color(), 0xFF000001u);
    // The new revision drops what was found; a name that found nothing waits for a new name.
    EXPECT_EQ(missing.Color(), 0u);
    // Going by way of another name makes the second call a real change of name, and that starts
    // the search which a style change alone did not.
    missing.SetStyleLookup(u"other.clr");
    missing.SetStyleLookup(u"later.clr");
    EXPECT_EQ(missing.Color(), 0xFF00000Bu);
    TktStyleResourceObject forward;
    forward.SetName(u"hot");
    forward.SetStyleLookup(u"two.clr");
    // Name and lookup have to be set before this call, since it uses both: the name "hot" becomes
    // the state in which two.clr is read, giving 0xFF000003.
    forward.AddToResourcePool(); // resolves in the state of its name
    EXPECT_EQ(forward.StyleResource().StyleState(), u"hot");
    EXPECT_EQ(forward.StyleResource().Color(), 0xFF000003u);
}

} // namespace
