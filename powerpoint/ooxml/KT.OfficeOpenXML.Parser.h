#pragma once
// The parser base: element handlers by local name, names skipped in the parser's own namespace,
// nodes already parsed out of order, mc:AlternateContent, and the routing of handler errors to
// the callback (the parse goes on with the next sibling).
//
// Begin and end notices come in pairs: Pair sends the end notice whenever the begin notice was
// sent, also when the children or the loading of a part fail, so a consumer that keeps a stack
// of open elements never goes out of balance.
#include "powerpoint/ooxml/KT.OfficeOpenXML.Intf.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class EktOOXParseError : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EktOOXParseError)
};

class TktOfficeParserBase {
public:
    using TktOfficeParserNodeHandlerProc = std::function<void(const TXMLNodeRef& Node, TktOOXDoc& Doc)>;

    // Nested parts (diagrams, charts, themes inside slides) may refer to each other; the depth of
    // parsers nested on one callback is capped.
    static constexpr int MaxNesting = 64;

    TktOfficeParserBase(TktOOXPackage& Package, std::shared_ptr<IktOOXParseBaseCallback> Callback,
                        std::u16string Namespace);
    virtual ~TktOfficeParserBase();
    TktOfficeParserBase(const TktOfficeParserBase&) = delete;
    TktOfficeParserBase& operator=(const TktOfficeParserBase&) = delete;

    virtual void Build() = 0;

    void ParseChildren(const TXMLNodeRef& Node, TktOOXDoc& Doc);
    void ParseChild(const TXMLNodeRef& Node, TktOOXDoc& Doc);
    bool ShouldSkip(const TXMLNodeRef& Node) const;
    void ParseNamedChild(const TXMLNodeRef& Parent, TktOOXDoc& Doc, std::u16string_view Name,
                         std::u16string_view NamespaceURI);
    void AddNodeHandler(std::u16string Name, TktOfficeParserNodeHandlerProc Handler);
    void SetIgnoreNode(const TXMLNodeRef& Node, bool Value);
    // Null when the node has no attributes.
    static std::unique_ptr<TktPropertySet> AttributesToPropertySet(const IXMLNode& Node);

    // The namespace whose skip names apply (each parser passes its own at construction).
    const std::u16string& GetNamespace() const noexcept { return FNamespace; }
    TktOOXPackage& Package() const noexcept { return FPackage; }

protected:
    virtual void ParseNode(const TXMLNodeRef& Node, TktOOXDoc& Doc);
    virtual void ParseChoice(const TXMLNodeRef& Node, TktOOXDoc& Doc, const std::u16string& Requires,
                             bool& Handled);
    void AddSkipNodeNames(std::initializer_list<const char16_t*> Names);
    // The prefix of the element ParseChild is parsing; nullptr for any other node.
    const std::u16string* PrefixOf(const IXMLNode& Node) const {
        return FNamed == &Node ? &FPrefix : nullptr;
    }

    // Begin, the children when Continue stays true, then End, which is sent also when the
    // children raise.
    template <class TBegin, class TChildren, class TEnd>
    static void Pair(TBegin&& Begin, TChildren&& Children, TEnd&& End) {
        bool Continue = true;
        Begin(Continue);
        try {
            if (Continue)
                Children();
        } catch (...) {
            End();
            throw;
        }
        End();
    }

    // Raises EktOOXParseError when parsers nest deeper than MaxNesting on this thread.
    class TNestingGuard {
    public:
        TNestingGuard();
        ~TNestingGuard();
        TNestingGuard(const TNestingGuard&) = delete;
        TNestingGuard& operator=(const TNestingGuard&) = delete;
    };

    // Marks the parse of a part reached through a diagram or chart reference. Such a part may not
    // load further referenced parts: parts that refer to each other (or a chain of parts that each
    // refer to the next several times) would otherwise multiply the work without bound. Raises
    // EktOOXParseError when a referenced part is already being parsed on this thread.
    class TReferencedPartGuard {
    public:
        TReferencedPartGuard();
        ~TReferencedPartGuard();
        TReferencedPartGuard(const TReferencedPartGuard&) = delete;
        TReferencedPartGuard& operator=(const TReferencedPartGuard&) = delete;
    };

    std::shared_ptr<IktOOXParseBaseCallback> FCallback;
    TktOOXPackage& FPackage;

private:
    void HandleAlternateContent(const TXMLNodeRef& Node, TktOOXDoc& Doc);

    std::vector<TXMLNodeRef> FIgnoreNodes;
    std::set<std::u16string> FSkipNodeNames;
    std::unordered_map<std::u16string, TktOfficeParserNodeHandlerProc> FNodeHandlers;
    std::u16string FNamespace;
    bool Skipped(const IXMLNode& Node, const std::u16string* LocalName) const;
    // The node being parsed by ParseChild and its local name, read once for the skip test and the
    // handler lookup.
    const IXMLNode* FNamed = nullptr;
    std::u16string FName, FPrefix;
};

// The text of the attribute LocalName in the officeDocument relationships namespace (r:id,
// r:embed, r:link, whatever the prefix); false when the element has none.
bool RelationshipAttribute(const IXMLNode& Node, std::u16string_view LocalName, std::u16string& Value);

// Attribute readers shared by the parsers. Integers and Booleans that do not read raise
// EktOOXParseError (inside a handler, a ParseError notice).
bool AttrBool(const IXMLNode& Node, std::u16string_view Name, bool Default);
int64_t AttrInt64(const IXMLNode& Node, std::u16string_view Name, int64_t Default);
int32_t AttrInt(const IXMLNode& Node, std::u16string_view Name, int32_t Default);
// As above, but an absent attribute raises too.
int32_t RequiredAttrInt(const IXMLNode& Node, std::u16string_view Name);
int64_t RequiredAttrInt64(const IXMLNode& Node, std::u16string_view Name);
template <class T>
T AttrEnum(const IXMLNode& Node, std::u16string_view Name, T Default) {
    return Node.HasAttribute(Name) ? TktOOXSimpleType<T>::ValueOr(Node.GetAttribute(Name), Default) : Default;
}
