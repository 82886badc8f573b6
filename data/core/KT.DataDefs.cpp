#include "data/core/KT.DataDefs.h"

void RaiseDataLibError(std::u16string_view Method, std::u16string_view Fmt, TVarRecs Args) {
    throw TraceRaise(EDataLibException(ComposeMessage(Method, Format(Fmt, Args), u"")));
}

void RaiseDataLibErrorDetails(std::u16string_view Method, std::u16string_view Text,
                              std::u16string_view Details) {
    throw TraceRaise(EDataLibException(ComposeMessage(Method, Text, Details)));
}

void RaiseDataLibErrorFmt(std::u16string_view Fmt, TVarRecs Args) {
    throw TraceRaise(EDataLibException(Format(Fmt, Args)));
}
