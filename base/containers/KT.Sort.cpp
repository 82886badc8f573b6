// Comparers chosen from type information, the record field walk, and the sort's checks.
#include "base/containers/KT.Sort.h"

#include "base/types/KT.TypeEx.h"
#include "base/types/KT.Variant.h"

#include <cstring>

namespace {

using enum TTypeKind;

// Picks a comparer from a type's information and holds the compare bodies behind it. ForType asks
// Choose, which answers either a plain function over the value's bytes, wrapped by ForType
// together with the value size, or a finished comparer. A type without an order usually gets a
// comparer that raises when used, so the choice itself succeeds. Records whose bytes are not their
// value are walked field by field, on a plan built under a lock at the first comparison, which
// calls ForType again for the fields. The functions at the end check arguments for the sort and
// search templates.
constexpr std::u16string_view NoOrderReason =
    u"has no order Core can supply for it - name a comparator, or order by a key with KTComparer.ByKey.";
constexpr std::u16string_view ExtendedReason =
    u"is a 10 byte Extended, which has no comparison body here. Order it as a Double, or name a comparator.";

// Compares instead of subtracting, so extreme values cannot overflow: -2147483648 against 1 gives
// -1, though their difference does not fit in 32 bits.
template <class T>
int32_t Sign(T Left, T Right) noexcept {
    return Left < Right ? -1 : Left > Right ? 1 : 0;
}

template <class T>
T Load(const void* P) noexcept {
    T value;
    // The copy needs no alignment and lets a float's bits be read as an integer without breaking
    // the aliasing rules. T must be trivially copyable.
    std::memcpy(&value, P, sizeof(T));
    return value;
}

[[noreturn]] void RaiseRefusal(std::u16string_view TypeName, std::u16string_view Reason) {
    std::u16string details(TypeName);
    details += u' ';
    details += Reason;
    throw TraceRaise(ENotSupportedException(u"KTComparer.ForType", details));
}

// ---- Plain compare functions ------------------------------------------------------------------

template <class U>
int32_t CompareUnsigned(const void* Left, const void* Right, int64_t) {
    return Sign(Load<U>(Left), Load<U>(Right));
}

template <class S>
int32_t CompareSigned(const void* Left, const void* Right, int64_t) {
    return Sign(Load<S>(Left), Load<S>(Right));
}

template <class U>
int32_t CompareFloatKey(const void* Left, const void* Right, int64_t) {
    // U is the unsigned integer as wide as the float. For singles, -1.0 (BF800000) maps to
    // 407FFFFF, -0 to 7FFFFFFF and +0 to 80000000, so unsigned order is float order. NaNs get keys
    // too, which keeps the order total, as a sort needs.
    return Sign(KTSortDetail::FloatKey(Load<U>(Left)), KTSortDetail::FloatKey(Load<U>(Right)));
}

// Any nonzero value reads as 1, so 4 byte values 1 and FFFFFFFF tie. Choose does not check the
// size of a boolean, so an odd size raises only here, at the comparison.
int32_t ReadBool(const void* P, int64_t Size) {
    switch (Size) {
    case 1:
        return Load<uint8_t>(P) != 0;
    case 2:
        return Load<uint16_t>(P) != 0;
    case 4:
        return Load<uint32_t>(P) != 0;
    default:
        throw TraceRaise(EKTException(Format(u"KTComparer.ForType cannot read a %d byte bool", {Size})));
    }
}

int32_t CompareBoolean(const void* Left, const void* Right, int64_t Size) {
    // Both reads are 0 or 1, so the difference is already -1, 0 or 1.
    return ReadBool(Left, Size) - ReadBool(Right, Size);
}

int32_t CompareBytes(const void* Left, const void* Right, int64_t Size) {
    // Zero bytes tie, and a negative size must not reach the cast below, where it would become a
    // huge length.
    if (Size <= 0)
        return 0;
    // memcmp promises only the sign of its result. It compares unsigned bytes from the lowest
    // address, so on a little-endian machine a 2 byte 256 (00 01) comes before 1 (01 00): a
    // consistent order, but not a numeric one.
    return Sign(std::memcmp(Left, Right, static_cast<size_t>(Size)), 0);
}

// Object references, pointers and interfaces. An interface value (std::shared_ptr) keeps the
// object's address in its first word.
int32_t CompareAddress(const void* Left, const void* Right, int64_t) {
    // Says nothing about what the objects contain, and the order may differ from one run to the
    // next.
    return Sign(Load<uintptr_t>(Left), Load<uintptr_t>(Right));
}

int32_t CompareVariant(const void* Left, const void* Right, int64_t) {
    return Sign(KTVar::Compare(*static_cast<const TVariant*>(Left), *static_cast<const TVariant*>(Right)), 0);
}

bool IsSignedOrdType(TOrdType OrdType) {
    return OrdType == TOrdType::otSByte || OrdType == TOrdType::otSWord || OrdType == TOrdType::otSLong;
}

// Signedness decides the order of the upper half: byte FF is -1 when signed and 255 when unsigned.
// A bad size raises while the comparer is being chosen, not at its first use.
TRawCompare OrdinalFunction(int64_t Size, bool Signed) {
    switch (Size) {
    case 1:
        return Signed ? &CompareSigned<int8_t> : &CompareUnsigned<uint8_t>;
    case 2:
        return Signed ? &CompareSigned<int16_t> : &CompareUnsigned<uint16_t>;
    case 4:
        return Signed ? &CompareSigned<int32_t> : &CompareUnsigned<uint32_t>;
    case 8:
        return Signed ? &CompareSigned<int64_t> : &CompareUnsigned<uint64_t>;
    default:
        throw TraceRaise(EKTException(Format(u"KTComparer.ForType cannot order a %d byte ordinal", {Size})));
    }
}

// ---- Dynamic arrays ---------------------------------------------------------------------------

// Element bytes over the shorter length, then the shorter array first. Elements whose bytes are
// references (strings, interfaces) are compared by their own type's order instead, so the result
// does not depend on where the values happen to live.
class TDynArrayComparer final : public TComparerBase<TUntyped> {
public:
    explicit TDynArrayComparer(PTypeInfo Info) : FInfo(Info), FElSize(Info->ElSize) {
        // Only managed elements get a comparer of their own; an error from choosing it comes out
        // of this constructor.
        if (Info->ElType && Info->ElType->Managed)
            FElement = KTComparer::ForType(Info->ElType, FElSize);
    }
    int32_t Compare(const TUntyped& Left, const TUntyped& Right) const override {
        const size_t lengthL = FInfo->Ops.Length(AddressOf(Left));
        const size_t lengthR = FInfo->Ops.Length(AddressOf(Right));
        const size_t common = std::min(lengthL, lengthR);
        // With an empty array on either side no element is read, and the lengths alone decide.
        if (common > 0) {
            const auto* l = static_cast<const uint8_t*>(FInfo->Ops.Data(const_cast<void*>(AddressOf(Left))));
            const auto* r = static_cast<const uint8_t*>(FInfo->Ops.Data(const_cast<void*>(AddressOf(Right))));
            // Unmanaged elements are compared as one block of bytes, so numbers inside an array
            // follow byte order, not numeric order.
            const int32_t c = FElement ? CompareElements(l, r, common) : CompareBytes(l, r, FElSize * common);
            if (c != 0)
                return c;
        }
        // Reached when the shared elements tie: {1, 2} comes before {1, 2, 0}, and two empty
        // arrays are equal.
        return Sign(lengthL, lengthR);
    }

private:
    int32_t CompareElements(const uint8_t* Left, const uint8_t* Right, size_t Count) const {
        for (size_t i = 0; i < Count; ++i) {
            const int32_t c =
                FElement->Compare(AsUntyped(Left + i * FElSize), AsUntyped(Right + i * FElSize));
            if (c != 0)
                return Sign(c, 0);
        }
        return 0;
    }

    // Not owned: the type information must outlive the comparer.
    PTypeInfo FInfo;
    int64_t FElSize;
    // Null when the elements compare as bytes.
    std::shared_ptr<IUntypedComparer> FElement;
};

// ---- The selection ----------------------------------------------------------------------------

using TChoice = KTComparerDetail::TChoice;

TChoice Refused(PTypeInfo Info, std::u16string_view Reason) {
    return {nullptr, TRefusedComparer::New(Info->Name, std::u16string(Reason))};
}

TChoice ChooseFloat(PTypeInfo Info, int64_t Size) {
    switch (Info->FloatType) {
    case TFloatType::ftSingle:
        return {&CompareFloatKey<uint32_t>, nullptr};
    case TFloatType::ftDouble:
        return {&CompareFloatKey<uint64_t>, nullptr};
    case TFloatType::ftExtended:
        // An Extended of 8 bytes has the layout of a Double, so it shares that body; other sizes
        // are refused.
        if (Size == 8)
            return {&CompareFloatKey<uint64_t>, nullptr};
        return Refused(Info, ExtendedReason);
    // These are compared as signed 64 bit integers, so FloatKey must not be applied to them.
    case TFloatType::ftComp:
    case TFloatType::ftCurr:
        return {&CompareSigned<int64_t>, nullptr};
    }
    return Refused(Info, NoOrderReason);
}

// Static arrays and records whose bytes are their value compare as bytes.
TChoice ChooseLayout(PTypeInfo Info, int64_t Size) {
    std::u16string reason = KTType::RawLayoutReason(Info);
    if (reason.empty())
        return {&CompareBytes, nullptr};
    if (Info->Kind == tkArray)
        return Refused(Info, reason); // arrays are never walked
    // The new comparer does not look at its fields yet. That lets a record holding a dynamic array
    // of itself be chosen without endless recursion.
    return {nullptr, TRecordComparer::New(Info, Size, std::move(reason))};
}

} // namespace

// ---- Comparer classes -------------------------------------------------------------------------

int32_t TRefusedComparer::Compare(const TUntyped&, const TUntyped&) const {
    RaiseRefusal(FTypeName, FReason);
}

int32_t TRecordComparer::Compare(const TUntyped& Left, const TUntyped& Right) const {
    const auto* left = static_cast<const uint8_t*>(AddressOf(Left));
    const auto* right = static_cast<const uint8_t*>(AddressOf(Right));
    // The first field that differs decides, and later fields are not read. An empty plan makes all
    // values equal.
    for (const TFieldComparer& field : Plan()) {
        const int32_t r =
            field.Comparer->Compare(AsUntyped(left + field.Offset), AsUntyped(right + field.Offset));
        if (r != 0)
            return r;
    }
    return 0;
}

const std::vector<TRecordComparer::TFieldComparer>& TRecordComparer::Plan() const {
    // Pairs with the release store below: a thread that sees true also sees the finished FPlan and
    // can read it without the lock.
    if (FPlanned.load(std::memory_order_acquire))
        return FPlan;
    // Releases the lock in its destructor, so it is also freed when BuildPlan raises.
    struct TWriteScope {
        TRWLock& Lock;
        explicit TWriteScope(TRWLock& L) : Lock(L) { Lock.BeginWrite(); }
        ~TWriteScope() { Lock.EndWrite(); }
    } scope(FLock);
    // Checked again because another thread may have finished the plan while this one waited. The
    // lock already gives the ordering, so a relaxed load is enough.
    if (!FPlanned.load(std::memory_order_relaxed)) {
        FPlan = BuildPlan(); // a failed walk leaves the comparer unplanned, to try again
        FPlanned.store(true, std::memory_order_release);
    }
    return FPlan;
}

std::vector<TRecordComparer::TFieldComparer> TRecordComparer::BuildPlan() const {
    const TKTRttiFields fields = KTType::GetFields(FInfo, nullptr, true);
    const std::u16string typeName = KTType::QualifiedTypeName(FInfo);
    // An empty plan would make all values tie, so a record that has bytes but lists no fields is
    // refused. Nothing is stored, so each later comparison raises again.
    if (fields->empty() && FSize > 0)
        RaiseRefusal(typeName, FReason);
    std::vector<TFieldComparer> plan;
    plan.reserve(fields->size());
    for (const TKTRttiField& field : *fields) {
        std::shared_ptr<IUntypedComparer> comparer;
        // An unreadable field gets a refusing comparer instead of failing the whole plan, so
        // earlier fields can still decide. With an integer field before an interface field, 1
        // against 2 gives -1, while 1 against 1 goes on to the interface and raises.
        if (!field.Info)
            comparer = TRefusedComparer::New(
                typeName, Format(u"has field %s whose type carries no RTTI, so the walk cannot read it.",
                                 {field.Name}));
        else if (field.Info->Kind == tkInterface)
            comparer = TRefusedComparer::New(
                typeName,
                Format(u"has interface field %s, which orders by reference where a record field is read "
                       u"as a value.",
                       {field.Name}));
        else
            comparer = KTComparer::ForType(field.Info, field.Size);
        // Keeps the order of the field list, which sets the priority of the fields.
        plan.push_back({field.Offset, std::move(comparer)});
    }
    return plan;
}

// ---- KTComparer -------------------------------------------------------------------------------

namespace KTComparerDetail {

// The comparer constructors call this, so a missing argument shows when a chain is built and not
// in the middle of a sort.
void CheckAssigned(bool Assigned, std::u16string_view Method, std::u16string_view Arg) {
    if (!Assigned)
        RaiseInvalidArgument(Method, Arg, u"nil");
}

TChoice Choose(PTypeInfo Info, int64_t Size) {
    if (!Info)
        throw TraceRaise(EKTException(u"KTComparer.ForType needs a type"));
    if (Info == TypeInfo<TFilePath>())
        return {nullptr, TPathComparer<TUntyped>::New()};
    // Must come before the switch on Kind: ordered as plain ordinals, two true values with
    // different bits would not tie.
    if (KTType::IsBoolType(Info))
        return {&CompareBoolean, nullptr};
    switch (Info->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkWChar:
        return {OrdinalFunction(Size, IsSignedOrdType(Info->OrdType)), nullptr};
    case tkInt64:
        // For 64 bit integers the sign comes from GetOrd64Type, not from OrdType.
        return {OrdinalFunction(Size, KTType::GetOrd64Type(Info) == TOrd64Type::otSQuad), nullptr};
    case tkFloat:
        return ChooseFloat(Info, Size);
    case tkSet:
        // A total order over the stored bits; it does not express which set contains the other.
        return {&CompareBytes, nullptr};
    case tkClass:
    case tkInterface:
    case tkClassRef:
    case tkPointer:
    case tkProcedure:
        return {&CompareAddress, nullptr};
    case tkVariant:
        return {&CompareVariant, nullptr};
    case tkArray:
    case tkRecord:
    case tkMRecord:
        return ChooseLayout(Info, Size);
    case tkDynArray:
        // TDynArrayComparer calls both operations without checking them, so a type lacking either
        // is refused here.
        if (!Info->Ops.Length || !Info->Ops.Data)
            return Refused(Info, NoOrderReason);
        return {nullptr, std::make_shared<TDynArrayComparer>(Info)};
    case tkUString:
        return {nullptr, TStringComparer<TUntyped>::New(TStrFold::None, TStrOrder::Lexical)};
    default:
        // Unknown types, and std::function (tkMethod): a copy of a function object holds other
        // bytes than its original, so no order of its bytes would be stable.
        return Refused(Info, NoOrderReason);
    }
}

} // namespace KTComparerDetail

namespace KTComparer {

std::shared_ptr<IUntypedComparer> ForType(PTypeInfo Info, int64_t Size) {
    KTComparerDetail::TChoice choice = KTComparerDetail::Choose(Info, Size);
    // Raw takes precedence. The size is bound into the comparer, because the compare functions
    // receive only addresses.
    if (choice.Raw)
        return TRawComparer<TUntyped>::New(choice.Raw, Size);
    return std::move(choice.Comparer);
}

// Makes a new comparer on each call, unlike the typed ForType, which shares one per type.
std::shared_ptr<IComparerChain<std::u16string>> ForStrings(TStrFold Fold) {
    return TStringComparer<std::u16string>::New(Fold, TStrOrder::Lexical);
}

std::shared_ptr<IComparerChain<std::u16string>> ForNaturalStrings(TStrFold Fold) {
    return TStringComparer<std::u16string>::New(Fold, TStrOrder::Natural);
}

} // namespace KTComparer

// ---- Sort checks ------------------------------------------------------------------------------

namespace KTSortDetail {

void CheckRange(std::u16string_view Routine, int64_t Length, int32_t Index, int32_t Count) {
    // Widened before adding, so Index 2147483647 with Count 1 gives 2147483648 and fails instead
    // of wrapping. An empty range exactly at the end, Index = Length with Count 0, passes.
    if (Index >= 0 && Count >= 0 && static_cast<int64_t>(Index) + Count <= Length)
        return;
    throw TraceRaise(EKTException(
        Format(u"%s: %d elements from %d lie outside an array of %d", {Routine, Count, Index, Length})));
}

void RaiseNoComparer() {
    throw TraceRaise(EKTException(u"KTSort.Items needs a comparer"));
}

// KTSort::Ordinals calls this only for two elements or more, so a shorter range of an unsupported
// type does not raise. The answer becomes the bias that flips the sign bit there: as signed bytes,
// -1 (FF) turns into 7F and 1 into 81, which then order correctly as unsigned values.
bool OrdinalIsSigned(PTypeInfo Info, int64_t Size) {
    constexpr std::u16string_view notOrdinal = u"KTSort.Ordinals needs an ordinal type, and %s is not one";
    if (!Info)
        throw TraceRaise(EKTException(Format(notOrdinal, {u"a type with no RTTI"})));
    const std::u16string name = KTType::QualifiedTypeName(Info);
    if (KTType::IsBoolType(Info))
        throw TraceRaise(
            EKTException(Format(u"KTSort.Ordinals does not order boolean types, and %s is one", {name})));
    bool isSigned = false;
    switch (Info->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkWChar:
        isSigned = IsSignedOrdType(Info->OrdType);
        break;
    case tkInt64:
        isSigned = KTType::GetOrd64Type(Info) == TOrd64Type::otSQuad;
        break;
    default:
        throw TraceRaise(EKTException(Format(notOrdinal, {name})));
    }
    // KTSort::Ordinals has a sorting body for just these sizes. Without this raise, another size
    // would return with the range unsorted and no error.
    if (Size != 1 && Size != 2 && Size != 4 && Size != 8)
        throw TraceRaise(
            EKTException(Format(u"KTSort.Ordinals cannot order %s, a %d byte ordinal", {name, Size})));
    return isSigned;
}

} // namespace KTSortDetail
