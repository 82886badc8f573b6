/*
 * Exercises the XML document classes through their public interface: documents are built with the
 * helper calls or loaded from text and bytes, then checked through their nodes and through the
 * saved text. Many cases save and load again, because text that looks right may still read back
 * differently. Refused calls are checked for their exception type, and some also for what the
 * document still holds afterwards. Each case makes its own documents, so none depends on another
 * or on the order they run in.
 */
#include "base/formats/KT.XMLDoc.h"

#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The settings document the selector writes.
TEST(TktXMLDocument, BuildsAndSavesADocumentWithTheHelpers) {
    // The version and the encoding set here come out as the declaration in front of the root
    // element.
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

    // Only the markup characters of the text become entities. The quotes need no escape outside an
    // attribute value, and the umlaut is written as itself because UTF-8 can hold it.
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
    // The assertion ends the case on a null root, since the lines below dereference it.
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetAttribute(u"src"), u"PC");
    EXPECT_EQ(settings->FindNode(u"sortfield")->Text(), u"Name <&> \"Ä\"");
    EXPECT_TRUE(settings->FindNode(u"sortfield")->IsTextElement());
    // An absent name gives null and no exception, so callers have to test the result before using
    // it.
    EXPECT_EQ(settings->FindNode(u"missing"), nullptr);
}

TEST(TktXMLDocument, AddAttributeReplacesAnAttributeOfTheSameName) {
    TktXMLDocument doc;
    auto root = doc.AddChild(u"r");
    doc.AddAttribute(root, u"a", u"1");
    // The second call must change the existing attribute: two attributes of one name would make
    // the saved text malformed.
    auto attr = doc.AddAttribute(root, u"a", u"2\nline");
    EXPECT_EQ(root->AttributeNodes().size(), 1u);
    // IsSameNode is asked instead of comparing pointers, so the test does not demand that both
    // calls return the same handle object.
    EXPECT_TRUE(attr->IsSameNode(*root->AttributeNodes()[0]));
    EXPECT_EQ(root->GetAttribute(u"a"), u"2\nline");

    // An XML parser turns a raw line break in an attribute value into a space, so the value
    // survives only if the save writes the break as a character reference.
    TXMLDocument reread;
    reread.LoadFromXML(doc.SaveToXML());
    EXPECT_EQ(reread.DocumentElement()->GetAttribute(u"a"), u"2\nline"); // the line break survives
}

TEST(TktXMLDocument, HelpersRefuseForeignMissingAndUnfitNodes) {
    TktXMLDocument doc;
    TktXMLDocument other;
    // A node can only be extended through the document it belongs to. A foreign node is a document
    // error, while a null parent is an argument error, hence the two exception types.
    auto foreign = other.AddChild(u"foreign");
    EXPECT_THROW(doc.AddElement(foreign, u"x", u""), EXMLDocError);
    EXPECT_THROW(doc.AddAttribute(foreign, u"x", u""), EXMLDocError);
    EXPECT_THROW(doc.AddElement(nullptr, u"x", u""), EInvalidArgumentException);

    auto root = doc.AddChild(u"root");
    auto attr = doc.AddAttribute(root, u"a", u"v");
    // An attribute cannot hold elements, and the document node cannot hold attributes.
    EXPECT_THROW(doc.AddElement(attr, u"x", u""), EXMLDocError);
    EXPECT_THROW(doc.AddAttribute(doc.Node(), u"x", u""), EXMLDocError);
    EXPECT_THROW(doc.AddChild(u"second"), EXMLDocError); // one root only
}

TEST(TktXMLDocument, InvalidNamesAreRefused) {
    TktXMLDocument doc;
    auto root = doc.AddChild(u"root");
    // The refused names are empty, start with a digit or a hyphen, or contain a space or a markup
    // character.
    for (std::u16string_view name : {u"", u"1abc", u"a b", u"a<b", u"-x"}) {
        EXPECT_THROW(doc.AddElement(root, name, u""), EXMLDocError) << KTStr::ToUTF8(name);
        EXPECT_THROW(doc.AddAttribute(root, name, u""), EXMLDocError) << KTStr::ToUTF8(name);
    }
    // A digit, a hyphen and a dot are fine after the first character. A colon between prefix and
    // local part and a first letter outside ASCII are accepted too.
    for (std::u16string_view name : {u"_a", u"a-1.b", u"p:local", u"Überschrift"})
        EXPECT_NO_THROW(doc.AddElement(root, name, u"")) << KTStr::ToUTF8(name);
}

TEST(TXMLDocument, DeclaredEntitiesAreNeverExpanded) {
    TXMLDocument doc;
    doc.LoadFromXML(u"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"expanded\">"
                    u"<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>"
                    u"<r a=\"&amp;&#65;\">&e;&lol2;&lt;</r>");
    auto root = doc.DocumentElement();
    // References to declared entities stay in the text as they were written, while the predefined
    // &lt; is decoded. Nested declarations such as lol2 therefore cannot make the text grow.
    EXPECT_EQ(root->Text(), u"&e;&lol2;<");
    EXPECT_EQ(root->GetAttribute(u"a"), u"&A");
    for (const auto& child : doc.Node()->ChildNodes())
        EXPECT_NE(child->NodeType(), TNodeType::ntDocType);
}

TEST(TXMLDocument, MalformedDocumentsRaiseAndKeepThePreviousContent) {
    TXMLDocument doc;
    doc.LoadFromXML(u"<keep/>");
    // In order: no root at all, wrong nesting, two roots, a repeated attribute, and a repeat that
    // sits in a nested element with another attribute in between.
    for (std::u16string_view xml :
         {u"", u"<a><b></a>", u"<a/><b/>", u"<a x='1' x='2'/>", u"<a><b x=\"1\" y=\"\" x=\"3\"/></a>"}) {
        EXPECT_THROW(doc.LoadFromXML(xml), EXMLDocError) << KTStr::ToUTF8(xml);
        // Checked after every failure: a load that throws must not have touched the tree that was
        // there before.
        EXPECT_EQ(doc.DocumentElement()->NodeName(), u"keep");
    }
    // The loop above has already shown that this text throws, so the block only looks at the
    // message.
    try {
        doc.LoadFromXML(u"<a><b></a>");
    } catch (const EXMLDocError& e) {
        // With a start position of 0, rfind can match only at the very beginning, so a result of 0
        // means that the message starts with the method name.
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
    // The root hangs below the document node, which is the top of the tree and has no parent
    // itself.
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
    // Text gives the plain text only. The CDATA section is a node of its own, so the result is "t"
    // and not "t<c>".
    EXPECT_EQ(child->Text(), u"t");
    EXPECT_EQ(child->ChildNodes()[1]->NodeType(), TNodeType::ntCData);
    EXPECT_EQ(child->ChildNodes()[1]->Text(), u"<c>");
    EXPECT_EQ(child->XML(), u"<child>t<![CDATA[<c>]]></child>");

    const auto attrs = root->AttributeNodes();
    // Namespace declarations count as attributes: xmlns:a and xmlns take the indexes 0 and 1, a:k
    // is 2 and plain is 3.
    ASSERT_EQ(attrs.size(), 4u);
    EXPECT_EQ(attrs[2]->NamespaceURI(), u"urn:a");
    EXPECT_EQ(attrs[3]->NamespaceURI(), u""); // unprefixed attributes have no namespace
    EXPECT_EQ(attrs[3]->ParentNode(), nullptr);
    EXPECT_EQ(attrs[3]->XML(), u"plain=\"2\"");
    // Attributes are looked up by their full name with the prefix, so the local name alone finds
    // nothing.
    EXPECT_FALSE(root->HasAttribute(u"k"));
    EXPECT_TRUE(root->HasAttribute(u"a:k"));
}

TEST(TXMLDocument, LoadsUtf16BytesWithAByteOrderMark) {
    const std::u16string text = u"<r>Grüße</r>";
    // FF FE marks little-endian UTF-16, so the loop writes the low byte of each unit first: "ü"
    // (U+00FC) becomes FC 00. The shifts make this independent of the byte order of the machine.
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    TXMLDocument doc;
    doc.LoadFromBytes(bytes);
    EXPECT_EQ(doc.DocumentElement()->Text(), u"Grüße");
}

TEST(TXMLDocument, SavedBytesCarryADeclarationThatMatchesThem) {
    // The literal is split before the last "e" because a hex escape takes in all hex digits that
    // follow it, and "e" is one.
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\">Gr\xFC\xDF"
                               "e</r>";
    TXMLDocument doc;
    doc.LoadFromBytes(latin1.data(), latin1.size());
    ASSERT_EQ(doc.DocumentElement()->Text(), u"Grüße");
    // The text was read as Latin-1 but is saved as UTF-8, so the byte E9 becomes C3 A9 and the
    // declaration has to name UTF-8. With the old name the next load would decode each of these
    // pairs as two letters.
    const std::vector<uint8_t> saved = doc.SaveToBytes();
    EXPECT_EQ(std::string(saved.begin(), saved.end()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"\xC3\xA9\">Gr\xC3\xBC\xC3\x9F"
              "e</r>");
    // Only the saved declaration changes; the document still reports the encoding it was loaded
    // with.
    EXPECT_EQ(doc.Encoding(), u"ISO-8859-1");
    TXMLDocument again;
    again.LoadFromBytes(saved);
    EXPECT_EQ(again.DocumentElement()->Text(), u"Grüße");
    EXPECT_EQ(again.DocumentElement()->GetAttribute(u"a"), u"é");
    again.LoadFromXML(doc.SaveToXML());
    EXPECT_EQ(again.DocumentElement()->Text(), u"Grüße");
    // A UTF-8 declaration is left as written.
    again.LoadFromXML(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>");
    EXPECT_EQ(again.SaveToXML(), u"<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>");
}

// The encoding of bytes is taken from the first "encoding=" of the declaration, here part of
// another attribute's name, which the save leaves as it is: the saved UTF-8 read back as Latin-1,
// and every save and load changed the text again.
TEST(TXMLDocument, SavedBytesReadBackAsUtf8WhateverElseTheDeclarationHolds) {
    // The byte A8 stands directly before "encoding" and belongs to the same name. In the second
    // text a version follows it as well.
    for (const std::string& latin1 :
         {std::string("<?xml \xA8\xA8"
                      "encoding=\"ISO-8859-1\"?><r>Gr\xFC\xDF</r>"),
          std::string("<?xml x\xA8"
                      "encoding=\"ISO-8859-1\" version=\"1.0\"?><r>Gr\xFC\xDF</r>")}) {
        TXMLDocument doc;
        doc.LoadFromBytes(latin1.data(), latin1.size());
        ASSERT_EQ(doc.DocumentElement()->Text(), u"Grüß");
        const std::vector<uint8_t> saved = doc.SaveToBytes();
        TXMLDocument again;
        again.LoadFromBytes(saved);
        EXPECT_EQ(again.DocumentElement()->Text(), u"Grüß");
        // A second round must give the same bytes, which shows that the text no longer changes
        // from save to save.
        EXPECT_EQ(again.SaveToBytes(), saved);
    }
}

// A CR from "&#13;" reads back as CR, not as the LF that a raw CR becomes.
TEST(TXMLDocument, CarriageReturnsInTextAndAttributesSurviveASave) {
    TXMLDocument doc;
    doc.LoadFromXML(u"<r a=\"x&#13;&#10;y\">one&#13;&#10;two<![CDATA[c]]><!-- n --><?p d?><i>a&#13;</i></r>");
    // Only the first eight characters are compared, which leaves open what the nodes after the
    // text add.
    ASSERT_EQ(doc.DocumentElement()->Text().substr(0, 8), u"one\r\ntwo");
    const std::u16string saved = doc.SaveToXML();
    // In the attribute value both characters are written as references, since a raw line feed
    // there would be read as a space. In the text only the CR needs one.
    EXPECT_EQ(saved, u"<r a=\"x&#13;&#10;y\">one&#13;\ntwo<![CDATA[c]]><!-- n --><?p d?><i>a&#13;</i></r>");
    TXMLDocument again;
    again.LoadFromXML(saved);
    EXPECT_EQ(again.SaveToXML(), saved);
    EXPECT_EQ(again.DocumentElement()->GetAttribute(u"a"), u"x\r\ny");
    EXPECT_EQ(again.DocumentElement()->ChildNodes().back()->Text(), u"a\r");
    EXPECT_EQ(again.DocumentElement()->AttributeNodes().front()->XML(), u"a=\"x&#13;&#10;y\"");
    EXPECT_EQ(again.DocumentElement()->ChildNodes().back()->XML(), u"<i>a&#13;</i>");
}

TEST(TXMLDocument, ManyAttributesLoadAndADuplicateAmongThemIsFound) {
    std::string xml = "<r";
    // With 100000 names, comparing each with all names before it would take about five billion
    // comparisons, so a duplicate search of that kind shows here as a very long run.
    for (int i = 0; i < 100000; ++i)
        xml += " a" + std::to_string(i) + "=\"\"";
    TXMLDocument doc;
    const std::string unique = xml + "/>";
    doc.LoadFromBytes(unique.data(), unique.size());
    EXPECT_EQ(doc.DocumentElement()->AttributeNodes().size(), 100000u);
    // The repeated names are the first, the last and one from the middle, and the value plays no
    // part in what counts as a duplicate.
    for (const char* extra : {" a0=\"\"", " a99999=\"\"", " a50000=\"x\""}) {
        const std::string twice = xml + extra + "/>";
        EXPECT_THROW(doc.LoadFromBytes(twice.data(), twice.size()), EXMLDocError) << extra;
    }
    const std::string small = "<r a=\"\" b=\"\" a=\"\"/>";
    EXPECT_THROW(doc.LoadFromBytes(small.data(), small.size()), EXMLDocError);
}

TEST(TXMLDocument, NodesOutliveTheirDocumentAndClear) {
    std::shared_ptr<IXMLNode> node;
    {
        TktXMLDocument doc;
        node = doc.AddElement(doc.AddChild(u"root"), u"item", u"value");
        // Clear empties the document while a handle to one of its nodes is still held, and the end
        // of the block then destroys the document too.
        doc.Clear();
        EXPECT_EQ(doc.DocumentElement(), nullptr);
        EXPECT_EQ(doc.SaveToXML(), u"");
    }
    EXPECT_EQ(node->Text(), u"value");
    node->SetText(u"changed");
    // The parent can still be reached and written, so a handle keeps the tree around its node
    // alive and not just the node.
    EXPECT_EQ(node->ParentNode()->XML(), u"<root><item>changed</item></root>");
}

} // namespace

namespace {

// Counting runs over every child node, text included; an index past the end appends; prefixed
// names keep their prefix.
TEST(TXMLDocument, InsertChildPlacesTheElementAtTheIndex) {
    TXMLDocument doc;
    doc.LoadFromXML(u"<r xmlns:a=\"urn:a\"><x/>text<y/></r>");
    auto root = doc.DocumentElement();
    // The children start as x, text, y. Index 0 puts a:first in front; index 2 then falls between
    // x and the text; 99 is past the end and appends.
    root->InsertChild(u"a:first", 0);
    root->InsertChild(u"mid", 2);
    root->InsertChild(u"last", 99);
    EXPECT_EQ(root->XML(), u"<r xmlns:a=\"urn:a\"><a:first/><x/><mid/>text<y/><last/></r>");
    // The prefix is resolved through the declaration on the parent, so the new element gets its
    // namespace without being given one.
    EXPECT_EQ(root->ChildNodes().front()->NamespaceURI(), u"urn:a");
    EXPECT_THROW(root->InsertChild(u"1bad", 0), EXMLDocError);
    EXPECT_THROW(doc.Node()->InsertChild(u"second", 0), EXMLDocError);
}

} // namespace

namespace {

// A removed node leaves the tree and the saved text, and its handles stay usable.
TEST(TXMLDocument, RemoveChildTakesTheNodeOutAndKeepsItsHandlesValid) {
    TXMLDocument doc;
    doc.SetVersion(u"1.0");
    const auto root = doc.AddChild(u"r");
    const auto a = root->AddChild(u"a");
    a->SetAttribute(u"k", u"v");
    const auto grandchild = a->AddChild(u"g");
    root->AddChild(u"b");
    root->RemoveChild(*a);
    EXPECT_EQ(doc.SaveToXML(), u"<?xml version=\"1.0\"?><r><b/></r>");
    EXPECT_EQ(doc.Node()->XML(), u"<?xml version=\"1.0\"?><r><b/></r>");
    EXPECT_EQ(doc.Node()->ChildNodes().size(), 2u); // the declaration and the root
    EXPECT_EQ(doc.Node()->FindNode(u"removed"), nullptr);
    EXPECT_TRUE(doc.DocumentElement()->IsSameNode(*root));
    EXPECT_EQ(root->ChildNodes().size(), 1u);
    // The removed node has no parent, but it keeps its attributes and its own children, and its
    // child still names it as the parent.
    EXPECT_EQ(a->ParentNode(), nullptr);
    EXPECT_EQ(a->GetAttribute(u"k"), u"v");
    EXPECT_TRUE(grandchild->ParentNode()->IsSameNode(*a));
    EXPECT_EQ(a->XML(), u"<a k=\"v\"><g/></a>");
    EXPECT_THROW(root->RemoveChild(*a), EXMLDocError);          // no child any more
    EXPECT_THROW(doc.Node()->RemoveChild(*root), EXMLDocError); // the root stays
    TXMLDocument other;
    const auto foreign = other.AddChild(u"x");
    EXPECT_THROW(root->RemoveChild(*foreign), EXMLDocError);
    TXMLDocument copy;
    copy.LoadFromBytes(doc.SaveToBytes());
    EXPECT_EQ(copy.SaveToXML(), doc.SaveToXML());
}

} // namespace

TEST(TXMLDocument, RemoveAttributeDropsOnlyThatAttribute) {
    TXMLDocument Doc;
    Doc.LoadFromXML(u"<a x=\"1\" y=\"2\"><b/></a>");
    auto Root = Doc.DocumentElement();
    Root->RemoveAttribute(u"x");
    // Removing a name that is not there does nothing and does not throw.
    Root->RemoveAttribute(u"missing");
    EXPECT_FALSE(Root->HasAttribute(u"x"));
    EXPECT_EQ(Root->GetAttribute(u"y"), u"2");
    // An attribute that is set again after its removal goes to the end, so y now comes before x.
    Root->SetAttribute(u"x", u"3");
    EXPECT_EQ(Root->XML(), u"<a y=\"2\" x=\"3\"><b/></a>");
    // The call goes to the node of y itself. It has no effect there and must not reach the element
    // that owns the attribute.
    Root->AttributeNodes().front()->RemoveAttribute(u"y"); // an attribute has none
    EXPECT_TRUE(Root->HasAttribute(u"y"));
}
