#include "base/formats/KT.XMLDoc.h"

#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The settings document the selector writes.
TEST(TktXMLDocument, BuildsAndSavesADocumentWithTheHelpers) {
    TktXMLDocument doc;
    doc.SetVersion(u"1.0");
    doc.SetEncoding(u"UTF-8");
    auto root = doc.AddChild(u"settings");
    doc.AddAttribute(root, u"version", u"1.0");
    auto src = doc.AddAttribute(root, u"src", u"PC");
    EXPECT_EQ(src->NodeType(), TNodeType::ntAttribute);
    EXPECT_EQ(src->Text(), u"PC");
    doc.AddElement(root, u"sortfield", u"Name <&> \"Ä\"");
    auto layouts = doc.AddElement(root, u"layouts", u"");
    EXPECT_FALSE(layouts->HasChildNodes()); // an empty value adds no text

    EXPECT_EQ(doc.SaveToXML(),
              u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings version=\"1.0\" src=\"PC\">"
              u"<sortfield>Name &lt;&amp;&gt; \"Ä\"</sortfield><layouts/></settings>");
    const auto bytes = doc.SaveToBytes();
    EXPECT_EQ(KTStr::FromUTF8(std::string(bytes.begin(), bytes.end())), doc.SaveToXML());

    TXMLDocument copy;
    copy.LoadFromBytes(bytes);
    EXPECT_EQ(copy.Version(), u"1.0");
    EXPECT_EQ(copy.Encoding(), u"UTF-8");
    auto settings = copy.DocumentElement();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetAttribute(u"src"), u"PC");
    EXPECT_EQ(settings->FindNode(u"sortfield")->Text(), u"Name <&> \"Ä\"");
    EXPECT_TRUE(settings->FindNode(u"sortfield")->IsTextElement());
    EXPECT_EQ(settings->FindNode(u"missing"), nullptr);
}

TEST(TktXMLDocument, AddAttributeReplacesAnAttributeOfTheSameName) {
    TktXMLDocument doc;
    auto root = doc.AddChild(u"r");
    doc.AddAttribute(root, u"a", u"1");
    auto attr = doc.AddAttribute(root, u"a", u"2\nline");
    EXPECT_EQ(root->AttributeNodes().size(), 1u);
    EXPECT_TRUE(attr->IsSameNode(*root->AttributeNodes()[0]));
    EXPECT_EQ(root->GetAttribute(u"a"), u"2\nline");

    TXMLDocument reread;
    reread.LoadFromXML(doc.SaveToXML());
    EXPECT_EQ(reread.DocumentElement()->GetAttribute(u"a"), u"2\nline"); // the line break survives
}

TEST(TktXMLDocument, HelpersRefuseForeignMissingAndUnfitNodes) {
    TktXMLDocument doc;
    TktXMLDocument other;
    auto foreign = other.AddChild(u"foreign");
    EXPECT_THROW(doc.AddElement(foreign, u"x", u""), EXMLDocError);
    EXPECT_THROW(doc.AddAttribute(foreign, u"x", u""), EXMLDocError);
    EXPECT_THROW(doc.AddElement(nullptr, u"x", u""), EInvalidArgumentException);

    auto root = doc.AddChild(u"root");
    auto attr = doc.AddAttribute(root, u"a", u"v");
    EXPECT_THROW(doc.AddElement(attr, u"x", u""), EXMLDocError);
    EXPECT_THROW(doc.AddAttribute(doc.Node(), u"x", u""), EXMLDocError);
    EXPECT_THROW(doc.AddChild(u"second"), EXMLDocError); // one root only
}

TEST(TktXMLDocument, InvalidNamesAreRefused) {
    TktXMLDocument doc;
    auto root = doc.AddChild(u"root");
    for (std::u16string_view name : {u"", u"1abc", u"a b", u"a<b", u"-x"}) {
        EXPECT_THROW(doc.AddElement(root, name, u""), EXMLDocError) << KTStr::ToUTF8(name);
        EXPECT_THROW(doc.AddAttribute(root, name, u""), EXMLDocError) << KTStr::ToUTF8(name);
    }
    for (std::u16string_view name : {u"_a", u"a-1.b", u"p:local", u"Überschrift"})
        EXPECT_NO_THROW(doc.AddElement(root, name, u"")) << KTStr::ToUTF8(name);
}

TEST(TXMLDocument, DeclaredEntitiesAreNeverExpanded) {
    TXMLDocument doc;
    doc.LoadFromXML(u"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"expanded\">"
                    u"<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>"
                    u"<r a=\"&amp;&#65;\">&e;&lol2;&lt;</r>");
    auto root = doc.DocumentElement();
    EXPECT_EQ(root->Text(), u"&e;&lol2;<");
    EXPECT_EQ(root->GetAttribute(u"a"), u"&A");
    for (const auto& child : doc.Node()->ChildNodes())
        EXPECT_NE(child->NodeType(), TNodeType::ntDocType);
}

TEST(TXMLDocument, MalformedDocumentsRaiseAndKeepThePreviousContent) {
    TXMLDocument doc;
    doc.LoadFromXML(u"<keep/>");
    for (std::u16string_view xml :
         {u"", u"<a><b></a>", u"<a/><b/>", u"<a x='1' x='2'/>", u"<a><b x=\"1\" y=\"\" x=\"3\"/></a>"}) {
        EXPECT_THROW(doc.LoadFromXML(xml), EXMLDocError) << KTStr::ToUTF8(xml);
        EXPECT_EQ(doc.DocumentElement()->NodeName(), u"keep");
    }
    try {
        doc.LoadFromXML(u"<a><b></a>");
    } catch (const EXMLDocError& e) {
        EXPECT_EQ(e.Message().rfind(u"TXMLDocument.LoadFromXML: ", 0), 0u);
        EXPECT_NE(e.Message().find(u"offset"), std::u16string::npos);
    }
}

TEST(TXMLDocument, ReadsTheTreeWithItsNodeKinds) {
    TXMLDocument doc;
    doc.LoadFromXML(u"<a:root xmlns:a=\"urn:a\" xmlns=\"urn:d\" a:k=\"1\" plain=\"2\">"
                    u"<!--note--><child>t<![CDATA[<c>]]></child><?pi data?><empty/></a:root>");
    auto root = doc.DocumentElement();
    EXPECT_EQ(root->NodeName(), u"a:root");
    EXPECT_EQ(root->LocalName(), u"root");
    EXPECT_EQ(root->Prefix(), u"a");
    EXPECT_EQ(root->NamespaceURI(), u"urn:a");
    EXPECT_TRUE(root->ParentNode()->IsSameNode(*doc.Node()));
    EXPECT_EQ(doc.Node()->ParentNode(), nullptr);

    const auto children = root->ChildNodes();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0]->NodeType(), TNodeType::ntComment);
    EXPECT_EQ(children[0]->Text(), u"note");
    EXPECT_EQ(children[2]->NodeType(), TNodeType::ntProcessingInstr);
    EXPECT_EQ(children[2]->NodeName(), u"pi");

    auto child = root->FindNode(u"child");
    EXPECT_EQ(child->NamespaceURI(), u"urn:d"); // the default namespace
    EXPECT_FALSE(child->IsTextElement());       // text and CDATA
    EXPECT_EQ(child->Text(), u"t");
    EXPECT_EQ(child->ChildNodes()[1]->NodeType(), TNodeType::ntCData);
    EXPECT_EQ(child->ChildNodes()[1]->Text(), u"<c>");
    EXPECT_EQ(child->XML(), u"<child>t<![CDATA[<c>]]></child>");

    const auto attrs = root->AttributeNodes();
    ASSERT_EQ(attrs.size(), 4u);
    EXPECT_EQ(attrs[2]->NamespaceURI(), u"urn:a");
    EXPECT_EQ(attrs[3]->NamespaceURI(), u""); // unprefixed attributes have no namespace
    EXPECT_EQ(attrs[3]->ParentNode(), nullptr);
    EXPECT_EQ(attrs[3]->XML(), u"plain=\"2\"");
    EXPECT_FALSE(root->HasAttribute(u"k"));
    EXPECT_TRUE(root->HasAttribute(u"a:k"));
}

TEST(TXMLDocument, LoadsUtf16BytesWithAByteOrderMark) {
    const std::u16string text = u"<r>Grüße</r>";
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    TXMLDocument doc;
    doc.LoadFromBytes(bytes);
    EXPECT_EQ(doc.DocumentElement()->Text(), u"Grüße");
}

TEST(TXMLDocument, NodesOutliveTheirDocumentAndClear) {
    std::shared_ptr<IXMLNode> node;
    {
        TktXMLDocument doc;
        node = doc.AddElement(doc.AddChild(u"root"), u"item", u"value");
        doc.Clear();
        EXPECT_EQ(doc.DocumentElement(), nullptr);
        EXPECT_EQ(doc.SaveToXML(), u"");
    }
    EXPECT_EQ(node->Text(), u"value");
    node->SetText(u"changed");
    EXPECT_EQ(node->ParentNode()->XML(), u"<root><item>changed</item></root>");
}

} // namespace
