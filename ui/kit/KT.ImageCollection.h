#pragma once
// Image collections: named pictures (SVG documents or PNG files) found by collection and image
// name through the process-wide list. Collections are listed in registration order (several
// may bear one name; finding gives the first) and compared exactly; image names ignore case.
// Clients hear of a collection's changes through a change link registered under its name. The
// built-in collections take their pictures from the installed icon theme through one table from
// our image names to theme files.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TktBitmap;
class TktImageCollection;
class IktShape;

// One picture; readers take the SVG, then the shape, then the bitmap.
struct TktImageCollectionImage {
    std::string SVG;                           // the document text, or empty
    std::vector<uint8_t> Bitmap;               // a PNG file, or empty
    std::shared_ptr<IktShape> Shape = nullptr; // a vector shape, or null

    bool Valid() const { return !SVG.empty() || !Bitmap.empty() || Shape != nullptr; }
};

struct TktImageCollectionItem {
    std::u16string Name;
    TktImageCollectionImage Image;
};

// The items of a collection in index order; every change is told to the collection's clients.
class TktImageCollectionItems {
public:
    explicit TktImageCollectionItems(TktImageCollection& Owner) : FOwner(Owner) {}
    // Appends; an item without a name is named "Image" and its index.
    void Add(TktImageCollectionItem Item);
    // Add, then moves the new item to Index (clamped to the list).
    void Insert(TktImageCollectionItem Item, int32_t Index);
    void Delete(int32_t Index);
    // nullptr outside 0 to Count - 1.
    const TktImageCollectionItem* Items(int32_t Index) const;
    // Ignored outside the range.
    void SetItems(int32_t Index, TktImageCollectionItem Item);
    int32_t IndexOf(const TktImageCollectionItem* Item) const;
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    const std::vector<TktImageCollectionItem>& All() const { return FItems; }

private:
    void Update();

    TktImageCollection& FOwner;
    std::vector<TktImageCollectionItem> FItems;
};

class TktImageCollection {
public:
    explicit TktImageCollection(std::u16string Name) : FName(std::move(Name)), FItems(*this) {}
    TktImageCollection(const TktImageCollection&) = delete;
    TktImageCollection& operator=(const TktImageCollection&) = delete;
    const std::u16string& Name() const { return FName; }
    // Appends; an item without a name is named "Image" and its index. Announces the change.
    void Add(TktImageCollectionItem Item);
    // The first item of that name (ignoring case), or nullptr.
    const TktImageCollectionItem* Find(std::u16string_view ImageName) const;
    // The first item of that name that holds that kind; nullptr when none does.
    const std::string* GetSVG(std::u16string_view ImageName) const;
    const std::vector<uint8_t>* GetBitmap(std::u16string_view ImageName) const;
    std::shared_ptr<IktShape> GetShape(std::u16string_view ImageName) const;
    int32_t Count() const { return FItems.Count(); }
    TktImageCollectionItems& Items() { return FItems; }
    // Tells the clients of the collection's name.
    void Change();

private:
    std::u16string FName;
    TktImageCollectionItems FItems;
};

// A client's registration: OnChange hears every change announced under the name it was
// registered with (Sender: the collection, nullptr when it was removed). Unregisters when it goes.
class TktImageCollectionChangeLink {
public:
    TktImageCollectionChangeLink() = default;
    ~TktImageCollectionChangeLink();
    TktImageCollectionChangeLink(const TktImageCollectionChangeLink&) = delete;
    TktImageCollectionChangeLink& operator=(const TktImageCollectionChangeLink&) = delete;

    std::function<void(TktImageCollection* Sender)> OnChange;
    TktImageCollection* Sender() const { return FSender; }
    void Change() {
        if (OnChange)
            OnChange(FSender);
    }

private:
    friend class TktImageCollectionList;
    TktImageCollection* FSender = nullptr;
};

// The process-wide list (a service).
class TktImageCollectionList {
public:
    // Appends Collection unless it is listed, then announces it under its name.
    void Register(std::shared_ptr<TktImageCollection> Collection);
    // Removes the first collection of that name and announces the removal.
    void Unregister(const std::u16string& Name);
    std::shared_ptr<TktImageCollection> Find(std::u16string_view Name) const {
        return FindImageCollection(Name);
    }
    std::shared_ptr<TktImageCollection> FindImageCollection(std::u16string_view CollectionName) const;
    const TktImageCollectionItem* FindImage(std::u16string_view Collection, std::u16string_view Image) const;
    std::vector<std::u16string> GetImageCollectionNames() const;
    // Whether ImageCollection may take NewName: not when the list already finds it under it.
    bool SetImageCollectionName(const TktImageCollection& ImageCollection, std::u16string_view NewName) const;
    int32_t Count() const { return static_cast<int32_t>(FList.size()); }

    void RegisterChanges(const std::u16string& aName, TktImageCollectionChangeLink* Value);
    void UnRegisterChanges(TktImageCollectionChangeLink* Value);
    // Calls the links registered under aName (ignoring case), in registration order.
    void Changed(TktImageCollection* Sender, std::u16string_view aName);

    // Renders the SVG item into Bitmap at Size x Scale device pixels, fitted with its aspect;
    // Bitmap is left 0 x 0 when the collection, the item or its SVG is missing.
    void LoadBitmap(TktBitmap& Bitmap, std::u16string_view CollectionName, std::u16string_view ItemName,
                    float Width, float Height, float Scale) const;

private:
    std::vector<std::shared_ptr<TktImageCollection>> FList;
    std::vector<std::pair<std::u16string, TktImageCollectionChangeLink*>> FClients;
};

TktImageCollectionList& ImageCollections();

// A document's lines, as the SVG reader takes them.
std::vector<std::u16string> SVGLines(const std::string& Text);

// The theme file of one of our image names ("golive", "webhome", "error_icon", ...), relative
// to the theme's folder; empty for a name the table does not hold.
std::string ThemeIconFile(std::u16string_view ImageName);
// The pictures of the table as the build compiled them in, as a collection named Name.
std::shared_ptr<TktImageCollection> LoadBuiltInCollection(const std::u16string& Name);
// Reads the theme files of the table into a collection named Name; images whose file is
// missing are left out. ThemeFolder: the theme's root ("/usr/share/icons/Adwaita").
std::shared_ptr<TktImageCollection> LoadThemeCollection(const std::u16string& Name,
                                                        const std::string& ThemeFolder);

// The installed icon theme the build takes the pictures from.
inline constexpr const char* DefaultIconThemeFolder = "/usr/share/icons/Adwaita";
// The process-wide list with the built-in collections, to install at start-up: "ic_app" (every
// name of the table) and "ic_msgdlg" (the message box icons: error, warning, information,
// question).
std::shared_ptr<TktImageCollectionList> NewBuiltInImageCollections();
