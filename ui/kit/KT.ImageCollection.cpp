/*
 * Keeps named images in memory and tells registered links when a collection changes. An edit of
 * the items reaches the owning collection's Change, which hands its name to the shared
 * TktImageCollectionList, and Changed there calls the links registered for that name. Lookups walk
 * the lists and return the first match; image names are compared folded, collection names exactly.
 * LoadBitmap leads from a collection name to an SVG text and on to a scaled bitmap. The functions
 * at the end fill collections from the built-in icon table or from the files of a theme folder.
 */
#include "ui/kit/KT.ImageCollection.h"

#include "base/core/KT.Numbers.h"
#include "base/core/KT.Services.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/svg/KT.SVGImage.h"
#include "ui/kit/KT.StyleData.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

bool SameName(std::u16string_view A, std::u16string_view B) {
    return KTStr::Same(A, B, TStrFold::Unicode);
}

} // namespace

std::vector<std::u16string> SVGLines(const std::string& Text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    // The test includes the end position, so a closing line break yields a last empty line: "a\n"
    // gives "a" and "", and an empty text gives one empty line. A carriage return stays in its
    // line.
    while (start <= Text.size()) {
        const size_t end = Text.find('\n', start);
        // Cutting before decoding is sound because the byte of '\n' never occurs inside a
        // multi-byte UTF-8 character. On the last line the length is oversized and substr limits
        // it.
        lines.push_back(KTStr::FromUTF8(std::string_view(Text).substr(start, end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

void TktImageCollectionItems::Add(TktImageCollectionItem Item) {
    // The number is the count before adding, so an unnamed item added to a list of two becomes
    // Image2.
    if (Item.Name.empty())
        Item.Name = u"Image" + KTStr::FromUTF8(std::to_string(FItems.size()));
    FItems.push_back(std::move(Item));
    Update();
}

void TktImageCollectionItems::Insert(TktImageCollectionItem Item, int32_t Index) {
    if (Item.Name.empty())
        Item.Name = u"Image" + KTStr::FromUTF8(std::to_string(FItems.size()));
    // An index out of range is moved to the nearest end: -1 inserts in front, anything above the
    // count appends. A default name still follows the count, not the position: inserting at 0 into
    // three items gives Image3.
    const auto at = static_cast<size_t>(std::clamp<int32_t>(Index, 0, Count()));
    FItems.insert(FItems.begin() + static_cast<ptrdiff_t>(at), std::move(Item));
    Update();
}

void TktImageCollectionItems::Delete(int32_t Index) {
    // A wrong index changes nothing and announces nothing.
    if (Index < 0 || Index >= Count())
        return;
    FItems.erase(FItems.begin() + Index);
    Update();
}

// The pointer leads into the list itself, so do not keep it across an edit.
const TktImageCollectionItem* TktImageCollectionItems::Items(int32_t Index) const {
    return Index >= 0 && Index < Count() ? &FItems[static_cast<size_t>(Index)] : nullptr;
}

void TktImageCollectionItems::SetItems(int32_t Index, TktImageCollectionItem Item) {
    if (Index < 0 || Index >= Count())
        return;
    // Replaces the whole item, name included; unlike Add, an empty name is not filled in.
    FItems[static_cast<size_t>(Index)] = std::move(Item);
    Update();
}

int32_t TktImageCollectionItems::IndexOf(const TktImageCollectionItem* Item) const {
    // Compares addresses, not contents: a copy of a stored item gives -1.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (&FItems[i] == Item)
            return static_cast<int32_t>(i);
    return -1;
}

void TktImageCollectionItems::Update() {
    FOwner.Change();
}

void TktImageCollection::Add(TktImageCollectionItem Item) {
    FItems.Add(std::move(Item));
}

const TktImageCollectionItem* TktImageCollection::Find(std::u16string_view ImageName) const {
    for (const auto& item : FItems.All())
        if (SameName(item.Name, ImageName))
            return &item;
    return nullptr;
}

const std::string* TktImageCollection::GetSVG(std::u16string_view ImageName) const {
    // Items without SVG are passed over before the names are compared. Items sharing a name can
    // thus hold different forms of an image, and each getter finds the one that has its form.
    for (const auto& item : FItems.All())
        if (!item.Image.SVG.empty() && SameName(item.Name, ImageName))
            return &item.Image.SVG;
    return nullptr;
}

const std::vector<uint8_t>* TktImageCollection::GetBitmap(std::u16string_view ImageName) const {
    for (const auto& item : FItems.All())
        if (!item.Image.Bitmap.empty() && SameName(item.Name, ImageName))
            return &item.Image.Bitmap;
    return nullptr;
}

std::shared_ptr<IktShape> TktImageCollection::GetShape(std::u16string_view ImageName) const {
    for (const auto& item : FItems.All())
        if (item.Image.Shape && SameName(item.Name, ImageName))
            return item.Image.Shape;
    return nullptr;
}

void TktImageCollection::Change() {
    // Find does not create the list: without one there is nobody to tell. The collection need not
    // be registered for its changes to be announced under its name.
    if (const auto list = KTServices::Find<TktImageCollectionList>())
        list->Changed(this, FName);
}

// The list holds bare pointers to links, so a link must leave before it goes. The list itself may
// not exist.
TktImageCollectionChangeLink::~TktImageCollectionChangeLink() {
    if (const auto list = KTServices::Find<TktImageCollectionList>())
        list->UnRegisterChanges(this);
}

void TktImageCollectionList::Register(std::shared_ptr<TktImageCollection> Collection) {
    // The same object is taken once. Another collection with an equal name is accepted, but
    // lookups by name find the earlier one.
    if (!Collection || std::find(FList.begin(), FList.end(), Collection) != FList.end())
        return;
    FList.push_back(Collection);
    // Links may be registered before their collection exists; this call hands it to them.
    Changed(Collection.get(), Collection->Name());
}

void TktImageCollectionList::Unregister(const std::u16string& Name) {
    const auto it = std::find_if(FList.begin(), FList.end(),
                                 [&](const auto& Collection) { return Collection->Name() == Name; });
    if (it == FList.end())
        return;
    FList.erase(it);
    // A null sender tells the links that the collection is gone from the list. Other holders of
    // the shared pointer keep it alive.
    Changed(nullptr, Name);
}

std::shared_ptr<TktImageCollection>
TktImageCollectionList::FindImageCollection(std::u16string_view CollectionName) const {
    for (const auto& collection : FList)
        if (collection->Name() == CollectionName)
            return collection;
    return nullptr;
}

const TktImageCollectionItem* TktImageCollectionList::FindImage(std::u16string_view Collection,
                                                                std::u16string_view Image) const {
    const auto collection = FindImageCollection(Collection);
    // The item outlives the local shared pointer because the list still holds the collection.
    return collection ? collection->Find(Image) : nullptr;
}

std::vector<std::u16string> TktImageCollectionList::GetImageCollectionNames() const {
    std::vector<std::u16string> names;
    for (const auto& collection : FList)
        names.push_back(collection->Name());
    return names;
}

bool TktImageCollectionList::SetImageCollectionName(const TktImageCollection& ImageCollection,
                                                    std::u16string_view NewName) const {
    // Nothing is renamed here: the result is false only when looking up NewName yields this same
    // collection.
    return FindImageCollection(NewName).get() != &ImageCollection;
}

void TktImageCollectionList::RegisterChanges(const std::u16string& aName,
                                             TktImageCollectionChangeLink* Value) {
    // A link follows one name at a time, so registering again replaces its earlier entry.
    UnRegisterChanges(Value);
    FClients.emplace_back(aName, Value);
}

void TktImageCollectionList::UnRegisterChanges(TktImageCollectionChangeLink* Value) {
    const auto it = std::find_if(FClients.begin(), FClients.end(),
                                 [&](const auto& Entry) { return Entry.second == Value; });
    if (it != FClients.end())
        FClients.erase(it);
}

void TktImageCollectionList::Changed(TktImageCollection* Sender, std::u16string_view aName) {
    // The count is read once: links registered by a handler hear the next change.
    const size_t count = FClients.size();
    // Handlers may register or unregister links, which would invalidate iterators; hence the
    // index, and the second test for a list that has become shorter. Names are folded here, unlike
    // in FindImageCollection.
    for (size_t i = 0; i < count && i < FClients.size(); ++i)
        if (SameName(FClients[i].first, aName)) {
            // Copied out because the handler may change FClients. The sender is stored first, so
            // the handler can read it from the link.
            TktImageCollectionChangeLink* link = FClients[i].second;
            link->FSender = Sender;
            if (link->OnChange)
                link->OnChange(Sender);
        }
}

void TktImageCollectionList::LoadBitmap(TktBitmap& Bitmap, std::u16string_view CollectionName,
                                        std::u16string_view ItemName, float Width, float Height,
                                        float Scale) const {
    // Emptied first, so that every early return leaves an empty bitmap rather than the previous
    // picture.
    Bitmap.SetSize(0, 0);
    const auto collection = CollectionName.empty() ? nullptr : FindImageCollection(CollectionName);
    const std::string* document = collection ? collection->GetSVG(ItemName) : nullptr;
    if (!document)
        return;
    TktSVGImage svg;
    svg.SetSVG(SVGLines(*document));
    // The box in device pixels: 32 x 32 at scale 1.5 gives 48 x 48.
    const int32_t boxW = RoundEven(Width * Scale), boxH = RoundEven(Height * Scale);
    const int32_t w = svg.Width(), h = svg.Height();
    // Also keeps the divisions below from dividing by zero.
    if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0)
        return;
    // The smaller ratio fits the picture inside the box and keeps its proportions. A 24 x 12
    // document in a 48 x 48 box has ratios 2 and 4, so it is rendered at 48 x 24.
    const double scale = std::min(double(boxW) / w, double(boxH) / h);
    // At least one pixel each way: a 1000 x 1 document in a 16 x 16 box would otherwise get height
    // 0.
    svg.RenderToBitmap(Bitmap, std::max(1, RoundEven(w * scale)), std::max(1, RoundEven(h * scale)), true);
}

// The first call installs an empty list; Change and the links' destructors find this same one
// through KTServices.
TktImageCollectionList& ImageCollections() {
    return *KTServices::FindOrInstall<TktImageCollectionList>(
        [] { return std::make_shared<TktImageCollectionList>(); });
}

// The name must match exactly; an unknown one gives an empty string.
std::string ThemeIconFile(std::u16string_view ImageName) {
    for (size_t i = 0; i < BuiltInIconCount; ++i)
        if (ImageName == BuiltInIcons[i].Name)
            return BuiltInIcons[i].File;
    return {};
}

std::shared_ptr<TktImageCollection> LoadBuiltInCollection(const std::u16string& Name) {
    auto collection = std::make_shared<TktImageCollection>(Name);
    for (size_t i = 0; i < BuiltInIconCount; ++i)
        collection->Add({BuiltInIcons[i].Name, {BuiltInIcons[i].SVG, {}}});
    return collection;
}

std::shared_ptr<TktImageCollection> LoadThemeCollection(const std::u16string& Name,
                                                        const std::string& ThemeFolder) {
    auto collection = std::make_shared<TktImageCollection>(Name);
    for (size_t i = 0; i < BuiltInIconCount; ++i) {
        std::ifstream file(ThemeFolder + "/" + BuiltInIcons[i].File, std::ios::binary);
        // An icon whose file cannot be opened is left out, so the collection can be shorter than
        // the table and Find returns null for that name.
        if (!file)
            continue;
        std::ostringstream text;
        text << file.rdbuf();
        collection->Add({BuiltInIcons[i].Name, {text.str(), {}}});
    }
    return collection;
}

std::shared_ptr<TktImageCollectionList> NewBuiltInImageCollections() {
    auto collections = std::make_shared<TktImageCollectionList>();
    const auto app = LoadBuiltInCollection(u"ic_app");
    auto msgdlg = std::make_shared<TktImageCollection>(u"ic_msgdlg");
    // The message dialog's collection gets copies of four application icons, so later edits of one
    // collection do not reach the other. A name the application collection lacks is skipped.
    for (const char16_t* name : {u"error", u"warning", u"information", u"question"})
        if (const TktImageCollectionItem* item = app->Find(name))
            msgdlg->Add(*item);
    collections->Register(app);
    collections->Register(msgdlg);
    // The list is only returned, not installed as the shared one; that is left to the caller.
    return collections;
}
