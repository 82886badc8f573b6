#pragma once
// Image collections: named pictures (SVG documents or PNG files) found by collection and image
// name through the process-wide list. The built-in collections take their pictures from the
// installed icon theme through one table from our image names to theme files.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct TktImageItem {
    std::u16string Name;
    std::string SVG;          // the document text, or empty
    std::vector<uint8_t> PNG; // the file, or empty
};

class TktImageCollection {
public:
    explicit TktImageCollection(std::u16string Name) : FName(std::move(Name)) {}
    const std::u16string& Name() const { return FName; }
    void Add(TktImageItem Item);
    const TktImageItem* Find(std::u16string_view ImageName) const;
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

private:
    std::u16string FName;
    std::vector<TktImageItem> FItems;
};

// The process-wide list (a service): a collection registered under a name taken replaces it.
class TktImageCollections {
public:
    void Register(std::shared_ptr<TktImageCollection> Collection);
    void Unregister(const std::u16string& Name);
    std::shared_ptr<TktImageCollection> Find(std::u16string_view Name) const;
    const TktImageItem* FindImage(std::u16string_view Collection, std::u16string_view Image) const;

private:
    std::map<std::u16string, std::shared_ptr<TktImageCollection>, std::less<>> FCollections;
};

TktImageCollections& ImageCollections();

// The theme file of one of our image names ("golive", "webhome", "error_icon", ...), relative
// to the theme's folder; empty for a name the table does not hold.
std::string ThemeIconFile(std::u16string_view ImageName);
// Reads the theme files of the table into a collection named Name; images whose file is
// missing are left out. ThemeFolder: the theme's root ("/usr/share/icons/Adwaita").
std::shared_ptr<TktImageCollection> LoadThemeCollection(const std::u16string& Name,
                                                        const std::string& ThemeFolder);

// The installed icon theme the built-in collections read.
inline constexpr const char* DefaultIconThemeFolder = "/usr/share/icons/Adwaita";
// The process-wide list with the built-in collections, to install at start-up: "ic_app" (every
// name of the table) and "ic_msgdlg" (the message box icons: error, warning, information,
// question).
std::shared_ptr<TktImageCollections> NewThemeImageCollections(const std::string& ThemeFolder);
