#include "data/core/KT.DataDefs.h"

#include <algorithm>
#include <utility>

TFieldKind FieldKindOfDeclaredType(std::u16string_view DeclType) {
    static constexpr std::pair<std::u16string_view, TFieldKind> Kinds[] = {
        {u"INT8", TFieldKind::Byte},      {u"BYTE", TFieldKind::Byte},     {u"INT16", TFieldKind::Integer},
        {u"INT32", TFieldKind::Integer},  {u"INTEGER", TFieldKind::Int64}, {u"INT64", TFieldKind::Int64},
        {u"DATETIME", TFieldKind::Int64}, {u"DOUBLE", TFieldKind::Float},  {u"BOOLEAN", TFieldKind::Boolean},
        {u"BLOB", TFieldKind::Blob},      {u"INT32A", TFieldKind::Blob},   {u"INT64A", TFieldKind::Blob},
        {u"JPEG", TFieldKind::Blob},      {u"BMP", TFieldKind::Blob},      {u"PNG", TFieldKind::Blob},
        {u"IMG", TFieldKind::Blob}};
    const auto upper = [](char16_t C) { return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C; };
    for (const auto& [word, kind] : Kinds)
        if (word.size() == DeclType.size() &&
            std::equal(word.begin(), word.end(), DeclType.begin(),
                       [&](char16_t W, char16_t C) { return W == upper(C); }))
            return kind;
    return TFieldKind::String;
}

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
