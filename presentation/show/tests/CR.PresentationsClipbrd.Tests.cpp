/*
 * These tests run a TktPresentationClipboardHolder against an in-memory clipboard and check when
 * its paste counts as valid and who owns the presentation at each step. The holder gets the
 * clipboard through a function, so a test can keep its own pointer and change the contents behind
 * the holder's back. A shared instance count shows when a presentation is freed.
 */
#include "presentation/show/CR.PresentationsClipbrd.h"

#include "base/containers/KT.Objects.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class TFakeClipboard : public IktClipboard {
public:
    // Replaces the whole contents, as a new copy on a real clipboard does. Without the clear, the
    // holder's own format would survive a foreign copy and ValidPaste could not turn false.
    void SetFormats(const TktClipboardFormats& Formats) override {
        FFormats.clear();
        for (const auto& [format, data] : Formats)
            FFormats[format] = data;
    }
    bool HasFormat(std::string_view Format) const override { return FFormats.count(std::string(Format)) > 0; }
    bool GetFormat(std::string_view Format, std::string& Data) const override {
        const auto found = FFormats.find(std::string(Format));
        if (found == FFormats.end())
            return false;
        Data = found->second;
        return true;
    }
    std::map<std::string, std::string> FFormats;
};

// Counts its instances, so a test sees which presentation the holder freed.
class TCountedPresentation : public TktObject {
public:
    explicit TCountedPresentation(int& Alive) : FAlive(Alive) { ++FAlive; }
    ~TCountedPresentation() override { --FAlive; }

private:
    // Refers to the test's counter, which must outlive every instance; the tests therefore declare
    // it before the holder.
    int& FAlive;
};

} // namespace

TEST(PresentationClipboard, APasteIsValidUntilSomethingElseIsCopied) {
    auto clipboard = std::make_shared<TFakeClipboard>();
    int alive = 0;
    {
        TktPresentationClipboardHolder holder([clipboard] { return clipboard; });
        TktObject* first = new TCountedPresentation(alive);
        holder.TakeAndCopy(first, TktPresentationPasteKind::piSelectedSlides);
        EXPECT_EQ(first, nullptr) << "the holder took it";
        EXPECT_TRUE(holder.ValidPaste());
        EXPECT_EQ(holder.PasteItem(), TktPresentationPasteKind::piSelectedSlides);
        const std::u16string id = holder.PresentationCopyID();
        // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
        EXPECT_EQ(id.size(), 38u);
        EXPECT_EQ(id.front(), u'{');
        EXPECT_EQ(id.back(), u'}');

        TktObject* second = new TCountedPresentation(alive);
        holder.TakeAndCopy(second, TktPresentationPasteKind::piElementStyle);
        EXPECT_EQ(alive, 1) << "the first presentation is freed";
        EXPECT_NE(holder.PresentationCopyID(), id);
        EXPECT_TRUE(holder.ValidPaste());

        clipboard->SetFormats({{std::string(CF_PLAIN_TEXT_UTF8), "copied elsewhere"}});
        EXPECT_FALSE(holder.ValidPaste());
        EXPECT_NE(holder.PresentationRef(), nullptr) << "still held";
        // Here the holder's format is present again but carries a different id, so the presence of
        // the format alone must not validate the paste.
        clipboard->SetFormats(
            {{std::string(CF_CANTORELLIA_PRESENTATION_DATA), "{00000000-0000-0000-0000-000000000000}"}});
        EXPECT_FALSE(holder.ValidPaste()) << "another copy id";
    }
    EXPECT_EQ(alive, 0) << "the holder frees what it holds";
}

TEST(PresentationClipboard, WithoutAClipboardTheHolderEndsEmptyAndTheCallerKeepsItsPresentation) {
    auto clipboard = std::make_shared<TFakeClipboard>();
    bool available = true;
    int alive = 0;
    // Captures by reference, so clearing the flag later makes the same holder see no clipboard.
    TktPresentationClipboardHolder holder([&]() -> PktClipboard { return available ? clipboard : nullptr; });
    TktObject* held = new TCountedPresentation(alive);
    holder.TakeAndCopy(held, TktPresentationPasteKind::piSelectedElements);
    available = false;
    EXPECT_FALSE(holder.ValidPaste());
    // The unique_ptr stays the owner; had the holder taken the pointer as well, it would be
    // deleted twice.
    auto kept = std::make_unique<TCountedPresentation>(alive);
    TktObject* mine = kept.get();
    holder.TakeAndCopy(mine, TktPresentationPasteKind::piSelectedSlides);
    EXPECT_EQ(mine, kept.get()) << "the caller keeps it";
    EXPECT_EQ(holder.PresentationRef(), nullptr);
    EXPECT_TRUE(holder.PresentationCopyID().empty());
    EXPECT_EQ(alive, 1) << "the held presentation was freed";
}
