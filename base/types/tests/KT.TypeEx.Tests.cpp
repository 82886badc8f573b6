// Type descriptors and the type services: classification, layouts, names and field lists.
#include "base/core/KT.Utf8.h"
#include "base/types/KT.Base.h"
#include "base/types/KT.TypeEx.h"
#include "base/types/KT.Variant.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

namespace {

using enum TTypeKind;

enum class TColour : uint8_t { Red, Green, Blue };
KT_ENUM_INFO("KT.Tests", TColour, Red, Green, Blue)

// An enumeration of its own with the two Boolean names is no Boolean type.
enum class TFakeBool { False, True };
KT_ENUM_INFO("KT.Tests", TFakeBool, False, True)

enum class TWide : int64_t { A }; // more than 4 bytes: not an ordinal the descriptors know

// Two 4-byte fields fill all 8 bytes, so equal values have equal bytes. RawLayoutReason has
// nothing to say about it.
struct TTwoInts {
    int32_t A;
    int32_t B;
    KT_RECORD_INFO("KT.Tests", TTwoInts, A, B)
};
// The fields use 5 bytes, but the alignment of int32_t rounds the size up to 8, which leaves
// padding at the end.
struct TIntByte {
    int32_t A;
    uint8_t B;
    KT_RECORD_INFO("KT.Tests", TIntByte, A, B)
};
struct TByteInt { // padding in the middle
    uint8_t A;
    int32_t B;
    KT_RECORD_INFO("KT.Tests", TByteInt, A, B)
};
// The fields take 4 + 2 + 2 + 8 = 16 bytes with no gap, so a record with mixed sizes and an inline
// array can still be free of padding.
struct TGuidLike {
    uint32_t D1;
    uint16_t D2;
    uint16_t D3;
    uint8_t D4[8];
    KT_RECORD_INFO("KT.Tests", TGuidLike, D1, D2, D3, D4)
};
struct TNamed {
    std::u16string Name;
    int32_t Id;
    KT_RECORD_INFO("KT.Tests", TNamed, Name, Id)
};
// Pair takes 8 bytes and Items 2 * 8, so no gap lies between the fields themselves. The padding is
// found only by looking inside the elements of Items.
struct TNested {
    TTwoInts Pair;
    std::array<TIntByte, 2> Items;
    KT_RECORD_INFO("KT.Tests", TNested, Pair, Items)
};
// The field is registered, but its type has kind tkUnknown. It therefore appears in the field list
// without a descriptor and with size 0.
struct TWithWide {
    TWide W;
    KT_RECORD_INFO("KT.Tests", TWithWide, W)
};
// Without KT_RECORD_INFO the type is still classified as a record, but it has no unit in its name
// and no field list to check a layout with.
struct TUnregistered {
    int32_t A;
};
struct TCounter { // own copy operations, no managed field
    int32_t N = 0;
    TCounter() = default;
    // Each copy adds one, so copying the bytes would not give the same result as copying the
    // value. That makes the type a managed record although its field is a plain integer.
    TCounter(const TCounter& O) : N(O.N + 1) {}
    TCounter& operator=(const TCounter& O) = default;
    KT_RECORD_INFO("KT.Tests", TCounter, N)
};

class TShapeBase {
public:
    virtual ~TShapeBase() = default;
    int32_t FId = 0;
    // The void parent ends the chain, so a walk through the ancestors stops after FId.
    KT_CLASS_INFO("KT.Tests", TShapeBase, void, FId)
};
class TShape : public TShapeBase {
public:
    double FArea = 0;
    KT_CLASS_INFO("KT.Tests", TShape, TShapeBase, FArea)
};
// It has no KT_CLASS_INFO, yet a pointer to it still has kind tkClass.
class TTagged {
public:
    virtual ~TTagged() = default;
    int64_t FTag = 0;
};
// TShape's part does not start the object: inherited offsets must move with it.
class TCircle : public TTagged, public TShape {
public:
    int64_t FRadius = 0;
    // Names TShape as the parent although TTagged comes first among the bases, so FTag does not
    // appear in the field lists.
    KT_CLASS_INFO("KT.Tests", TCircle, TShape, FRadius)
};

// Measures on a real object, because offsetof is not guaranteed to work for a class such as
// TCircle with virtual functions and several bases.
int32_t OffsetIn(const void* Object, const void* Field) {
    return static_cast<int32_t>(static_cast<const char*>(Field) - static_cast<const char*>(Object));
}

TEST(TypeInfo, DescribesEachCxxTypeByKindNameAndUnit) {
    // Qualified is the unit, a dot and the name. Types with no known unit keep the dot, as in
    // ".TWide", so the leading dot in the expected texts is intended.
    struct {
        PTypeInfo Info;
        TTypeKind Kind;
        std::u16string_view Qualified;
    } cases[] = {
        {TypeInfo<bool>(), tkEnumeration, u"System.Boolean"},
        {TypeInfo<char>(), tkChar, u"System.AnsiChar"},
        {TypeInfo<char16_t>(), tkWChar, u"System.Char"},
        {TypeInfo<int8_t>(), tkInteger, u"System.ShortInt"},
        {TypeInfo<uint16_t>(), tkInteger, u"System.Word"},
        {TypeInfo<int32_t>(), tkInteger, u"System.Integer"},
        {TypeInfo<uint32_t>(), tkInteger, u"System.Cardinal"},
        {TypeInfo<int64_t>(), tkInt64, u"System.Int64"},
        {TypeInfo<uint64_t>(), tkInt64, u"System.UInt64"},
        {TypeInfo<float>(), tkFloat, u"System.Single"},
        {TypeInfo<TCurrency>(), tkFloat, u"System.Currency"},
        {TypeInfo<TDateTime>(), tkFloat, u"System.TDateTime"},
        {TypeInfo<std::u16string>(), tkUString, u"System.string"},
        {TypeInfo<TVariant>(), tkVariant, u"System.Variant"},
        {TypeInfo<TColour>(), tkEnumeration, u"KT.Tests.TColour"},
        {TypeInfo<TWide>(), tkUnknown, u".TWide"},
        {TypeInfo<TFlags<TColour>>(), tkSet, u"KT.Tests.TFlags<TColour>"},
        {TypeInfo<std::array<int32_t, 3>>(), tkArray, u".array[0..2] of Integer"},
        {TypeInfo<uint8_t[8]>(), tkArray, u".array[0..7] of Byte"},
        {TypeInfo<std::vector<int32_t>>(), tkDynArray, u"System.TArray<System.Integer>"},
        {TypeInfo<std::shared_ptr<IInterface>>(), tkInterface, u".IInterface"},
        {TypeInfo<TShape*>(), tkClass, u"KT.Tests.TShape"},
        {TypeInfo<TShape>(), tkUnknown, u".TShape"}, // objects are handled by reference
        {TypeInfo<std::function<void()>>(), tkMethod, u"std.function<void ()>"},
        {TypeInfo<void (*)()>(), tkProcedure, u".void (*)()"},
        {TypeInfo<int*>(), tkPointer, u".int*"},
        {TypeInfo<TTwoInts>(), tkRecord, u"KT.Tests.TTwoInts"},
        {TypeInfo<TCounter>(), tkMRecord, u"KT.Tests.TCounter"},
        {TypeInfo<TUnregistered>(), tkRecord, u".TUnregistered"}, // anonymous namespace: not public
    };
    for (const auto& c : cases) {
        // Names the row in each failure, since both checks below run for every entry.
        SCOPED_TRACE(KTStr::ToUTF8(c.Qualified));
        EXPECT_EQ(c.Info->Kind, c.Kind);
        EXPECT_EQ(KTType::QualifiedTypeName(c.Info), c.Qualified);
    }
    // Descriptors are compared by address here and below: a type has one descriptor, and const
    // does not make another.
    EXPECT_EQ(TypeInfo<const TColour>(), TypeInfo<TColour>());
    EXPECT_EQ(TypeInfo<TColour>()->OrdType, TOrdType::otUByte);
    EXPECT_EQ(TypeInfo<int16_t>()->OrdType, TOrdType::otSWord);
    // The bound is kept in more than 32 bits, so the top of Cardinal stays positive.
    EXPECT_EQ(TypeInfo<uint32_t>()->MaxValue, 4294967295);
    EXPECT_EQ(TypeInfo<TCurrency>()->FloatType, TFloatType::ftCurr);
    EXPECT_EQ(TypeInfo<std::vector<TNamed>>()->ElType, TypeInfo<TNamed>());
    // The extra parentheses keep the comma of the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((TypeInfo<std::array<int16_t, 4>>()->ElCount), 4u);
    // Class descriptors belong to the pointer types, so the parent is that of TShape* and not of
    // TShape, which has kind tkUnknown.
    EXPECT_EQ(TypeInfo<TCircle*>()->Parent, TypeInfo<TShape*>());
    EXPECT_EQ(TypeInfo<const TTagged*>()->Kind, tkClass);
}

TEST(TypeServices, ClassifiesBooleanOrdinalTemporalAnd64BitTypes) {
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int32_t which = -1;
    EXPECT_TRUE(KTType::IsBoolType(TypeInfo<bool>(), which));
    EXPECT_EQ(which, 0);
    EXPECT_FALSE(KTType::IsBoolType(TypeInfo<TFakeBool>(), which));
    EXPECT_FALSE(KTType::IsBoolType(TypeInfo<uint8_t>(), which));

    for (PTypeInfo info : {TypeInfo<int8_t>(), TypeInfo<char>(), TypeInfo<TColour>(), TypeInfo<char16_t>(),
                           TypeInfo<uint64_t>()})
        EXPECT_TRUE(KTType::IsOrdinalType(info)) << KTStr::ToUTF8(info->Name);
    // The first entry is cast because the braces need one common element type, and a bare nullptr
    // has its own. A null descriptor is simply not ordinal.
    for (PTypeInfo info :
         {PTypeInfo(nullptr), TypeInfo<double>(), TypeInfo<std::u16string>(), TypeInfo<TTwoInts>()})
        EXPECT_FALSE(KTType::IsOrdinalType(info));

    TTemporalType temporal{};
    EXPECT_TRUE(KTType::IsTemporalType(TypeInfo<TDate>(), temporal));
    EXPECT_EQ(temporal, TTemporalType::ttDate);
    EXPECT_TRUE(KTType::IsTemporalType(TypeInfo<TTime>(), temporal));
    EXPECT_EQ(temporal, TTemporalType::ttTime);
    // A date is stored as a floating value, but a plain double must not be taken for one.
    EXPECT_FALSE(KTType::IsTemporalType(TypeInfo<double>(), temporal));

    EXPECT_EQ(KTType::GetOrd64Type(TypeInfo<uint64_t>()), TOrd64Type::otUQuad);
    EXPECT_EQ(KTType::GetOrd64Type(TypeInfo<int64_t>()), TOrd64Type::otSQuad);
    TTypeInfo nonNegative; // a 0 .. 2^63 - 1 type is signed storage
    nonNegative.Kind = tkInt64;
    // Just the kind and the upper bound are set. With the bound at INT64_MAX the type counts as
    // signed, although no negative lower bound was given.
    nonNegative.MaxValue = INT64_MAX;
    EXPECT_EQ(KTType::GetOrd64Type(&nonNegative), TOrd64Type::otSQuad);
    try {
        KTType::GetOrd64Type(TypeInfo<int32_t>());
        // Reached if a 32-bit type is accepted without an exception; it ends the test as failed.
        FAIL();
    } catch (const EConversionException& e) {
        EXPECT_EQ(e.Message(), u"KTType.GetOrd64Type: failure");
    }
}

TEST(TypeServices, SetInfoGivesTheLayoutAndElementBounds) {
    int32_t size = 0, offset = -1;
    // The starting values differ from the expected ones, so the zeros and the 2 below prove that
    // the call filled in its outputs.
    int64_t min = -1, max = -1;
    ASSERT_TRUE(KTType::SetInfo(TypeInfo<TFlags<TColour>>(), size, offset, min, max));
    // Three elements would fit in one byte, but the set is stored in 8. The size comes from the
    // storage and the bounds from the element type.
    EXPECT_EQ(size, 8);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 2);
    EXPECT_FALSE(KTType::SetInfo(TypeInfo<TColour>(), size, offset, min, max));
    EXPECT_FALSE(KTType::SetInfo(nullptr, size, offset, min, max));
}

TEST(TypeServices, RawLayoutReasonNamesWhyBytesAreNotTheValue) {
    const std::u16string gap = u"has bytes no field accounts for, so two records with equal fields built in "
                               u"different memory have unequal byte images.";
    const std::u16string managed =
        u"holds managed fields, so its bytes are references to the value rather than the value itself.";
    const std::u16string noRecord = u"has no record RTTI, so its layout cannot be checked.";
    // An empty reason means that the bytes stand for the value, so comparing or hashing them gives
    // the same answer as comparing the fields.
    struct {
        PTypeInfo Info;
        std::u16string Reason;
    } cases[] = {
        {TypeInfo<TTwoInts>(), u""},
        {TypeInfo<TGuidLike>(), u""},
        {TypeInfo<std::array<TTwoInts, 3>>(), u""},
        {TypeInfo<TIntByte>(), gap}, // three trailing bytes
        {TypeInfo<TByteInt>(), gap},
        {TypeInfo<TNested>(), gap}, // the gap lies in an element of a field
        {TypeInfo<TNamed>(), managed},
        {TypeInfo<TCounter>(), managed},
        {TypeInfo<std::u16string>(), managed},
        {TypeInfo<TUnregistered>(), noRecord},
        {TypeInfo<int32_t>(), noRecord},
        {nullptr, noRecord},
        {TypeInfo<TWithWide>(),
         u"has a field (W) that RTTI does not describe, so its layout cannot be checked - an "
         u"inline array type reports none. Name the array type, or handle the record "
         u"explicitly."},
    };
    // The label checks for null because the table includes a null descriptor, whose Name cannot be
    // read.
    for (const auto& c : cases)
        EXPECT_EQ(KTType::RawLayoutReason(c.Info), c.Reason)
            << (c.Info ? KTStr::ToUTF8(c.Info->Name) : "nil");
}

TEST(TypeServices, RecordFieldsCarryNameTypeOffsetAndSize) {
    TKTRttiFields fields = KTType::GetFields(TypeInfo<TNamed>(), nullptr, true);
    // Ends the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(fields->size(), 2u);
    EXPECT_EQ((*fields)[0].Name, u"Name");
    EXPECT_EQ((*fields)[0].Info, TypeInfo<std::u16string>());
    EXPECT_EQ((*fields)[1].Name, u"Id");
    // The expected offset comes from the compiler, as the size of the string before it varies
    // between platforms.
    EXPECT_EQ((*fields)[1].Offset, static_cast<int32_t>(offsetof(TNamed, Id)));
    EXPECT_EQ((*fields)[1].Size, 4);

    TKTRttiFields wide = KTType::GetFields(TypeInfo<TWithWide>(), nullptr, true);
    ASSERT_EQ(wide->size(), 1u);
    // A null descriptor marks a field whose type is not described. Code that walks a field list
    // must check for it before use.
    EXPECT_EQ((*wide)[0].Info, nullptr);
    EXPECT_EQ((*wide)[0].Size, 0);

    // Types without fields and a null descriptor both give an empty list and not a null one, so
    // callers can read the result without a check.
    EXPECT_TRUE(KTType::GetFields(TypeInfo<int32_t>(), nullptr, true)->empty());
    EXPECT_TRUE(KTType::GetFields(nullptr, nullptr, false)->empty());
    // Built once per key: later calls share the array.
    EXPECT_EQ(KTType::GetFields(TypeInfo<TNamed>(), nullptr, true), fields);
}

TEST(TypeServices, ClassFieldsFollowAncestryAndExcludeBase) {
    TCircle circle;
    auto names = [](const TKTRttiFields& Fields) {
        std::vector<std::u16string> list;
        for (const TKTRttiField& f : *Fields)
            list.push_back(f.Name);
        return list;
    };
    PTypeInfo info = TypeInfo<TCircle*>();
    TKTRttiFields all = KTType::GetFields(info, nullptr, true);
    // The class's own fields come first, followed by those of each ancestor from the nearest to
    // the farthest.
    ASSERT_EQ(names(all), (std::vector<std::u16string>{u"FRadius", u"FArea", u"FId"}));
    EXPECT_EQ((*all)[0].Offset, OffsetIn(&circle, &circle.FRadius));
    // FArea lies in the TShape part, which follows the TTagged part. Its offset counts from the
    // start of the whole circle and so differs from the one within a TShape alone.
    EXPECT_EQ((*all)[1].Offset, OffsetIn(&circle, &circle.FArea));
    EXPECT_EQ((*all)[2].Offset, OffsetIn(&circle, &circle.FId));

    // With the last argument false, inherited fields are left out.
    EXPECT_EQ(names(KTType::GetFields(info, nullptr, false)), std::vector<std::u16string>{u"FRadius"});
    // The walk stops before the excluded class, so TShape still contributes FArea and TShapeBase
    // no longer contributes FId.
    EXPECT_EQ(names(KTType::GetFields(info, TypeInfo<TShapeBase*>(), true)),
              (std::vector<std::u16string>{u"FRadius", u"FArea"}));
    // Excluding an ancestor leaves out its own ancestors' fields too.
    EXPECT_EQ(names(KTType::GetFields(info, TypeInfo<TShape*>(), true)),
              std::vector<std::u16string>{u"FRadius"});
}

// No other test here uses this type, so its list has not been built when the two threads ask for
// it.
struct TRaced {
    int64_t X;
    int64_t Y;
    KT_RECORD_INFO("KT.Tests", TRaced, X, Y)
};

TEST(TypeServices, TwoThreadsAskingForTheSameFieldsShareOneArray) {
    TKTRttiFields got[2];
    // Holds each thread until both have arrived, which makes it likely that the two calls overlap.
    std::barrier start(2);
    auto ask = [&](int I) {
        start.arrive_and_wait();
        // Each thread writes its own slot, so the results need no lock; they are read after both
        // joins.
        got[I] = KTType::GetFields(TypeInfo<TRaced>(), nullptr, true);
    };
    std::thread a(ask, 0);
    std::thread b(ask, 1);
    a.join();
    b.join();
    ASSERT_TRUE(got[0]);
    // Even when both threads build a list, they must end up with the same array.
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[0]->size(), 2u);
}

TEST(TypeServices, FieldsCacheKeepsTheFirstListPerKey) {
    auto cache = TFieldsCache::Create();
    // A key combines the type, the excluded base and the inheritance flag. Changing the flag alone
    // is enough to miss, as the lookup further down shows.
    const TFieldsCacheKey key{TypeInfo<TTwoInts>(), nullptr, true};
    // Both lists are empty and equal in content, so the pointer comparison at the end is what
    // tells them apart.
    auto first = std::make_shared<const std::vector<TKTRttiField>>();
    auto second = std::make_shared<const std::vector<TKTRttiField>>();
    TKTRttiFields found;
    EXPECT_FALSE(cache->TryGet(key, found));
    EXPECT_TRUE(cache->TryAdd(key, first));
    // The second list is refused and the first stays in place, so arrays already handed out remain
    // the shared ones.
    EXPECT_FALSE(cache->TryAdd(key, second));
    EXPECT_FALSE(cache->TryGet({TypeInfo<TTwoInts>(), nullptr, false}, found));
    ASSERT_TRUE(cache->TryGet(key, found));
    EXPECT_EQ(found, first);

    auto hasher = KT::MakeShared<TFieldsCacheKeyHasher>();
    // Made-up addresses that serve as numbers and are never followed. The first has a bit above
    // the lower 32, so the upper half affects the hash.
    const TFieldsCacheKey k{reinterpret_cast<PTypeInfo>(uintptr_t{0x100000001}),
                            reinterpret_cast<PTypeInfo>(uintptr_t{2}), true};
    // The sum is 0x1F0000001F + 14 + 1 = 0x1F0000002E. Folding the upper half into the lower gives
    // 0x2E ^ 0x1F = 0x31, so the expected hash is 49.
    const uint64_t a = 0x100000001ull * 31 + 2 * 7 + 1;
    EXPECT_EQ(hasher->GetHashCode(k), static_cast<uint32_t>(a ^ (a >> 32)));
    EXPECT_FALSE(hasher->Equals(k, {k.Info, k.ExcludeBase, false}));
}

TEST(TypeServices, TheLibraryNamesEnumerationValuesInMessages) {
    KTLog::ClearToStrHandler(); // other tests may have replaced the library's handler
    KTType::ClassCreate();
    KTType::ClassCreate(); // a nested start keeps the handler
    TColour value = TColour::Green;
    EXPECT_EQ(EUnhandledCaseException(u"Paint", TypeInfo<TColour>(), &value).Message(),
              u"Paint: unhandled TColour case - Green");
    TTypeKind kind = tkDynArray;
    // The fallback "-" differs from the expected name, so a missing handler would show up here.
    EXPECT_EQ(ValueToStrOr(&kind, TypeInfo<TTypeKind>(), u"-"), u"tkDynArray");
    auto outOfRange = static_cast<TColour>(7);
    // The value 7 has no name in TColour, so the caller's fallback is returned instead of an
    // error.
    EXPECT_EQ(ValueToStrOr(&outOfRange, TypeInfo<TColour>(), u"-"), u"-");
}

} // namespace
