#pragma once
// The XML document object model (over pugixml) and TktXMLDocument, the system's document with
// two helpers that add an element or an attribute in one call.
//
// A document is read without its document type declaration: no DTD is processed and no declared
// entity is expanded, only the five predefined entities and character references. A document
// that has a DOCTYPE still loads; a reference to a declared entity stays in the text as written.
//
// Nodes are shared handles (IXMLNode) that keep their document's storage alive, so a node may
// outlive the TXMLDocument object it came from. A removed node is kept (out of the tree) with its
// document's storage, so a handle stays valid for as long as it is held. Not thread-safe: one thread uses a
// document at a time.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.TypInfo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A document that cannot be read, or a change the model refuses (such as an invalid name).
class EXMLDocError : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EXMLDocError)
};

enum class TNodeType : uint8_t {
    ntReserved,
    ntElement,
    ntAttribute,
    ntText,
    ntCData,
    ntEntityRef,
    ntEntity,
    ntProcessingInstr,
    ntComment,
    ntDocument,
    ntDocType,
    ntDocFragment,
    ntNotation
};
KT_ENUM_INFO("KT.XMLDoc", TNodeType, ntReserved, ntElement, ntAttribute, ntText, ntCData, ntEntityRef,
             ntEntity, ntProcessingInstr, ntComment, ntDocument, ntDocType, ntDocFragment, ntNotation)

class IXMLNode;
using IXMLNodes = std::vector<std::shared_ptr<IXMLNode>>;

// An element, attribute, text, CDATA, comment, processing instruction, declaration or document
// node. Names compare exactly (case matters).
class IXMLNode : public virtual IInterface {
public:
    virtual TNodeType NodeType() const = 0;
    // The qualified name of an element or attribute ("p:name"), the target of a processing
    // instruction; "#text", "#cdata-section", "#comment" or "#document" for the others.
    virtual std::u16string NodeName() const = 0;
    // The name without its prefix (elements and attributes; empty for other nodes).
    virtual std::u16string LocalName() const = 0;
    virtual std::u16string Prefix() const = 0;
    // The namespace the prefix (or, for an element without one, the default namespace) is bound
    // to by the xmlns attributes of the node and its ancestors; empty when unbound.
    virtual std::u16string NamespaceURI() const = 0;

    // An element's text is that of its first text or CDATA child; other nodes answer their value.
    virtual std::u16string Text() const = 0;
    // An element's first text child gets the value (one is appended when it has none).
    virtual void SetText(std::u16string_view Value) = 0;
    // An element whose only child is one text or CDATA node.
    virtual bool IsTextElement() const = 0;

    virtual bool HasChildNodes() const = 0;
    // Every child node, text and comments included, in document order.
    virtual IXMLNodes ChildNodes() const = 0;
    // The first child element named Name; nullptr when there is none.
    virtual std::shared_ptr<IXMLNode> FindNode(std::u16string_view Name) const = 0;
    // Appends a new element named Name (raises EXMLDocError for an invalid name or a node that
    // cannot hold elements) and answers it.
    virtual std::shared_ptr<IXMLNode> AddChild(std::u16string_view Name) = 0;
    // Inserts a new element named Name before the child node at Index (counting every child
    // node, as ChildNodes does); an Index at or past the end appends. Raises as AddChild does.
    virtual std::shared_ptr<IXMLNode> InsertChild(std::u16string_view Name, size_t Index) = 0;
    // Takes the child node out of this element's children; its handles stay valid (with no parent
    // any more). Raises EXMLDocError when Child is no child of this element (the root element
    // cannot be removed from its document).
    virtual void RemoveChild(const IXMLNode& Child) = 0;

    // An element's attributes in document order; none for other nodes.
    virtual IXMLNodes AttributeNodes() const = 0;
    virtual bool HasAttribute(std::u16string_view Name) const = 0;
    // The attribute's value; empty when absent.
    virtual std::u16string GetAttribute(std::u16string_view Name) const = 0;
    // Sets the attribute, adding it when absent, and answers the attribute node. Raises
    // EXMLDocError for an invalid name or a node that is not an element.
    virtual std::shared_ptr<IXMLNode> SetAttribute(std::u16string_view Name, std::u16string_view Value) = 0;
    // Removes the attribute when present; nothing for other nodes.
    virtual void RemoveAttribute(std::u16string_view Name) = 0;

    // The parent element or document node; nullptr for the document node and for attributes.
    virtual std::shared_ptr<IXMLNode> ParentNode() const = 0;
    // The node written as XML text.
    virtual std::u16string XML() const = 0;
    // Both handles stand for the same node of the same document.
    virtual bool IsSameNode(const IXMLNode& Other) const = 0;
};

struct TXMLDocumentCore; // the document's storage, shared with its nodes

// The platform's XML document. A new document is empty (no declaration, no root element).
class TXMLDocument {
public:
    TXMLDocument();
    virtual ~TXMLDocument();
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;

    // Replace the content with a parsed document; raise EXMLDocError (with the parser's reason
    // and the offset) for a malformed one, which leaves the previous content. Bytes may be UTF-8,
    // UTF-16 or UTF-32 (told by a byte-order mark or the declaration; UTF-8 otherwise).
    void LoadFromXML(std::u16string_view XML);
    void LoadFromBytes(const void* Data, size_t Size);
    void LoadFromBytes(const std::vector<uint8_t>& Data) { LoadFromBytes(Data.data(), Data.size()); }
    // The document as text, and as UTF-8 bytes: unindented, the declaration first when there is
    // one. The declaration is written naming UTF-8 whatever encoding it names (Encoding keeps
    // its value); a CR in character data is written "&#13;" so that it does not read back as LF.
    std::u16string SaveToXML() const;
    std::vector<uint8_t> SaveToBytes() const;
    // Empties the document. Nodes taken before stay valid but belong to no document any more.
    void Clear();

    // The document node.
    std::shared_ptr<IXMLNode> Node() const;
    // The root element; nullptr when there is none.
    std::shared_ptr<IXMLNode> DocumentElement() const;
    // Adds the root element; raises EXMLDocError when there is one already.
    std::shared_ptr<IXMLNode> AddChild(std::u16string_view Name);

    // The version and encoding of the XML declaration; setting either adds a declaration when
    // there is none. The bytes saved are UTF-8 whatever the declaration says.
    std::u16string Version() const;
    void SetVersion(std::u16string_view Value);
    std::u16string Encoding() const;
    void SetEncoding(std::u16string_view Value);

protected:
    // Whether Node is a node of this document.
    bool Owns(const IXMLNode& Node) const;

private:
    void SetDeclarationValue(const char* Name, std::u16string_view Value);
    std::u16string DeclarationValue(const char* Name) const;

    std::shared_ptr<TXMLDocumentCore> FCore;
};

class TktXMLDocument : public TXMLDocument {
public:
    // Appends a new element named aName under Node, with aValue as its text unless aValue is
    // empty, and answers it.
    std::shared_ptr<IXMLNode> AddElement(const std::shared_ptr<IXMLNode>& Node, std::u16string_view aName,
                                         std::u16string_view aValue);
    // Gives element Node the attribute aName with the text aValue (replacing the value of an
    // attribute of that name) and answers the attribute node.
    std::shared_ptr<IXMLNode> AddAttribute(const std::shared_ptr<IXMLNode>& Node, std::u16string_view aName,
                                           std::u16string_view aValue);

private:
    void CheckNode(const std::shared_ptr<IXMLNode>& Node, std::u16string_view Method) const;
};
