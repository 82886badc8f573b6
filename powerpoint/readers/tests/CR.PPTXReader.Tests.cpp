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

class PPTXReader : public TTempFolderTest {
protected:
    std::u16string Write(const TParts& Parts, const std::string& Name = "Deck.pptx") {
        const std::string path = FFolder + "/" + Name;
        WriteFile(path, Zip(Parts));
        return FromUTF8(path);
    }
};

} // namespace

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
    size_t pos = 0;
    const std::u16string text = u"<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><P:SLDID ID=\"257\"/>";
    ASSERT_TRUE(KTXMLUtils::GetTagAttribute(u"p:sldId", u"id", text, value, pos));
    EXPECT_EQ(value, u"256");
    ASSERT_TRUE(KTXMLUtils::GetTagAttribute(u"p:sldId", u"id", text, value, pos));
    EXPECT_EQ(value, u"257");
    EXPECT_FALSE(KTXMLUtils::GetTagAttribute(u"p:sldId", u"id", text, value, pos));
    EXPECT_FALSE(KTXMLUtils::GetTagAttribute(u"p:sldId", u"id", u"<p:sldId id=\"1", value, pos = 0));

    EXPECT_EQ(
        KTXMLUtils::RemoveElements(u"a<p:childTnLst x=\"1\"><p:childTnLst>b</p:childTnLst></p:childTnLst>c",
                                   u"p:childTnLst", true),
        u"ac");
    EXPECT_EQ(KTXMLUtils::RemoveElements(u"<p:bldLst>x</p:bldLst><p:bldLst/>", u"p:bldLst", true), u"");
    EXPECT_EQ(KTXMLUtils::RemoveElements(u"<p:transition spd=\"slow\"><p:fade/></p:transition>",
                                         u"p:transition", false),
              u"<p:transition/>");
    EXPECT_EQ(KTXMLUtils::RemoveElements(u"x<p:bldLst>unclosed", u"p:bldLst", true), u"x");
}

TEST_F(PPTXReader, ReadsSizeSlidesHiddenFlagsTitleAuthorAndTexts) {
    const std::u16string file = Write(Deck({Slide(TextShape("One") + TextShape("Two")), Slide(TextShape("b")),
                                            Slide(TextShape("c"), "show=\"0\""), Slide(TextShape("d")),
                                            Slide(TextShape("e"), "show=\"false\"")},
                                           "Ann"));
    TktPPTXReader reader;
    EXPECT_TRUE(
        reader.OpenFile(file, {TktPPTXReaderFileType::pptFTPres, TktPPTXReaderFileType::pptFTSlides}));
    EXPECT_EQ(reader.Title(), u"Deck");
    EXPECT_EQ(reader.Author(), u"Ann");
    EXPECT_EQ(reader.Width(), 9144000);
    EXPECT_EQ(reader.Height(), 6858000);
    ASSERT_EQ(reader.SlideCount(), 5);
    EXPECT_EQ(reader.VisibleSlideCount(), 3);
    const auto indices = reader.CreateSlideIndexList(false);
    EXPECT_EQ(std::vector<uint32_t>(indices->Values().begin(), indices->Values().end()),
              (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_EQ(reader.CreateSlideIDList(true)->Count(), 5);
    reader.LoadSlideText();
    EXPECT_EQ(reader.Slides()[0]->Text, u"One\r\nTwo");
}

TEST_F(PPTXReader, AFileThatIsNoPackageGivesNoSlides) {
    const std::string path = FFolder + "/x.pptx";
    WriteFile(path, {'n', 'o'});
    TktPPTXReader reader;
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
        zip_t* archive = zip_open(path.c_str(), 0, &code);
        ASSERT_NE(archive, nullptr);
        const std::string target = "/etc/passwd";
        zip_source_t* source = zip_source_buffer(archive, target.data(), target.size(), 0);
        const zip_int64_t index = zip_file_add(archive, "ppt/link.xml", source, 0);
        ASSERT_GE(index, 0);
        zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
        ASSERT_EQ(zip_close(archive), 0);
    }
    TktPPTXReader reader;
    reader.OpenFile(FromUTF8(FFolder + "/links.pptx"), {});
    for (const char16_t* name :
         {u"../evil.xml", u"/abs.xml", u"ppt/../../evil2.xml", u"a\\..\\evil3.xml", u"ppt/link.xml"})
        EXPECT_FALSE(reader.Parts().contains(name)) << ToUTF8(name);
    EXPECT_TRUE(reader.Parts().contains(u"ppt/presentation.xml"));
    const std::string copy = FFolder + "/out/copy.pptx";
    std::filesystem::create_directories(FFolder + "/out");
    reader.SaveFileTo(FromUTF8(copy));
    EXPECT_FALSE(std::filesystem::exists(FFolder + "/evil.xml"));
    EXPECT_FALSE(std::filesystem::exists(FFolder + "/out/copy.pptx.tmp"));
    TktPPTXReader again;
    again.OpenFile(FromUTF8(copy), {});
    EXPECT_EQ(again.Parts(), reader.Parts());
}

TEST_F(PPTXReader, APackageBeyondTheEntryCapIsReadAsEmpty) {
    TParts parts = Deck({Slide(TextShape("x"))});
    parts["ppt/media/huge.bin"] = std::string(TktOOXZip::DefaultMaxEntrySize + 1, 'z');
    TktPPTXReader reader;
    reader.OpenFile(Write(parts), {});
    EXPECT_TRUE(reader.Parts().empty());
    EXPECT_EQ(reader.SlideCount(), 0);
}

TEST_F(PPTXReader, StrippingAnimationsKeepsTheRestOfTheSlide) {
    const std::string tail =
        "<p:transition spd=\"slow\"><p:fade/></p:transition><p:timing><p:tnLst><p:par><p:cTn id=\"1\">"
        "<p:childTnLst><p:par><p:cTn><p:childTnLst/></p:cTn></p:par></p:childTnLst></p:cTn></p:par>"
        "</p:tnLst><p:bldLst><p:bldP spid=\"2\"/></p:bldLst><p:bldLst/></p:timing>";
    TktPPTXReader reader;
    reader.OpenFile(Write(Deck({Slide(TextShape("keep"), "", tail)})), {});
    reader.StripAnimations();
    const std::string slide = reader.Parts().at(u"ppt/slides/slide1.xml");
    EXPECT_NE(slide.find("<p:transition/>"), std::string::npos);
    EXPECT_EQ(slide.find("childTnLst"), std::string::npos);
    EXPECT_EQ(slide.find("bldLst"), std::string::npos);
    EXPECT_NE(slide.find("<a:t>keep</a:t>"), std::string::npos);
}
