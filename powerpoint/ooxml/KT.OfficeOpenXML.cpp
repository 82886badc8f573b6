/*
 * Opens an Office Open XML package, works out from its content types which kind of document it
 * holds, and gives access to its parts and their relationships. Part bytes come through
 * TktOOXPackage::ReadPart, which adds them to one running total, and then pass KeepLoneBlankText
 * before the XML loader sees them. Each TktOOXDoc keeps a reference to its package, so the package
 * has to outlive its parts. Both package constructors end in Initialize, which loads the content
 * types first because the names of the main and core property parts are found there. Relationship
 * lists are created when first asked for and parsed at the first lookup.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Utf8.h"

using KTStr::FromUTF8;
using KTStr::ToUTF8;
#include "base/settings/KT.PropertySet.h"
#include "powerpoint/zip/KT.OOXPartName.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <sys/stat.h>

namespace {

[[noreturn]] void RaiseOOX(std::u16string Message) {
    throw TraceRaise(EktOOXError(std::move(Message)));
}

// The size test comes first, since the subtraction would wrap for a shorter Text and substr would
// throw. An empty End matches any text.
bool EndsWith(std::u16string_view Text, std::u16string_view End) {
    return Text.size() >= End.size() && Text.substr(Text.size() - End.size()) == End;
}

// Folds only A to Z, by adding 32 (65 becomes 97), so the result does not depend on the locale;
// other letters have to be equal.
bool SameIgnoringCase(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i) {
        char16_t a = A[i], b = B[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z')
            b = static_cast<char16_t>(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

std::u16string RequiredAttributeText(const IXMLNode& Node, std::u16string_view Name) {
    if (!Node.HasAttribute(Name))
        RaiseOOX(u"Invalid node attribute");
    return Node.GetAttribute(Name);
}

IXMLNodes ChildElements(const IXMLNode& Node) {
    IXMLNodes elements = Node.ChildNodes();
    std::erase_if(elements,
                  [](const TXMLNodeRef& Child) { return Child->NodeType() != TNodeType::ntElement; });
    return elements;
}

TXMLNodeRef FindChildNS(const IXMLNode& Node, std::u16string_view LocalName,
                        std::u16string_view NamespaceURI) {
    // The list is a temporary that lives until the loop ends, so the match can be moved out of it.
    for (TXMLNodeRef& child : ChildElements(Node))
        if (child->LocalName() == LocalName && child->NamespaceURI() == NamespaceURI)
            return std::move(child);
    return nullptr;
}

// Works in two passes: the first walks the markup and notes each blank range, the second copies
// the bytes and puts the CDATA marks around those ranges. A run text of one space grows from 1
// byte to 13, with 9 for the opening mark and 3 for the closing one.
std::vector<uint8_t> KeepLoneBlankText(std::vector<uint8_t> Bytes) {
    const size_t size = Bytes.size();
    if (size >= 2 && ((Bytes[0] == 0xFF && Bytes[1] == 0xFE) || (Bytes[0] == 0xFE && Bytes[1] == 0xFF)))
        return Bytes; // UTF-16: left as it is
    const auto at = [&](size_t Pos, std::string_view Text) {
        return Pos + Text.size() <= size &&
               std::equal(Text.begin(), Text.end(), Bytes.begin() + static_cast<ptrdiff_t>(Pos));
    };
    // A missing end mark gives size, which ends the main loop instead of reading on inside an
    // unfinished construct.
    const auto skipPast = [&](size_t Pos, std::string_view Text) {
        const auto found =
            std::search(Bytes.begin() + static_cast<ptrdiff_t>(Pos), Bytes.end(), Text.begin(), Text.end());
        return found == Bytes.end() ? size : static_cast<size_t>(found - Bytes.begin()) + Text.size();
    };
    // The ">" that ends the tag whose text goes on at From (quoted values may hold ">"); size when
    // there is none.
    const uint8_t* const data = Bytes.data();
    // An empty or reversed range gives To, so callers may pass a From that has just stepped past
    // the last byte.
    const auto find = [&](size_t From, size_t To, uint8_t C) {
        const void* found = From < To ? std::memchr(data + From, C, To - From) : nullptr;
        return found == nullptr ? To : static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
    };
    // Each next ">" and quote found stays known until the scan passes it, so the text is searched
    // once for each, however many tags and quoted values it holds.
    size_t gt = find(0, size, '>'), dq = find(0, size, '"'), sq = find(0, size, '\'');
    // Traced on x="a>b"> from offset 0: the ">" at 4 lies behind the quote at 2, so the search
    // goes on after the closing quote at 6 and answers 7. The remembered positions hold only while
    // From grows from call to call, as it does in the loop below.
    const auto tagEnd = [&](size_t From) {
        for (;;) {
            gt = gt < From ? find(From, size, '>') : gt;
            dq = dq < From ? find(From, size, '"') : dq;
            sq = sq < From ? find(From, size, '\'') : sq;
            const size_t quote = std::min(dq, sq);
            if (gt < quote || gt == size)
                return gt;
            // Only the same quote character closes the value, so an apostrophe inside double
            // quotes is passed over.
            const size_t close = find(quote + 1, size, data[quote]);
            if (close == size)
                return size;
            From = close + 1;
        }
    };
    std::vector<std::pair<size_t, size_t>> blanks; // [first, last) of each lone blank content
    size_t pos = 0;
    while (pos < size) {
        if (Bytes[pos] != '<') {
            pos = find(pos, size, '<');
            continue;
        }
        // Comments and CDATA sections also start with "<!", so they are tested before the document
        // type branch, which would end them at their first ">". The search for the end starts
        // behind the opening mark, so that the two cannot overlap.
        if (at(pos, "<!--")) {
            pos = skipPast(pos + 4, "-->");
        } else if (at(pos, "<![CDATA[")) {
            pos = skipPast(pos + 9, "]]>");
        } else if (at(pos, "<?")) {
            pos = skipPast(pos + 2, "?>");
        } else if (at(pos, "<!")) {
            // A document type declaration, possibly with an internal subset in brackets.
            size_t end = pos + 2;
            while (end < size && Bytes[end] != '>' && Bytes[end] != '[')
                ++end;
            // The min keeps pos within the buffer when the declaration has no end.
            pos = end < size && Bytes[end] == '[' ? skipPast(end, "]>") : std::min(size, end + 1);
        } else {
            const bool endTag = at(pos, "</");
            size_t end = tagEnd(pos + 1);
            // An unfinished tag stops the scan, but the blank ranges found before it are still
            // wrapped.
            if (end >= size)
                break;
            pos = end + 1;
            // Blanks after an end tag or an empty element lie between siblings. They are not the
            // content of the tag just read, so they stay as they are.
            if (endTag || Bytes[end - 1] == '/')
                continue;
            size_t blank = pos;
            while (blank < size && (Bytes[blank] == ' ' || Bytes[blank] == '\t' || Bytes[blank] == '\r' ||
                                    Bytes[blank] == '\n'))
                ++blank;
            // Only an end tag right behind the blanks makes them the whole content. Before a child
            // element they are indentation, and before other characters they are part of a longer
            // text. Content of no length is not noted.
            if (blank > pos && at(blank, "</"))
                blanks.emplace_back(pos, blank);
            pos = blank;
        }
    }
    if (blanks.empty())
        return Bytes;
    static constexpr std::string_view Open = "<![CDATA[", Close = "]]>";
    std::vector<uint8_t> out;
    out.reserve(size + blanks.size() * (Open.size() + Close.size()));
    size_t copied = 0;
    // The ranges were noted from left to right and do not overlap, so one forward copy is enough;
    // copied marks the first byte not yet written.
    for (const auto& [first, last] : blanks) {
        out.insert(out.end(), Bytes.begin() + static_cast<ptrdiff_t>(copied),
                   Bytes.begin() + static_cast<ptrdiff_t>(first));
        out.insert(out.end(), Open.begin(), Open.end());
        out.insert(out.end(), Bytes.begin() + static_cast<ptrdiff_t>(first),
                   Bytes.begin() + static_cast<ptrdiff_t>(last));
        out.insert(out.end(), Close.begin(), Close.end());
        copied = last;
    }
    out.insert(out.end(), Bytes.begin() + static_cast<ptrdiff_t>(copied), Bytes.end());
    return out;
}

// ---- TktOOXDoc

TktOOXDoc::TktOOXDoc(TktOOXPackage& Package, std::u16string_view AFileName)
    : FPackage(Package), FFileName(KTOOXPartName::WithoutLeadingSlash(AFileName)) {
    // The wrapping has to happen before the load, because afterwards the dropped blanks cannot be
    // told from empty content.
    const std::vector<uint8_t> bytes = KeepLoneBlankText(Package.ReadPart(FFileName));
    FSourceDocument.LoadFromBytes(bytes);
    // Runs after the load, since it compares the raw text with the attributes of the parsed root.
    FindGlobalNamespaces(bytes);
}

namespace {

bool IsNameEnd(uint8_t C) {
    return C == '=' || C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '/' || C == '>' || C == '"' ||
           C == '\'' || C == '<';
}

// Every text in Bytes that could name a namespace declaration ("xmlns" or "xmlns:" and a prefix,
// wherever it stands: in comments and values too), counted by prefix.
std::map<std::u16string, int> DeclarationsByPrefix(const std::vector<uint8_t>& Bytes) {
    static constexpr std::string_view Xmlns = "xmlns";
    const std::string_view text(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    std::map<std::u16string, int> counts;
    for (size_t at = text.find(Xmlns); at != text.npos; at = text.find(Xmlns, at + 1)) {
        size_t name = at + Xmlns.size();
        std::string prefix;
        if (name < text.size() && text[name] == ':')
            for (++name; name < text.size() && !IsNameEnd(static_cast<uint8_t>(text[name])); ++name)
                prefix += text[name];
        else if (name < text.size() && !IsNameEnd(static_cast<uint8_t>(text[name])))
            continue; // a longer name ("xmlnsX")
        // Counting too much does no harm: a second hit, even inside a comment, only keeps the
        // prefix out of FGlobalNamespaces, and its elements are then asked directly. A plain
        // "xmlns" counts under the empty prefix. The prefix is converted as a whole because one
        // character may take several bytes.
        ++counts[FromUTF8(prefix)];
    }
    return counts;
}

} // namespace

void TktOOXDoc::FindGlobalNamespaces(const std::vector<uint8_t>& Bytes) {
    // Only a UTF-8 (or single-byte) text shows its declarations as they are searched for here,
    // and only a part with a single root element has every element below the root.
    if (std::find(Bytes.begin(), Bytes.end(), uint8_t{0}) != Bytes.end())
        return;
    const TXMLNodeRef document = FSourceDocument.Node();
    if (!document)
        return;
    const IXMLNodes roots = ChildElements(*document);
    if (roots.size() != 1)
        return;
    const std::map<std::u16string, int> counts = DeclarationsByPrefix(Bytes);
    for (const TXMLNodeRef& attribute : roots.front()->AttributeNodes()) {
        const std::u16string name = attribute->NodeName();
        std::u16string prefix;
        if (name.starts_with(u"xmlns:"))
            prefix = name.substr(6);
        else if (name != u"xmlns")
            continue;
        // A count of 1 means that the root's declaration is the only one, so no element below can
        // bind the prefix anew. If the root declares "a" and "p" and a child declares "a" again,
        // the counts are 2 and 1 and only "p" is entered.
        const auto count = counts.find(prefix);
        if (count != counts.end() && count->second == 1)
            FGlobalNamespaces[prefix] = attribute->Text();
    }
    // Prefixes declared more than once are entered too, so that GlobalNamespace can tell "bound
    // somewhere" from "bound nowhere".
    for (const auto& [prefix, count] : counts)
        FDeclared.insert(prefix);
    FNamespacesKnown = true;
}

// Has three outcomes: a namespace that holds in the whole part, an empty string for a prefix bound
// nowhere, and null when only the element itself can tell. The pointer leads into the map or to a
// static string, so it stays valid as long as this object.
const std::u16string* TktOOXDoc::GlobalNamespace(const IXMLNode& Element,
                                                 const std::u16string* Prefix) const {
    static const std::u16string None;
    if (!FNamespacesKnown || Element.NodeType() != TNodeType::ntElement)
        return nullptr;
    std::u16string own;
    // The prefix is read from the element only when the caller did not pass it; own is declared
    // outside so that the reference does not dangle.
    const std::u16string& prefix = Prefix != nullptr ? *Prefix : (own = Element.Prefix());
    if (const auto found = FGlobalNamespaces.find(prefix); found != FGlobalNamespaces.end())
        return &found->second;
    // "xml" is bound without a declaration (and "xmlns" names no element's prefix).
    if (!FDeclared.contains(prefix) && prefix != u"xml" && prefix != u"xmlns")
        return &None;
    return nullptr;
}

std::u16string TktOOXDoc::NamespaceOf(const IXMLNode& Element, const std::u16string* Prefix) const {
    const std::u16string* global = GlobalNamespace(Element, Prefix);
    return global != nullptr ? *global : Element.NamespaceURI();
}

// Compares in place, so a prefix known for the whole part costs no string copy, unlike a call to
// NamespaceOf.
bool TktOOXDoc::InNamespace(const IXMLNode& Element, std::u16string_view NamespaceURI,
                            const std::u16string* Prefix) const {
    const std::u16string* global = GlobalNamespace(Element, Prefix);
    return global != nullptr ? *global == NamespaceURI : Element.NamespaceURI() == NamespaceURI;
}

// Defined here because TktOOXRelationshipList is still incomplete in the class definition, and
// unique_ptr needs the full type to delete it.
TktOOXDoc::~TktOOXDoc() = default;

// Creating the list reads its part from the archive, so a part without relationships raises here
// and not when it is loaded itself.
TktOOXRelationshipList& TktOOXDoc::Relationships() {
    if (!FRelationships)
        FRelationships = TktOOXRelationshipList::CreateRel(FPackage, FFileName);
    return *FRelationships;
}

TXMLNodeRef TktOOXDoc::FindRoot(std::u16string_view LocalName, std::u16string_view NamespaceURI) const {
    const TXMLNodeRef document = FSourceDocument.Node();
    if (!document)
        return nullptr;
    for (TXMLNodeRef& child : ChildElements(*document))
        if (child->LocalName() == LocalName &&
            (NamespaceURI.empty() || child->NamespaceURI() == NamespaceURI))
            return std::move(child);
    return nullptr;
}

// Another root name or namespace gives null. Initialize then finds no entries and raises "Unknown
// file type."
TXMLNodeRef TktOOXContentTypes::GetRootNode() const {
    return FindRoot(u"Types", KTOOXNamespace::ContentTypes);
}

TXMLNodeRef TktOOXCoreProperties::GetRootNode() const {
    return FindRoot(u"coreProperties", KTOOXNamespace::CoreProperties);
}

// The element's local name doubles as the property name. An absent element leaves its property
// unset, and elements outside the Dublin Core namespace are not copied.
void TktOOXCoreProperties::FillPropertySet(TktPropertySet& Set) const {
    const TXMLNodeRef root = GetRootNode();
    if (!root)
        return;
    for (const char16_t* name :
         {u"creator", u"description", u"identifier", u"language", u"subject", u"title"})
        if (const TXMLNodeRef node = FindChildNS(*root, name, KTOOXNamespace::DublinCore))
            Set.SetPropertyValue(name, TktFieldType::Str, TVariant(node->Text()));
}

TXMLNodeRef TktOOXPresentation::GetRootNode() const {
    return FindRoot(u"presentation", KTOOXNamespace::PresentationML);
}

// ---- TktOOXRelationshipList

TktOOXRelationshipList::TktOOXRelationshipList(TktOOXPackage& Package, std::u16string_view PartName,
                                               std::u16string ParentFolder)
    : TktOOXDoc(Package, PartName), FParentFolder(std::move(ParentFolder)) {}

std::unique_ptr<TktOOXRelationshipList>
TktOOXRelationshipList::CreateRel(TktOOXPackage& Package, std::u16string_view RelativeToFile) {
    // The list and its targets have different bases. By the packaging convention, the list for
    // ppt/slides/slide1.xml is ppt/slides/_rels/slide1.xml.rels, but its targets are relative to
    // ppt/slides, the folder of the owning part.
    return std::make_unique<TktOOXRelationshipList>(Package, KTOOXPartName::RelationshipsOf(RelativeToFile),
                                                    KTOOXPartName::FolderOf(RelativeToFile));
}

TXMLNodeRef TktOOXRelationshipList::GetRootNode() const {
    return FindRoot(u"Relationships", KTOOXNamespace::Relationships);
}

std::u16string TktOOXRelationshipList::ResolveTarget(std::u16string_view Folder, std::u16string_view Target) {
    std::optional<std::u16string> resolved = KTOOXPartName::ResolveTarget(Folder, Target);
    if (!resolved)
        RaiseOOX(u"Invalide relationship target");
    return std::move(*resolved);
}

// Each lookup calls this first; the flag makes the later calls return at once. A list without the
// expected root stays empty.
void TktOOXRelationshipList::Load() {
    if (FLoaded)
        return;
    FLoaded = true;
    const TXMLNodeRef root = GetRootNode();
    if (!root)
        return;
    for (const TXMLNodeRef& child : ChildElements(*root)) {
        TktOOXRelationshipElement element;
        element.Id = RequiredAttributeText(*child, u"Id");
        std::u16string target = RequiredAttributeText(*child, u"Target");
        element.Type = RequiredAttributeText(*child, u"Type");
        element.IsExternal = SameIgnoringCase(child->GetAttribute(u"TargetMode"), u"External");
        // An external target, such as a web link, names nothing in the archive and is kept as
        // written. An internal one becomes a part name: "../media/image1.png" seen from ppt/slides
        // is ppt/media/image1.png.
        element.Target = element.IsExternal ? std::move(target) : ResolveTarget(FParentFolder, target);
        // emplace answers false for an id it already holds. FindTarget can give only one target
        // per id, so a repeated id is refused. The strings are copied here, which leaves the
        // element whole for the move below.
        if (!FTargets.emplace(element.Id, element.Target).second)
            RaiseOOX(u"Duplicate relationship id");
        FElements.push_back(std::move(element));
    }
}

const std::vector<TktOOXRelationshipList::TktOOXRelationshipElement>& TktOOXRelationshipList::Elements() {
    Load();
    return FElements;
}

// An unknown id raises, whereas FindTargetByRelationshipType answers an empty string when nothing
// matches.
std::u16string TktOOXRelationshipList::FindTarget(std::u16string_view RelationshipId) {
    Load();
    const auto found = FTargets.find(std::u16string(RelationshipId));
    if (found == FTargets.end())
        RaiseOOX(u"Invalid relationship id");
    return found->second;
}

// Compares only the end of the type, so the same kind of relationship under another base address
// still matches. The first match in document order wins.
std::u16string TktOOXRelationshipList::FindTargetByRelationshipType(std::u16string_view TypeStringEnd) {
    Load();
    for (const TktOOXRelationshipElement& element : FElements)
        if (EndsWith(element.Type, TypeStringEnd))
            return element.Target;
    return {};
}

// ---- TktOOXPackage

TktOOXPackage::TktOOXPackage(const std::u16string& PackageFileName) : FFileName(PackageFileName) {
    struct stat status {};
    // Only a regular file passes, so a directory gets the same message as a missing file.
    if (::stat(ToUTF8(PackageFileName).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        RaiseOOX(Format(u"File \"%s\" does not exist.", {PackageFileName}));
    // The archive has to be open before Initialize, which reads parts from it at once.
    FZipFile.OpenFile(PackageFileName);
    Initialize();
}

TktOOXPackage::TktOOXPackage(std::vector<uint8_t> Bytes, const std::u16string& Name) : FFileName(Name) {
    FZipFile.OpenBytes(std::move(Bytes));
    Initialize();
}

TktOOXPackage::~TktOOXPackage() = default;

std::vector<uint8_t> TktOOXPackage::ReadPart(std::u16string_view PartName) {
    const int64_t index = FZipFile.Find(PartName);
    if (index < 0)
        RaiseOOX(Format(u"\"%s\" not found in archive", {std::u16string(PartName)}));
    std::vector<uint8_t> bytes = FZipFile.Read(index);
    FInflatedTotal += bytes.size();
    // The total grows with each read, including repeated reads of one part, and is not reduced
    // when the bytes are freed. With the default limit of 1 GiB, four reads of a 256 MiB part
    // reach it exactly and pass, and the fifth raises.
    if (FInflatedTotal > FMaxInflatedTotal)
        RaiseOOX(Format(u"Parts of \"%s\" inflate beyond the package's limit", {FFileName}));
    return bytes;
}

// Called from the constructors, so a raise here means that no package object comes into being. The
// file type doubles as the mark that this has already run.
void TktOOXPackage::Initialize() {
    if (FFileType != TktOOXPackageMLType::pmlInvalid)
        RaiseOOX(u"Already initialized.");
    FContentTypes = std::make_unique<TktOOXContentTypes>(*this, u"[Content_Types].xml");
    static const std::pair<std::u16string_view, TktOOXPackageMLType> MainTypes[] = {
        {u"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
         TktOOXPackageMLType::pmlPresentation},
        {u"application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml",
         TktOOXPackageMLType::pmlPresentationSlideShow},
        {u"application/vnd.openxmlformats-officedocument.presentationml.template.main+xml",
         TktOOXPackageMLType::pmlPresentationTemplate},
        {u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
         TktOOXPackageMLType::pmlSpreadsheet},
        {u"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
         TktOOXPackageMLType::pmlSpreadsheetTemplate},
        {u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
         TktOOXPackageMLType::pmlWordprocessing},
        {u"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
         TktOOXPackageMLType::pmlWordprocessingTemplate},
    };
    std::u16string mainName, coreName;
    if (const TXMLNodeRef root = FContentTypes->RootNode()) {
        for (const TXMLNodeRef& child : ChildElements(*root)) {
            // Entries that set a type for a file extension carry no PartName and are passed over;
            // only entries for a single part count.
            if (!child->HasAttribute(u"ContentType") || !child->HasAttribute(u"PartName"))
                continue;
            const std::u16string type = child->GetAttribute(u"ContentType");
            for (const auto& [text, kind] : MainTypes)
                if (type == text) {
                    // Kind and name are set together, so they stay a pair if several entries
                    // match; the last one wins.
                    FFileType = kind;
                    mainName = child->GetAttribute(u"PartName");
                }
            if (type == u"application/vnd.openxmlformats-package.core-properties+xml")
                coreName = child->GetAttribute(u"PartName");
        }
    }
    if (!mainName.empty()) {
        // Relies on the order of the enum: pmlPresentation and the values after it have to be
        // presentation kinds.
        const bool presentation = FFileType >= TktOOXPackageMLType::pmlPresentation;
        FMainPart = presentation ? std::make_unique<TktOOXPresentation>(*this, mainName)
                                 : std::make_unique<TktOOXDoc>(*this, mainName);
    }
    if (!coreName.empty())
        FCorePropsPart = std::make_unique<TktOOXCoreProperties>(*this, coreName);
    if (FFileType == TktOOXPackageMLType::pmlInvalid)
        RaiseOOX(u"Unknown file type.");
    // Slide shows, templates, workbooks and text documents are recognised above but refused here.
    // Their parts are loaded by then, so a missing main part is reported before this.
    if (FFileType != TktOOXPackageMLType::pmlPresentation)
        RaiseOOX(u"Unsupported content.");
}

// The empty name stands for the package itself, whose targets start at the root folder.
TktOOXRelationshipList& TktOOXPackage::RootRelationships() {
    if (!FRootRelationships)
        FRootRelationships = TktOOXRelationshipList::CreateRel(*this, u"");
    return *FRootRelationships;
}

// Names are returned as the content types spell them, usually with a leading slash; TktOOXDoc
// strips it when such a name is passed on.
std::vector<std::u16string>
TktOOXPackage::GetPartsWithContentTypeEndingwith(std::u16string_view EndingText) const {
    std::vector<std::u16string> parts;
    const TXMLNodeRef root = FContentTypes ? FContentTypes->RootNode() : nullptr;
    if (!root)
        return parts;
    for (const TXMLNodeRef& child : ChildElements(*root))
        if (child->HasAttribute(u"ContentType") && child->HasAttribute(u"PartName") &&
            EndsWith(child->GetAttribute(u"ContentType"), EndingText))
            parts.push_back(child->GetAttribute(u"PartName"));
    return parts;
}

// The result is never null; a package without a core properties part gives an empty set.
std::unique_ptr<TktPropertySet> TktOOXPackage::CreateCorePropertySet() const {
    auto set = std::make_unique<TktPropertySet>();
    if (FCorePropsPart)
        FCorePropsPart->FillPropertySet(*set);
    return set;
}
