#include "data/models/CR.PresentationDefs.h"

#include "base/core/KT.Exceptions.h"

namespace {

constexpr int32_t LastMediaOrdinal = 5;
constexpr int32_t LastPresentationOrdinal = 17;
constexpr int MediaSetBits = 8;
constexpr int PresentationSetBits = 18;

// Stored values, not ordinals: the member is found through the mapping itself.
template <class E, class Helper>
bool TryFromFixedIndexOf(int32_t Value, int32_t LastOrdinal, E& Kind) {
    for (int32_t ordinal = 0; ordinal <= LastOrdinal; ++ordinal)
        if (Helper::FixedIndex(static_cast<E>(ordinal)) == Value) {
            Kind = static_cast<E>(ordinal);
            return true;
        }
    return false;
}

template <class E, class Helper>
std::vector<int32_t> FixedIndexesOf(TFlags<E> Kinds, int Bits) {
    std::vector<int32_t> result;
    for (int i = 0; i < Bits; ++i)
        if (Kinds.Mask() & (uint64_t{1} << i))
            result.push_back(Helper::FixedIndex(static_cast<E>(i)));
    return result;
}

} // namespace

// ---- TMediaKind --------------------------------------------------------------------------------

int32_t TMediaKindHelper::FixedIndex(TMediaKind Kind) {
    switch (Kind) {
    case TMediaKind::None:
        return 0;
    case TMediaKind::Video:
        return 1;
    case TMediaKind::Image:
        return 2;
    case TMediaKind::Feed:
        return 3;
    case TMediaKind::DVD:
        return 4;
    case TMediaKind::Audio:
        return 5;
    }
    RaiseUnhandledCase(u"TMediaKind.FixedIndex", Kind);
}

bool TMediaKindHelper::TryFromFixedIndex(int32_t Value, TMediaKind& Kind) {
    return TryFromFixedIndexOf<TMediaKind, TMediaKindHelper>(Value, LastMediaOrdinal, Kind);
}

TMediaKind TMediaKindHelper::FromFixedIndex(int32_t Value) {
    TMediaKind kind;
    if (!TryFromFixedIndex(Value, kind))
        RaiseUnhandledCase(u"TMediaKind.FromFixedIndex", Value);
    return kind;
}

int32_t TMediaKindHelper::OrdinalFixedIndex(int32_t Ordinal) {
    if (Ordinal < 0 || Ordinal > LastMediaOrdinal)
        return -1;
    return FixedIndex(static_cast<TMediaKind>(Ordinal));
}

std::vector<int32_t> TMediaKindSetHelper::FixedIndexes(TMediaKindSet Kinds) {
    return FixedIndexesOf<TMediaKind, TMediaKindHelper>(Kinds, MediaSetBits);
}

// ---- TPresentationKind -------------------------------------------------------------------------

int32_t TPresentationKindHelper::FixedIndex(TPresentationKind Kind) {
    using K = TPresentationKind;
    switch (Kind) {
    case K::None:
        return 0;
    case K::Video:
        return 1;
    case K::Image:
        return 2;
    case K::Feed:
        return 3;
    case K::DVD:
        return 4;
    case K::Audio:
        return 5;
    case K::Song:
        return 6;
    case K::Scripture:
        return 7;
    case K::Presentation:
        return 8;
    case K::Web:
        return 9;
    case K::PowerPoint:
        return 10;
    case K::Theme:
        return 11;
    case K::PresentationTheme:
        return 12;
    case K::SongTheme:
        return 13;
    case K::ScriptureTheme:
        return 14;
    case K::FoldBack:
        return 15;
    case K::Nursery:
        return 16;
    case K::Message:
        return 17;
    }
    RaiseUnhandledCase(u"TPresentationKind.FixedIndex", Kind);
}

bool TPresentationKindHelper::TryFromFixedIndex(int32_t Value, TPresentationKind& Kind) {
    return TryFromFixedIndexOf<TPresentationKind, TPresentationKindHelper>(Value, LastPresentationOrdinal,
                                                                           Kind);
}

int32_t TPresentationKindHelper::OrdinalFixedIndex(int32_t Ordinal) {
    if (Ordinal < 0 || Ordinal > LastPresentationOrdinal)
        return -1;
    return FixedIndex(static_cast<TPresentationKind>(Ordinal));
}

std::vector<int32_t> TPresentationKindSetHelper::FixedIndexes(TPresentationKindSet Kinds) {
    return FixedIndexesOf<TPresentationKind, TPresentationKindHelper>(Kinds, PresentationSetBits);
}
