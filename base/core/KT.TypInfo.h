#pragma once
// Run-time type information: one descriptor per type, compared by identity, made by templates.
//
// What C++ types become:
//   bool                                 tkEnumeration "Boolean" (False, True)
//   char / char16_t                      tkChar "AnsiChar" / tkWChar "Char"
//   8-, 16-, 32-bit integers             tkInteger ("ShortInt", "Byte", "SmallInt", "Word", "Integer",
//   "Cardinal") int64_t / uint64_t                   tkInt64 ("Int64", "UInt64") float, double, long double
//   tkFloat ("Single", "Double", "Extended") TCurrency, TDateTime, TDate, TTime   tkFloat (currency; the
//   three date and time types) std::u16string                       tkUString "string" enumerations
//   tkEnumeration; KT_ENUM_INFO gives their value names TFlags<E>                            tkSet of E
//   std::array<T, N>, T[N]               tkArray
//   std::vector<T>                       tkDynArray "TArray<...>"
//   std::shared_ptr<I> (I polymorphic)   tkInterface
//   T* (T polymorphic)                   tkClass: an object reference; KT_CLASS_INFO adds ancestry and fields
//   std::function<...>                   tkMethod
//   function pointers / other pointers   tkProcedure / tkPointer
//   other classes                        tkRecord; KT_RECORD_INFO adds the fields
// A polymorphic class itself (not a pointer to it) is tkUnknown: objects are handled by reference.
// C++ has no short strings, 8-bit code-page strings, OLE strings or class references, so tkString,
// tkLString, tkWString and tkClassRef describe no type; the enumeration keeps them for its ordinals.
#include "base/core/KT.Disposable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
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

// Storage of ordinal values: 1, 1, 2, 2, 4, 4 bytes; the S forms signed.
enum class TOrdType : uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
// ftComp has no C++ type; ftExtended is long double.
enum class TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// ---- Value types the descriptors know by kind -------------------------------------------------

// Days since 1899-12-30, the time of day as fraction. Distinct types so that type information
// tells dates and times from plain doubles; they convert to and from double implicitly.
template <int Tag>
struct TDaysValue {
    double Value = 0;
    constexpr TDaysValue() noexcept = default;
    constexpr TDaysValue(double V) noexcept : Value(V) {}
    constexpr operator double() const noexcept { return Value; }
};
using TDateTime = TDaysValue<0>;
using TDate = TDaysValue<1>;
using TTime = TDaysValue<2>;

// Fixed-point currency: a signed count of units of 0.0001.
struct TCurrency {
    int64_t Units = 0;
    static constexpr TCurrency FromUnits(int64_t Units) noexcept { return TCurrency{Units}; }
    friend constexpr bool operator==(TCurrency, TCurrency) noexcept = default;
};

template <class E>
class TFlags;

struct TTypeInfo;
using PTypeInfo = const TTypeInfo*;

// A field as registered: its type is looked up on first use, so a class may hold a reference to
// its own type.
struct TTypeField {
    std::u16string_view Name;
    PTypeInfo (*Info)();
    int32_t Offset;
};

// What a descriptor can do with a value of its type.
struct TTypeOps {
    // Copy assignment (reference counts included); nullptr when the type cannot be copied.
    void (*Assign)(void* Dst, const void* Src) = nullptr;
    // Dynamic arrays.
    size_t (*Length)(const void* Arr) = nullptr;
    void (*SetLength)(void* Arr, size_t Count) = nullptr;
    void* (*Data)(void* Arr) = nullptr;
    // Interfaces and objects: whether the reference is nil, and the value as IInterface
    // (nullptr for nil or when it has none).
    bool (*IsNil)(const void* Value) = nullptr;
    std::shared_ptr<IInterface> (*GetIntf)(const void* Value) = nullptr;
    // Interfaces: Dst becomes Src as the interface, False (and nil) when Src does not implement it.
    bool (*SetIntf)(void* Dst, const std::shared_ptr<IInterface>& Src) = nullptr;
    // Objects: the object's own text (ToString() when it has one, else its class name).
    std::u16string (*ObjectText)(const void* Value) = nullptr;
};

struct TTypeInfo {
    TTypeKind Kind = TTypeKind::tkUnknown;
    std::u16string Name;     // declared name, without namespaces
    std::u16string UnitName; // unit (namespaces joined by "."); empty when unknown or not public
    uint32_t Size = 0;
    bool Managed = false; // copying or destroying a value does more than move its bytes
    bool Signed = false;  // ordinals and 64-bit integers
    // Ordinals and 64-bit integers.
    int64_t MinValue = 0;
    int64_t MaxValue = 0;
    TOrdType OrdType = TOrdType::otSLong; // tkInteger, tkChar, tkEnumeration, tkWChar
    TFloatType FloatType = TFloatType::ftDouble;
    std::vector<std::u16string> EnumNames; // enumerations: the name of each ordinal from MinValue
    PTypeInfo BaseType = nullptr;          // enumerations: the type that holds the names; nullptr: itself
    // Sets (bit i of the stored bytes is value 8 * SetByteOffset + i), arrays and dynamic arrays.
    PTypeInfo ElType = nullptr;
    uint32_t ElSize = 0;
    uint32_t ElCount = 0; // static arrays
    uint32_t SetByteOffset = 0;
    // Records and classes: the fields the type declares itself, when registered.
    bool HasFields = false;
    std::vector<TTypeField> Fields;
    // Classes: the registered ancestor and where its part lies inside an object of this class.
    PTypeInfo Parent = nullptr;
    int32_t ParentOffset = 0;
    const std::type_info* TypeId = nullptr; // the C++ type
    const std::type_info* IntfId = nullptr; // interfaces: the interface; classes: the class
    TTypeOps Ops;
};

// The descriptor lookup's tag: registration macros define KTDescribeType(KTTypeTag<T>), found by
// argument-dependent lookup and matched exactly (a derived type does not inherit it).
template <class T>
struct KTTypeTag {};

template <class T>
PTypeInfo TypeInfo();

namespace KTTypeInfoDetail {

std::u16string DemangledName(const std::type_info& Info);
// Splits "A::B::TName" into ("TName", "A.B"); types in anonymous namespaces or local to functions
// are not public and get an empty unit.
void SplitQualifiedName(const std::u16string& Qualified, std::u16string& Name, std::u16string& UnitName);
std::vector<std::u16string> SplitEnumNames(std::u16string_view List);
// "Unit.Name", or ".Name" without unit.
std::u16string QualifiedName(PTypeInfo Info);
std::u16string ObjectClassName(const std::type_info& Dynamic);

template <class T>
constexpr TOrdType OrdTypeOf() {
    static_assert(sizeof(T) <= 4, "ordinal types hold at most 4 bytes");
    constexpr bool s = std::is_signed_v<T>;
    if constexpr (sizeof(T) == 1)
        return s ? TOrdType::otSByte : TOrdType::otUByte;
    else if constexpr (sizeof(T) == 2)
        return s ? TOrdType::otSWord : TOrdType::otUWord;
    else
        return s ? TOrdType::otSLong : TOrdType::otULong;
}

template <class T>
void SetOrdinal(TTypeInfo& Info, TTypeKind Kind) {
    Info.Kind = Kind;
    Info.OrdType = OrdTypeOf<T>();
    Info.Signed = std::is_signed_v<T>;
    Info.MinValue = static_cast<int64_t>(std::numeric_limits<T>::min());
    Info.MaxValue = static_cast<int64_t>(std::numeric_limits<T>::max());
}

inline void SetSystemName(TTypeInfo& Info, std::u16string_view Name) {
    Info.Name = Name;
    Info.UnitName = u"System";
}

template <class T>
void SetCommon(TTypeInfo& Info) {
    Info.Size = sizeof(T);
    Info.Managed = !std::is_trivially_copyable_v<T>;
    Info.TypeId = &typeid(T);
    if constexpr (std::is_copy_assignable_v<T>)
        Info.Ops.Assign = [](void* Dst, const void* Src) {
            *static_cast<T*>(Dst) = *static_cast<const T*>(Src);
        };
    else if constexpr (std::is_array_v<T> && std::is_copy_assignable_v<std::remove_all_extents_t<T>>)
        Info.Ops.Assign = [](void* Dst, const void* Src) {
            using E = std::remove_all_extents_t<T>;
            constexpr size_t n = sizeof(T) / sizeof(E);
            for (size_t i = 0; i < n; ++i)
                static_cast<E*>(Dst)[i] = static_cast<const E*>(Src)[i];
        };
}

template <class T>
struct TIsStdArray : std::false_type {};
template <class T, size_t N>
struct TIsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct TIsVector : std::false_type {};
template <class T, class A>
struct TIsVector<std::vector<T, A>> : std::bool_constant<!std::is_same_v<T, bool>> {};
template <class T>
struct TIsSharedPtr : std::false_type {};
template <class T>
struct TIsSharedPtr<std::shared_ptr<T>> : std::bool_constant<std::is_polymorphic_v<T>> {};
template <class T>
struct TIsFunction : std::false_type {};
template <class S>
struct TIsFunction<std::function<S>> : std::true_type {};
template <class T>
struct TIsFlags : std::false_type {};
template <class E>
struct TIsFlags<TFlags<E>> : std::true_type {
    using Element = E;
};
template <class T>
struct TIsDays : std::false_type {};
template <int Tag>
struct TIsDays<TDaysValue<Tag>> : std::true_type {};

template <class T>
constexpr bool IsObjectPointer = std::is_pointer_v<T>&& std::is_polymorphic_v<std::remove_pointer_t<T>>;

template <class A, class E, size_t N>
void DescribeStaticArray(TTypeInfo& Info) {
    Info.Kind = TTypeKind::tkArray;
    Info.ElType = TypeInfo<E>();
    Info.ElSize = sizeof(E);
    Info.ElCount = N;
    const std::string bound = std::to_string(static_cast<long long>(N) - 1);
    Info.Name = u"array[0.." + std::u16string(bound.begin(), bound.end()) + u"] of " + Info.ElType->Name;
    Info.UnitName.clear();
}

template <class V>
void DescribeDynArray(TTypeInfo& Info) {
    using E = typename V::value_type;
    Info.Kind = TTypeKind::tkDynArray;
    Info.ElType = TypeInfo<E>();
    Info.ElSize = sizeof(E);
    SetSystemName(Info, u"TArray<" + QualifiedName(Info.ElType) + u">");
    Info.Ops.Length = [](const void* Arr) { return static_cast<const V*>(Arr)->size(); };
    Info.Ops.SetLength = [](void* Arr, size_t Count) { static_cast<V*>(Arr)->resize(Count); };
    Info.Ops.Data = [](void* Arr) -> void* { return static_cast<V*>(Arr)->data(); };
}

template <class E>
void DescribeSet(TTypeInfo& Info) {
    Info.Kind = TTypeKind::tkSet;
    Info.ElType = TypeInfo<E>();
    Info.SetByteOffset = 0;
    Info.Name = u"TFlags<" + Info.ElType->Name + u">";
    Info.UnitName = Info.ElType->UnitName;
}

template <class P>
void DescribeInterface(TTypeInfo& Info) {
    using I = typename P::element_type;
    Info.Kind = TTypeKind::tkInterface;
    SplitQualifiedName(DemangledName(typeid(I)), Info.Name, Info.UnitName);
    Info.IntfId = &typeid(I);
    Info.Ops.IsNil = [](const void* Value) { return *static_cast<const P*>(Value) == nullptr; };
    Info.Ops.GetIntf = [](const void* Value) -> std::shared_ptr<IInterface> {
        return std::dynamic_pointer_cast<IInterface>(*static_cast<const P*>(Value));
    };
    Info.Ops.SetIntf = [](void* Dst, const std::shared_ptr<IInterface>& Src) {
        auto& dst = *static_cast<P*>(Dst);
        dst = std::dynamic_pointer_cast<I>(Src);
        return dst != nullptr;
    };
}

template <class P>
void DescribeObject(TTypeInfo& Info) {
    using C = std::remove_cv_t<std::remove_pointer_t<P>>;
    Info.Kind = TTypeKind::tkClass;
    SplitQualifiedName(DemangledName(typeid(C)), Info.Name, Info.UnitName);
    Info.IntfId = &typeid(C);
    Info.Ops.IsNil = [](const void* Value) { return *static_cast<const P*>(Value) == nullptr; };
    Info.Ops.GetIntf = [](const void* Value) -> std::shared_ptr<IInterface> {
        // Objects carry no constness in the object model: an interface of the object is mutable.
        C* obj = const_cast<C*>(*static_cast<const P*>(Value));
        if constexpr (requires(C * o) { o->weak_from_this(); }) {
            if (obj)
                return std::dynamic_pointer_cast<IInterface>(obj->weak_from_this().lock());
        }
        return nullptr;
    };
    Info.Ops.ObjectText = [](const void* Value) -> std::u16string {
        const C* obj = *static_cast<const P*>(Value);
        if constexpr (requires(const C* o) {
                          { o->ToString() } -> std::convertible_to<std::u16string>;
                      })
            return obj->ToString();
        else
            return ObjectClassName(typeid(*obj));
    };
}

template <class T>
TTypeInfo Describe() {
    TTypeInfo info;
    SetCommon<T>(info);
    SplitQualifiedName(DemangledName(typeid(T)), info.Name, info.UnitName);
    if constexpr (std::is_same_v<T, bool>) {
        SetOrdinal<uint8_t>(info, TTypeKind::tkEnumeration);
        SetSystemName(info, u"Boolean");
        info.MaxValue = 1;
        info.EnumNames = {u"False", u"True"};
    } else if constexpr (std::is_same_v<T, char16_t>) {
        SetOrdinal<uint16_t>(info, TTypeKind::tkWChar);
        SetSystemName(info, u"Char");
    } else if constexpr (std::is_same_v<T, char>) {
        SetOrdinal<uint8_t>(info, TTypeKind::tkChar);
        SetSystemName(info, u"AnsiChar");
    } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
        SetOrdinal<T>(info, TTypeKind::tkInteger);
        static constexpr std::u16string_view names[2][3] = {{u"Byte", u"Word", u"Cardinal"},
                                                            {u"ShortInt", u"SmallInt", u"Integer"}};
        if constexpr (!std::is_same_v<T, char8_t> && !std::is_same_v<T, char32_t> &&
                      !std::is_same_v<T, wchar_t>)
            SetSystemName(info, names[std::is_signed_v<T>][sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : 2]);
    } else if constexpr (std::is_integral_v<T>) {
        info.Kind = TTypeKind::tkInt64;
        info.Signed = std::is_signed_v<T>;
        info.MinValue = static_cast<int64_t>(std::numeric_limits<T>::min());
        info.MaxValue = static_cast<int64_t>(std::numeric_limits<T>::max());
        SetSystemName(info, std::is_signed_v<T> ? u"Int64" : u"UInt64");
    } else if constexpr (std::is_floating_point_v<T>) {
        info.Kind = TTypeKind::tkFloat;
        info.FloatType = sizeof(T) == 4   ? TFloatType::ftSingle
                         : sizeof(T) == 8 ? TFloatType::ftDouble
                                          : TFloatType::ftExtended;
        SetSystemName(info, sizeof(T) == 4 ? u"Single" : sizeof(T) == 8 ? u"Double" : u"Extended");
    } else if constexpr (TIsDays<T>::value) {
        info.Kind = TTypeKind::tkFloat;
        info.FloatType = TFloatType::ftDouble;
        SetSystemName(info, std::is_same_v<T, TDateTime> ? u"TDateTime"
                            : std::is_same_v<T, TDate>   ? u"TDate"
                                                         : u"TTime");
    } else if constexpr (std::is_same_v<T, TCurrency>) {
        info.Kind = TTypeKind::tkFloat;
        info.FloatType = TFloatType::ftCurr;
        SetSystemName(info, u"Currency");
    } else if constexpr (std::is_same_v<T, std::u16string>) {
        info.Kind = TTypeKind::tkUString;
        SetSystemName(info, u"string");
    } else if constexpr (std::is_enum_v<T> && sizeof(T) <= 4) {
        SetOrdinal<std::underlying_type_t<T>>(info, TTypeKind::tkEnumeration);
    } else if constexpr (TIsFlags<T>::value) {
        DescribeSet<typename TIsFlags<T>::Element>(info);
    } else if constexpr (TIsStdArray<T>::value) {
        DescribeStaticArray<T, typename T::value_type, std::tuple_size_v<T>>(info);
    } else if constexpr (std::is_array_v<T> && std::rank_v<T> == 1) {
        DescribeStaticArray<T, std::remove_extent_t<T>, std::extent_v<T>>(info);
    } else if constexpr (TIsVector<T>::value) {
        DescribeDynArray<T>(info);
    } else if constexpr (TIsSharedPtr<T>::value) {
        DescribeInterface<T>(info);
    } else if constexpr (TIsFunction<T>::value) {
        info.Kind = TTypeKind::tkMethod;
    } else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
        info.Kind = TTypeKind::tkProcedure;
    } else if constexpr (IsObjectPointer<T>) {
        DescribeObject<T>(info);
    } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
        info.Kind = TTypeKind::tkPointer;
    } else if constexpr (std::is_class_v<T> && !std::is_polymorphic_v<T>) {
        info.Kind = TTypeKind::tkRecord;
    }
    return info;
}

template <class T>
TTypeInfo MakeEnumInfo(std::u16string_view Name, std::u16string_view Unit, std::u16string_view Names) {
    TTypeInfo info;
    SetCommon<T>(info);
    SetOrdinal<std::underlying_type_t<T>>(info, TTypeKind::tkEnumeration);
    info.Name = Name;
    info.UnitName = Unit;
    info.EnumNames = SplitEnumNames(Names);
    info.MinValue = 0;
    info.MaxValue = static_cast<int64_t>(info.EnumNames.size()) - 1;
    return info;
}

// Records: tkMRecord when the record has its own copy or destroy operations while none of its
// fields is managed; tkRecord otherwise.
template <class T>
TTypeInfo MakeRecordInfo(std::u16string_view Name, std::u16string_view Unit, bool ManagedFields,
                         std::vector<TTypeField> Fields) {
    TTypeInfo info;
    SetCommon<T>(info);
    info.Kind = info.Managed && !ManagedFields ? TTypeKind::tkMRecord : TTypeKind::tkRecord;
    info.Name = Name;
    info.UnitName = Unit;
    info.HasFields = true;
    info.Fields = std::move(Fields);
    return info;
}

// Where the Parent part lies inside a C object (single, non-virtual inheritance).
template <class C, class Parent>
int32_t BaseOffset() {
    static_assert(
        std::is_base_of_v<Parent, C> && requires(Parent * p) { static_cast<C*>(p); },
        "the registered ancestor must be a non-virtual base");
    alignas(C) static unsigned char storage[sizeof(C)];
    C* object = reinterpret_cast<C*>(storage);
    Parent* part = object;
    return static_cast<int32_t>(reinterpret_cast<unsigned char*>(part) - storage);
}

template <class C, class Parent>
TTypeInfo MakeClassInfo(std::u16string_view Name, std::u16string_view Unit, std::vector<TTypeField> Fields) {
    TTypeInfo info;
    SetCommon<C*>(info);
    DescribeObject<C*>(info);
    info.Name = Name;
    info.UnitName = Unit;
    info.HasFields = true;
    info.Fields = std::move(Fields);
    if constexpr (!std::is_void_v<Parent>) {
        info.Parent = TypeInfo<Parent*>();
        info.ParentOffset = BaseOffset<C, Parent>();
    }
    return info;
}

} // namespace KTTypeInfoDetail

// The descriptor of T. Registered enumerations, records and classes carry their names and fields.
template <class T>
PTypeInfo TypeInfo() {
    using U = std::remove_cv_t<T>;
    if constexpr (!std::is_same_v<T, U>) {
        return TypeInfo<U>(); // one descriptor, whatever the qualifiers
    } else if constexpr (requires { KTDescribeType(KTTypeTag<U>{}); }) {
        return KTDescribeType(KTTypeTag<U>{});
    } else if constexpr (std::is_enum_v<U> && requires { KTDescribeEnum(static_cast<U*>(nullptr)); }) {
        return KTDescribeEnum(static_cast<U*>(nullptr));
    } else {
        static const TTypeInfo info = KTTypeInfoDetail::Describe<U>();
        return &info;
    }
}

// ---- Registration -----------------------------------------------------------------------------

#define KT_PP_PARENS ()
#define KT_PP_EXPAND(...) KT_PP_EXPAND3(KT_PP_EXPAND3(KT_PP_EXPAND3(KT_PP_EXPAND3(__VA_ARGS__))))
#define KT_PP_EXPAND3(...) KT_PP_EXPAND2(KT_PP_EXPAND2(KT_PP_EXPAND2(KT_PP_EXPAND2(__VA_ARGS__))))
#define KT_PP_EXPAND2(...) KT_PP_EXPAND1(KT_PP_EXPAND1(KT_PP_EXPAND1(KT_PP_EXPAND1(__VA_ARGS__))))
#define KT_PP_EXPAND1(...) __VA_ARGS__
// Macro(Arg, X) for each X of the list (lists of up to 64).
#define KT_PP_FOR_EACH(Macro, Arg, ...) __VA_OPT__(KT_PP_EXPAND(KT_PP_FOR_EACH_STEP(Macro, Arg, __VA_ARGS__)))
#define KT_PP_FOR_EACH_STEP(Macro, Arg, X, ...)                                                              \
    Macro(Arg, X) __VA_OPT__(KT_PP_FOR_EACH_AGAIN KT_PP_PARENS(Macro, Arg, __VA_ARGS__))
#define KT_PP_FOR_EACH_AGAIN() KT_PP_FOR_EACH_STEP

#define KT_TYPEINFO_FIELD(Type, Field)                                                                       \
    TTypeField{u"" #Field, &TypeInfo<decltype(Type::Field)>, static_cast<int32_t>(offsetof(Type, Field))},
#define KT_TYPEINFO_MANAGED(Type, Field) !std::is_trivially_copyable_v<decltype(Type::Field)> ||

// Registers an enumeration whose values run from 0 in declaration order. Place it in the
// enumeration's own namespace, after its declaration:
//   KT_ENUM_INFO("KT.Str", TStrFold, None, Ascii, Unicode)
#define KT_ENUM_INFO(Unit, Type, ...)                                                                        \
    inline PTypeInfo KTDescribeEnum(Type*) {                                                                 \
        static const TTypeInfo info =                                                                        \
            KTTypeInfoDetail::MakeEnumInfo<Type>(u"" #Type, u"" Unit, u"" #__VA_ARGS__);                     \
        return &info;                                                                                        \
    }

// Registers a record's fields, in declaration order. Place it inside the record (a non-local class):
//   struct TPoint { int32_t X; int32_t Y; KT_RECORD_INFO("KT.Geo", TPoint, X, Y) };
#define KT_RECORD_INFO(Unit, Type, ...)                                                                      \
    friend PTypeInfo KTDescribeType(KTTypeTag<Type>) {                                                       \
        static const TTypeInfo info = KTTypeInfoDetail::MakeRecordInfo<Type>(                                \
            u"" #Type, u"" Unit, KT_PP_FOR_EACH(KT_TYPEINFO_MANAGED, Type, __VA_ARGS__) false,               \
            {KT_PP_FOR_EACH(KT_TYPEINFO_FIELD, Type, __VA_ARGS__)});                                         \
        return &info;                                                                                        \
    }

// Registers a class (its object references Type*) with the ancestor whose fields it inherits
// (void for none) and the fields it declares itself. Place it inside the class:
//   KT_CLASS_INFO("KT.Shapes", TCircle, TShape, FRadius)
// clang-format off
#define KT_CLASS_INFO(Unit, Type, Parent, ...)                                                               \
    friend PTypeInfo KTDescribeType(KTTypeTag<Type*>) {                                                      \
        _Pragma("GCC diagnostic push")                                                                       \
        _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                                             \
        static const TTypeInfo info = KTTypeInfoDetail::MakeClassInfo<Type, Parent>(                         \
            u"" #Type, u"" Unit, {KT_PP_FOR_EACH(KT_TYPEINFO_FIELD, Type, __VA_ARGS__)});                    \
        _Pragma("GCC diagnostic pop")                                                                        \
        return &info;                                                                                        \
    }
// clang-format on

KT_ENUM_INFO("System", TTypeKind, tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet,
             tkClass, tkMethod, tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface,
             tkInt64, tkDynArray, tkUString, tkClassRef, tkPointer, tkProcedure, tkMRecord)
KT_ENUM_INFO("System.TypInfo", TOrdType, otSByte, otUByte, otSWord, otUWord, otSLong, otULong)
KT_ENUM_INFO("System.TypInfo", TFloatType, ftSingle, ftDouble, ftExtended, ftComp, ftCurr)

// The name of an enumeration value, or empty when the type has no names or the value is out of range.
std::u16string EnumValueName(PTypeInfo Info, int64_t Ordinal);
// The enumeration whose names Info uses (Info itself unless it says otherwise).
inline PTypeInfo EnumBaseType(PTypeInfo Info) noexcept {
    return Info && Info->BaseType ? Info->BaseType : Info;
}
