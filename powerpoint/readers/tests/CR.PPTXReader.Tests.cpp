/*
 * Tests how PPTX packages are recognised, opened, read, stripped of animations and copied. Most of
 * the reader tests start from the Deck fixture, a map of part names to text that a test may edit
 * before it is zipped into a file in the test's temporary folder. TktPPTXReader then opens that
 * file, and the checks look at its getters, at its in-memory Parts or at a copy saved from it.
 * Slide texts are checked after LoadSlideText, which follows OpenFile. The remaining tests call
 * the extension and XML helpers directly on literals.
 */
#include "powerpoint/readers/CR.PPTXReader.h"

#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestTempFolder.h"
#include "powerpoint/readers/CR.PowerPointExt.h"
#include "powerpoint/readers/KT.XMLUtils.h"
#include "powerpoint/test/KT.PptxFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

using namespace KTPptxFixture;
using KTStr::FromUTF8;
using KTStr::ToUTF8;

namespace {

// Write returns the path in UTF-16, the form OpenFile takes. The default name is the same on each
// call, so a test that writes several decks in a loop replaces the previous file.
class PPTXReader : public TTempFolderTest {
protected:
    std::u16string Write(const TParts& Parts, const std::string& Name = "Deck.pptx") {
        const std::string path = FFolder + "/" + Name;
        WriteFile(path, Zip(Parts));
        return FromUTF8(path);
    }
};

} // namespace

// Letter case is ignored and the last extension of the file name decides: "dir.pptx/file" has its
// extension on the folder and is refused. The template extension .potx counts as neither kind.
TEST(PowerPointExt, TellsFilesByExtension) {
    struct TCase {
        const char16_t* Name;
        bool Any, Xml;
    } cases[] = {{u"Deck.PPTX", true, true}, {u"a.pps", true, false},   {u"a.ppt", true, false},
                 {u"b.ppsm", true, true},    {u"a.potx", false, false}, {u"dir.pptx/file", false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(ToUTF8(c.Name));
        EXPECT_EQ(CRPowerPointExt::IsPowerPointFile(c.Name), c.Any);
        EXPECT_EQ(CRPowerPointExt::IsPowerPointXMLFile(c.Name), c.Xml);
    }
}

TEST(XMLUtils, ScannersFindAttributesTextsAndRemoveElements) {
    std::u16string value;
    // The scanner moves pos forward, so repeated calls with the same variable walk through the
    // matching tags one by one.
    size_t pos = 0;
    // The second tag is in capitals and must still match. The r:id attribute of the first must not
    // be taken for id, or the second call would give rId2 instead of 257.
    const std::u16string text = u"<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><P:SLDID ID=\"257\"/>";
    ASSERT_TRUE(KTXMLUtils::GetTagAttribute(u"p:sldId", u"id", text, value, pos));
    EXPECT_EQ(value, u"256");
    ASSERT_TRUE(KTXMLUtils::GetTagAttribute(u"p:sldId", u"id", text, value, pos));
    EXPECT_EQ(value, u"257");
    EXPECT_FALSE(KTXMLUtils::GetTagAttribute(u"p:sldId", u"id", text, value, pos));
    // The assignment in the argument list rewinds pos for a new text. A value whose closing quote
    // is missing counts as not found.
    EXPECT_FALSE(KTXMLUtils::GetTagAttribute(u"p:sldId", u"id", u"<p:sldId id=\"1", value, pos = 0));

    // Elements of the same name nest here, so the end has to be matched by depth. Stopping at the
    // first closing tag would leave "</p:childTnLst>c" instead of "c".
    EXPECT_EQ(
        KTXMLUtils::RemoveElements(u"a<p:childTnLst x=\"1\"><p:childTnLst>b</p:childTnLst></p:childTnLst>c",
                                   u"p:childTnLst", true),
        u"ac");
    EXPECT_EQ(KTXMLUtils::RemoveElements(u"<p:bldLst>x</p:bldLst><p:bldLst/>", u"p:bldLst", true), u"");
    // With false as the last argument the element itself survives, but empty and without its
    // attributes.
    EXPECT_EQ(KTXMLUtils::RemoveElements(u"<p:transition spd=\"slow\"><p:fade/></p:transition>",
                                         u"p:transition", false),
              u"<p:transition/>");
    // An element that is never closed is removed up to the end of the text.
    EXPECT_EQ(KTXMLUtils::RemoveElements(u"x<p:bldLst>unclosed", u"p:bldLst", true), u"x");
}

TEST_F(PPTXReader, ReadsSizeSlidesHiddenFlagsTitleAuthorAndTexts) {
    // Slides 3 and 5 are hidden, one by "0" and one by "false", so both spellings of the flag are
    // covered.
    const std::u16string file = Write(Deck({Slide(TextShape("One") + TextShape("Two")), Slide(TextShape("b")),
                                            Slide(TextShape("c"), "show=\"0\""), Slide(TextShape("d")),
                                            Slide(TextShape("e"), "show=\"false\"")},
                                           "Ann"));
    TktPPTXReader reader;
    EXPECT_TRUE(
        reader.OpenFile(file, {TktPPTXReaderFileType::pptFTPres, TktPPTXReaderFileType::pptFTSlides}));
    EXPECT_EQ(reader.Title(), u"Deck");
    EXPECT_EQ(reader.Author(), u"Ann");
    // These are the cx and cy of p:sldSz in the fixture. The p:notesSz beside it holds the same
    // two numbers swapped, so reading the wrong element would show.
    EXPECT_EQ(reader.Width(), 9144000);
    EXPECT_EQ(reader.Height(), 6858000);
    ASSERT_EQ(reader.SlideCount(), 5);
    EXPECT_EQ(reader.VisibleSlideCount(), 3);
    // Indices count from 1, and false leaves hidden slides out: of five slides 1, 2 and 4 remain.
    // The ID list below is asked for with true and keeps all five.
    const auto indices = reader.CreateSlideIndexList(false);
    EXPECT_EQ(std::vector<uint32_t>(indices->Values().begin(), indices->Values().end()),
              (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_EQ(reader.CreateSlideIDList(true)->Count(), 5);
    reader.LoadSlideText();
    // Texts of separate shapes are joined by a CRLF.
    EXPECT_EQ(reader.Slides()[0]->Text, u"One\r\nTwo");
}

TEST_F(PPTXReader, AFileThatIsNoPackageGivesNoSlides) {
    const std::string path = FFolder + "/x.pptx";
    WriteFile(path, {'n', 'o'});
    TktPPTXReader reader;
    // Two bytes that form no zip are not an error for OpenFile: it returns true, the size stays
    // zero and the title comes from the file name.
    EXPECT_TRUE(reader.OpenFile(FromUTF8(path), {}));
    EXPECT_EQ(reader.SlideCount(), 0);
    EXPECT_EQ(reader.Width(), 0);
    EXPECT_EQ(reader.Title(), u"x");
}

// Entries of an untrusted file are read into memory only; names that would leave a folder,
// links and oversized packages never reach the copy, and nothing is written outside it.
TEST_F(PPTXReader, HostileEntriesNeverLeaveThePackage) {
    TParts parts = Deck({Slide(TextShape("x"))});
    parts["../evil.xml"] = "x";
    parts["/abs.xml"] = "x";
    parts["ppt/../../evil2.xml"] = "x";
    parts["a\\..\\evil3.xml"] = "x";
    std::vector<uint8_t> bytes = Zip(parts);
    // Turn one more entry into a symbolic link.
    {
        const std::string path = FFolder + "/links.pptx";
        WriteFile(path, bytes);
        int code = 0;
        // Zip can add regular entries only, so the finished file is reopened through libzip to get
        // the link entry.
        zip_t* archive = zip_open(path.c_str(), 0, &code);
        ASSERT_NE(archive, nullptr);
        const std::string target = "/etc/passwd";
        // The last argument, 0, leaves the buffer with the caller. libzip reads it during
        // zip_close, so target has to live until then.
        zip_source_t* source = zip_source_buffer(archive, target.data(), target.size(), 0);
        const zip_int64_t index = zip_file_add(archive, "ppt/link.xml", source, 0);
        ASSERT_GE(index, 0);
        // For Unix entries the upper 16 bits of the external attributes hold the file mode, hence
        // the shift. S_IFLNK in that mode is what makes the entry a link.
        zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
        ASSERT_EQ(zip_close(archive), 0);
    }
    TktPPTXReader reader;
    reader.OpenFile(FromUTF8(FFolder + "/links.pptx"), {});
    for (const char16_t* name :
         {u"../evil.xml", u"/abs.xml", u"ppt/../../evil2.xml", u"a\\..\\evil3.xml", u"ppt/link.xml"})
        EXPECT_FALSE(reader.Parts().contains(name)) << ToUTF8(name);
    // An ordinary part must still be there, otherwise the checks above would also pass for a
    // reader that loaded nothing.
    EXPECT_TRUE(reader.Parts().contains(u"ppt/presentation.xml"));
    const std::string copy = FFolder + "/out/copy.pptx";
    // The copy goes one folder down, so an entry "../evil.xml" resolved against that folder would
    // land in FFolder, where the check below looks for it.
    std::filesystem::create_directories(FFolder + "/out");
    reader.SaveFileTo(FromUTF8(copy));
    EXPECT_FALSE(std::filesystem::exists(FFolder + "/evil.xml"));
    EXPECT_FALSE(std::filesystem::exists(FFolder + "/out/copy.pptx.tmp"));
    // Reading the copy back and comparing the maps covers names and contents of the parts at once.
    TktPPTXReader again;
    again.OpenFile(FromUTF8(copy), {});
    EXPECT_EQ(again.Parts(), reader.Parts());
}

// A film beyond the entry cap, or one that would take the package beyond the total cap, is the
// only entry left out of memory: the slides stay readable, LeftOut names the film, and the copy
// without animations still carries it, streamed from the file.
TEST_F(PPTXReader, AnEntryBeyondACapIsTheOnlyOneLeftOutAndTheCopyStillCarriesIt) {
    // The first row is one byte over the entry cap with the usual total. The second puts a film of
    // 3 MiB against a total of 2 MiB.
    struct TCase {
        const char* Name;
        size_t FilmSize;
        size_t MaxTotalSize;
    } cases[] = {{"entry cap", TktOOXZip::DefaultMaxEntrySize + 1, TktPPTXReader::DefaultMaxTotalSize},
                 {"total cap", 3 << 20, 2 << 20}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TParts parts = Deck({Slide(TextShape("words"), "", "<p:transition><p:fade/></p:transition>")});
        std::string film(c.FilmSize, 'z');
        // The last byte differs from the filling, so a copy that is cut short or padded does not
        // pass the check on back().
        film.back() = 'E';
        parts["ppt/media/film.mp4"] = film;
        const std::u16string file = Write(parts);
        TktPPTXReader reader;
        // The cap has to be in place before OpenFile, since that call decides which entries are
        // kept.
        reader.SetMaxTotalSize(c.MaxTotalSize);
        reader.OpenFile(file, {});
        EXPECT_EQ(reader.LeftOut(), (std::vector<std::u16string>{u"ppt/media/film.mp4"}));
        EXPECT_EQ(reader.Parts().size(), parts.size() - 1);
        ASSERT_EQ(reader.SlideCount(), 1);
        reader.LoadSlideText();
        EXPECT_EQ(reader.Slides()[0]->Text, u"words");
        // Stripping changes the slide held in memory, so the saved copy has to combine a changed
        // part with the film that is not in memory.
        reader.StripAnimations();
        const std::string copy = FFolder + "/copy.pptx";
        reader.SaveFileTo(FromUTF8(copy));
        TktOOXZip zip;
        zip.OpenFile(FromUTF8(copy));
        // The limit passed here is the film's own size, because in the first row the film is
        // larger than the default entry cap.
        const std::optional<std::vector<uint8_t>> copied =
            zip.ReadWithin(zip.Find(u"ppt/media/film.mp4"), c.FilmSize);
        ASSERT_TRUE(copied.has_value());
        EXPECT_EQ(copied->size(), c.FilmSize);
        EXPECT_EQ(copied->back(), 'E');
        const std::vector<uint8_t> slide = zip.Read(zip.Find(u"ppt/slides/slide1.xml"));
        EXPECT_NE(std::string(slide.begin(), slide.end()).find("<p:transition/>"), std::string::npos);
    }
}

// Texts and the author feed the library's search words: entities and character references are
// decoded, and references to no character XML allows become U+FFFD.
TEST_F(PPTXReader, TextsAndAuthorAreDecoded) {
    TktPPTXReader reader;
    // TextShape and Deck paste their text into the XML as it stands, so these references reach the
    // reader still escaped.
    reader.OpenFile(Write(Deck({Slide(TextShape("Faith &amp; Hope") + TextShape("&lt;b&gt; &#x1F600;&#0;"))},
                               "Ann &amp; Bo &#39;O&apos;")),
                    {TktPPTXReaderFileType::pptFTPres, TktPPTXReaderFileType::pptFTSlides});
    EXPECT_EQ(reader.Author(), u"Ann & Bo 'O'");
    reader.LoadSlideText();
    ASSERT_EQ(reader.SlideCount(), 1);
    // The hexadecimal reference becomes a surrogate pair in UTF-16, and the reference to character
    // 0 becomes U+FFFD rather than ending the text.
    EXPECT_EQ(reader.Slides()[0]->Text, u"Faith & Hope\r\n<b> \U0001F600\uFFFD");
}

// Decimal and hexadecimal forms are accepted with leading zeros: &#0000068; is 68, the letter D.
// The highest code point, 1114111 or 0x10FFFF, is kept, while 0x110000, surrogates and numbers too
// long for an integer give U+FFFD. Malformed or unknown references stay as written. Decoding is a
// single pass, so "&amp;amp;" gives "&amp;" and not "&".
TEST(XMLUtils, DecodeEntitiesTakesHostileReferences) {
    struct TCase {
        const char16_t* Text;
        const char16_t* Decoded;
    } cases[] = {
        {u"a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;", u"a & b <c> \"d\" 'e'"},
        {u"&#65;&#x42;&#X43;&#0000068;", u"ABCD"},
        {u"&#x1F600;&#1114111;", u"\U0001F600\U0010FFFF"},
        {u"&#xD800;|&#xDFFF;|&#55296;", u"\uFFFD|\uFFFD|\uFFFD"},
        {u"&#0;&#x1;&#xFFFE;&#x110000;", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {u"&#99999999999999999999999;&#xFFFFFFFFFFFFFFFFFFFF;", u"\uFFFD\uFFFD"},
        {u"&unknown; &amp &#; &#x; &#12a; &#12", u"&unknown; &amp &#; &#x; &#12a; &#12"},
        {u"&amp;amp; &#38;lt; &", u"&amp; &lt; &"},
        {u"\r\n\"quoted\"", u"\r\n\"quoted\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(ToUTF8(c.Text));
        EXPECT_EQ(KTXMLUtils::DecodeEntities(c.Text), c.Decoded);
    }
    // The explicit lengths are needed because a string built from the bare literal would end at
    // the first NUL: 8 units go in and 4 come out.
    const std::u16string withNul(u"a\0&amp;\0", 8);
    EXPECT_EQ(KTXMLUtils::DecodeEntities(withNul), std::u16string(u"a\0&\0", 4));
}

// Slides are found as the package names them: the main part by its content type or the package's
// relationship, whatever its name, and each slide through the main part's relationships, with
// absolute, climbing and escaped targets.
TEST_F(PPTXReader, SlidesAreFoundThroughThePackagesRelationships) {
    // Rebuilds a two-slide deck with the main part renamed to deck.xml and the slides at chosen
    // places. Target1 and Target2 go into the relationships exactly as given, while SlideFolder
    // and Slide2 name the real entries, so a case passes when the reader resolves the one to the
    // other.
    const auto moved = [](const std::string& MainFolder, const std::string& SlideFolder,
                          const std::string& Target1, const std::string& Target2, const std::string& Slide2,
                          bool NamedByRelationship = true) {
        TParts parts = Deck({Slide(TextShape("first")), Slide(TextShape("second"), "show=\"0\"")});
        TParts out;
        // Keeps the parts that do not move. The prefix also drops the slides' own _rels entries.
        for (const auto& [name, text] : parts)
            if (!name.starts_with("ppt/slides/") && name != "ppt/presentation.xml" &&
                name != "ppt/_rels/presentation.xml.rels" && name != "_rels/.rels")
                out[name] = text;
        out[MainFolder + "/deck.xml"] = parts["ppt/presentation.xml"];
        // The order matters: Rels numbers from rId1, so the slides get rId2 and rId3, the ids the
        // untouched slide list refers to.
        out[MainFolder + "/_rels/deck.xml.rels"] = Rels(
            {{"slideMaster", "/ppt/slideMasters/slideMaster1.xml"}, {"slide", Target1}, {"slide", Target2}});
        out[SlideFolder + "/slide1.xml"] = parts["ppt/slides/slide1.xml"];
        out[SlideFolder + "/" + Slide2] = parts["ppt/slides/slide2.xml"];
        const std::string main = "/" + MainFolder + "/deck.xml";
        // One of the two ways to name the main part is true and the other points to /gone.xml,
        // which no entry has. The reader therefore has to fall back from the content type to the
        // relationship, or the other way round.
        out["_rels/.rels"] = Rels({{"officeDocument", NamedByRelationship ? main : "/gone.xml"},
                                   {"metadata/core-properties", "docProps/core.xml"}});
        std::string& types = out["[Content_Types].xml"];
        const std::string usual = "/ppt/presentation.xml";
        types.replace(types.find(usual), usual.size(), NamedByRelationship ? "/gone.xml" : main);
        return out;
    };
    struct TCase {
        const char* Name;
        TParts Parts;
    } cases[] = {
        {"absolute targets",
         moved("ppt", "ppt/slides", "/ppt/slides/slide1.xml", "/ppt/slides/slide2.xml", "slide2.xml")},
        {"main part elsewhere",
         moved("deck/main", "deck/main/pages", "pages/slide1.xml", "./pages/slide2.xml", "slide2.xml")},
        {"climbing and escaped",
         moved("ppt", "content", "../content/slide1.xml", "../content/a&amp;b.xml", "a&b.xml")},
        {"main part by its content type",
         moved("deck", "deck/slides", "slides/slide1.xml", "slides/slide2.xml", "slide2.xml", false)},
    };
    // Each layout is opened twice, with an empty set of types, which reads every entry, and with
    // the two types that narrow the reading. Moved parts must be found either way.
    for (const TCase& c : cases)
        for (const TktPPTXReaderFileTypes types :
             {TktPPTXReaderFileTypes{},
              TktPPTXReaderFileTypes{TktPPTXReaderFileType::pptFTPres, TktPPTXReaderFileType::pptFTSlides}}) {
            SCOPED_TRACE(std::string(c.Name) + (types.Empty() ? " (every entry)" : " (as used)"));
            TktPPTXReader reader;
            reader.OpenFile(Write(c.Parts), types);
            EXPECT_EQ(reader.Author(), u"Ann");
            EXPECT_EQ(reader.Width(), 9144000);
            ASSERT_EQ(reader.SlideCount(), 2);
            EXPECT_EQ(reader.VisibleSlideCount(), 1);
            reader.LoadSlideText();
            EXPECT_EQ(reader.Slides()[0]->Text, u"first");
            EXPECT_EQ(reader.Slides()[1]->Text, u"second");
        }
}

// The slide list is capped, with an error that says the cap.
TEST_F(PPTXReader, MoreSlidesThanTheCapAreRefused) {
    // The cap itself is still accepted, and one more is refused.
    for (const size_t count : {TktPPTXReader::MaxSlideCount, TktPPTXReader::MaxSlideCount + 1}) {
        SCOPED_TRACE(count);
        // The deck has no slide parts, and the ids added below have no relationships. SlideCount
        // thus follows the list in the presentation part alone, which keeps the test small. Ids
        // start at rId2 because the master holds rId1.
        TParts parts = Deck({});
        std::string ids;
        for (size_t i = 0; i < count; ++i)
            ids +=
                "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(i + 2) + "\"/>";
        std::string& presentation = parts["ppt/presentation.xml"];
        presentation.insert(presentation.find("</p:sldIdLst>"), ids);
        TktPPTXReader reader;
        reader.OpenFile(Write(parts), {TktPPTXReaderFileType::pptFTPres, TktPPTXReaderFileType::pptFTSlides});
        if (count == TktPPTXReader::MaxSlideCount) {
            EXPECT_EQ(reader.SlideCount(), static_cast<int32_t>(count));
            continue;
        }
        // OpenFile stands outside the try, so the error is expected from LoadSlides. Without one,
        // ADD_FAILURE marks the test as failed.
        try {
            reader.LoadSlides();
            ADD_FAILURE() << "no error";
        } catch (const EktPPReaderError& E) {
            // The number is spelled out in the expected text, so a change of MaxSlideCount needs a
            // change here too.
            EXPECT_NE(std::string(E.what()).find("more than 10000 slides"), std::string::npos) << E.what();
        }
    }
}

TEST_F(PPTXReader, StrippingAnimationsKeepsTheRestOfTheSlide) {
    // The tail has a p:childTnLst nested in another and p:bldLst both with content and
    // self-closing, so each form has to be removed.
    const std::string tail =
        "<p:transition spd=\"slow\"><p:fade/></p:transition><p:timing><p:tnLst><p:par><p:cTn id=\"1\">"
        "<p:childTnLst><p:par><p:cTn><p:childTnLst/></p:cTn></p:par></p:childTnLst></p:cTn></p:par>"
        "</p:tnLst><p:bldLst><p:bldP spid=\"2\"/></p:bldLst><p:bldLst/></p:timing>";
    TktPPTXReader reader;
    reader.OpenFile(Write(Deck({Slide(TextShape("keep"), "", tail)})), {});
    reader.StripAnimations();
    // The change is visible in Parts at once, without saving.
    const std::string slide = reader.Parts().at(u"ppt/slides/slide1.xml");
    EXPECT_NE(slide.find("<p:transition/>"), std::string::npos);
    EXPECT_EQ(slide.find("childTnLst"), std::string::npos);
    EXPECT_EQ(slide.find("bldLst"), std::string::npos);
    EXPECT_NE(slide.find("<a:t>keep</a:t>"), std::string::npos);
}
