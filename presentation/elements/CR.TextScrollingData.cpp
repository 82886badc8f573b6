/*
 * Copies the scroll type and the changed flag through the interface's getters, so a clone shares
 * no state with its source.
 */
#include "presentation/elements/CR.TextScrollingData.h"

std::shared_ptr<IktTextScrollingData> TktTextScrollingData::Clone() const {
    auto copy = std::make_shared<TktTextScrollingData>();
    copy->Assign(*this);
    return copy;
}

void TktTextScrollingData::Assign(const IktTextScrollingData& Src) {
    FTextScrolling = Src.GetTextScrolling();
    FTextChanged = Src.GetTextChanged();
}
