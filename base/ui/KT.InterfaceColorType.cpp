#include "base/ui/KT.InterfaceColorType.h"

#include "base/core/KT.Services.h"

TktInterfaceColorType GetInterfaceColor() {
    const auto state = KTServices::Find<TktInterfaceColorState>();
    return state ? state->Color : TktInterfaceColorType::icLight;
}

void SetInterfaceColor(TktInterfaceColorType Value) {
    const auto state = KTServices::Get<TktInterfaceColorState>();
    state->Color = Value;
    state->InterfaceColorChosen = true;
}

std::u16string GetInterfaceColorName() {
    return GetInterfaceColor() == TktInterfaceColorType::icDark ? u"dark" : u"light";
}
