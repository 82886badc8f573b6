/*
 * Wraps a pugixml tree as an XML document with shared node handles, UTF-16 at the interface and
 * UTF-8 inside. The document and its handles share one TXMLDocumentCore; loading or clearing puts
 * a new core in the document, while handles taken earlier keep the old tree alive and no longer
 * count as owned. Loads go through Parse, which hands over a core only after its structural checks
 * pass. Saves go through SavedUtf8, which prints the tree, adjusts the declared encoding for that
 * time and escapes carriage returns. A removed node is moved to a hidden holder in the same tree,
 * so code that walks or prints the document's top level has to skip that holder.
 */
#include "base/formats/KT.XMLDoc.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Utf8.h"

#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

// Held through shared_ptr by the document and by each node handle, so the pugixml nodes live until
// the last of them lets go.
struct TXMLDocumentCore {
    pugi::xml_document Doc;
    // Where removed nodes go, so that their handles stay valid: an element after the root that
    // no reader of the document sees. Null until the first removal.
    pugi::xml_node Removed;
};

namespace {

// Declarations, comments and processing instructions are kept; the DOCTYPE is skipped unparsed,
// so no DTD is read and no declared entity is expanded.
constexpr unsigned ParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;
// Raw output adds no indentation or line breaks, which would read back as text. The second flag
// only stops pugixml from adding a default declaration; a declaration present in the tree is still
// written.
constexpr unsigned SaveOptions = pugi::format_raw | pugi::format_no_declaration;

std::string U8(std::u16string_view Text) {
    return KTStr::ToUTF8(Text);
}
// A null pointer gives an empty string. The text ends at its first zero byte, as no length is
// passed.
std::u16string U16(const char* Text) {
    return KTStr::FromUTF8(Text ? Text : "");
}

[[noreturn]] void RaiseXML(std::u16string_view Method, std::u16string_view Text) {
    throw TraceRaise(EXMLDocError(ComposeMessage(Method, Text, u"")));
}

// Tests single UTF-16 units. Surrogates lie above 0xC0 and pass, so a character outside the basic
// plane is accepted as two name units. 0xD7 and 0xF7, the multiplication and division signs, are
// the gaps among the Latin-1 letters.
bool IsNameStartChar(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_' || C == u':' ||
           (C >= 0xC0 && C != 0xD7 && C != 0xF7);
}
bool IsNameChar(char16_t C) {
    return IsNameStartChar(C) || (C >= u'0' && C <= u'9') || C == u'-' || C == u'.' || C == 0xB7;
}

// Runs before a name enters the tree, because pugixml stores and prints names unchecked: a name
// such as "a b" would be written as markup that no longer parses the same way. "a1" passes, "1a"
// and the empty name raise.
void CheckName(std::u16string_view Method, std::u16string_view Name) {
    bool valid = !Name.empty() && IsNameStartChar(Name.front());
    // Starts at 1 because the first character has the stricter rule; the loop ends at the first
    // bad character.
    for (size_t i = 1; valid && i < Name.size(); ++i)
        valid = IsNameChar(Name[i]);
    if (!valid)
        RaiseXML(Method, Format(u"invalid name \"%s\"", {std::u16string(Name)}));
}

class TStringWriter : public pugi::xml_writer {
public:
    // pugixml may deliver its output in several chunks, so each one is appended.
    void write(const void* Data, size_t Size) override { Text.append(static_cast<const char*>(Data), Size); }
    std::string Text;
};

// Makes a value fit between double quotes. Tab, LF and CR become references because a parser turns
// the literal characters into spaces or line feeds; an apostrophe and ">" may stand as they are.
// For example, a"b gives a&quot;b.
std::string EscapedAttributeValue(const char* Value) {
    std::string escaped;
    for (const char* p = Value; *p; ++p)
        switch (*p) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\t':
            escaped += "&#9;";
            break;
        case '\n':
            escaped += "&#10;";
            break;
        case '\r':
            escaped += "&#13;";
            break;
        default:
            escaped += *p;
        }
    return escaped;
}

// The end of the markup that starts at Pos and keeps its text as written (comment, CDATA section,
// processing instruction, declaration or DOCTYPE); npos when none starts there.
size_t VerbatimMarkupEnd(std::string_view Text, size_t Pos) {
    const std::string_view rest = Text.substr(Pos);
    // Unterminated markup reaches to the end of the text, so the caller copies the rest unchanged
    // and still moves forward.
    const auto endOf = [&](std::string_view Close) {
        const size_t end = Text.find(Close, Pos);
        return end == std::string_view::npos ? Text.size() : end + Close.size();
    };
    // Comments and CDATA also start with "<!", so they must be tested before the DOCTYPE case
    // below.
    if (rest.starts_with("<!--"))
        return endOf("-->");
    if (rest.starts_with("<![CDATA["))
        return endOf("]]>");
    if (rest.starts_with("<?"))
        return endOf("?>");
    // An ordinary start or end tag gets npos, and the caller then copies it character by
    // character.
    if (!rest.starts_with("<!"))
        return std::string_view::npos;
    // DOCTYPE: up to the ">" outside its internal subset and quoted literals.
    int depth = 0;
    // Holds the open quote character, or 0 outside a literal. In <!DOCTYPE a [<!ENTITY b "x]">]>
    // the quoted "]" is ignored, the first ">" is passed over at depth 1, the last "]" returns to
    // depth 0 and the final ">" ends the markup.
    char quote = 0;
    for (size_t i = Pos + 2; i < Text.size(); ++i) {
        const char c = Text[i];
        if (quote != 0)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[')
            ++depth;
        else if (c == ']')
            --depth;
        else if (c == '>' && depth <= 0)
            return i + 1;
    }
    return Text.size();
}

// pugixml writes a CR of character data as it is, and every reader turns it into LF: such a CR is
// written as a character reference. Markup that keeps its text verbatim is copied unchanged; a
// CR cannot occur inside tags, where pugixml escapes attribute values itself.
std::string WithTextCarriageReturnsEscaped(std::string Text) {
    // Most texts hold no CR and are handed back without a copy.
    if (Text.find('\r') == std::string::npos)
        return Text;
    std::string out;
    out.reserve(Text.size() + 16);
    for (size_t i = 0; i < Text.size();) {
        const char c = Text[i];
        if (c == '<') {
            // For <a>x, CR, y</a> both tags give npos and are copied as text, and the CR becomes
            // &#13;. Inside a comment or CDATA section a reference would not be expanded on
            // reading, so those are copied whole.
            const size_t end = VerbatimMarkupEnd(Text, i);
            if (end != std::string_view::npos) {
                out.append(Text, i, end - i);
                i = end;
                continue;
            }
        }
        if (c == '\r')
            out += "&#13;";
        else
            out += c;
        ++i;
    }
    return out;
}

// Node as text; the removed nodes' holder is left out of the document.
void PrintWithoutRemoved(const TXMLDocumentCore& Core, pugi::xml_node Node, pugi::xml_writer& Writer) {
    // The holder is a direct child of the document, so printing a node below that level cannot
    // reach it by way of the document and needs no filter.
    if (Node.type() != pugi::node_document || !Core.Removed) {
        Node.print(Writer, "", SaveOptions);
        return;
    }
    // Printing the children one after another equals printing the document, since raw output puts
    // nothing between them.
    for (pugi::xml_node child : Node.children())
        if (child != Core.Removed)
            child.print(Writer, "", SaveOptions, pugi::encoding_utf8);
}

// A handle to a node, or to an attribute when FAttr is set. Handles are made anew on each request,
// so two objects can stand for the same node; IsSameNode compares them, not their addresses.
class TXMLNodeImpl : public IXMLNode {
public:
    TXMLNodeImpl(std::shared_ptr<TXMLDocumentCore> Core, pugi::xml_node Node, pugi::xml_attribute Attr = {})
        : FCore(std::move(Core)), FNode(Node), FAttr(Attr) {}

    // Turns pugixml's null node into a null pointer, so navigation that finds nothing returns
    // nullptr and no handle wraps a null node this way.
    static std::shared_ptr<IXMLNode> Make(const std::shared_ptr<TXMLDocumentCore>& Core,
                                          pugi::xml_node Node) {
        return Node ? std::make_shared<TXMLNodeImpl>(Core, Node) : nullptr;
    }

    const TXMLDocumentCore* Core() const noexcept { return FCore.get(); }
    pugi::xml_node DomNode() const noexcept { return FNode; }
    bool IsAttribute() const noexcept { return static_cast<bool>(FAttr); }
    // FAttr must be tested too: an attribute handle keeps its owning element in FNode and would
    // otherwise pass for that element.
    bool IsElement() const noexcept { return !FAttr && FNode.type() == pugi::node_element; }

    TNodeType NodeType() const override {
        if (FAttr)
            return TNodeType::ntAttribute;
        switch (FNode.type()) {
        case pugi::node_document:
            return TNodeType::ntDocument;
        case pugi::node_element:
            return TNodeType::ntElement;
        case pugi::node_pcdata:
            return TNodeType::ntText;
        case pugi::node_cdata:
            return TNodeType::ntCData;
        case pugi::node_comment:
            return TNodeType::ntComment;
        // The XML declaration is reported as a processing instruction, though pugixml gives it a
        // type of its own.
        case pugi::node_pi:
        case pugi::node_declaration:
            return TNodeType::ntProcessingInstr;
        case pugi::node_doctype:
            return TNodeType::ntDocType;
        case pugi::node_null:
            break;
        }
        return TNodeType::ntReserved;
    }

    std::u16string NodeName() const override {
        if (FAttr)
            return U16(FAttr.name());
        switch (FNode.type()) {
        case pugi::node_pcdata:
            return u"#text";
        case pugi::node_cdata:
            return u"#cdata-section";
        case pugi::node_comment:
            return u"#comment";
        case pugi::node_document:
            return u"#document";
        default:
            return U16(FNode.name());
        }
    }

    // Splits at the first colon: "a:b" gives "b" here and "a" from Prefix. A name without a colon
    // is returned whole. Nodes other than elements and attributes give an empty string.
    std::u16string LocalName() const override {
        if (!FAttr && !IsElement())
            return {};
        const std::u16string name = NodeName();
        const size_t colon = name.find(u':');
        return colon == std::u16string::npos ? name : name.substr(colon + 1);
    }

    std::u16string Prefix() const override {
        if (!FAttr && !IsElement())
            return {};
        const std::u16string name = NodeName();
        const size_t colon = name.find(u':');
        return colon == std::u16string::npos ? std::u16string() : name.substr(0, colon);
    }

    // Resolved on each call from the xmlns declarations in the tree, not stored. The two reserved
    // prefixes are answered first, as they need no declaration.
    std::u16string NamespaceURI() const override {
        if (!FAttr && !IsElement())
            return {};
        const std::u16string prefix = Prefix();
        if (FAttr && (prefix == u"xmlns" || NodeName() == u"xmlns"))
            return u"http://www.w3.org/2000/xmlns/";
        if (prefix == u"xml")
            return u"http://www.w3.org/XML/1998/namespace";
        if (FAttr && prefix.empty())
            return {}; // unprefixed attributes are in no namespace
        // For the name "a:b" this looks for "xmlns:a", for an unprefixed element "xmlns".
        const std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + U8(prefix);
        // The nearest declaration wins, even an empty one, which takes the default namespace away.
        // For an attribute the walk starts at its own element. A removed node no longer has its
        // former ancestors above it, so a prefix declared there gives an empty result.
        for (pugi::xml_node node = FNode; node; node = node.parent())
            if (pugi::xml_attribute attr = node.attribute(declaration.c_str()))
                return U16(attr.value());
        return {};
    }

    std::u16string Text() const override {
        if (FAttr)
            return U16(FAttr.value());
        // Takes the first text or CDATA child only: <a>x<b/>y</a> gives "x". An element without
        // one gives an empty string.
        if (FNode.type() == pugi::node_element)
            return U16(FNode.child_value());
        return U16(FNode.value());
    }

    // On an element this replaces the first text or CDATA child, or appends a text child when
    // there is none; the other children stay. Setting "z" on <a>x<b/>y</a> gives <a>z<b/>y</a>.
    void SetText(std::u16string_view Value) override {
        const std::string value = U8(Value);
        bool done = false;
        if (FAttr)
            done = FAttr.set_value(value.data(), value.size());
        else if (FNode.type() == pugi::node_element)
            done = FNode.text().set(value.data(), value.size());
        else
            done = FNode.set_value(value.data(), value.size());
        // pugixml reports false for nodes that carry no value, such as the document node or the
        // declaration.
        if (!done)
            RaiseXML(u"IXMLNode.SetText", u"this node has no text");
    }

    // True for exactly one child that is text or CDATA: <a>x</a> qualifies, while <a/> and
    // <a>x<b/></a> do not.
    bool IsTextElement() const override {
        if (!IsElement())
            return false;
        pugi::xml_node child = FNode.first_child();
        return child && !child.next_sibling() &&
               (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata);
    }

    bool HasChildNodes() const override { return !FAttr && FNode.first_child(); }

    // Returns a list built at the time of the call; children added later do not appear in it. An
    // attribute has no children and gives an empty list.
    IXMLNodes ChildNodes() const override {
        IXMLNodes nodes;
        if (!FAttr)
            for (pugi::xml_node child : FNode.children())
                if (child != FCore->Removed)
                    nodes.push_back(Make(FCore, child));
        return nodes;
    }

    // Compares the full name with its prefix and case, among direct children only, and returns the
    // first match.
    std::shared_ptr<IXMLNode> FindNode(std::u16string_view Name) const override {
        if (FAttr)
            return nullptr;
        const std::string name = U8(Name);
        // Without the test against the holder, a search from the document for the holder's own
        // name would hand it out.
        for (pugi::xml_node child : FNode.children())
            if (child.type() == pugi::node_element && name == child.name() && child != FCore->Removed)
                return Make(FCore, child);
        return nullptr;
    }

    std::shared_ptr<IXMLNode> AddChild(std::u16string_view Name) override {
        static constexpr std::u16string_view method = u"IXMLNode.AddChild";
        CheckName(method, Name);
        if (FAttr || (FNode.type() != pugi::node_element && FNode.type() != pugi::node_document))
            RaiseXML(method, u"only elements and documents hold elements");
        // A second root would make text that Parse refuses. The holder of removed nodes needs no
        // exception here, since it exists only beside a root.
        if (FNode.type() == pugi::node_document &&
            FNode.find_child([](pugi::xml_node child) { return child.type() == pugi::node_element; }))
            RaiseXML(method, u"the document has a root element already");
        return Make(FCore, FNode.append_child(U8(Name).c_str()));
    }

    // Index counts child nodes of every type, not only elements: in <a>t<b/></a> index 1 puts the
    // new element between the text and b. An index past the end appends.
    std::shared_ptr<IXMLNode> InsertChild(std::u16string_view Name, size_t Index) override {
        static constexpr std::u16string_view method = u"IXMLNode.InsertChild";
        CheckName(method, Name);
        if (FAttr || FNode.type() != pugi::node_element)
            RaiseXML(method, u"only elements hold inserted elements");
        pugi::xml_node before = FNode.first_child();
        for (size_t i = 0; before && i < Index; ++i)
            before = before.next_sibling();
        const std::string name = U8(Name);
        return Make(FCore, before ? FNode.insert_child_before(name.c_str(), before)
                                  : FNode.append_child(name.c_str()));
    }

    IXMLNodes AttributeNodes() const override {
        IXMLNodes nodes;
        if (IsElement())
            for (pugi::xml_attribute attr : FNode.attributes())
                nodes.push_back(std::make_shared<TXMLNodeImpl>(FCore, FNode, attr));
        return nodes;
    }

    bool HasAttribute(std::u16string_view Name) const override {
        return static_cast<bool>(FindAttribute(Name));
    }

    // A missing attribute and an empty one both give an empty string; HasAttribute tells them
    // apart.
    std::u16string GetAttribute(std::u16string_view Name) const override {
        return U16(FindAttribute(Name).value());
    }

    std::shared_ptr<IXMLNode> SetAttribute(std::u16string_view Name, std::u16string_view Value) override {
        static constexpr std::u16string_view method = u"IXMLNode.SetAttribute";
        CheckName(method, Name);
        if (!IsElement())
            RaiseXML(method, u"only elements have attributes");
        // An existing attribute keeps its place and gets the new value, which also keeps names
        // unique, as Parse demands on the next load.
        pugi::xml_attribute attr = FindAttribute(Name);
        if (!attr)
            attr = FNode.append_attribute(U8(Name).c_str());
        const std::string value = U8(Value);
        attr.set_value(value.data(), value.size());
        return std::make_shared<TXMLNodeImpl>(FCore, FNode, attr);
    }

    // Does nothing when the attribute is absent or this handle is not an element.
    void RemoveAttribute(std::u16string_view Name) override {
        if (IsElement())
            if (pugi::xml_attribute attr = FindAttribute(Name))
                FNode.remove_attribute(attr);
    }

    // A node directly under the holder was removed and so reports no parent; nodes deeper in the
    // removed subtree still report theirs. An attribute reports none either.
    std::shared_ptr<IXMLNode> ParentNode() const override {
        return FAttr || FNode.parent() == FCore->Removed ? nullptr : Make(FCore, FNode.parent());
    }

    // Moves the child instead of destroying it, so handles to it and its descendants go on
    // working; its memory is freed with the core. The document node is refused as a parent, so the
    // root cannot be removed and always stays ahead of the holder.
    void RemoveChild(const IXMLNode& Child) override {
        static constexpr std::u16string_view method = u"IXMLNode.RemoveChild";
        const auto* child = dynamic_cast<const TXMLNodeImpl*>(&Child);
        // The cast gives null for another implementation of the interface, so child is tested
        // before it is used. Removing the same node twice raises, because its parent is then the
        // holder.
        if (FAttr || FNode.type() != pugi::node_element || !child || child->FCore != FCore || child->FAttr ||
            child->FNode.parent() != FNode)
            RaiseXML(method, u"the node is no child of this element");
        if (!FCore->Removed)
            FCore->Removed = FCore->Doc.append_child("removed");
        FCore->Removed.append_move(child->FNode);
    }

    std::u16string XML() const override {
        // The attribute text is assembled by hand, since pugixml prints nodes and not single
        // attributes.
        if (FAttr)
            return U16(
                (std::string(FAttr.name()) + "=\"" + EscapedAttributeValue(FAttr.value()) + "\"").c_str());
        TStringWriter writer;
        PrintWithoutRemoved(*FCore, FNode, writer);
        return KTStr::FromUTF8(WithTextCarriageReturnsEscaped(std::move(writer.Text)));
    }

    bool IsSameNode(const IXMLNode& Other) const override {
        const auto* other = dynamic_cast<const TXMLNodeImpl*>(&Other);
        return other && other->FCore == FCore && other->FNode == FNode && other->FAttr == FAttr;
    }

private:
    // Gives a null attribute for anything but an element, whose value reads as empty. The
    // declaration's attributes are therefore out of reach here and go through
    // TXMLDocument::DeclarationValue.
    pugi::xml_attribute FindAttribute(std::u16string_view Name) const {
        return IsElement() ? FNode.attribute(U8(Name).c_str()) : pugi::xml_attribute();
    }

    // Keeps the tree alive for FNode and FAttr, which own nothing, even after the document was
    // reloaded or destroyed.
    std::shared_ptr<TXMLDocumentCore> FCore;
    pugi::xml_node FNode; // for an attribute, the element that holds it
    pugi::xml_attribute FAttr;
};

// One root element and no text beside it.
bool HasSingleRoot(const pugi::xml_document& Doc) {
    // Meant for a freshly parsed tree: once a node was removed, the holder would count as a second
    // element.
    int elements = 0;
    for (pugi::xml_node child : Doc.children()) {
        if (child.type() == pugi::node_element)
            ++elements;
        else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return false;
    }
    return elements == 1;
}

// pugixml does not check that an element names each attribute once; readers that took the
// first or the last of two would disagree. Linear in the attributes: an element with many of
// them is checked through a hash set.
bool HasDuplicateAttributes(pugi::xml_document& Doc) {
    // Up to this many attributes, comparing each pair is quicker than hashing.
    constexpr int SmallCount = 8;
    struct TWalker : pugi::xml_tree_walker {
        bool Found = false;
        // The views point at names inside the tree, which does not change during the walk. The set
        // is emptied for each node it is used on.
        std::unordered_set<std::string_view> Seen;

        bool SmallHasDuplicate(pugi::xml_node Node) const {
            for (pugi::xml_attribute a = Node.first_attribute(); a; a = a.next_attribute())
                for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
                    if (std::strcmp(a.name(), b.name()) == 0)
                        return true;
            return false;
        }
        bool LargeHasDuplicate(pugi::xml_node Node) {
            Seen.clear();
            for (pugi::xml_attribute a = Node.first_attribute(); a; a = a.next_attribute())
                if (!Seen.insert(a.name()).second)
                    return true;
            return false;
        }
        bool for_each(pugi::xml_node& Node) override {
            // Counting stops at 9, one above SmallCount, as that already settles the choice. With
            // 8 attributes the pairwise test makes at most 28 comparisons.
            int count = 0;
            for (pugi::xml_attribute a = Node.first_attribute(); a && count <= SmallCount;
                 a = a.next_attribute())
                ++count;
            Found = count <= SmallCount ? SmallHasDuplicate(Node) : LargeHasDuplicate(Node);
            // Returning false ends the traversal. It must end here, or the next node would
            // overwrite Found.
            return !Found;
        }
    } walker;
    Doc.traverse(walker);
    return walker.Found;
}

// Builds a separate core and returns it only when all checks pass. The callers assign the result
// to FCore, so a load that raises leaves the current document as it was.
std::shared_ptr<TXMLDocumentCore> Parse(std::u16string_view Method, const void* Data, size_t Size,
                                        pugi::xml_encoding Encoding) {
    auto core = std::make_shared<TXMLDocumentCore>();
    // load_buffer copies the data, so the caller's buffer need not outlive the call.
    const pugi::xml_parse_result result = core->Doc.load_buffer(Data, Size, ParseOptions, Encoding);
    // The offset counts positions in the UTF-8 text, not UTF-16 units, so after LoadFromXML it can
    // lie beyond the matching place in the caller's string.
    if (!result)
        RaiseXML(Method,
                 Format(u"%s (offset %d)", {U16(result.description()), static_cast<int64_t>(result.offset)}));
    if (!HasSingleRoot(core->Doc))
        RaiseXML(Method, u"a document needs exactly one root element and no text outside it");
    if (HasDuplicateAttributes(core->Doc))
        RaiseXML(Method, u"an element has two attributes of the same name");
    return core;
}

// Gives a null node when there is no declaration; reading an attribute of it yields a null
// attribute with an empty value, so callers can chain without a test.
pugi::xml_node DeclarationOf(const pugi::xml_document& Doc) {
    for (pugi::xml_node child : Doc.children())
        if (child.type() == pugi::node_declaration)
            return child;
    return {};
}

// The saved bytes are UTF-8: while they are written, a declaration that names another encoding
// names UTF-8, so the next load decodes them as they are.
class TUtf8DeclarationScope {
public:
    // Changes the live tree even though Doc is const, as pugixml handles write through. Saving is
    // thus no pure read, and no other thread may use the same tree meanwhile.
    explicit TUtf8DeclarationScope(const pugi::xml_document& Doc)
        : FAttr(DeclarationOf(Doc).attribute("encoding")) {
        if (!FAttr || IsUtf8Name(FAttr.value()))
            return;
        // The old name is copied first, because set_value may overwrite the buffer that value()
        // points into.
        FDeclared = FAttr.value();
        FAttr.set_value("UTF-8");
        FChanged = true;
    }
    // Puts the declared name back, also when printing throws, so Encoding() returns the caller's
    // value after a save.
    ~TUtf8DeclarationScope() {
        if (FChanged)
            FAttr.set_value(FDeclared.c_str());
    }
    // A copy would restore the name a second time, perhaps before the output is complete.
    TUtf8DeclarationScope(const TUtf8DeclarationScope&) = delete;
    TUtf8DeclarationScope& operator=(const TUtf8DeclarationScope&) = delete;

private:
    // Setting bit 0x20 folds ASCII letters to lower case, so "utf-8" and "Utf-8" match. "UTF8" has
    // four characters, does not match and is replaced for the time of the save.
    static bool IsUtf8Name(std::string_view Name) {
        return Name.size() == 5 && (Name[0] | 0x20) == 'u' && (Name[1] | 0x20) == 't' &&
               (Name[2] | 0x20) == 'f' && Name[3] == '-' && Name[4] == '8';
    }

    pugi::xml_attribute FAttr;
    std::string FDeclared;
    bool FChanged = false;
};

// Bytes without a byte order mark are decoded in the encoding named by the first "encoding=" of
// their declaration, even one that is part of another attribute's name: saved bytes that would
// not read back as UTF-8 start with its byte order mark, which decides first.
bool ReadsAsUtf8(std::string_view Bytes) {
    // Probing up to the first "?>" avoids parsing the whole document again; without one, all bytes
    // are probed. The probe usually has no root element, so its parse status is ignored and just
    // the detected encoding counts.
    const size_t end = Bytes.find("?>");
    pugi::xml_document probe;
    return probe
               .load_buffer(Bytes.data(), end == std::string_view::npos ? Bytes.size() : end + 2,
                            pugi::parse_minimal, pugi::encoding_auto)
               .encoding == pugi::encoding_utf8;
}

std::string SavedUtf8(const TXMLDocumentCore& Core) {
    const pugi::xml_document& Doc = Core.Doc;
    // Must stay alive until the printing below is done; its destructor then restores the
    // declaration.
    const TUtf8DeclarationScope utf8(Doc);
    TStringWriter writer;
    if (Core.Removed)
        PrintWithoutRemoved(Core, Doc, writer);
    else
        Doc.save(writer, "", SaveOptions, pugi::encoding_utf8);
    return WithTextCarriageReturnsEscaped(std::move(writer.Text));
}

} // namespace

// ---- TXMLDocument -----------------------------------------------------------------------------

TXMLDocument::TXMLDocument() : FCore(std::make_shared<TXMLDocumentCore>()) {}

TXMLDocument::~TXMLDocument() = default;

// The text is already decoded, so UTF-8 is forced and an encoding named in the declaration has no
// effect on reading.
void TXMLDocument::LoadFromXML(std::u16string_view XML) {
    const std::string utf8 = U8(XML);
    FCore = Parse(u"TXMLDocument.LoadFromXML", utf8.data(), utf8.size(), pugi::encoding_utf8);
}

// Here pugixml picks the encoding from the bytes themselves: a byte order mark, the byte pattern
// or the declaration.
void TXMLDocument::LoadFromBytes(const void* Data, size_t Size) {
    FCore = Parse(u"TXMLDocument.LoadFromBytes", Data, Size, pugi::encoding_auto);
}

// The text names UTF-8 wherever the declaration names another encoding: with "ISO-8859-1" set, the
// result says "UTF-8" while Encoding() still returns "ISO-8859-1".
std::u16string TXMLDocument::SaveToXML() const {
    return KTStr::FromUTF8(SavedUtf8(*FCore));
}

std::vector<uint8_t> TXMLDocument::SaveToBytes() const {
    std::string bytes = SavedUtf8(*FCore);
    // The mark is added only when needed, so ordinary output starts directly with its markup.
    if (!ReadsAsUtf8(bytes))
        bytes.insert(0, "\xEF\xBB\xBF");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Handles to the old tree stay usable, but Owns refuses them from now on.
void TXMLDocument::Clear() {
    FCore = std::make_shared<TXMLDocumentCore>();
}

// The document node exists even in an empty document, so the result is never null and AddChild can
// use it unchecked.
std::shared_ptr<IXMLNode> TXMLDocument::Node() const {
    return TXMLNodeImpl::Make(FCore, FCore->Doc);
}

// Null for an empty document. The first element is taken, which is the root, as the holder of
// removed nodes comes after it.
std::shared_ptr<IXMLNode> TXMLDocument::DocumentElement() const {
    return TXMLNodeImpl::Make(FCore, FCore->Doc.document_element());
}

std::shared_ptr<IXMLNode> TXMLDocument::AddChild(std::u16string_view Name) {
    return Node()->AddChild(Name);
}

std::u16string TXMLDocument::DeclarationValue(const char* Name) const {
    return U16(DeclarationOf(FCore->Doc).attribute(Name).value());
}

void TXMLDocument::SetDeclarationValue(const char* Name, std::u16string_view Value) {
    pugi::xml_node declaration = DeclarationOf(FCore->Doc);
    if (!declaration) {
        // A declaration must come first in the document, hence prepend, and needs a version before
        // the other attributes. SetEncoding on a document without one therefore gives version
        // "1.0" followed by the encoding.
        declaration = FCore->Doc.prepend_child(pugi::node_declaration);
        declaration.append_attribute("version").set_value("1.0");
    }
    pugi::xml_attribute attr = declaration.attribute(Name);
    if (!attr)
        attr = declaration.append_attribute(Name);
    const std::string value = U8(Value);
    attr.set_value(value.data(), value.size());
}

std::u16string TXMLDocument::Version() const {
    return DeclarationValue("version");
}
void TXMLDocument::SetVersion(std::u16string_view Value) {
    SetDeclarationValue("version", Value);
}
std::u16string TXMLDocument::Encoding() const {
    return DeclarationValue("encoding");
}
// Changes the declared name only; saved bytes are UTF-8 whatever is set here.
void TXMLDocument::SetEncoding(std::u16string_view Value) {
    SetDeclarationValue("encoding", Value);
}

// Compares cores, so a handle taken before the last load or Clear is foreign, although it came
// from this same document object.
bool TXMLDocument::Owns(const IXMLNode& Node) const {
    const auto* node = dynamic_cast<const TXMLNodeImpl*>(&Node);
    return node && node->Core() == FCore.get();
}

// ---- TktXMLDocument ---------------------------------------------------------------------------

void TktXMLDocument::CheckNode(const std::shared_ptr<IXMLNode>& Node, std::u16string_view Method) const {
    // A null node is an argument error, a foreign one an EXMLDocError. The null test comes first
    // because Owns needs a reference.
    if (!Node)
        throw TraceRaise(EInvalidArgumentException(Method, u"Node", u"no node given"));
    if (!Owns(*Node))
        RaiseXML(Method, u"the node belongs to another document");
}

std::shared_ptr<IXMLNode> TktXMLDocument::AddElement(const std::shared_ptr<IXMLNode>& Node,
                                                     std::u16string_view aName, std::u16string_view aValue) {
    CheckNode(Node, u"TktXMLDocument.AddElement");
    auto element = Node->AddChild(aName);
    // An empty value adds no text node, so the new element has no children.
    if (!aValue.empty())
        element->SetText(aValue);
    return element;
}

std::shared_ptr<IXMLNode> TktXMLDocument::AddAttribute(const std::shared_ptr<IXMLNode>& Node,
                                                       std::u16string_view aName,
                                                       std::u16string_view aValue) {
    CheckNode(Node, u"TktXMLDocument.AddAttribute");
    // Overwrites an attribute of that name if there is one, and returns a handle to the attribute,
    // not to the element.
    return Node->SetAttribute(aName, aValue);
}
