#pragma once
// Whether an output other than the live one shows a slide's background and foreground: defaults
// in the computer settings, read back from a presentation's global style as a master slide copies
// elements for that output.
#include "base/types/KT.Variant.h"

#include <functional>
#include <string>

class TktPropertySet;
class TktPresentation;

struct TcrPresentationLookRec {
    bool Show_Background = false;
    bool Show_Foreground = false;
};

// The look of an output: global style group "C", section Prefix + "_Output_Monitor".
namespace TcrPresentationLook {
// In the output's section of the computer settings: "Show_Background" (MainOutput) and
// "Show_Foreground" (true), each only where the user stored nothing.
void InitDefaultOptions(TktPropertySet& Options, bool MainOutput);
// Absent values read as false.
TcrPresentationLookRec GetOptions(TktPresentation& Presentation, const std::u16string& Prefix);

using TGlobalReader = std::function<TVariant(const std::u16string& Group, const std::u16string& Section,
                                             const std::u16string& Field)>;
TcrPresentationLookRec GetOptions(const TGlobalReader& ReadGlobal, const std::u16string& Prefix);
} // namespace TcrPresentationLook
