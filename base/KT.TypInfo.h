#pragma once
// Run-time type information: one descriptor per type, compared by identity. Descriptors are made
// by templates; enumerations register the names of their values with KT_ENUM_INFO.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

enum class TTypeKind : uint8_t {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString,
    tkClassRef,
    tkPointer,
    tkProcedure,
    tkMRecord
};

struct TTypeInfo {
    TTypeKind Kind = TTypeKind::tkUnknown;
    std::u16string Name;     // declared name, without namespaces
    std::u16string UnitName; // unit (namespaces joined by "."), empty when unknown
    uint32_t Size = 0;
    bool Managed = false; // copying or destroying a value does more than move its bytes
    bool Signed = false;  // ordinals and 64-bit integers
    int64_t MinValue = 0; // ordinals and 64-bit integers
    int64_t MaxValue = 0;
    std::vector<std::u16string> EnumNames; // enumerations: the name of each ordinal from MinValue
};
using PTypeInfo = const TTypeInfo*;

namespace KTTypeInfoDetail {

std::u16string DemangledName(const std::type_info& Info);
// Splits "A::B::TName" into ("TName", "A.B").
void SplitQualifiedName(const std::u16string& Qualified, std::u16string& Name, std::u16string& UnitName);
std::vector<std::u16string> SplitEnumNames(std::u16string_view List);

template <class T>
TTypeInfo MakeEnumInfo(std::u16string_view Name, std::u16string_view Unit, std::u16string_view Names) {
    TTypeInfo info;
    info.Kind = TTypeKind::tkEnumeration;
    info.Name = Name;
    info.UnitName = Unit;
    info.Size = sizeof(T);
    info.Signed = std::is_signed_v<std::underlying_type_t<T>>;
    info.EnumNames = SplitEnumNames(Names);
    info.MinValue = 0;
    info.MaxValue = static_cast<int64_t>(info.EnumNames.size()) - 1;
    return info;
}

template <class T>
TTypeInfo Describe() {
    TTypeInfo info;
    info.Size = sizeof(T);
    info.Managed = !std::is_trivially_copyable_v<T>;
    SplitQualifiedName(DemangledName(typeid(T)), info.Name, info.UnitName);
    if constexpr (std::is_same_v<T, bool>) {
        info.Kind = TTypeKind::tkEnumeration;
        info.Name = u"Boolean";
        info.UnitName = u"System";
        info.MaxValue = 1;
        info.EnumNames = {u"False", u"True"};
    } else if constexpr (std::is_same_v<T, char16_t>) {
        info.Kind = TTypeKind::tkWChar;
        info.MaxValue = 0xFFFF;
    } else if constexpr (std::is_same_v<T, char>) {
        info.Kind = TTypeKind::tkChar;
        info.MaxValue = 0xFF;
    } else if constexpr (std::is_integral_v<T>) {
        info.Kind = sizeof(T) > 4 ? TTypeKind::tkInt64 : TTypeKind::tkInteger;
        info.Signed = std::is_signed_v<T>;
        info.MinValue = static_cast<int64_t>(std::numeric_limits<T>::min());
        info.MaxValue = static_cast<int64_t>(std::numeric_limits<T>::max());
    } else if constexpr (std::is_floating_point_v<T>) {
        info.Kind = TTypeKind::tkFloat;
    } else if constexpr (std::is_same_v<T, std::u16string>) {
        info.Kind = TTypeKind::tkUString;
        info.Name = u"string";
        info.UnitName = u"System";
    } else if constexpr (std::is_enum_v<T>) {
        info.Kind = TTypeKind::tkEnumeration;
        info.Signed = std::is_signed_v<std::underlying_type_t<T>>;
    } else if constexpr (std::is_pointer_v<T>) {
        info.Kind = TTypeKind::tkPointer;
    } else if constexpr (std::is_polymorphic_v<T>) {
        info.Kind = TTypeKind::tkClass;
    } else if constexpr (std::is_class_v<T>) {
        info.Kind = TTypeKind::tkRecord;
    }
    return info;
}

} // namespace KTTypeInfoDetail

// The descriptor of T. Enumerations registered with KT_ENUM_INFO carry their value names.
template <class T>
PTypeInfo TypeInfo() {
    using U = std::remove_cv_t<T>;
    if constexpr (!std::is_same_v<T, U>) {
        return TypeInfo<U>(); // one descriptor per type, whatever its qualifiers
    } else if constexpr (std::is_enum_v<U> && requires { KTDescribeEnum(static_cast<U*>(nullptr)); }) {
        return KTDescribeEnum(static_cast<U*>(nullptr));
    } else {
        static const TTypeInfo info = KTTypeInfoDetail::Describe<U>();
        return &info;
    }
}

// Registers an enumeration whose values run from 0 in declaration order. Place it in the
// enumeration's own namespace, after its declaration:
//   KT_ENUM_INFO("KT.Str", TStrFold, None, Ascii, Unicode)
#define KT_ENUM_INFO(Unit, Type, ...)                                                                       \
    inline PTypeInfo KTDescribeEnum(Type*) {                                                                 \
        static const TTypeInfo info = KTTypeInfoDetail::MakeEnumInfo<Type>(u"" #Type, u"" Unit, u"" #__VA_ARGS__); \
        return &info;                                                                                        \
    }

// The name of an enumeration value, or empty when the type has no names or the value is out of range.
std::u16string EnumValueName(PTypeInfo Info, int64_t Ordinal);
