/*
 * Checks how a presentation package is opened and read: which content types are accepted, how
 * parts and relationship targets are found, and how blank text and namespaces are treated.
 * Packages are mostly zipped in memory from the fixture's part map, with single parts replaced to
 * bring about the case under test. Failures are compared by their exact message, which MessageOf
 * turns into a string, so changing an error text breaks these tests.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.h"

#include "base/core/KT.Utf8.h"

using KTStr::FromUTF8;
using KTStr::ToUTF8;
#include "base/settings/KT.PropertySet.h"
#include "base/test/KT.TestTempFolder.h"
#include "powerpoint/test/KT.PptxFixture.h"

#include <gtest/gtest.h>

using namespace KTPptxFixture;

namespace {

// Returns the message of the exception the action raises, or a fixed text when it raises none, so
// success and failure can share one table. Anything not derived from std::exception passes
// through.
std::string MessageOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const std::exception& E) {
        return E.what();
    }
    return "(no error)";
}

} // namespace

// Slideshows, templates and word processing documents are recognised but unsupported, while a type
// that is not recognised gets a different message.
TEST(OOXPackage, OpensOnlyPresentationsAndNamesWhatItRefuses) {
    struct TCase {
        std::string MainType;
        std::string Message;
    } cases[] = {
        {"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml", "(no error)"},
        {"application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml",
         "Unsupported content."},
        {"application/vnd.openxmlformats-officedocument.presentationml.template.main+xml",
         "Unsupported content."},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
         "Unsupported content."},
        {"application/xml", "Unknown file type."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.MainType);
        // The package is a temporary, so the refusal has to come from its constructor and not from
        // a later read.
        EXPECT_EQ(MessageOf([&] { TktOOXPackage(Zip(Deck({}, "Ann", c.MainType)), u"x.pptx"); }), c.Message);
    }
}

TEST(OOXPackage, MissingFileAndMissingContentTypesRaise) {
    EXPECT_EQ(MessageOf([] { TktOOXPackage(u"/nonexistent/deck.pptx"); }),
              "File \"/nonexistent/deck.pptx\" does not exist.");
    TParts parts = Deck({});
    // Without the content types the package can't tell what it holds, so opening fails even though
    // the other parts are there.
    parts.erase("[Content_Types].xml");
    EXPECT_EQ(MessageOf([&] { TktOOXPackage(Zip(parts), u"x"); }),
              "\"[Content_Types].xml\" not found in archive");
}

TEST(OOXPackage, OpensFromAFileAndReadsCoreProperties) {
    TTestTempFolder temp;
    const std::string path = temp.Path() + "/deck.pptx";
    // The author is written escaped and must come back as "Ann & Bo".
    WriteFile(path, Zip(Deck({Slide("")}, "Ann &amp; Bo")));
    TktOOXPackage package(FromUTF8(path));
    EXPECT_EQ(package.FileType(), TktOOXPackageMLType::pmlPresentation);
    ASSERT_TRUE(package.HasCoreProperties());
    const auto core = package.CreateCorePropertySet();
    EXPECT_EQ(core->GetPropertyValue(u"creator", TVariant(u"")).VUString(), u"Ann & Bo");
    EXPECT_EQ(core->GetPropertyValue(u"title", TVariant(u"")).VUString(), u"Deck");
    // GetPropertyValue is given a default, so Contains is what tells a missing property from an
    // empty one.
    EXPECT_FALSE(core->Contains(u"subject"));
}

TEST(OOXPackage, PartLookupIgnoresLetterCase) {
    TktOOXPackage package(Zip(Deck({Slide("")})), u"x");
    EXPECT_EQ(package.ReadPart(u"PPT/Presentation.XML"), package.ReadPart(u"ppt/presentation.xml"));
}

TEST(OOXPackage, APartInflatingBeyondTheCapIsRefused) {
    TParts parts = Deck({Slide("")});
    // One mebibyte of blanks, twice the first cap and exactly the second.
    parts["ppt/media/big.xml"] = std::string(1 << 20, ' ');
    TktOOXPackage package(Zip(parts), u"x");
    package.ZipFile().SetMaxEntrySize(1 << 19);
    EXPECT_EQ(MessageOf([&] { package.ReadPart(u"ppt/media/big.xml"); }), "Package entry too large");
    package.ZipFile().SetMaxEntrySize(1 << 20);
    // A part as large as the cap is still read, so the limit is inclusive. It applies at reading,
    // since the same open package refuses the part and then returns it.
    EXPECT_EQ(package.ReadPart(u"ppt/media/big.xml").size(), size_t{1} << 20);
}

// A target is resolved against the folder of its part: from ppt/slides, ".." drops slides and
// leaves ppt/media/image1.png. A leading slash starts at the package root instead. An empty
// segment raises, and so does climbing above the root, as three ".." do from a folder two levels
// deep.
TEST(OOXRelationships, ResolveTargets) {
    struct TCase {
        std::u16string Folder, Target;
        std::string Expected;
    } cases[] = {
        {u"ppt/slides", u"../media/image1.png", "ppt/media/image1.png"},
        {u"ppt", u"slides/slide1.xml", "ppt/slides/slide1.xml"},
        {u"ppt/slides", u"/ppt/media/a.png", "ppt/media/a.png"},
        {u"ppt", u"./a/../b.xml", "ppt/b.xml"},
        {u"", u"ppt/presentation.xml", "ppt/presentation.xml"},
        {u"ppt", u"a//b", "Invalide relationship target"},
        {u"ppt/slides", u"../../../etc/passwd", "Invalide relationship target"},
        {u"", u"../x.xml", "Invalide relationship target"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(ToUTF8(c.Folder + u" + " + c.Target));
        // Holds either the resolved path or the error message, so both kinds of case compare with
        // one expected string.
        std::string got;
        try {
            got = ToUTF8(TktOOXRelationshipList::ResolveTarget(c.Folder, c.Target));
        } catch (const EktOOXError& E) {
            got = E.what();
        }
        EXPECT_EQ(got, c.Expected);
    }
}

TEST(OOXRelationships, ExternalTargetsStayAsWrittenAndLookupsFollowDocumentOrder) {
    TParts parts = Deck({Slide("")});
    // The external target contains ".." to show that it is not resolved, and its mode is in
    // capitals to show that letter case does not matter. Two entries share the type slideLayout,
    // so the lookup by type has to choose.
    parts["ppt/slides/_rels/slide1.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"x/slideLayout\" Target=\"../slideLayouts/slideLayout1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"x/hyperlink\" Target=\"http://example.org/../a\" "
        "TargetMode=\"EXTERNAL\"/>"
        "<Relationship Id=\"rId3\" Type=\"x/slideLayout\" Target=\"other.xml\"/></Relationships>";
    TktOOXPackage package(Zip(parts), u"x");
    TktOOXDoc slide(package, u"/ppt/slides/slide1.xml");
    // The leading slash given to the constructor is dropped.
    EXPECT_EQ(slide.FileName(), u"ppt/slides/slide1.xml");
    auto& rels = slide.Relationships();
    EXPECT_EQ(rels.FindTarget(u"rId2"), u"http://example.org/../a");
    EXPECT_TRUE(rels.Elements()[1].IsExternal);
    // The first entry in the document wins over rId3, and the type is matched by its last segment.
    EXPECT_EQ(rels.FindTargetByRelationshipType(u"slideLayout"), u"ppt/slideLayouts/slideLayout1.xml");
    // An absent type gives an empty string, whereas an unknown id raises, so callers must handle
    // the two differently.
    EXPECT_EQ(rels.FindTargetByRelationshipType(u"chart"), u"");
    EXPECT_EQ(MessageOf([&] { rels.FindTarget(u"rId9"); }), "Invalid relationship id");
    EXPECT_EQ(package.RootRelationships().FindTargetByRelationshipType(u"officeDocument"),
              u"ppt/presentation.xml");
}

// Relationships are looked for when first asked for, not when the part loads, so a part without
// them can still be used for its content.
TEST(OOXRelationships, APartWithoutRelationshipsLoadsButAskingForThemRaises) {
    TktOOXPackage package(Zip(Deck({Slide("")})), u"x");
    TktOOXDoc core(package, u"docProps/core.xml");
    EXPECT_EQ(MessageOf([&] { core.Relationships(); }),
              "\"docProps/_rels/core.xml.rels\" not found in archive");
}

TEST(OOXRelationships, AMissingRequiredAttributeRaises) {
    TParts parts = Deck({Slide("")});
    // The entry has no Type. The id and target that are looked up are present, yet the lookup
    // still raises.
    parts["ppt/slides/_rels/slide1.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Target=\"a.xml\"/></Relationships>";
    TktOOXPackage package(Zip(parts), u"x");
    TktOOXDoc slide(package, u"ppt/slides/slide1.xml");
    EXPECT_EQ(MessageOf([&] { slide.Relationships().FindTarget(u"rId1"); }), "Invalid node attribute");
}

// Only the blank content of an element that has nothing else is wrapped; blanks inside markup,
// comments, CDATA, beside other content or in cut-off input are left as they are.
TEST(OOXPackage, LoneBlankTextIsKeptAndNothingElseChanges) {
    // Quoted values may contain ">" or the other kind of quote without ending the tag, and a
    // self-closing element has no content to wrap. The last input is UTF-16 with a byte order mark
    // and passes through unchanged; its length is given because the zero bytes would otherwise end
    // the string.
    const std::pair<std::string, std::string> cases[] = {
        {"<a:t> </a:t>", "<a:t><![CDATA[ ]]></a:t>"},
        {"<r><t a=\"1\">\t\r\n</t><t>x</t></r>", "<r><t a=\"1\"><![CDATA[\t\r\n]]></t><t>x</t></r>"},
        {"<a b=\">  </\" c='> </'/>", "<a b=\">  </\" c='> </'/>"},
        {"<!-- <a> </a> --><![CDATA[<a> </a>]]><?p <a> </a> ?>",
         "<!-- <a> </a> --><![CDATA[<a> </a>]]><?p <a> </a> ?>"},
        {"<!DOCTYPE a [<!ENTITY e \"<a> </a>\">]><a/>", "<!DOCTYPE a [<!ENTITY e \"<a> </a>\">]><a/>"},
        {"<a/> </b></a> </b><a>x </a><a> <b/> </a>", "<a/> </b></a> </b><a>x </a><a> <b/> </a>"},
        {"<a b='\"' c=\"'>\" d='>'> </a>", "<a b='\"' c=\"'>\" d='>'><![CDATA[ ]]></a>"},
        {"<a b=\"", "<a b=\""},
        {"<a> ", "<a> "},
        {"<!--", "<!--"},
        {std::string("\xFF\xFE<\0a\0>\0 \0<\0/\0a\0>\0", 16),
         std::string("\xFF\xFE<\0a\0>\0 \0<\0/\0a\0>\0", 16)},
    };
    for (const auto& [input, expected] : cases) {
        const std::vector<uint8_t> out = KeepLoneBlankText(std::vector<uint8_t>(input.begin(), input.end()));
        EXPECT_EQ(std::string(out.begin(), out.end()), expected) << input;
    }
}

namespace {

// Compares the part's own answers with those of the document model for the children of a node,
// then goes down into each child. The node passed in is not checked itself, so the caller starts
// at the document node to include the root element. The nested traces give the path to a failing
// element.
void ExpectSameNamespaces(const TktOOXDoc& Doc, const IXMLNode& Node) {
    for (const TXMLNodeRef& child : ChildElements(Node)) {
        SCOPED_TRACE(ToUTF8(child->NodeName()));
        EXPECT_EQ(Doc.NamespaceOf(*child), child->NamespaceURI());
        EXPECT_TRUE(Doc.InNamespace(*child, child->NamespaceURI()));
        const std::u16string prefix = child->Prefix();
        EXPECT_EQ(Doc.NamespaceOf(*child, &prefix), child->NamespaceURI());
        ExpectSameNamespaces(Doc, *child);
    }
}

} // namespace

// The namespaces a part looks up once when it loads are those the document model answers, element
// by element, whatever the part declares where.
TEST(OOXDoc, NamespacesLookedUpOnceAreThoseOfTheDocumentModel) {
    // The cases cover an unbound prefix, a prefix redeclared on the element that uses it, one
    // declared only further in, and a default namespace switched off by an empty value. Others
    // hold text that merely resembles a declaration, in a comment, an attribute name or a value.
    // Elements after an inner scope check that the outer binding applies again.
    const char* const cases[] = {
        "<r xmlns:a=\"urn:a\" xmlns=\"urn:d\"><a:x><y/><b:z/></a:x></r>",
        "<r xmlns:a=\"urn:a\"><a:x xmlns:a=\"urn:other\"><a:y/></a:x><a:z/></r>",
        "<r><a:x xmlns:a=\"urn:inner\"><a:y/></a:x><a:z/></r>",
        "<r xmlns=\"urn:d\"><x xmlns=\"\"><y/></x><z/></r>",
        "<!-- xmlns:a=\"urn:c\" --><r xmlns:a=\"urn:a\"><a:x/></r>",
        "<r xmlns:a = 'urn:a' xmlns:ab=\"urn:ab\"><a:x/><ab:y xmlns:a=\"urn:2\"><a:z/></ab:y><xml:w/></r>",
        "<r xmlns:a=\"urn:a\"><x xmlnsa=\"1\" t=\"xmlns:a\"><a:y/></x></r>",
    };
    for (const char* xml : cases) {
        SCOPED_TRACE(xml);
        TParts parts = Deck({});
        // The part is opened by path and no relationship leads to it, so a deck without slides is
        // enough.
        parts["ppt/custom.xml"] = xml;
        TktOOXPackage package(Zip(parts), u"x");
        TktOOXDoc doc(package, u"ppt/custom.xml");
        ExpectSameNamespaces(doc, *doc.Doc().Node());
    }
}
