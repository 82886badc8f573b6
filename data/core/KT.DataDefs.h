#pragma once
// The vocabulary every part of the data layer shares: field kinds and attributes, value and
// object states, write operations, open results, and the data layer's exception.
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Types.h"

#include <cstdint>
#include <string_view>

// The ordinal is the kind byte of a value cell.
enum class TFieldKind : uint8_t { Unknown, Boolean, Byte, Integer, Int64, Float, DateTime, String, Blob };
KT_ENUM_INFO("KT.DataDefs", TFieldKind, Unknown, Boolean, Byte, Integer, Int64, Float, DateTime, String, Blob)

// The kind of a declared column type (the whole type after upper-casing A-Z): INT8 and BYTE Byte;
// INT16 and INT32 Integer; INTEGER, INT64 and DATETIME Int64; DOUBLE Float; BOOLEAN Boolean;
// BLOB, INT32A, INT64A, JPEG, BMP, PNG and IMG Blob; anything else String. Schema declarations
// and the columns read back from a database both take their kinds from here.
TFieldKind FieldKindOfDeclaredType(std::u16string_view DeclType);

enum class TFieldAttr : uint8_t { Required, Unique, HasDefault, PrimaryKey, Identity, Generated };
KT_ENUM_INFO("KT.DataDefs", TFieldAttr, Required, Unique, HasDefault, PrimaryKey, Identity, Generated)
using TFieldAttrSet = TFlags<TFieldAttr>;

enum class TDataValueState : uint8_t { Empty, Null, Set };
KT_ENUM_INFO("KT.DataDefs", TDataValueState, Empty, Null, Set)

enum class TDataObjState : uint8_t { New, Existing, Modified, Deleted };
KT_ENUM_INFO("KT.DataDefs", TDataObjState, New, Existing, Modified, Deleted)

enum class TWriteOp : uint8_t { Insert, Update, Delete };
KT_ENUM_INFO("KT.DataDefs", TWriteOp, Insert, Update, Delete)

enum class TDataOpenResult : uint8_t { Existed, Created, NotFound, Unrecognized, Denied, Locked };
KT_ENUM_INFO("KT.DataDefs", TDataOpenResult, Existed, Created, NotFound, Unrecognized, Denied, Locked)

class EDataLibException : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EDataLibException)
};

// The three message forms: method ": " text; method ": " text " - " details; the text alone.
[[noreturn]] void RaiseDataLibError(std::u16string_view Method, std::u16string_view Fmt, TVarRecs Args);
[[noreturn]] void RaiseDataLibErrorDetails(std::u16string_view Method, std::u16string_view Text,
                                           std::u16string_view Details);
[[noreturn]] void RaiseDataLibErrorFmt(std::u16string_view Fmt, TVarRecs Args);
