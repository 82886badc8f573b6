#include "ui/kit/KT.ImageCollection.h"

#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"

#include <fstream>
#include <sstream>

namespace {

// Our image names and the Adwaita files that show them.
constexpr struct {
    const char16_t* Name;
    const char* File;
} ThemeIcons[] = {
    {u"error", "scalable/status/dialog-error-symbolic.svg"},
    {u"error_icon", "scalable/status/dialog-error-symbolic.svg"},
    {u"warning", "scalable/status/dialog-warning-symbolic.svg"},
    {u"information", "scalable/status/dialog-information-symbolic.svg"},
    {u"question", "scalable/status/dialog-question-symbolic.svg"},
    {u"golive", "scalable/actions/media-playback-start-symbolic.svg"},
    {u"stoplive", "scalable/actions/media-playback-stop-symbolic.svg"},
    {u"webhome", "scalable/actions/go-home-symbolic.svg"},
    {u"cancel", "scalable/ui/window-close-symbolic.svg"},
};

} // namespace

void TktImageCollection::Add(TktImageItem Item) {
    std::erase_if(FItems, [&](const TktImageItem& i) { return i.Name == Item.Name; });
    FItems.push_back(std::move(Item));
}

const TktImageItem* TktImageCollection::Find(std::u16string_view ImageName) const {
    for (const auto& item : FItems)
        if (item.Name == ImageName)
            return &item;
    return nullptr;
}

void TktImageCollections::Register(std::shared_ptr<TktImageCollection> Collection) {
    if (Collection)
        FCollections[Collection->Name()] = std::move(Collection);
}

void TktImageCollections::Unregister(const std::u16string& Name) {
    FCollections.erase(Name);
}

std::shared_ptr<TktImageCollection> TktImageCollections::Find(std::u16string_view Name) const {
    const auto it = FCollections.find(Name);
    return it == FCollections.end() ? nullptr : it->second;
}

const TktImageItem* TktImageCollections::FindImage(std::u16string_view Collection,
                                                   std::u16string_view Image) const {
    const auto collection = Find(Collection);
    return collection ? collection->Find(Image) : nullptr;
}

TktImageCollections& ImageCollections() {
    return *KTServices::FindOrInstall<TktImageCollections>(
        [] { return std::make_shared<TktImageCollections>(); });
}

std::string ThemeIconFile(std::u16string_view ImageName) {
    for (const auto& icon : ThemeIcons)
        if (ImageName == icon.Name)
            return icon.File;
    return {};
}

std::shared_ptr<TktImageCollection> LoadThemeCollection(const std::u16string& Name,
                                                        const std::string& ThemeFolder) {
    auto collection = std::make_shared<TktImageCollection>(Name);
    for (const auto& icon : ThemeIcons) {
        std::ifstream file(ThemeFolder + "/" + icon.File, std::ios::binary);
        if (!file)
            continue;
        std::ostringstream text;
        text << file.rdbuf();
        collection->Add({icon.Name, text.str(), {}});
    }
    return collection;
}

std::shared_ptr<TktImageCollections> NewThemeImageCollections(const std::string& ThemeFolder) {
    auto collections = std::make_shared<TktImageCollections>();
    const auto app = LoadThemeCollection(u"ic_app", ThemeFolder);
    auto msgdlg = std::make_shared<TktImageCollection>(u"ic_msgdlg");
    for (const char16_t* name : {u"error", u"warning", u"information", u"question"})
        if (const TktImageItem* item = app->Find(name))
            msgdlg->Add(*item);
    collections->Register(app);
    collections->Register(msgdlg);
    return collections;
}
