/*
 * Walks the XML elements of an Office part and hands each one to the handler registered for its
 * local name. ParseChild applies the skip tests and splits the name, ParseNode looks up and runs
 * the handler, and handlers usually come back through ParseChildren, so the walk is recursive.
 * Elements without a handler are reported as unknown and still descended into. Depth counters kept
 * per thread bound that recursion across parsers, and the attribute readers at the end turn text
 * into checked values or raise.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.h"

#include "base/settings/KT.PropertySet.h"

#include <charconv>
#include <limits>

namespace {

// Per thread rather than per parser, so a parser started inside another one's handler goes on
// counting from the depth already reached.
thread_local int NestingDepth = 0;
thread_local int ElementDepth = 0;
thread_local bool InReferencedPart = false;

// Elements nested deeper than this are refused, so that a hostile part cannot exhaust the stack.
constexpr int MaxElementDepth = 256;

class TElementDepthGuard {
public:
    TElementDepthGuard() {
        // The test comes before the increment because a constructor that throws gets no destructor
        // call; counting first would leave the depth one too high for good. 256 open elements pass
        // and the next one raises.
        if (ElementDepth >= MaxElementDepth)
            throw TraceRaise(EktOOXParseError(u"Elements nest too deeply"));
        ++ElementDepth;
    }
    ~TElementDepthGuard() { --ElementDepth; }
    TElementDepthGuard(const TElementDepthGuard&) = delete;
    TElementDepthGuard& operator=(const TElementDepthGuard&) = delete;
};

[[noreturn]] void RaiseParse(std::u16string Message) {
    throw TraceRaise(EktOOXParseError(std::move(Message)));
}

} // namespace

TktOfficeParserBase::TNestingGuard::TNestingGuard() {
    if (NestingDepth >= MaxNesting)
        RaiseParse(u"Parts nest too deeply");
    ++NestingDepth;
}

TktOfficeParserBase::TNestingGuard::~TNestingGuard() {
    --NestingDepth;
}

TktOfficeParserBase::TReferencedPartGuard::TReferencedPartGuard() {
    // When this raises, the flag stays true, as it still belongs to the outer guard, whose
    // destructor clears it.
    if (InReferencedPart)
        RaiseParse(u"A referenced part may not load further referenced parts");
    InReferencedPart = true;
}

TktOfficeParserBase::TReferencedPartGuard::~TReferencedPartGuard() {
    InReferencedPart = false;
}

TktOfficeParserBase::TktOfficeParserBase(TktOOXPackage& Package,
                                         std::shared_ptr<IktOOXParseBaseCallback> Callback,
                                         std::u16string Namespace)
    : FCallback(std::move(Callback)), FPackage(Package), FNamespace(std::move(Namespace)) {
    // The parsers register up to some 150 handlers: one allocation of the table, not a rehash at
    // every doubling.
    FNodeHandlers.reserve(192);
    AddNodeHandler(u"AlternateContent",
                   [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) { HandleAlternateContent(Node, Doc); });
}

TktOfficeParserBase::~TktOfficeParserBase() = default;

void TktOfficeParserBase::AddNodeHandler(std::u16string Name, TktOfficeParserNodeHandlerProc Handler) {
    // Assignment, not insertion: registering a name again replaces the earlier handler, so a
    // derived parser can override one set by the base constructor.
    FNodeHandlers[std::move(Name)] = std::move(Handler);
}

void TktOfficeParserBase::AddSkipNodeNames(std::initializer_list<const char16_t*> Names) {
    for (const char16_t* name : Names)
        FSkipNodeNames.insert(name);
}

void TktOfficeParserBase::SetIgnoreNode(const TXMLNodeRef& Node, bool Value) {
    // Any held entry is removed first, so a node is listed at most once and passing false simply
    // makes it parseable again.
    std::erase_if(FIgnoreNodes, [&](const TXMLNodeRef& Held) { return Held->IsSameNode(*Node); });
    if (Value)
        FIgnoreNodes.push_back(Node);
}

bool TktOfficeParserBase::ShouldSkip(const TXMLNodeRef& Node) const {
    return Skipped(*Node, nullptr);
}

bool TktOfficeParserBase::Skipped(const IXMLNode& Node, const std::u16string* LocalName) const {
    for (const TXMLNodeRef& held : FIgnoreNodes)
        if (held->IsSameNode(Node))
            return true;
    // Ignored nodes match by identity in any namespace, but a skip name counts only in the
    // parser's own namespace; the same local name elsewhere is still parsed.
    return FSkipNodeNames.contains(LocalName != nullptr ? *LocalName : Node.LocalName()) &&
           Node.NamespaceURI() == FNamespace;
}

void TktOfficeParserBase::ParseChildren(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    for (const TXMLNodeRef& child : ChildElements(*Node))
        ParseChild(child, Doc);
}

void TktOfficeParserBase::ParseChild(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    // The name read for the skip test serves the handler lookup of ParseNode too, while Node is
    // alive; it is forgotten after, so that no later node at the same address can take it.
    struct TForget {
        const IXMLNode*& Named;
        ~TForget() { Named = nullptr; }
    } forget{FNamed};
    if (Node->NodeType() != TNodeType::ntElement) {
        if (!Skipped(*Node, nullptr))
            ParseNode(Node, Doc);
        return;
    }
    // One conversion of the qualified name gives both parts; the buffers are reused.
    const std::u16string name = Node->NodeName();
    const size_t colon = name.find(u':');
    // For "p:sp" the colon is at 1, giving prefix "p" and name "sp"; for "sp" the prefix is empty
    // and the name starts at 0.
    FPrefix.assign(name, 0, colon == std::u16string::npos ? 0 : colon);
    FName.assign(name, colon == std::u16string::npos ? 0 : colon + 1);
    // Parsing a nested child overwrites these fields and ends with FNamed null, so a handler that
    // needs PrefixOf for its own node must ask before it parses children.
    FNamed = Node.get();
    if (!Skipped(*Node, &FName))
        ParseNode(Node, Doc);
}

void TktOfficeParserBase::ParseNamedChild(const TXMLNodeRef& Parent, TktOOXDoc& Doc, std::u16string_view Name,
                                          std::u16string_view NamespaceURI) {
    const TXMLNodeRef child = FindChildNS(*Parent, Name, NamespaceURI);
    if (!child || ShouldSkip(child))
        return;
    ParseChild(child, Doc);
    // Marked after parsing, since ParseChild would otherwise skip it. A later ParseChildren over
    // the same parent then passes it by. A handler failure that ParseNode reports does not prevent
    // the marking.
    SetIgnoreNode(child, true);
}

void TktOfficeParserBase::ParseNode(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    const TElementDepthGuard depth;
    std::u16string own;
    // Either branch yields a reference without a copy; "own" keeps the text alive when the node
    // did not come through ParseChild's element path.
    const std::u16string& name = FNamed == Node.get() ? FName : (own = Node->LocalName());
    const auto found = FNodeHandlers.find(name);
    if (found == FNodeHandlers.end()) {
        // This branch lies outside the try below, so an exception raised here travels up to the
        // nearest enclosing element that has a handler.
        Pair([&](bool& Continue) { FCallback->UnknownNodeBegin(Node, this, Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { FCallback->UnknownNodeEnd(Node); });
        return;
    }
    try {
        found->second(Node, Doc);
    } catch (const Exception& E) {
        FCallback->ParseError(Node, E);
    }
}

// The base accepts no Choice, so its alternate content ends in the Fallback unless a derived
// parser sets the flag.
void TktOfficeParserBase::ParseChoice(const TXMLNodeRef&, TktOOXDoc&, const std::u16string&, bool&) {}

void TktOfficeParserBase::HandleAlternateContent(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    bool handled = false;
    for (const TXMLNodeRef& child : ChildElements(*Node)) {
        // Once a Choice is taken, later ones and the Fallback must not run, or the same content
        // would be reported twice.
        if (handled)
            break;
        const std::u16string name = child->LocalName();
        if (name == u"Choice") {
            const std::u16string needs = child->GetAttribute(u"Requires");
            ParseChoice(child, Doc, needs, handled);
            if (!handled)
                FCallback->UnhandledChoice(child, needs);
        } else if (name == u"Fallback") {
            ParseChildren(child, Doc);
            break;
        }
    }
}

std::unique_ptr<TktPropertySet> TktOfficeParserBase::AttributesToPropertySet(const IXMLNode& Node) {
    const IXMLNodes attributes = Node.AttributeNodes();
    if (attributes.empty())
        return nullptr;
    auto set = std::make_unique<TktPropertySet>();
    // Keys are qualified names, prefix included, and every value is stored as a string.
    for (const TXMLNodeRef& attribute : attributes)
        set->SetPropertyValue(attribute->NodeName(), TktFieldType::Str, TVariant(attribute->Text()));
    return set;
}

bool AttrBool(const IXMLNode& Node, std::u16string_view Name, bool Default) {
    if (!Node.HasAttribute(Name))
        return Default;
    // Matching is exact: "True" or an empty value raises instead of giving the default, which
    // serves only for an absent attribute.
    const std::u16string text = Node.GetAttribute(Name);
    if (text == u"1" || text == u"true" || text == u"on")
        return true;
    if (text == u"0" || text == u"false" || text == u"off")
        return false;
    RaiseParse(u"Invalid Boolean attribute");
}

int64_t AttrInt64(const IXMLNode& Node, std::u16string_view Name, int64_t Default) {
    if (!Node.HasAttribute(Name))
        return Default;
    const std::u16string text = Node.GetAttribute(Name);
    std::string ascii;
    for (const char16_t c : text) {
        // Checked before narrowing, because the cast keeps only the low byte: U+0131 would become
        // 0x31, the digit 1.
        if (c > 0x7F)
            RaiseParse(u"Invalid integer attribute");
        ascii += static_cast<char>(c);
    }
    int64_t value = 0;
    const char* first = ascii.data();
    // std::from_chars does not accept a leading plus, so it is stepped over here.
    if (!ascii.empty() && ascii.front() == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, ascii.data() + ascii.size(), value);
    // The whole text must be used: "12pt" stops at "p" and raises, as do an empty value and one
    // too large for 64 bits.
    if (ascii.empty() || error != std::errc() || end != ascii.data() + ascii.size())
        RaiseParse(u"Invalid integer attribute");
    return value;
}

int32_t AttrInt(const IXMLNode& Node, std::u16string_view Name, int32_t Default) {
    const int64_t value = AttrInt64(Node, Name, Default);
    // 2147483647 passes and 2147483648 raises rather than wrapping to a negative number in the
    // cast.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        RaiseParse(u"Invalid integer attribute");
    return static_cast<int32_t>(value);
}

bool RelationshipAttribute(const IXMLNode& Node, std::u16string_view LocalName, std::u16string& Value) {
    // Compares the namespace, not the prefix, so a plain "id" attribute is not taken for a
    // relationship. Value is left untouched when nothing matches.
    for (const TXMLNodeRef& attribute : Node.AttributeNodes())
        if (attribute->LocalName() == LocalName &&
            attribute->NamespaceURI() == KTOOXNamespace::OfficeRelationships) {
            Value = attribute->Text();
            return true;
        }
    return false;
}

int32_t RequiredAttrInt(const IXMLNode& Node, std::u16string_view Name) {
    if (!Node.HasAttribute(Name))
        RaiseParse(u"Invalid integer attribute");
    // The 0 is never returned as a default, since presence was checked just above.
    return AttrInt(Node, Name, 0);
}

int64_t RequiredAttrInt64(const IXMLNode& Node, std::u16string_view Name) {
    if (!Node.HasAttribute(Name))
        RaiseParse(u"Invalid integer attribute");
    return AttrInt64(Node, Name, 0);
}
