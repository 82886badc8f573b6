// XML documents from outside bytes: a document that loads can be walked, and what it saves loads
// again and saves to the same bytes (nothing is lost or changed by a save and a load).
#include "fuzz/KT.Fuzz.h"

#include "base/formats/KT.XMLDoc.h"

namespace {

// Every node's name, text and attributes, as a reader of the document would ask for them.
void Walk(const IXMLNode& Node, int Depth) {
    Node.NodeName();
    Node.LocalName();
    Node.NamespaceURI();
    Node.IsTextElement();
    if (Node.NodeType() == TNodeType::ntElement)
        for (const auto& attribute : Node.AttributeNodes())
            Node.GetAttribute(attribute->NodeName());
    if (Depth < 64)
        for (const auto& child : Node.ChildNodes())
            Walk(*child, Depth + 1);
}

void CheckSaveLoad(const TXMLDocument& Document) {
    const std::vector<uint8_t> saved = Document.SaveToBytes();
    TXMLDocument again;
    again.LoadFromBytes(saved);
    KT_FUZZ_CHECK(again.SaveToBytes() == saved);
    KT_FUZZ_CHECK(again.SaveToXML() == Document.SaveToXML());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    TXMLDocument document;
    if (!KTFuzz::Refusable([&] { document.LoadFromBytes(Data, Size); }))
        return 0;
    KTFuzz::Refusable([&] {
        Walk(*document.Node(), 0);
        document.Version();
        document.Encoding();
        CheckSaveLoad(document);
    });
    return 0;
}
