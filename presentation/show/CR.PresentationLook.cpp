#include "presentation/show/CR.PresentationLook.h"

#include "base/settings/KT.PropertySet.h"
#include "presentation/show/CR.Presentation.h"

namespace {

bool AsBoolean(const TVariant& V) {
    return V.VarType() == varBoolean ? V.VBoolean() : (!V.IsEmpty() && !V.IsNull() && V.VInt() != 0);
}

} // namespace

void TcrPresentationLook::InitDefaultOptions(TktPropertySet& Options, bool MainOutput) {
    Options.SetPropertyValueIfNeeded(u"Show_Background", TktFieldType::Boolean, TVariant(MainOutput));
    Options.SetPropertyValueIfNeeded(u"Show_Foreground", TktFieldType::Boolean, TVariant(true));
}

TcrPresentationLookRec TcrPresentationLook::GetOptions(TktPresentation& Presentation,
                                                       const std::u16string& Prefix) {
    return GetOptions(
        [&Presentation](const std::u16string& G, const std::u16string& S, const std::u16string& F) {
            return Presentation.GetGlobalStylePropertyValue(G, S, F);
        },
        Prefix);
}

TcrPresentationLookRec TcrPresentationLook::GetOptions(const TGlobalReader& ReadGlobal,
                                                       const std::u16string& Prefix) {
    const std::u16string section = Prefix + u"_Output_Monitor";
    return {AsBoolean(ReadGlobal(u"C", section, u"Show_Background")),
            AsBoolean(ReadGlobal(u"C", section, u"Show_Foreground"))};
}
