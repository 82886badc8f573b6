#pragma once
// Ordering for the whole library: the comparer family (IComparerChain, KTComparer), the one sort
// algorithm (KTSort) and the searches over sorted ranges (KTSearch).
//
// Comparers. Every comparer made here is an IComparerChain<T>: ThenBy and Reversed wrap it in new
// comparers and leave it unchanged. KTComparer::ForType<T>() is the natural order of a type,
// chosen from its type information: numbers numerically (floats in IEEE order with -0 before +0,
// NaNs at both ends by their sign), strings by code unit, paths as TFilePath's = compares them,
// records without gaps or managed fields by their bytes, other registered records field by field.
// A type that cannot be ordered gets a comparer that raises on its first use; the few C++ types
// that can never be ordered (long double, std::function, objects by value, unions, member
// pointers) are refused at compile time instead.
//
// Untyped comparers. A type known only from its type information is compared through
// IComparerChain<TUntyped>, whose Compare receives the two values' addresses (AsUntyped).
//
//   KTComparer::ByKey<TRow, int32_t>([](const TRow& R) { return R.Id; })
//       ->ThenBy(KTComparer::ByKey<TRow, std::u16string>([](const TRow& R) { return R.Name; },
//                                                        KTComparer::ForStrings(TStrFold::Unicode)))
//
// Sorting. One algorithm, an introspective quicksort with pattern detection: median-of-three
// pivots (a median of three medians from 50 elements), partial insertion sort of ranges whose
// pivot sample is already in order, a left partition that splits off runs equal to an enclosing
// pivot, heap sort once the budget of unbalanced partitions is spent, insertion sort below 25
// elements. It is not stable. Elements move with their move operations; a comparison that raises
// leaves every element in the array exactly once.
//
// A sort takes an IComparer (one virtual call per comparison) or a comparison known at compile
// time: a less-than predicate returning bool, or a three-way function returning an integer.
//
//   KTSort::Items(Rows, [](const TRow& A, const TRow& B) { return A.Id < B.Id; });
//   KTSort::Items(Names, 0, Count, KTComparer::ForNaturalStrings(TStrFold::Unicode));
//   int32_t at = KTSearch::LowerBound(Ids, 42);
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.FilePath.h"
#include "base/core/KT.Intf.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.TypInfo.h"
#include "base/core/KT.Types.h"
#include "base/synchronization/KT.Sync.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

enum class TStrOrder : uint8_t { Lexical, Natural };
KT_ENUM_INFO("KT.Sort", TStrOrder, Lexical, Natural)

enum class TktSortOrder : uint8_t { soAscending, soDescending };
KT_ENUM_INFO("KT.Sort", TktSortOrder, soAscending, soDescending)

// ---- Untyped values ---------------------------------------------------------------------------

// A value whose type is known only at run time. Never defined: an untyped comparer receives
// references that stand for the values' addresses.
struct TUntyped;

inline const TUntyped& AsUntyped(const void* Value) noexcept {
    return *static_cast<const TUntyped*>(Value);
}
inline const void* AddressOf(const TUntyped& Value) noexcept {
    return &Value;
}

// ---- Interfaces -------------------------------------------------------------------------------

// A comparer that builds chains: both operations return new comparers around this one.
template <class T>
class IComparerChain : public IComparer<T> {
public:
    // Consults Next only where this comparer finds a tie.
    virtual std::shared_ptr<IComparerChain<T>> ThenBy(std::shared_ptr<IComparer<T>> Next) const = 0;
    // The opposite order; results are -1, 0 or 1.
    virtual std::shared_ptr<IComparerChain<T>> Reversed() const = 0;
};

using IUntypedComparer = IComparerChain<TUntyped>;

// Parameter types that take their element type from another argument (so that a comparer chain
// or a literal converts on the way in).
template <class T>
using TComparerArg = std::type_identity_t<std::shared_ptr<IComparer<T>>>;
template <class T>
using TValueArg = std::type_identity_t<T>;

// Compares two values at the given addresses; all functions of this unit answer -1, 0 or 1,
// except the Boolean one (a difference of 0 and 1).
using TRawCompare = int32_t (*)(const void* Left, const void* Right, int64_t Size);

namespace KTComparerDetail {
// Raises EInvalidArgumentException for a missing argument (nil).
void CheckAssigned(bool Assigned, std::u16string_view Method, std::u16string_view Arg);

// A value read as the type the comparer knows it to be (untyped values through their address).
template <class V, class T>
const V& ValueAs(const T& Value) noexcept {
    if constexpr (std::is_same_v<T, TUntyped>)
        return *static_cast<const V*>(AddressOf(Value));
    else
        return Value;
}
template <class T>
const void* AddressOfValue(const T& Value) noexcept {
    if constexpr (std::is_same_v<T, TUntyped>)
        return AddressOf(Value);
    else
        return static_cast<const void*>(std::addressof(Value));
}
} // namespace KTComparerDetail

// ---- The comparer classes ---------------------------------------------------------------------

// Comparers are immutable and shared freely; create them through their New functions (ThenBy and
// Reversed need the object to be owned by a shared_ptr).
template <class T>
class TComparerBase : public IComparerChain<T>, public std::enable_shared_from_this<TComparerBase<T>> {
public:
    std::shared_ptr<IComparerChain<T>> ThenBy(std::shared_ptr<IComparer<T>> Next) const override;
    std::shared_ptr<IComparerChain<T>> Reversed() const override;

protected:
    std::shared_ptr<IComparer<T>> Self() const {
        return std::const_pointer_cast<TComparerBase>(this->shared_from_this());
    }
};

template <class T>
class TReversedComparer final : public TComparerBase<T> {
public:
    explicit TReversedComparer(std::shared_ptr<IComparer<T>> Inner) : FInner(std::move(Inner)) {
        KTComparerDetail::CheckAssigned(FInner != nullptr, u"TReversedComparer.Create", u"Inner");
    }
    static std::shared_ptr<IComparerChain<T>> New(std::shared_ptr<IComparer<T>> Inner) {
        return std::make_shared<TReversedComparer>(std::move(Inner));
    }
    int32_t Compare(const T& Left, const T& Right) const override {
        const int32_t r = FInner->Compare(Left, Right);
        return r < 0 ? 1 : r > 0 ? -1 : 0;
    }

private:
    std::shared_ptr<IComparer<T>> FInner;
};

template <class T>
class TThenComparer final : public TComparerBase<T> {
public:
    TThenComparer(std::shared_ptr<IComparer<T>> First, std::shared_ptr<IComparer<T>> Second)
        : FFirst(std::move(First)), FSecond(std::move(Second)) {
        KTComparerDetail::CheckAssigned(FFirst != nullptr, u"TThenComparer.Create", u"First");
        KTComparerDetail::CheckAssigned(FSecond != nullptr, u"TThenComparer.Create", u"Second");
    }
    static std::shared_ptr<IComparerChain<T>> New(std::shared_ptr<IComparer<T>> First,
                                                  std::shared_ptr<IComparer<T>> Second) {
        return std::make_shared<TThenComparer>(std::move(First), std::move(Second));
    }
    int32_t Compare(const T& Left, const T& Right) const override {
        const int32_t r = FFirst->Compare(Left, Right);
        return r != 0 ? r : FSecond->Compare(Left, Right);
    }

private:
    std::shared_ptr<IComparer<T>> FFirst;
    std::shared_ptr<IComparer<T>> FSecond;
};

// Strings by KTStr::Compare (Lexical) or KTStr::CompareNatural (Natural) under a fold.
template <class T = std::u16string>
class TStringComparer final : public TComparerBase<T> {
    static_assert(std::is_same_v<T, std::u16string> || std::is_same_v<T, TUntyped>,
                  "TStringComparer compares std::u16string values");

public:
    TStringComparer(TStrFold Fold, TStrOrder Order) : FFold(Fold), FOrder(Order) {}
    static std::shared_ptr<IComparerChain<T>> New(TStrFold Fold, TStrOrder Order) {
        return std::make_shared<TStringComparer>(Fold, Order);
    }
    int32_t Compare(const T& Left, const T& Right) const override {
        const auto& left = KTComparerDetail::ValueAs<std::u16string>(Left);
        const auto& right = KTComparerDetail::ValueAs<std::u16string>(Right);
        switch (FOrder) {
        case TStrOrder::Lexical:
            return KTStr::Compare(left, right, FFold);
        case TStrOrder::Natural:
            return KTStr::CompareNatural(left, right, FFold);
        }
        RaiseUnhandledCase(u"TStringComparer.Compare", FOrder);
    }
    TStrFold Fold() const noexcept { return FFold; }
    TStrOrder Order() const noexcept { return FOrder; }

private:
    TStrFold FFold;
    TStrOrder FOrder;
};

// Paths in the order that agrees with TFilePath's =: the host fold over each text without one
// trailing delimiter (a root keeps its delimiter).
template <class T = TFilePath>
class TPathComparer final : public TComparerBase<T> {
    static_assert(std::is_same_v<T, TFilePath> || std::is_same_v<T, TUntyped>,
                  "TPathComparer compares TFilePath values");

public:
    static std::shared_ptr<IComparerChain<T>> New() { return std::make_shared<TPathComparer>(); }
    int32_t Compare(const T& Left, const T& Right) const override {
        return ComparePath(KTComparerDetail::ValueAs<TFilePath>(Left).Text(),
                           KTComparerDetail::ValueAs<TFilePath>(Right).Text(), HostPathFold);
    }
};

// A plain compare function over the values' bytes, with the value size.
template <class T>
class TRawComparer final : public TComparerBase<T> {
public:
    TRawComparer(TRawCompare Compare, int64_t Size) : FCompare(Compare), FSize(Size) {
        KTComparerDetail::CheckAssigned(FCompare != nullptr, u"TRawComparer.Create", u"Compare");
    }
    static std::shared_ptr<IComparerChain<T>> New(TRawCompare Compare, int64_t Size) {
        return std::make_shared<TRawComparer>(Compare, Size);
    }
    int32_t Compare(const T& Left, const T& Right) const override {
        return FCompare(KTComparerDetail::AddressOfValue(Left), KTComparerDetail::AddressOfValue(Right),
                        FSize);
    }

private:
    TRawCompare FCompare;
    int64_t FSize;
};

// The comparer of a type that cannot be ordered: every comparison raises ENotSupportedException
// "KTComparer.ForType: operation not supported - <TypeName> <Reason>".
class TRefusedComparer final : public TComparerBase<TUntyped> {
public:
    TRefusedComparer(std::u16string TypeName, std::u16string Reason)
        : FTypeName(std::move(TypeName)), FReason(std::move(Reason)) {}
    static std::shared_ptr<IUntypedComparer> New(std::u16string TypeName, std::u16string Reason) {
        return std::make_shared<TRefusedComparer>(std::move(TypeName), std::move(Reason));
    }
    int32_t Compare(const TUntyped& Left, const TUntyped& Right) const override;

private:
    std::u16string FTypeName;
    std::u16string FReason;
};

// Records walked field by field in the order their type information lists the fields. The walk
// is planned on the first comparison (so refusals of fields surface only then) and kept.
class TRecordComparer final : public TComparerBase<TUntyped> {
public:
    struct TFieldComparer {
        int32_t Offset = 0;
        std::shared_ptr<IUntypedComparer> Comparer;
    };

    // Reason: why the record's bytes are not its value; raised when the type lists no fields.
    TRecordComparer(PTypeInfo Info, int64_t Size, std::u16string Reason)
        : FInfo(Info), FReason(std::move(Reason)), FSize(Size) {}
    static std::shared_ptr<IUntypedComparer> New(PTypeInfo Info, int64_t Size, std::u16string Reason) {
        return std::make_shared<TRecordComparer>(Info, Size, std::move(Reason));
    }
    int32_t Compare(const TUntyped& Left, const TUntyped& Right) const override;

private:
    const std::vector<TFieldComparer>& Plan() const;
    std::vector<TFieldComparer> BuildPlan() const;

    PTypeInfo FInfo;
    mutable TRWLock FLock; // serialises planning; the plan never changes once published
    mutable std::vector<TFieldComparer> FPlan;
    mutable std::atomic<bool> FPlanned{false};
    std::u16string FReason;
    int64_t FSize;
};

// Orders items by a key taken from each: the key of Left, then of Right, compared by Inner.
template <class TItem, class TKey>
class TKeyComparer final : public TComparerBase<TItem> {
public:
    using TKeySelector = std::function<TKey(const TItem&)>;

    TKeyComparer(TKeySelector Extract, std::shared_ptr<IComparer<TKey>> Inner)
        : FExtract(std::move(Extract)), FInner(std::move(Inner)) {
        KTComparerDetail::CheckAssigned(static_cast<bool>(FExtract), u"TKeyComparer.Create", u"Extract");
        KTComparerDetail::CheckAssigned(FInner != nullptr, u"TKeyComparer.Create", u"Inner");
    }
    static std::shared_ptr<IComparerChain<TItem>> New(TKeySelector Extract,
                                                      std::shared_ptr<IComparer<TKey>> Inner) {
        return std::make_shared<TKeyComparer>(std::move(Extract), std::move(Inner));
    }
    int32_t Compare(const TItem& Left, const TItem& Right) const override {
        const TKey left = FExtract(Left);
        const TKey right = FExtract(Right);
        return FInner->Compare(left, right);
    }

private:
    TKeySelector FExtract;
    std::shared_ptr<IComparer<TKey>> FInner;
};

// A comparison function as a comparer.
template <class T>
class TFuncComparer final : public TComparerBase<T> {
public:
    using TComparison = std::function<int32_t(const T& Left, const T& Right)>;

    explicit TFuncComparer(TComparison Comparison) : FComparison(std::move(Comparison)) {
        KTComparerDetail::CheckAssigned(static_cast<bool>(FComparison), u"TFuncComparer.Create",
                                        u"Comparison");
    }
    static std::shared_ptr<IComparerChain<T>> New(TComparison Comparison) {
        return std::make_shared<TFuncComparer>(std::move(Comparison));
    }
    int32_t Compare(const T& Left, const T& Right) const override { return FComparison(Left, Right); }

private:
    TComparison FComparison;
};

// A typed face over an untyped comparer: hands it the values' addresses.
template <class T>
class TUntypedComparerAdapter final : public TComparerBase<T> {
public:
    explicit TUntypedComparerAdapter(std::shared_ptr<IUntypedComparer> Inner) : FInner(std::move(Inner)) {
        KTComparerDetail::CheckAssigned(FInner != nullptr, u"TUntypedComparerAdapter.Create", u"Inner");
    }
    static std::shared_ptr<IComparerChain<T>> New(std::shared_ptr<IUntypedComparer> Inner) {
        return std::make_shared<TUntypedComparerAdapter>(std::move(Inner));
    }
    int32_t Compare(const T& Left, const T& Right) const override {
        return FInner->Compare(AsUntyped(std::addressof(Left)), AsUntyped(std::addressof(Right)));
    }
    const std::shared_ptr<IUntypedComparer>& Inner() const noexcept { return FInner; }

private:
    std::shared_ptr<IUntypedComparer> FInner;
};

template <class T>
std::shared_ptr<IComparerChain<T>> TComparerBase<T>::ThenBy(std::shared_ptr<IComparer<T>> Next) const {
    return TThenComparer<T>::New(Self(), std::move(Next));
}

template <class T>
std::shared_ptr<IComparerChain<T>> TComparerBase<T>::Reversed() const {
    return TReversedComparer<T>::New(Self());
}

// ---- KTComparer -------------------------------------------------------------------------------

namespace KTComparerDetail {

// What the type information selects: a plain function over the value's bytes, or a comparer.
struct TChoice {
    TRawCompare Raw = nullptr;
    std::shared_ptr<IUntypedComparer> Comparer;
};
TChoice Choose(PTypeInfo Info, int64_t Size);

template <class T>
struct TIsStdFunction : std::false_type {};
template <class S>
struct TIsStdFunction<std::function<S>> : std::true_type {};

// Types whose values C++ can never order: their comparers are refused when compiled.
template <class T>
inline constexpr bool
    HasNoOrder = std::is_union_v<T> || std::is_member_pointer_v<T> ||
                 (std::is_class_v<T> && std::is_polymorphic_v<T>) || TIsStdFunction<T>::value ||
                 (std::is_enum_v<T> && sizeof(T) > 4);

template <class T>
std::shared_ptr<IComparerChain<T>> BuildForType() {
    if constexpr (std::is_same_v<T, TFilePath>) {
        return TPathComparer<TFilePath>::New();
    } else if constexpr (std::is_same_v<T, std::u16string>) {
        return TStringComparer<std::u16string>::New(TStrFold::None, TStrOrder::Lexical);
    } else {
        TChoice choice = Choose(TypeInfo<T>(), static_cast<int64_t>(sizeof(T)));
        if (choice.Raw)
            return TRawComparer<T>::New(choice.Raw, static_cast<int64_t>(sizeof(T)));
        return TUntypedComparerAdapter<T>::New(std::move(choice.Comparer));
    }
}

} // namespace KTComparerDetail

namespace KTComparer {

// The comparer of a type known from its type information; Size is the size of one value. Raises
// EKTException for nil Info ("KTComparer.ForType needs a type") and for an ordinal of a size other
// than 1, 2, 4 or 8; every other type gets a comparer, which may raise when it is first used.
std::shared_ptr<IUntypedComparer> ForType(PTypeInfo Info, int64_t Size);

// The natural order of T, made once per type and shared.
template <class T>
std::shared_ptr<IComparerChain<std::remove_cv_t<T>>> ForType() {
    using U = std::remove_cv_t<T>;
    static_assert(!std::is_same_v<U, long double>,
                  "KTComparer::ForType: long double is a 10 byte Extended, which has no comparison body "
                  "here. Order it as a double, or name a comparator.");
    static_assert(!KTComparerDetail::HasNoOrder<U>,
                  "KTComparer::ForType: this type has no order Core can supply for it - name a comparator, "
                  "or order by a key with KTComparer::ByKey.");
    // Never destroyed, so late users during process exit still find it.
    static TIntfSlot<IComparerChain<U>>& slot = *new TIntfSlot<IComparerChain<U>>;
    if (const auto* made = slot.Peek())
        return *made;
    slot.Publish(KTComparerDetail::BuildForType<U>());
    return slot.Load();
}

std::shared_ptr<IComparerChain<std::u16string>> ForStrings(TStrFold Fold);
std::shared_ptr<IComparerChain<std::u16string>> ForNaturalStrings(TStrFold Fold);

// Orders items by a key; Inner orders the keys (the key type's natural order when omitted).
template <class TItem, class TKey>
std::shared_ptr<IComparerChain<TItem>> ByKey(typename TKeyComparer<TItem, TKey>::TKeySelector Extract,
                                             std::shared_ptr<IComparer<TKey>> Inner) {
    return TKeyComparer<TItem, TKey>::New(std::move(Extract), std::move(Inner));
}
template <class TItem, class TKey>
std::shared_ptr<IComparerChain<TItem>> ByKey(typename TKeyComparer<TItem, TKey>::TKeySelector Extract) {
    return TKeyComparer<TItem, TKey>::New(std::move(Extract), ForType<TKey>());
}

} // namespace KTComparer

// ---- The sort algorithm -----------------------------------------------------------------------

// A compile-time comparison of two T: a less-than predicate, or a three-way function whose
// negative result means "orders before".
template <class F, class T>
concept CLessThan = std::same_as < std::invoke_result_t<F&, const T&, const T&>,
bool > ;
template <class F, class T>
concept CThreeWay = std::integral<std::invoke_result_t<F&, const T&, const T&>> && !CLessThan<F, T>;
template <class F, class T>
concept CSortCompare = CLessThan<F, T> || CThreeWay<F, T>;

namespace KTSortDetail {

// Ranges of at most this many elements are insertion-sorted.
inline constexpr int64_t InsertionSortLimit = 24;
// From this size on the pivot is the median of three medians of three.
inline constexpr int64_t MedianOfMediansLimit = 50;
// The partial insertion sort gives up when it has to move this many elements.
inline constexpr int32_t PartialInsertionMoves = 5;

// floor(log2 N): how many partitions that move elements one path of ranges may go through before
// heap sort takes over.
constexpr int32_t Budget(int64_t N) noexcept {
    int32_t budget = 0;
    for (; N > 1; N >>= 1)
        ++budget;
    return budget;
}

template <class T, class F>
auto MakeLess(F& Compare) {
    if constexpr (CLessThan<F, T>)
        return [&Compare](const T& A, const T& B) -> bool { return Compare(A, B); };
    else
        return [&Compare](const T& A, const T& B) -> bool { return Compare(A, B) < 0; };
}

// An element taken out of the array for an insertion step. The gap it leaves travels down as
// elements shift into it; the element goes back into the gap when the step ends, also when a
// comparison raises, so nothing is lost or duplicated.
template <class T>
class THeld {
public:
    explicit THeld(T* Slot) : FValue(std::move(*Slot)), FGap(Slot) {}
    ~THeld() { *FGap = std::move(FValue); }
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;

    const T& Value() const noexcept { return FValue; }
    T* Gap() const noexcept { return FGap; }
    // The element before the gap moves up into it.
    void ShiftDown() {
        *FGap = std::move(FGap[-1]);
        --FGap;
    }

private:
    T FValue;
    T* FGap;
};

template <class T>
inline void SwapAt(T* P, int64_t I, int64_t J) {
    using std::swap;
    swap(P[I], P[J]);
}

template <class T, class Less>
void InsertionSort(T* P, int64_t N, Less& L) {
    for (int64_t i = 1; i < N; ++i) {
        if (!L(P[i], P[i - 1]))
            continue;
        THeld<T> held(P + i);
        do
            held.ShiftDown();
        while (held.Gap() != P && L(held.Value(), held.Gap()[-1]));
    }
}

// Insertion sort that gives up at the fifth element it has to move; True when the range is sorted.
template <class T, class Less>
bool PartialInsertionSort(T* P, int64_t N, Less& L) {
    int32_t moved = 0;
    for (int64_t i = 1; i < N; ++i) {
        if (!L(P[i], P[i - 1]))
            continue;
        {
            THeld<T> held(P + i);
            do
                held.ShiftDown();
            while (held.Gap() != P && L(held.Value(), held.Gap()[-1]));
        }
        if (++moved == PartialInsertionMoves)
            return false;
    }
    return true;
}

template <class T, class Less>
inline bool Sort2(T* P, int64_t I, int64_t J, Less& L) {
    if (!L(P[J], P[I]))
        return false;
    SwapAt(P, I, J);
    return true;
}

template <class T, class Less>
inline int32_t Sort3(T* P, int64_t I, int64_t J, int64_t K, Less& L) {
    return int32_t{Sort2(P, I, J, L)} + int32_t{Sort2(P, J, K, L)} + int32_t{Sort2(P, I, J, L)};
}

// Orders the samples and answers the pivot's index; LooksSorted when no sample had to move.
template <class T, class Less>
int64_t ChoosePivot(T* P, int64_t N, Less& L, bool& LooksSorted) {
    const int64_t a = N / 4;
    const int64_t b = N / 2;
    const int64_t c = N - N / 4;
    if (N < 8) {
        LooksSorted = true;
        return b;
    }
    int32_t swaps = 0;
    if (N >= MedianOfMediansLimit) {
        swaps += Sort3(P, a - 1, a, a + 1, L);
        swaps += Sort3(P, b - 1, b, b + 1, L);
        swaps += Sort3(P, c - 1, c, c + 1, L);
    }
    swaps += Sort3(P, a, b, c, L);
    LooksSorted = swaps == 0;
    return b;
}

// Small values that copy as bytes are partitioned in blocks: the comparisons of a block only
// record which elements lie on the wrong side (no branch depends on them), then the recorded
// elements are swapped in pairs. The k-th element from the left that belongs right is swapped
// with the k-th element from the right that belongs left, exactly the pairs the scanning loops
// swap, so both ways give the same arrangement.
template <class T>
inline constexpr bool PartitionsInBlocks = std::is_trivially_copyable_v<T> && sizeof(T) <= 16;
inline constexpr int64_t PartitionBlock = 64;

// The scanning partition from I and J on: [1, I) holds smaller elements, [J, N) the others.
// Answers where the two sides meet.
template <class T, class Less>
int64_t ScanPartition(T* P, int64_t I, int64_t J, const T& Pivot, Less& L) {
    while (I < J && L(P[I], Pivot))
        ++I;
    while (J > I && !L(P[J - 1], Pivot))
        --J;
    while (I < J) {
        SwapAt(P, I, J - 1);
        --J;
        ++I;
        while (I < J && L(P[I], Pivot))
            ++I;
        while (J > I && !L(P[J - 1], Pivot))
            --J;
    }
    return I;
}

// The same by blocks on the unknown part [First, Last).
template <class T, class Less>
int64_t BlockPartition(T* P, int64_t First, int64_t Last, const T& Pivot, Less& L) {
    // Wrong-side elements recorded but not swapped yet: on the left at BaseL + OffL[StartL...],
    // on the right at BaseR - 1 - OffR[StartR...]; one of the two lists is always empty at the top.
    uint8_t offL[PartitionBlock];
    uint8_t offR[PartitionBlock];
    int64_t baseL = First, baseR = Last;
    int64_t numL = 0, numR = 0, startL = 0, startR = 0;
    while (First < Last) {
        if (numL == 0) {
            const int64_t n = std::min(numR == 0 ? (Last - First) / 2 : Last - First, PartitionBlock);
            baseL = First;
            startL = 0;
            for (int64_t k = 0; k < n; ++k) {
                offL[numL] = static_cast<uint8_t>(k);
                numL += !L(P[First + k], Pivot);
            }
            First += n;
        }
        if (numR == 0) {
            const int64_t n = std::min(Last - First, PartitionBlock);
            baseR = Last;
            startR = 0;
            for (int64_t k = 0; k < n; ++k) {
                offR[numR] = static_cast<uint8_t>(k);
                numR += L(P[Last - 1 - k], Pivot);
            }
            Last -= n;
        }
        const int64_t pairs = std::min(numL, numR);
        for (int64_t k = 0; k < pairs; ++k)
            SwapAt(P, baseL + offL[startL + k], baseR - 1 - offR[startR + k]);
        numL -= pairs;
        numR -= pairs;
        startL += pairs;
        startR += pairs;
    }
    // Recorded elements without a partner: the scanning loops go on from the first of them.
    if (numL > 0)
        return ScanPartition(P, baseL + offL[startL], Last, Pivot, L);
    if (numR > 0)
        return ScanPartition(P, First, baseR - offR[startR], Pivot, L);
    return First;
}

// Elements less than the pivot (at S) before it, the others after it; answers the pivot's final
// index. AlreadyPartitioned when no element had to be swapped.
template <bool Blocks, class T, class Less>
int64_t PartitionRight(T* P, int64_t N, int64_t S, Less& L, bool& AlreadyPartitioned) {
    SwapAt(P, 0, S);
    const T& pivot = P[0];
    int64_t i = 1;
    int64_t j = N;
    while (i < j && L(P[i], pivot))
        ++i;
    while (j > i && !L(P[j - 1], pivot))
        --j;
    AlreadyPartitioned = i >= j;
    if (i < j) {
        SwapAt(P, i, j - 1);
        i = Blocks ? BlockPartition(P, i + 1, j - 1, pivot, L) : ScanPartition(P, i + 1, j - 1, pivot, L);
    }
    if (i - 1 != 0)
        SwapAt(P, 0, i - 1);
    return i - 1;
}

// Elements not greater than the pivot (at S) to the front, the pivot first; answers their number.
template <class T, class Less>
int64_t PartitionLeft(T* P, int64_t N, int64_t S, Less& L) {
    SwapAt(P, 0, S);
    const T& pivot = P[0];
    int64_t i = 1;
    int64_t j = N;
    for (;;) {
        while (i < j && !L(pivot, P[i]))
            ++i;
        while (i < j && L(pivot, P[j - 1]))
            --j;
        if (i >= j)
            return i;
        SwapAt(P, i, j - 1);
        --j;
        ++i;
    }
}

template <class T, class Less>
void SiftDown(T* P, int64_t E, int64_t Last, Less& L) {
    for (int64_t c = 2 * E + 1; c <= Last; c = 2 * E + 1) {
        if (c < Last && L(P[c], P[c + 1]))
            ++c;
        if (!L(P[E], P[c]))
            return;
        SwapAt(P, E, c);
        E = c;
    }
}

template <class T, class Less>
void HeapSort(T* P, int64_t N, Less& L) {
    for (int64_t e = N / 2 - 1; e >= 0; --e)
        SiftDown(P, e, N - 1, L);
    for (int64_t i = N - 1; i > 0;) {
        SwapAt(P, 0, i);
        --i;
        SiftDown(P, 0, i, L);
    }
}

// Pred, when set, is the pivot of an enclosing range: not greater than any element of this one.
template <bool Blocks, class T, class Less>
void SortLoop(T* P, int64_t N, int32_t Budget, const T* Pred, Less& L) {
    while (N > InsertionSortLimit) {
        if (Budget == 0) {
            HeapSort(P, N, L);
            return;
        }
        bool looksSorted = false;
        const int64_t s = ChoosePivot(P, N, L, looksSorted);
        if (looksSorted && PartialInsertionSort(P, N, L))
            return;
        if (Pred && !L(*Pred, P[s])) {
            // The pivot equals the predecessor: its run of equals needs no further sorting.
            const int64_t k = PartitionLeft(P, N, s, L);
            P += k;
            N -= k;
            continue;
        }
        bool alreadyPartitioned = false;
        const int64_t k = PartitionRight<Blocks>(P, N, s, L, alreadyPartitioned);
        if (!alreadyPartitioned)
            --Budget;
        const T* pivot = P + k;
        const int64_t right = N - k - 1;
        if (k < right) {
            SortLoop<Blocks>(P, k, Budget, Pred, L);
            P += k + 1;
            N = right;
            Pred = pivot;
        } else {
            SortLoop<Blocks>(P + k + 1, right, Budget, pivot, L);
            N = k;
        }
    }
    InsertionSort(P, N, L);
}

template <class T, class Less>
void Sort(T* P, int64_t N, Less L) {
    if (N < 2)
        return;
    SortLoop<PartitionsInBlocks<T>>(P, N, Budget(N), static_cast<const T*>(nullptr), L);
}

template <class T>
void Reverse(T* P, int64_t N) {
    std::reverse(P, P + N);
}

// ---- Checks and messages ----------------------------------------------------------------------

// Raises "Routine: Count elements from Index lie outside an array of Length".
void CheckRange(std::u16string_view Routine, int64_t Length, int32_t Index, int32_t Count);
[[noreturn]] void RaiseNoComparer();
// Whether KTSort::Ordinals orders the type as signed; raises for other types and sizes.
bool OrdinalIsSigned(PTypeInfo Info, int64_t Size);

template <class R>
using TElementOf = std::remove_cvref_t<std::ranges::range_reference_t<R>>;

template <class U>
using TUnsignedOfSize = std::conditional_t<
    sizeof(U) == 1, uint8_t,
    std::conditional_t<sizeof(U) == 2, uint16_t, std::conditional_t<sizeof(U) == 4, uint32_t, uint64_t>>>;

// IEEE bits mapped so that unsigned order is the float order: negative values have all bits
// inverted, others get the sign bit set.
template <class U>
constexpr U FloatKey(U Bits) noexcept {
    constexpr U sign = U{1} << (sizeof(U) * 8 - 1);
    return (Bits & sign) ? static_cast<U>(~Bits) : static_cast<U>(Bits | sign);
}

template <class T>
void SortOrdinals(T* P, int64_t N, bool Signed, bool Descending) {
    using U = TUnsignedOfSize<T>;
    const U bias = Signed ? static_cast<U>(U{1} << (sizeof(U) * 8 - 1)) : U{0};
    Sort(P, N, [bias](const T& A, const T& B) {
        return static_cast<U>(std::bit_cast<U>(A) ^ bias) < static_cast<U>(std::bit_cast<U>(B) ^ bias);
    });
    if (Descending)
        Reverse(P, N);
}

template <class T, class U>
void SortFloats(T* P, int64_t N, bool Descending) {
    if (N < 2)
        return;
    Sort(P, N, [](const T& A, const T& B) {
        return FloatKey(std::bit_cast<U>(A)) < FloatKey(std::bit_cast<U>(B));
    });
    if (Descending)
        Reverse(P, N);
}

template <class T>
inline constexpr bool IsNativeOrdinal = (std::is_integral_v<T> && !std::is_same_v<T, bool>) ||
                                        (std::is_enum_v<T> && sizeof(T) <= 4);

template <class T>
struct TIsDaysValue : std::false_type {};
template <int Tag>
struct TIsDaysValue<TDaysValue<Tag>> : std::true_type {};

// ---- Searches ---------------------------------------------------------------------------------

// The first position whose element is not less than (Upper: greater than) the value; Compare is
// called as Compare(element, value).
template <class T, class C>
int64_t Bound(const T* P, int64_t N, C& Compare, bool Upper) {
    int64_t lo = 0;
    int64_t hi = N;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        const auto r = Compare(P[mid]);
        if (Upper ? r <= 0 : r < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The comparer a search uses: the given one, or the element type's natural order.
template <class T>
std::shared_ptr<IComparer<T>> SearchComparer(const TComparerArg<T>& Cmp) {
    if (Cmp)
        return Cmp;
    return KTComparer::ForType<T>();
}

} // namespace KTSortDetail

// ---- KTSort -----------------------------------------------------------------------------------

// Sorts are done in place on any contiguous range (std::vector, std::array, std::span, arrays).
// Index and Count pick a part of it and are checked against its length: "KTSort.Items: <Count>
// elements from <Index> lie outside an array of <Length>".
namespace KTSort {

// Elements [0, Count) at Base by Cmp, unchecked. A nil Cmp raises "KTSort.Items needs a comparer"
// when there are two elements or more.
template <class T>
void ItemsRaw(T* Base, int64_t Count, const IComparer<T>* Cmp) {
    if (Count < 2)
        return;
    if (!Cmp)
        KTSortDetail::RaiseNoComparer();
    KTSortDetail::Sort(Base, Count, [Cmp](const T& A, const T& B) { return Cmp->Compare(A, B) < 0; });
}
template <class T>
void ItemsRaw(T* Base, int64_t Count, const TComparerArg<T>& Cmp) {
    ItemsRaw(Base, Count, Cmp.get());
}
template <class T, class F>
requires CSortCompare<F, T>
void ItemsRaw(T* Base, int64_t Count, F Compare) {
    KTSortDetail::Sort(Base, Count, KTSortDetail::MakeLess<T>(Compare));
}

template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
void Items(R&& Arr, int32_t Index, int32_t Count, const TComparerArg<T>& Cmp) {
    KTSortDetail::CheckRange(u"KTSort.Items", static_cast<int64_t>(std::ranges::size(Arr)), Index, Count);
    ItemsRaw(std::ranges::data(Arr) + Index, Count, Cmp.get());
}
template <std::ranges::contiguous_range R, class F, class T = KTSortDetail::TElementOf<R>>
requires CSortCompare<F, T>
void Items(R&& Arr, int32_t Index, int32_t Count, F Compare) {
    KTSortDetail::CheckRange(u"KTSort.Items", static_cast<int64_t>(std::ranges::size(Arr)), Index, Count);
    ItemsRaw(std::ranges::data(Arr) + Index, Count, std::move(Compare));
}
// By the element type's natural order (KTComparer::ForType).
template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
void Items(R&& Arr, int32_t Index, int32_t Count) {
    KTSortDetail::CheckRange(u"KTSort.Items", static_cast<int64_t>(std::ranges::size(Arr)), Index, Count);
    if (Count >= 2)
        ItemsRaw(std::ranges::data(Arr) + Index, Count, KTComparer::ForType<T>().get());
}

// The whole range.
template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
void Items(R&& Arr, const TComparerArg<T>& Cmp) {
    ItemsRaw(std::ranges::data(Arr), static_cast<int64_t>(std::ranges::size(Arr)), Cmp.get());
}
template <std::ranges::contiguous_range R, class F, class T = KTSortDetail::TElementOf<R>>
requires CSortCompare<F, T>
void Items(R&& Arr, F Compare) {
    ItemsRaw(std::ranges::data(Arr), static_cast<int64_t>(std::ranges::size(Arr)), std::move(Compare));
}
template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
void Items(R&& Arr) {
    if (std::ranges::size(Arr) >= 2)
        ItemsRaw(std::ranges::data(Arr), static_cast<int64_t>(std::ranges::size(Arr)),
                 KTComparer::ForType<T>().get());
}

// Integers, characters and enumerations by value, signed or unsigned as their type information
// says. Other types raise EKTException "KTSort.Ordinals needs an ordinal type, and <type> is not
// one", Booleans "KTSort.Ordinals does not order boolean types, and System.Boolean is one".
template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
void Ordinals(R&& Arr, bool Descending) {
    const auto n = static_cast<int64_t>(std::ranges::size(Arr));
    if (n < 2)
        return;
    const bool isSigned = KTSortDetail::OrdinalIsSigned(TypeInfo<T>(), static_cast<int64_t>(sizeof(T)));
    if constexpr (std::is_trivially_copyable_v<T> &&
                  (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8))
        KTSortDetail::SortOrdinals(std::ranges::data(Arr), n, isSigned, Descending);
}

// Strings by KTStr::Compare (Lexical) or KTStr::CompareNatural under Fold; descending is the
// ascending result reversed.
template <std::ranges::contiguous_range R>
requires std::same_as<KTSortDetail::TElementOf<R>, std::u16string>
void Strings(R&& Arr, TStrFold Fold, TStrOrder Order, TktSortOrder SortOrder) {
    std::u16string* p = std::ranges::data(Arr);
    const auto n = static_cast<int64_t>(std::ranges::size(Arr));
    if (n < 2)
        return;
    KTStrDetail::CheckFold(u"KTSort.Strings", Fold);
    if (Order == TStrOrder::Natural)
        KTSortDetail::Sort(p, n, [Fold](const std::u16string& A, const std::u16string& B) {
            return KTStr::CompareNatural(A, B, Fold) < 0;
        });
    else if (Fold == TStrFold::None) // code-unit order, which is also std::u16string's <
        KTSortDetail::Sort(p, n, std::less<std::u16string>());
    else
        KTSortDetail::Sort(p, n, [Fold](const std::u16string& A, const std::u16string& B) {
            return KTStr::Compare(A, B, Fold) < 0;
        });
    if (SortOrder == TktSortOrder::soDescending)
        KTSortDetail::Reverse(p, n);
}

// The whole range by its element type's natural order, on the fastest path for the type:
// ordinals by value, floats by their IEEE order (-0 before +0, NaNs at the ends by sign), strings
// by code unit, everything else through KTComparer::ForType.
template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
void Native(R&& Arr, TktSortOrder Order) {
    T* p = std::ranges::data(Arr);
    const auto n = static_cast<int64_t>(std::ranges::size(Arr));
    const bool descending = Order == TktSortOrder::soDescending;
    if constexpr (KTSortDetail::IsNativeOrdinal<T>) {
        Ordinals(Arr, descending);
    } else if constexpr (std::is_same_v<T, float>) {
        KTSortDetail::SortFloats<T, uint32_t>(p, n, descending);
    } else if constexpr (std::is_same_v<T, double> || KTSortDetail::TIsDaysValue<T>::value) {
        KTSortDetail::SortFloats<T, uint64_t>(p, n, descending);
    } else if constexpr (std::is_same_v<T, std::u16string>) {
        Strings(Arr, TStrFold::None, TStrOrder::Lexical, Order);
    } else {
        if (n < 2)
            return;
        const std::shared_ptr<IComparer<T>> cmp =
            descending ? KTComparer::ForType<T>()->Reversed() : KTComparer::ForType<T>();
        ItemsRaw(p, n, cmp.get());
    }
}

} // namespace KTSort

// ---- KTSearch ---------------------------------------------------------------------------------

// Searches over [Index, Index + Count) of a contiguous range, checked like KTSort.Items with the
// routine's own name. The comparer is called as Compare(element, value); a nil comparer stands
// for the element type's natural order. Bounds and binary searches need the range sorted by it.
// The forms with a compile-time comparison take a three-way function (element, value) -> integer,
// whose value may be of another type (a key).
namespace KTSearch {

template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
int32_t IndexOf(const R& Arr, const TValueArg<T>& Value, int32_t Index, int32_t Count,
                const TComparerArg<T>& Cmp = nullptr) {
    KTSortDetail::CheckRange(u"KTSearch.IndexOf", static_cast<int64_t>(std::ranges::size(Arr)), Index, Count);
    if (Count <= 0)
        return -1;
    const auto cmp = KTSortDetail::SearchComparer<T>(Cmp);
    const T* p = std::ranges::data(Arr) + Index;
    for (int32_t i = 0; i < Count; ++i)
        if (cmp->Compare(p[i], Value) == 0)
            return Index + i;
    return -1;
}

template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
int32_t LowerBound(const R& Arr, const TValueArg<T>& Value, int32_t Index, int32_t Count,
                   const TComparerArg<T>& Cmp = nullptr) {
    KTSortDetail::CheckRange(u"KTSearch.LowerBound", static_cast<int64_t>(std::ranges::size(Arr)), Index,
                             Count);
    if (Count <= 0)
        return Index;
    const auto cmp = KTSortDetail::SearchComparer<T>(Cmp);
    auto compare = [&](const T& E) { return cmp->Compare(E, Value); };
    return Index +
           static_cast<int32_t>(KTSortDetail::Bound(std::ranges::data(Arr) + Index, Count, compare, false));
}

template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
int32_t UpperBound(const R& Arr, const TValueArg<T>& Value, int32_t Index, int32_t Count,
                   const TComparerArg<T>& Cmp = nullptr) {
    KTSortDetail::CheckRange(u"KTSearch.UpperBound", static_cast<int64_t>(std::ranges::size(Arr)), Index,
                             Count);
    if (Count <= 0)
        return Index;
    const auto cmp = KTSortDetail::SearchComparer<T>(Cmp);
    auto compare = [&](const T& E) { return cmp->Compare(E, Value); };
    return Index +
           static_cast<int32_t>(KTSortDetail::Bound(std::ranges::data(Arr) + Index, Count, compare, true));
}

// True when an element equal to the value exists; FoundIndex is the lower bound either way.
template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
bool BinarySearch(const R& Arr, const TValueArg<T>& Value, int32_t& FoundIndex, int32_t Index, int32_t Count,
                  const TComparerArg<T>& Cmp = nullptr) {
    KTSortDetail::CheckRange(u"KTSearch.BinarySearch", static_cast<int64_t>(std::ranges::size(Arr)), Index,
                             Count);
    FoundIndex = Index;
    if (Count <= 0)
        return false;
    const auto cmp = KTSortDetail::SearchComparer<T>(Cmp);
    const T* p = std::ranges::data(Arr) + Index;
    auto compare = [&](const T& E) { return cmp->Compare(E, Value); };
    const int64_t lo = KTSortDetail::Bound(p, Count, compare, false);
    FoundIndex = Index + static_cast<int32_t>(lo);
    return lo < Count && cmp->Compare(p[lo], Value) == 0;
}

// The whole range.
template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
int32_t IndexOf(const R& Arr, const TValueArg<T>& Value, const TComparerArg<T>& Cmp = nullptr) {
    return IndexOf(Arr, Value, 0, static_cast<int32_t>(std::ranges::size(Arr)), Cmp);
}
template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
int32_t LowerBound(const R& Arr, const TValueArg<T>& Value, const TComparerArg<T>& Cmp = nullptr) {
    return LowerBound(Arr, Value, 0, static_cast<int32_t>(std::ranges::size(Arr)), Cmp);
}
template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
int32_t UpperBound(const R& Arr, const TValueArg<T>& Value, const TComparerArg<T>& Cmp = nullptr) {
    return UpperBound(Arr, Value, 0, static_cast<int32_t>(std::ranges::size(Arr)), Cmp);
}
template <std::ranges::contiguous_range R, class T = KTSortDetail::TElementOf<R>>
bool BinarySearch(const R& Arr, const TValueArg<T>& Value, int32_t& FoundIndex,
                  const TComparerArg<T>& Cmp = nullptr) {
    return BinarySearch(Arr, Value, FoundIndex, 0, static_cast<int32_t>(std::ranges::size(Arr)), Cmp);
}

// Compile-time comparisons: Compare(element, value) answers a negative number, 0 or a positive one.
template <std::ranges::contiguous_range R, class V, class F, class T = KTSortDetail::TElementOf<R>>
requires std::integral<std::invoke_result_t<F&, const T&, const V&>>
    int32_t LowerBoundBy(const R& Arr, const V& Value, F Compare) {
    auto compare = [&](const T& E) { return Compare(E, Value); };
    return static_cast<int32_t>(KTSortDetail::Bound(
        std::ranges::data(Arr), static_cast<int64_t>(std::ranges::size(Arr)), compare, false));
}
template <std::ranges::contiguous_range R, class V, class F, class T = KTSortDetail::TElementOf<R>>
requires std::integral<std::invoke_result_t<F&, const T&, const V&>>
    int32_t UpperBoundBy(const R& Arr, const V& Value, F Compare) {
    auto compare = [&](const T& E) { return Compare(E, Value); };
    return static_cast<int32_t>(KTSortDetail::Bound(
        std::ranges::data(Arr), static_cast<int64_t>(std::ranges::size(Arr)), compare, true));
}
template <std::ranges::contiguous_range R, class V, class F, class T = KTSortDetail::TElementOf<R>>
requires std::integral<std::invoke_result_t<F&, const T&, const V&>>
bool BinarySearchBy(const R& Arr, const V& Value, int32_t& FoundIndex, F Compare) {
    FoundIndex = LowerBoundBy(Arr, Value, Compare);
    return FoundIndex < static_cast<int32_t>(std::ranges::size(Arr)) &&
           Compare(std::ranges::data(Arr)[FoundIndex], Value) == 0;
}

} // namespace KTSearch
