// Hashers: the classes, the routine pairs of plain values and the choice by type information.
#include "base/containers/KT.Hash.h"

#include <algorithm>

#include "base/types/KT.TypeEx.h"

namespace {

using enum TTypeKind;

constexpr std::u16string_view ForTypeMethod = u"KTHasher.ForType";
constexpr std::u16string_view RefusalFormat =
    u"%s %s Supply a hasher for it - KTHasher.NewPath is the worked example.";
constexpr std::u16string_view NoHashReason =
    u"has no hash Core can supply for it - supply a hasher through the collection's CreateWith.";
constexpr std::u16string_view ExtendedReason =
    u"is a 10 byte Extended, which has no hash body here. Hash it as a Double, or supply a hasher.";
constexpr std::u16string_view InterfaceFieldReason =
    u"has interface field %s, which buckets by reference where a record field is read as a value.";
constexpr std::u16string_view NoRttiFieldReason =
    u"has field %s whose type carries no RTTI, so the walk cannot read it.";

// ---- Routine pairs ----------------------------------------------------------------------------

bool EqualBytes(const void* Left, const void* Right, int32_t Size) {
    return std::memcmp(Left, Right, static_cast<size_t>(Size)) == 0;
}
uint32_t HashBytes(const void* Value, int32_t Size) {
    return KTHasher::Fnv1a(Value, static_cast<size_t>(Size));
}

// Booleans of 1, 2 or 4 bytes, read as "non-zero".
bool ReadBool(const void* Value, int32_t Size) {
    switch (Size) {
    case 1:
        return *static_cast<const uint8_t*>(Value) != 0;
    case 2: {
        uint16_t v;
        std::memcpy(&v, Value, sizeof v);
        return v != 0;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, Value, sizeof v);
        return v != 0;
    }
    default:
        throw TraceRaise(EKTException(SafeFormat(u"KTHasher.ForType cannot read a %d byte bool", {Size})));
    }
}
bool EqualBool(const void* Left, const void* Right, int32_t Size) {
    return ReadBool(Left, Size) == ReadBool(Right, Size);
}
uint32_t HashBool(const void* Value, int32_t Size) {
    return KTHashDetail::TBoolHash::GetHashCode(ReadBool(Value, Size));
}

template <class F>
F ReadAs(const void* Value) {
    F v;
    std::memcpy(&v, Value, sizeof v);
    return v;
}

template <class F>
bool EqualFloat(const void* Left, const void* Right, int32_t) {
    return KTHashDetail::TFloatHash<F>::Equals(ReadAs<F>(Left), ReadAs<F>(Right));
}
template <class F>
uint32_t HashFloat(const void* Value, int32_t) {
    return KTHashDetail::TFloatHash<F>::GetHashCode(ReadAs<F>(Value));
}

// Object references (T* of a polymorphic T) by identity; nil hashes to 42.
bool EqualObject(const void* Left, const void* Right, int32_t) {
    return ReadAs<const void*>(Left) == ReadAs<const void*>(Right);
}
uint32_t HashObject(const void* Value, int32_t) {
    const void* obj = ReadAs<const void*>(Value);
    return obj == nullptr ? 42 : KTHashDetail::FnvFixed<sizeof obj>(&obj);
}

bool EqualVariant(const void* Left, const void* Right, int32_t) {
    return KTHashDetail::TVariantHash::Equals(*static_cast<const TVariant*>(Left),
                                              *static_cast<const TVariant*>(Right));
}
uint32_t HashVariant(const void* Value, int32_t) {
    return KTHashDetail::TVariantHash::GetHashCode(*static_cast<const TVariant*>(Value));
}

// ---- Hashers that need the type information ---------------------------------------------------

// Interfaces by identity: the object's IInterface, nil for nil.
class TIntfIdentityHasher : public IUntypedHasher {
public:
    explicit TIntfIdentityHasher(PTypeInfo Info) : FInfo(Info) {}
    bool Equals(const void* Left, const void* Right) const override {
        return Identity(Left) == Identity(Right);
    }
    uint32_t GetHashCode(const void* Value) const override {
        const void* id = Identity(Value);
        return KTHashDetail::FnvFixed<sizeof id>(&id);
    }

private:
    const void* Identity(const void* Value) const { return FInfo->Ops.GetIntf(Value).get(); }

    PTypeInfo FInfo;
};

// Dynamic arrays of plain elements: same length and bytes.
class TDynArrayHasher : public IUntypedHasher {
public:
    explicit TDynArrayHasher(PTypeInfo Info) : FInfo(Info) {}
    bool Equals(const void* Left, const void* Right) const override {
        const size_t size = ByteSize(Left);
        return size == ByteSize(Right) && (size == 0 || std::memcmp(Data(Left), Data(Right), size) == 0);
    }
    uint32_t GetHashCode(const void* Value) const override {
        return KTHasher::Fnv1a(Data(Value), ByteSize(Value));
    }

private:
    size_t ByteSize(const void* Arr) const { return FInfo->Ops.Length(Arr) * FInfo->ElSize; }
    const void* Data(const void* Arr) const { return FInfo->Ops.Data(const_cast<void*>(Arr)); }

    PTypeInfo FInfo;
};

std::shared_ptr<IUntypedHasher> Refused(PTypeInfo Info, std::u16string_view Reason) {
    return TRefusedHasher::New(Info->Name, std::u16string(Reason));
}

std::shared_ptr<IUntypedHasher> ForFloat(PTypeInfo Info, int32_t Size) {
    switch (Info->FloatType) {
    case TFloatType::ftSingle:
        return TRawHasher::New(EqualFloat<float>, HashFloat<float>, Size);
    case TFloatType::ftDouble:
        return TRawHasher::New(EqualFloat<double>, HashFloat<double>, Size);
    case TFloatType::ftExtended:
        if (Size == 8)
            return TRawHasher::New(EqualFloat<double>, HashFloat<double>, Size);
        return Refused(Info, ExtendedReason);
    case TFloatType::ftComp:
    case TFloatType::ftCurr:
        return TRawHasher::New(EqualBytes, HashBytes, Size);
    }
    return Refused(Info, NoHashReason);
}

std::shared_ptr<IUntypedHasher> ForDynArray(PTypeInfo Info) {
    if (!Info->ElType || !Info->Ops.Length || !Info->Ops.Data)
        return Refused(Info, NoHashReason);
    if (Info->ElType->Managed)
        return Refused(Info, KTType::RawLayoutReason(Info->ElType));
    return std::make_shared<TDynArrayHasher>(Info);
}

std::shared_ptr<IUntypedHasher> ForKind(PTypeInfo Info, int32_t Size) {
    switch (Info->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
    case tkWChar:
    case tkInt64:
    case tkClassRef:
    case tkPointer:
    case tkProcedure:
        return TRawHasher::New(EqualBytes, HashBytes, Size);
    case tkInterface:
        return Info->Ops.GetIntf ? std::make_shared<TIntfIdentityHasher>(Info) : Refused(Info, NoHashReason);
    case tkClass:
        return TRawHasher::New(EqualObject, HashObject, Size);
    case tkFloat:
        return ForFloat(Info, Size);
    case tkVariant:
        return TRawHasher::New(EqualVariant, HashVariant, Size);
    case tkUString:
        return TStringHasher::New(TStrFold::None);
    case tkDynArray:
        return ForDynArray(Info);
    case tkArray:
    case tkRecord:
    case tkMRecord: {
        std::u16string reason = KTType::RawLayoutReason(Info);
        if (reason.empty())
            return TRawHasher::New(EqualBytes, HashBytes, Size);
        if (Info->Kind == tkArray)
            return Refused(Info, reason);
        return TRecordHasher::New(Info, std::move(reason), Size);
    }
    default:
        // Method pointers (std::function) have no byte identity here; the string kinds describe
        // no C++ type.
        return Refused(Info, NoHashReason);
    }
}

class TWriteLockScope {
public:
    explicit TWriteLockScope(TRWLock& Lock) : FLock(Lock) { FLock.BeginWrite(); }
    ~TWriteLockScope() { FLock.EndWrite(); }
    TWriteLockScope(const TWriteLockScope&) = delete;
    TWriteLockScope& operator=(const TWriteLockScope&) = delete;

private:
    TRWLock& FLock;
};

} // namespace

// ---- Compiled hashers -------------------------------------------------------------------------

namespace KTHashDetail {

bool TVariantHash::Equals(const TVariant& Left, const TVariant& Right) {
    return KTVar::Compare(Left, Right) == 0;
}

uint32_t TVariantHash::GetHashCode(const TVariant& Value) {
    std::u16string text;
    if (KTVar::TryToStr(Value, text))
        return KTHasher::HashString(text, TStrFold::None);
    // No text: the raw contents, as far as they are plain bytes.
    const TVarType type = Value.VarType();
    const int64_t payload = Value.VInt();
    const void* intf =
        Value.VarType() == varUnknown ? static_cast<const void*>(Value.VUnknown().get()) : nullptr;
    uint32_t hash = KTHasher::Fnv1a(&type, sizeof type);
    hash = KTHasher::Fnv1a(&payload, sizeof payload, hash);
    return KTHasher::Fnv1a(&intf, sizeof intf, hash);
}

std::u16string CompileTimeRefusal(PTypeInfo Info, bool IsExtended) {
    if (IsExtended)
        return std::u16string(ExtendedReason);
    if (Info && Info->Kind == tkDynArray && Info->ElType && Info->ElType->Managed)
        return KTType::RawLayoutReason(Info->ElType);
    return std::u16string(NoHashReason);
}

} // namespace KTHashDetail

// ---- TStringHasher, TPathHasher ---------------------------------------------------------------

TStringHasher::TStringHasher(TStrFold Fold) : TStaticHasher(KTHashDetail::TStrHash(Fold)) {}

std::shared_ptr<TStringHasher> TStringHasher::New(TStrFold Fold) {
    return std::make_shared<TStringHasher>(Fold);
}

bool TStringHasher::Equals(const void* Left, const void* Right) const {
    return Static().Equals(*static_cast<const std::u16string*>(Left),
                           *static_cast<const std::u16string*>(Right));
}

uint32_t TStringHasher::GetHashCode(const void* Value) const {
    return Static().GetHashCode(*static_cast<const std::u16string*>(Value));
}

TPathHasher::TPathHasher(TStrFold Fold) : TStaticHasher(KTHashDetail::TPathHash(Fold)) {}

std::shared_ptr<TPathHasher> TPathHasher::New(TStrFold Fold) {
    return std::make_shared<TPathHasher>(Fold);
}

bool TPathHasher::Equals(const void* Left, const void* Right) const {
    return Static().Equals(*static_cast<const TFilePath*>(Left), *static_cast<const TFilePath*>(Right));
}

uint32_t TPathHasher::GetHashCode(const void* Value) const {
    return Static().GetHashCode(*static_cast<const TFilePath*>(Value));
}

// ---- TRawHasher, TRefusedHasher ---------------------------------------------------------------

TRawHasher::TRawHasher(TEqualsFunc Equals, THashFunc Hash, int32_t Size)
    : FEquals(Equals), FHash(Hash), FSize(Size) {
    if (!Equals || !Hash)
        RaiseInvalidArgument(u"TRawHasher.Create", Equals ? u"Hash" : u"Equals", u"nil");
}

std::shared_ptr<IUntypedHasher> TRawHasher::New(TEqualsFunc Equals, THashFunc Hash, int32_t Size) {
    return std::make_shared<TRawHasher>(Equals, Hash, Size);
}

TRefusedHasher::TRefusedHasher(std::u16string TypeName, std::u16string Reason)
    : FTypeName(std::move(TypeName)), FReason(std::move(Reason)) {}

std::shared_ptr<IUntypedHasher> TRefusedHasher::New(std::u16string TypeName, std::u16string Reason) {
    return std::make_shared<TRefusedHasher>(std::move(TypeName), std::move(Reason));
}

bool TRefusedHasher::Equals(const void*, const void*) const {
    Refuse();
}

uint32_t TRefusedHasher::GetHashCode(const void*) const {
    Refuse();
}

void TRefusedHasher::Refuse() const {
    throw TraceRaise(ENotSupportedException(ForTypeMethod, SafeFormat(RefusalFormat, {FTypeName, FReason})));
}

// ---- TRecordHasher ----------------------------------------------------------------------------

TRecordHasher::TRecordHasher(PTypeInfo Info, std::u16string Reason, int32_t Size)
    : FInfo(Info), FReason(std::move(Reason)), FSize(Size) {
    if (!Info)
        RaiseInvalidArgument(u"TRecordHasher.Create", u"Info", u"nil");
}

std::shared_ptr<IUntypedHasher> TRecordHasher::New(PTypeInfo Info, std::u16string Reason, int32_t Size) {
    return std::make_shared<TRecordHasher>(Info, std::move(Reason), Size);
}

bool TRecordHasher::Equals(const void* Left, const void* Right) const {
    const auto* left = static_cast<const uint8_t*>(Left);
    const auto* right = static_cast<const uint8_t*>(Right);
    for (const TFieldHasher& field : Plan())
        if (!field.Hasher->Equals(left + field.Offset, right + field.Offset))
            return false;
    return true;
}

uint32_t TRecordHasher::GetHashCode(const void* Value) const {
    const auto* value = static_cast<const uint8_t*>(Value);
    uint32_t hash = KTHasher::FnvBasis;
    for (const TFieldHasher& field : Plan())
        hash = KTHasher::FnvAddCode(hash, field.Hasher->GetHashCode(value + field.Offset));
    return hash;
}

const std::vector<TRecordHasher::TFieldHasher>& TRecordHasher::Plan() const {
    if (FPlanned.load(std::memory_order_acquire))
        return FPlan;
    TWriteLockScope lock(FLock);
    if (!FPlanned.load(std::memory_order_relaxed)) {
        FPlan = BuildPlan();
        FPlanned.store(true, std::memory_order_release);
    }
    return FPlan;
}

std::vector<TRecordHasher::TFieldHasher> TRecordHasher::BuildPlan() const {
    const std::u16string recordName = KTType::QualifiedTypeName(FInfo);
    const TKTRttiFields fields = KTType::GetFields(FInfo, nullptr, true);
    if (fields->empty() && FSize > 0)
        throw TraceRaise(
            ENotSupportedException(ForTypeMethod, SafeFormat(RefusalFormat, {recordName, FReason})));
    std::vector<TFieldHasher> plan;
    plan.reserve(fields->size());
    for (const TKTRttiField& field : *fields) {
        std::shared_ptr<IUntypedHasher> hasher;
        if (!field.Info)
            hasher = TRefusedHasher::New(recordName, SafeFormat(NoRttiFieldReason, {field.Name}));
        else if (field.Info->Kind == tkInterface)
            hasher = TRefusedHasher::New(recordName, SafeFormat(InterfaceFieldReason, {field.Name}));
        else
            hasher = KTHasher::ForType(field.Info, field.Size);
        plan.push_back({field.Offset, std::move(hasher)});
    }
    return plan;
}

// ---- KTHasher ---------------------------------------------------------------------------------

namespace KTHasher {

std::shared_ptr<IUntypedHasher> ForType(PTypeInfo Info, int32_t Size) {
    if (!Info)
        throw TraceRaise(EKTException(u"KTHasher.ForType needs a type"));
    if (Info == TypeInfo<TFilePath>())
        return TPathHasher::New();
    if (KTType::IsBoolType(Info))
        return TRawHasher::New(EqualBool, HashBool, Size);
    return ForKind(Info, Size);
}

std::shared_ptr<IHasher<TFilePath>> NewPath(TStrFold Fold) {
    return TPathHasher::New(Fold);
}

std::shared_ptr<IHasher<std::u16string>> ForStrings(TStrFold Fold) {
    return TStringHasher::New(Fold);
}

} // namespace KTHasher

// ---- lookup3 ------------------------------------------------------------------------------------

namespace {

constexpr uint32_t Lookup3Rot(uint32_t X, int K) noexcept {
    return (X << K) | (X >> (32 - K));
}

void Lookup3Mix(uint32_t& A, uint32_t& B, uint32_t& C) noexcept {
    A -= C, A ^= Lookup3Rot(C, 4), C += B;
    B -= A, B ^= Lookup3Rot(A, 6), A += C;
    C -= B, C ^= Lookup3Rot(B, 8), B += A;
    A -= C, A ^= Lookup3Rot(C, 16), C += B;
    B -= A, B ^= Lookup3Rot(A, 19), A += C;
    C -= B, C ^= Lookup3Rot(B, 4), B += A;
}

void Lookup3Final(uint32_t& A, uint32_t& B, uint32_t& C) noexcept {
    C ^= B, C -= Lookup3Rot(B, 14);
    A ^= C, A -= Lookup3Rot(C, 11);
    B ^= A, B -= Lookup3Rot(A, 25);
    C ^= B, C -= Lookup3Rot(B, 16);
    A ^= C, A -= Lookup3Rot(C, 4);
    B ^= A, B -= Lookup3Rot(A, 14);
    C ^= B, C -= Lookup3Rot(B, 24);
}

// Up to 4 bytes at K, little-endian.
uint32_t Lookup3Word(const uint8_t* K, size_t Count) noexcept {
    uint32_t word = 0;
    for (size_t i = 0; i < Count; ++i)
        word |= uint32_t{K[i]} << (8 * i);
    return word;
}

} // namespace

uint32_t KTHasher::HashLittle(const void* Key, size_t Length, uint32_t InitVal) noexcept {
    const auto* k = static_cast<const uint8_t*>(Key);
    uint32_t a = 0xDEADBEEFu + static_cast<uint32_t>(Length) + InitVal;
    uint32_t b = a;
    uint32_t c = a;
    while (Length > 12) {
        a += Lookup3Word(k, 4);
        b += Lookup3Word(k + 4, 4);
        c += Lookup3Word(k + 8, 4);
        Lookup3Mix(a, b, c);
        Length -= 12;
        k += 12;
    }
    if (Length == 0)
        return c;
    a += Lookup3Word(k, std::min<size_t>(Length, 4));
    if (Length > 4)
        b += Lookup3Word(k + 4, std::min<size_t>(Length - 4, 4));
    if (Length > 8)
        c += Lookup3Word(k + 8, Length - 8);
    Lookup3Final(a, b, c);
    return c;
}
