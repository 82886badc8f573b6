#include "presentation/elements/CR.ShowResources.h"

void TktShowResource::Assign(const TktShowResource& Src) {
    FTitle = Src.FTitle;
}

void TktTextResource::Assign(const TktShowResource& Src) {
    TktShowResource::Assign(Src);
    if (const auto* text = dynamic_cast<const TktTextResource*>(&Src)) {
        FText.Assign(text->FText, false);
        FPlainText = text->FPlainText;
    }
}

std::unique_ptr<TktShowResource> TktPresentationsLoader::CreateResource(TktShowResourceType ResourceType,
                                                                         std::u16string UID) {
    if (ResourceType == TktShowResourceType::rtText)
        return std::make_unique<TktTextResource>(std::move(UID));
    return std::make_unique<TktShowResource>(ResourceType, std::move(UID));
}

TktSlideElement* TktPresentationsLoader::CreateTextElement(TktSlideElementList& List, std::u16string UID) {
    return List.CreateElement(TktSlideElementType::etText, -1, std::move(UID));
}
