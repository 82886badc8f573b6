#pragma once
// An Office Open XML package (a .pptx): its content types, main part, core properties and the
// relationships of the package and of each part, resolved to part names inside the archive.
// Parts are read into memory with a cap on their inflated size and parsed without DTDs or
// entities. Part lookup tries the exact name, then the name without ASCII case (package part
// names compare without case). A relationship target may not climb above the package root.
#include "base/core/KT.Exceptions.h"
#include "base/formats/KT.XMLDoc.h"
#include "powerpoint/zip/KT.OOXZip.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TktPropertySet;
class IktOOXParsePresentationCallback;

using TXMLNodeRef = std::shared_ptr<IXMLNode>;

class EktOOXError : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EktOOXError)
};

enum class TktOOXPackageMLType : uint8_t {
    pmlInvalid,
    pmlWordprocessing,
    pmlWordprocessingTemplate,
    pmlSpreadsheet,
    pmlSpreadsheetTemplate,
    pmlPresentation,
    pmlPresentationSlideShow,
    pmlPresentationTemplate
};

namespace KTOOXNamespace {
inline constexpr std::u16string_view ContentTypes =
    u"http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::u16string_view CoreProperties =
    u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
inline constexpr std::u16string_view Relationships =
    u"http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::u16string_view PresentationML =
    u"http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr std::u16string_view DrawingML = u"http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::u16string_view Diagram = u"http://schemas.openxmlformats.org/drawingml/2006/diagram";
inline constexpr std::u16string_view Chart = u"http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr std::u16string_view OfficeRelationships =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::u16string_view DublinCore = u"http://purl.org/dc/elements/1.1/";
inline constexpr std::u16string_view MarkupCompatibility =
    u"http://schemas.openxmlformats.org/markup-compatibility/2006";
} // namespace KTOOXNamespace

// Attribute text; raises EktOOXError "Invalid node attribute" when the attribute is absent.
std::u16string RequiredAttributeText(const IXMLNode& Node, std::u16string_view Name);
// The first child element with that local name and namespace; nullptr when none.
TXMLNodeRef FindChildNS(const IXMLNode& Node, std::u16string_view LocalName,
                        std::u16string_view NamespaceURI);
// Child elements only, in document order.
IXMLNodes ChildElements(const IXMLNode& Node);

class TktOOXPackage;
class TktOOXRelationshipList;

// The XML loader drops text that is only blanks; the blank content of an element that has no
// other child (a run's text " ") is kept by wrapping it in a CDATA section before loading.
std::vector<uint8_t> KeepLoneBlankText(std::vector<uint8_t> Bytes);

// One XML part of the package.
class TktOOXDoc {
public:
    TktOOXDoc(TktOOXPackage& Package, std::u16string_view AFileName);
    virtual ~TktOOXDoc();
    TktOOXDoc(const TktOOXDoc&) = delete;
    TktOOXDoc& operator=(const TktOOXDoc&) = delete;

    TXMLDocument& Doc() noexcept { return FSourceDocument; }
    TXMLNodeRef RootNode() const { return GetRootNode(); }
    const std::u16string& FileName() const noexcept { return FFileName; }
    TktOOXRelationshipList& Relationships();
    TktOOXPackage& Package() const noexcept { return FPackage; }
    // The first top-level element with that local name (any namespace when NamespaceURI is empty).
    TXMLNodeRef FindRoot(std::u16string_view LocalName, std::u16string_view NamespaceURI = {}) const;
    // The namespace of an element of this part, as IXMLNode::NamespaceURI answers it. A prefix that
    // the part's text declares once, on its root element, is bound there for every element, so its
    // namespace is looked up when the part loads instead of up the element's ancestors each time.
    // Prefix, when given, is the element's prefix as read already.
    std::u16string NamespaceOf(const IXMLNode& Element, const std::u16string* Prefix = nullptr) const;
    bool InNamespace(const IXMLNode& Element, std::u16string_view NamespaceURI,
                     const std::u16string* Prefix = nullptr) const;

protected:
    virtual TXMLNodeRef GetRootNode() const { return nullptr; }

    TktOOXPackage& FPackage;
    std::u16string FFileName;
    TXMLDocument FSourceDocument;
    std::unique_ptr<TktOOXRelationshipList> FRelationships;

private:
    void FindGlobalNamespaces(const std::vector<uint8_t>& Bytes);
    const std::u16string* GlobalNamespace(const IXMLNode& Element, const std::u16string* Prefix) const;

    // Prefix ("" for the default namespace) to the namespace it is bound to in the whole part.
    std::map<std::u16string, std::u16string> FGlobalNamespaces;
    // Every prefix the part's text may declare somewhere; the others are unbound everywhere.
    std::set<std::u16string> FDeclared;
    bool FNamespacesKnown = false;
};

class TktOOXContentTypes : public TktOOXDoc {
public:
    using TktOOXDoc::TktOOXDoc;

protected:
    TXMLNodeRef GetRootNode() const override;
};

class TktOOXCoreProperties : public TktOOXDoc {
public:
    using TktOOXDoc::TktOOXDoc;
    void FillPropertySet(TktPropertySet& Set) const;

protected:
    TXMLNodeRef GetRootNode() const override;
};

class TktOOXPresentation : public TktOOXDoc {
public:
    using TktOOXDoc::TktOOXDoc;

protected:
    TXMLNodeRef GetRootNode() const override;
};

class TktOOXRelationshipList : public TktOOXDoc {
public:
    struct TktOOXRelationshipElement {
        std::u16string Id;
        std::u16string Type;
        std::u16string Target;
        bool IsExternal = false;
    };

    // The relationships of the part RelativeToFile (empty: of the package).
    static std::unique_ptr<TktOOXRelationshipList> CreateRel(TktOOXPackage& Package,
                                                             std::u16string_view RelativeToFile);
    TktOOXRelationshipList(TktOOXPackage& Package, std::u16string_view PartName, std::u16string ParentFolder);

    std::u16string FindTarget(std::u16string_view RelationshipId);
    std::u16string FindTargetByRelationshipType(std::u16string_view TypeStringEnd);
    const std::vector<TktOOXRelationshipElement>& Elements();
    // Resolves Target against Folder; raises "Invalide relationship target" for an empty segment
    // or a "../" that climbs above the package root.
    static std::u16string ResolveTarget(std::u16string_view Folder, std::u16string_view Target);

protected:
    TXMLNodeRef GetRootNode() const override;

private:
    void Load();

    std::u16string FParentFolder;
    bool FLoaded = false;
    std::map<std::u16string, std::u16string> FTargets;
    std::vector<TktOOXRelationshipElement> FElements;
};

class TktOOXPackage {
public:
    // Raises EktOOXError "File \"%s\" does not exist." for a missing file.
    explicit TktOOXPackage(const std::u16string& PackageFileName);
    // A package held in memory (the name only labels it).
    TktOOXPackage(std::vector<uint8_t> Bytes, const std::u16string& Name);
    ~TktOOXPackage();
    TktOOXPackage(const TktOOXPackage&) = delete;
    TktOOXPackage& operator=(const TktOOXPackage&) = delete;

    void BuildPresentation(const std::shared_ptr<IktOOXParsePresentationCallback>& Callback);
    std::vector<std::u16string> GetPartsWithContentTypeEndingwith(std::u16string_view EndingText) const;
    std::unique_ptr<TktPropertySet> CreateCorePropertySet() const;

    const std::u16string& FileName() const noexcept { return FFileName; }
    TktOOXZip& ZipFile() noexcept { return FZipFile; }
    TktOOXPackageMLType FileType() const noexcept { return FFileType; }
    TktOOXDoc* MainPart() const noexcept { return FMainPart.get(); }
    TktOOXRelationshipList& RootRelationships();
    bool HasCoreProperties() const noexcept { return FCorePropsPart != nullptr; }

    // The inflated bytes of a part ("\"%s\" not found in archive" when missing). Parts are read
    // again each time a part refers to them, so the bytes inflated over the package's life are
    // capped too: a small part referred to many times cannot multiply into unbounded work.
    std::vector<uint8_t> ReadPart(std::u16string_view PartName);
    static constexpr uint64_t DefaultMaxInflatedTotal = uint64_t{1} << 30;
    void SetMaxInflatedTotal(uint64_t Value) noexcept { FMaxInflatedTotal = Value; }

private:
    void Initialize();

    std::u16string FFileName;
    TktOOXZip FZipFile;
    TktOOXPackageMLType FFileType = TktOOXPackageMLType::pmlInvalid;
    std::unique_ptr<TktOOXContentTypes> FContentTypes;
    std::unique_ptr<TktOOXDoc> FMainPart;
    std::unique_ptr<TktOOXRelationshipList> FRootRelationships;
    std::unique_ptr<TktOOXCoreProperties> FCorePropsPart;
    uint64_t FInflatedTotal = 0;
    uint64_t FMaxInflatedTotal = DefaultMaxInflatedTotal;
};
