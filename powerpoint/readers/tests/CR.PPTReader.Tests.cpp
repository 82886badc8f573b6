/*
 * Each test builds a binary deck in memory, writes it to a file in the test's folder and opens it
 * with TktPPTReader. The document stream grows by appending, so the offset of a new record is the
 * stream's size just before it is added, and the offsets already stored stay valid. Slide counts
 * and hidden flags are there after OpenFile, whereas the tests that compare slide text call
 * LoadSlideText first.
 */
#include "powerpoint/readers/CR.PPTReader.h"

#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestTempFolder.h"
#include "powerpoint/readers/tests/KT.PptBuilder.h"

#include <gtest/gtest.h>

using namespace KTPptBuilder;
using KTStr::FromUTF8;

namespace {

class PPTReader : public TTempFolderTest {
protected:
    std::u16string WriteDeck(const TDocument& Doc, const std::string& Author = "",
                             std::map<std::string, TBytes> More = {}) {
        // These two assignments replace any entries of the same names in More, so a test that
        // needs another "Current User", or none, has to write its file itself.
        More["Current User"] = CurrentUser(Doc.CurrentEdit);
        More["PowerPoint Document"] = Doc.Stream;
        const std::string path = FFolder + "/Deck.ppt";
        KTPptBuilder::Write(path, More, Author);
        return FromUTF8(path);
    }
};

} // namespace

TEST_F(PPTReader, ReadsSizeSlidesHiddenFlagsAuthorAndBothKindsOfText) {
    const TDocument doc = Document({{false, Cat({Utf16Text(u" Hello \u00e9"), ByteText("caf\xe9")})},
                                    {true, ByteText("two")},
                                    {false, {}}});
    TktPPTReader reader;
    ASSERT_TRUE(reader.OpenFile(WriteDeck(doc, "Ann")));
    EXPECT_EQ(reader.Title(), u"Deck");
    EXPECT_EQ(reader.Author(), u"Ann");
    EXPECT_EQ(reader.Width(), 5760);
    EXPECT_EQ(reader.Height(), 4320);
    ASSERT_EQ(reader.SlideCount(), 3);
    EXPECT_EQ(reader.Slides()[0]->ID, 256);
    EXPECT_TRUE(reader.Slides()[1]->Hidden);
    EXPECT_EQ(reader.VisibleSlideCount(), 2);
    reader.LoadSlideText();
    // The leading space of the first text is gone, the two texts are joined by a line break, and
    // the single byte 0xE9 has become U+00E9.
    EXPECT_EQ(reader.Slides()[0]->Text, u"Hello \u00e9\r\ncaf\u00e9");
    EXPECT_EQ(reader.Slides()[2]->Text, u"");
}

TEST_F(PPTReader, ALaterEditRedefinesAPersistId) {
    TDocument doc = Document({{false, ByteText("old")}});
    const uint32_t firstEdit = doc.CurrentEdit;
    // The order of the appends follows the references: the slide's offset goes into the directory,
    // the directory's into the edit, and the edit's into CurrentEdit. Persist id 2 now has two
    // offsets, and "old" would come back if the earlier one won.
    const uint32_t slide = static_cast<uint32_t>(doc.Stream.size());
    doc.Stream = Cat({doc.Stream, Record(1006, Cat({SlideInfo(true), ByteText("new")}), true)});
    const uint32_t dir = static_cast<uint32_t>(doc.Stream.size());
    doc.Stream = Cat({doc.Stream, PersistDir(2, {slide})});
    doc.CurrentEdit = static_cast<uint32_t>(doc.Stream.size());
    doc.Stream = Cat({doc.Stream, UserEdit(firstEdit, dir, 1)});
    TktPPTReader reader;
    ASSERT_TRUE(reader.OpenFile(WriteDeck(doc)));
    reader.LoadSlideText();
    ASSERT_EQ(reader.SlideCount(), 1);
    EXPECT_EQ(reader.Slides()[0]->Text, u"new");
    EXPECT_TRUE(reader.Slides()[0]->Hidden);
}

TEST_F(PPTReader, HostileOffsetsAndEditChainsEnd) {
    TDocument doc = Document({{false, ByteText("x")}});
    // The newest edit names itself as the one before it, and a directory past the stream's end.
    const uint32_t edit = static_cast<uint32_t>(doc.Stream.size());
    // The offset lies so near the 32-bit limit that adding 16 to it gives 0, so a bounds check on
    // a 32-bit sum could be fooled. Opening still succeeds, only without slides.
    doc.Stream = Cat({doc.Stream, UserEdit(edit, 0xFFFFFFF0, 1)});
    doc.CurrentEdit = edit;
    TktPPTReader reader;
    ASSERT_TRUE(reader.OpenFile(WriteDeck(doc)));
    reader.LoadSlideText();
    EXPECT_EQ(reader.SlideCount(), 0);
    EXPECT_EQ(reader.PersistOffset(1), TktPPTReader::NoOffset);
}

TEST_F(PPTReader, RefusesEncryptedFilesAndFilesWithoutCurrentUser) {
    const TDocument doc = Document({{false, {}}});
    const std::string path = FFolder + "/e.ppt";
    // Both streams are present and the edit offset is real, which leaves the second argument of
    // CurrentUser as the ground for refusal.
    KTPptBuilder::Write(path, {{"Current User", CurrentUser(doc.CurrentEdit, 0xF3D1C4DF)},
                               {"PowerPoint Document", doc.Stream}});
    TktPPTReader reader;
    EXPECT_FALSE(reader.OpenFile(FromUTF8(path)));
    KTPptBuilder::Write(path, {{"PowerPoint Document", doc.Stream}});
    EXPECT_FALSE(reader.OpenFile(FromUTF8(path)));
    EXPECT_FALSE(reader.OpenFile(u"/nonexistent.ppt"));
    EXPECT_EQ(reader.SlideCount(), 0);
}

// A file with an embedded object keeps it in a sub-storage, usually listed before later streams:
// the copy holds every element, nested ones too, and "Current User" names the copy's new edit.
TEST_F(PPTReader, TheStrippedCopyKeepsSubStoragesAndPointsAtItsNewEdit) {
    // The slide starts out hidden, so that the cleared flag can be seen in the copy.
    const TDocument doc = Document({{true, ByteText("a")}});
    const std::u16string file = WriteDeck(doc, "", {{"ObjectPool/_1234", {1, 2, 3}}, {"Pictures", {9, 9}}});
    TktPPTReader reader;
    ASSERT_TRUE(reader.OpenFile(file));
    const std::string copy = FFolder + "/copy.ppt";
    reader.StripAnimations(FromUTF8(copy));
    const auto streams = ReadAll(copy);
    EXPECT_EQ(streams.count("ObjectPool/_1234"), 1u);
    EXPECT_EQ(streams.count("Pictures"), 1u);
    EXPECT_EQ(streams.count("Current User"), 1u);

    TktPPTReader stripped;
    ASSERT_TRUE(stripped.OpenFile(FromUTF8(copy)));
    // The copy's newest edit must be the last 36 bytes of the stream.
    EXPECT_EQ(stripped.CurrentUserAtom().offsetToCurrentEdit, streams.at("PowerPoint Document").size() - 36);
    ASSERT_EQ(stripped.SlideCount(), 1);
    // The new edit links back to the original one at its old offset, so the original records must
    // keep their places in the copy.
    EXPECT_EQ(stripped.LastUserEditAtom().offsetLastEdit, doc.CurrentEdit);
    EXPECT_FALSE(stripped.Slides()[0]->Hidden); // the show info of the copy is cleared
    // The new document container gained a show-info atom: 88 bytes more than the original.
    const TBytes& d = streams.at("PowerPoint Document");
    // Persist id 1 leads to the document container; its length is the little-endian number in
    // bytes 4 to 7 of the record.
    const uint32_t container = stripped.PersistOffset(1);
    const uint32_t length =
        d[container + 4] | d[container + 5] << 8 | d[container + 6] << 16 | d[container + 7] << 24;
    // The original container starts at offset 0 of the stream. Two length bytes are enough here
    // only while it is shorter than 65536 bytes.
    EXPECT_EQ(length, static_cast<uint32_t>(doc.Stream[4] | doc.Stream[5] << 8) + 88);
}
