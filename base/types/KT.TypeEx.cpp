// Type services: classification, raw-layout reasons and the shared field lists.
#include "base/types/KT.TypeEx.h"

namespace {

using enum TTypeKind;

// ---- Fields cache -----------------------------------------------------------------------------

struct TFieldsStore {
    TRWLock Lock;
    KT::TDisposableUPtr<TFieldsCache> Cache = TFieldsCache::Create();
};

// Lives to the end of the process: field lists handed out stay valid for late callers.
TFieldsStore& FieldsStore() {
    static TFieldsStore& store = *new TFieldsStore;
    return store;
}

class TReadLock {
public:
    explicit TReadLock(TRWLock& Lock) : FLock(Lock) { FLock.BeginRead(); }
    ~TReadLock() { FLock.EndRead(); }
    TReadLock(const TReadLock&) = delete;
    TReadLock& operator=(const TReadLock&) = delete;

private:
    TRWLock& FLock;
};

class TWriteLock {
public:
    explicit TWriteLock(TRWLock& Lock) : FLock(Lock) { FLock.BeginWrite(); }
    ~TWriteLock() { FLock.EndWrite(); }
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

private:
    TRWLock& FLock;
};

// Whether Cls is Base or one of Base's ancestors.
bool IsSelfOrAncestorOf(PTypeInfo Cls, PTypeInfo Base) {
    for (PTypeInfo c = Base; c; c = c->Parent)
        if (c == Cls)
            return true;
    return false;
}

void AddDeclaredFields(std::vector<TKTRttiField>& Fields, PTypeInfo Owner, int32_t BaseOffset) {
    for (const TTypeField& f : Owner->Fields) {
        PTypeInfo info = f.Info();
        const bool described = info && info->Kind != tkUnknown;
        Fields.push_back({std::u16string(f.Name), described ? info : nullptr, BaseOffset + f.Offset,
                          described ? static_cast<int32_t>(info->Size) : 0});
    }
}

std::vector<TKTRttiField> BuildFields(const TFieldsCacheKey& Key) {
    std::vector<TKTRttiField> fields;
    if (!Key.Info || !Key.Info->HasFields)
        return fields;
    int32_t offset = 0;
    for (PTypeInfo owner = Key.Info; owner; owner = Key.IncludeInherited ? owner->Parent : nullptr) {
        if (!Key.ExcludeBase || !IsSelfOrAncestorOf(owner, Key.ExcludeBase))
            AddDeclaredFields(fields, owner, offset);
        offset += owner->ParentOffset;
    }
    return fields;
}

// ---- Raw layout -------------------------------------------------------------------------------

constexpr std::u16string_view ManagedReason =
    u"holds managed fields, so its bytes are references to the value rather than the value itself.";
constexpr std::u16string_view UndescribedFieldReason =
    u"has a field (%s) that RTTI does not describe, so its layout cannot be checked - an inline array type "
    u"reports none. Name the array type, or handle the record explicitly.";
constexpr std::u16string_view GapReason =
    u"has bytes no field accounts for, so two records with equal fields built "
    u"in different memory have unequal byte images.";
constexpr std::u16string_view NoRecordInfoReason = u"has no record RTTI, so its layout cannot be checked.";

bool IsDescribed(PTypeInfo Info) {
    return Info && Info->Kind != tkUnknown;
}

std::u16string LayoutReason(PTypeInfo Info);

std::u16string RecordLayoutReason(PTypeInfo Info) {
    if (!Info->HasFields)
        return std::u16string(NoRecordInfoReason);
    int64_t covered = 0;
    for (const TTypeField& f : Info->Fields) {
        PTypeInfo type = f.Info();
        if (!IsDescribed(type))
            return SafeFormat(UndescribedFieldReason, {f.Name});
        if (f.Offset != covered)
            return std::u16string(GapReason);
        std::u16string reason = LayoutReason(type);
        if (!reason.empty())
            return reason;
        covered += type->Size;
    }
    return covered == Info->Size ? std::u16string() : std::u16string(GapReason);
}

// Records are walked and static arrays checked by element type; other types are their bytes.
std::u16string LayoutReason(PTypeInfo Info) {
    switch (Info->Kind) {
    case tkRecord:
    case tkMRecord:
        return RecordLayoutReason(Info);
    case tkArray:
        if (!IsDescribed(Info->ElType))
            return SafeFormat(UndescribedFieldReason, {u"array element"});
        return LayoutReason(Info->ElType);
    default:
        return {};
    }
}

} // namespace

// ---- TFieldsCache -----------------------------------------------------------------------------

bool TFieldsCacheKeyHasher::Equals(const TFieldsCacheKey& Left, const TFieldsCacheKey& Right) const {
    return Left.Info == Right.Info && Left.ExcludeBase == Right.ExcludeBase &&
           Left.IncludeInherited == Right.IncludeInherited;
}

uint32_t TFieldsCacheKeyHasher::GetHashCode(const TFieldsCacheKey& Value) const {
    const uint64_t a = reinterpret_cast<uintptr_t>(Value.Info) * 31u +
                       reinterpret_cast<uintptr_t>(Value.ExcludeBase) * 7u +
                       (Value.IncludeInherited ? 1u : 0u);
    return static_cast<uint32_t>(a ^ (a >> 32));
}

TFieldsCache::TFieldsCache() : THashCollection(KT::MakeShared<TFieldsCacheKeyHasher>()) {}

KT::TDisposableUPtr<TFieldsCache> TFieldsCache::Create() {
    return KT::MakeUnique<TFieldsCache>();
}

bool TFieldsCache::TryAdd(const TFieldsCacheKey& Key, const TKTRttiFields& Value) {
    return Add(TEntry{Key, Value});
}

bool TFieldsCache::TryGet(const TFieldsCacheKey& Key, TKTRttiFields& Value) const {
    const int64_t slot = IndexOf(Key);
    if (slot < 0)
        return false;
    Value = ElementAt(slot).Value;
    return true;
}

// ---- Type services ----------------------------------------------------------------------------

namespace KTType {

bool IsBoolType(PTypeInfo Info, int32_t& Which) {
    if (Info != TypeInfo<bool>())
        return false;
    Which = 0;
    return true;
}

bool IsBoolType(PTypeInfo Info) {
    return Info && Info == TypeInfo<bool>();
}

TOrd64Type GetOrd64Type(PTypeInfo Info) {
    if (!Info || Info->Kind != tkInt64)
        throw TraceRaise(EConversionException(u"KTType.GetOrd64Type: failure"));
    return Info->MinValue == 0 && Info->MaxValue == -1 ? TOrd64Type::otUQuad : TOrd64Type::otSQuad;
}

bool IsTemporalType(PTypeInfo Info, TTemporalType& Temporal) {
    if (!Info || Info->Kind != tkFloat)
        return false;
    if (Info == TypeInfo<TDateTime>())
        Temporal = TTemporalType::ttDateTime;
    else if (Info == TypeInfo<TDate>())
        Temporal = TTemporalType::ttDate;
    else if (Info == TypeInfo<TTime>())
        Temporal = TTemporalType::ttTime;
    else
        return false;
    return true;
}

bool IsOrdinalType(PTypeInfo Info) {
    if (!Info)
        return false;
    switch (Info->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkWChar:
    case tkInt64:
        return true;
    default:
        return false;
    }
}

bool SetInfo(PTypeInfo Info, int32_t& Size, int32_t& ByteOffset, int64_t& Min, int64_t& Max) {
    if (!Info || Info->Kind != tkSet || !Info->ElType)
        return false;
    Size = static_cast<int32_t>(Info->Size);
    ByteOffset = static_cast<int32_t>(Info->SetByteOffset);
    Min = Info->ElType->MinValue;
    Max = Info->ElType->MaxValue;
    return true;
}

std::u16string QualifiedTypeName(PTypeInfo Info) {
    return KTTypeInfoDetail::QualifiedName(Info);
}

std::u16string RawLayoutReason(PTypeInfo Info) {
    if (IsManagedType(Info))
        return std::u16string(ManagedReason);
    if (Info && (Info->Kind == tkRecord || Info->Kind == tkMRecord || Info->Kind == tkArray))
        return LayoutReason(Info);
    return std::u16string(NoRecordInfoReason);
}

TKTRttiFields GetFields(PTypeInfo Info, PTypeInfo ExcludeBase, bool IncludeInherited) {
    const TFieldsCacheKey key{Info, ExcludeBase, IncludeInherited};
    TFieldsStore& store = FieldsStore();
    TKTRttiFields fields;
    {
        TReadLock lock(store.Lock);
        if (store.Cache->TryGet(key, fields))
            return fields;
    }
    // Built without the lock: two threads may build the same list, and the first stored wins.
    fields = std::make_shared<const std::vector<TKTRttiField>>(BuildFields(key));
    TWriteLock lock(store.Lock);
    if (!store.Cache->TryAdd(key, fields))
        store.Cache->TryGet(key, fields);
    return fields;
}

void ClassCreate() {
    try {
        KTStr::RegisterToStrHandler([](const void* Value, PTypeInfo Info, std::u16string& Text) noexcept {
            try {
                return Value && Info && DoTryToStr(Value, Info, Text, false);
            } catch (...) {
                return false; // called while exceptions build their messages: never raise
            }
        });
    } catch (const EInternalException&) {
        // A nested start of the library: the handler of the first start stays.
    }
}

} // namespace KTType
