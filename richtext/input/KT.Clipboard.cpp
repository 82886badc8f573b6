#include "richtext/input/KT.Clipboard.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Services.h"

namespace {

struct TktClipboardCreateMethod {
    TktClipboard::TCreateMethod Method;
};

} // namespace

PktClipboard TktClipboard::Create() {
    const auto registered = KTServices::Find<TktClipboardCreateMethod>();
    if (!registered)
        throw TraceRaise(EKTException(u"No default Clipboard object loaded. Include KT.Clipboard.WIN or "
                                      u"KT.Clipboard.MAC in your uses clause."));
    return registered->Method();
}

bool TktClipboard::HasDefaultCreateMethod() {
    return KTServices::Installed<TktClipboardCreateMethod>();
}

void TktClipboard::RegisterDefaultCreateMethod(TCreateMethod CreateMethod) {
    KTServices::Exchange<TktClipboardCreateMethod>(
        CreateMethod
            ? std::make_shared<TktClipboardCreateMethod>(TktClipboardCreateMethod{std::move(CreateMethod)})
            : nullptr);
}
