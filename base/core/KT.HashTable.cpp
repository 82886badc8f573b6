#include "base/core/KT.HashTable.h"

#include <limits>
#include <stdexcept>

namespace {

constexpr int64_t InitialCapacity = 8;

// The control group of a disposed table: all empty, never written, since a table in this state
// has no elements and no growth left, so its next insertion rehashes into a new array first.
alignas(8) uint8_t DisposedGroup[KTSwiss::GroupWidth] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr int64_t MaxGrowth(int64_t Capacity) noexcept {
    return Capacity * 7 / 8;
}

} // namespace

namespace KTHashTableDetail {

void RaiseRangeError() {
    throw TraceRaise(ERangeError());
}

int32_t CheckedCount(int64_t Count) {
    if (Count > std::numeric_limits<int32_t>::max())
        RaiseRangeError();
    return static_cast<int32_t>(Count);
}

} // namespace KTHashTableDetail

TSwissTable::TSwissTable()
    : FCtrl(NewControl(InitialCapacity)), FGrowth(MaxGrowth(InitialCapacity)), FGroupMask(0),
      FCapacity(InitialCapacity), FCount(0) {}

TSwissTable::~TSwissTable() {
    FreeControl(FCtrl);
}

int32_t TSwissTable::GetCount() const {
    return KTHashTableDetail::CheckedCount(FCount);
}

uint8_t TSwissTable::ControlByte(int64_t Slot) const {
    if (Slot < 0 || Slot >= FCapacity)
        KTHashTableDetail::RaiseRangeError();
    return FCtrl[Slot];
}

void TSwissTable::InspectProps(IInspectWriter& Writer) const {
    Writer.Prop(u"Count", FCount);
}

void TSwissTable::EraseSlot(int64_t Slot) {
    if (Slot < 0 || Slot >= FCapacity || (FCtrl[Slot] & 0x80) != 0)
        KTHashTableDetail::RaiseRangeError();
    --FCount;
    // A lookup stops at the first group with an empty slot, so in such a group (or when there is
    // only one group) the slot may become empty; otherwise probes must still pass through it.
    if (FGroupMask == 0 ||
        KTSwiss::MatchEmpty(GroupWord(static_cast<uint64_t>(Slot) / KTSwiss::GroupWidth)) != 0) {
        FCtrl[Slot] = KTSwiss::CtrlEmpty;
        ++FGrowth;
    } else {
        FCtrl[Slot] = KTSwiss::CtrlDeleted;
    }
}

void TSwissTable::Rehash() {
    const TRehashState state{FCtrl, FCapacity};
    const int64_t oldGrowth = FGrowth;
    const int64_t oldGroupMask = FGroupMask;

    const int64_t capacity = FCount > FCapacity / 2 ? FCapacity * 2 : FCapacity;
    uint8_t* ctrl = NewControl(capacity);
    FCtrl = ctrl;
    FCapacity = capacity;
    FGroupMask = capacity / KTSwiss::GroupWidth - 1;
    FGrowth = MaxGrowth(capacity) - FCount;
    try {
        RehashElements(state);
    } catch (...) {
        delete[] ctrl;
        FCtrl = const_cast<uint8_t*>(state.OldCtrl);
        FCapacity = state.OldCapacity;
        FGroupMask = oldGroupMask;
        FGrowth = oldGrowth;
        throw;
    }
    FreeControl(const_cast<uint8_t*>(state.OldCtrl));
}

void TSwissTable::ResetControl() noexcept {
    if (FCtrl != DisposedGroup)
        std::memset(FCtrl, KTSwiss::CtrlEmpty, static_cast<size_t>(FCapacity));
    FCount = 0;
    FGrowth = FCtrl != DisposedGroup ? MaxGrowth(FCapacity) : 0;
}

void TSwissTable::ReleaseControl() noexcept {
    FreeControl(FCtrl);
    FCtrl = DisposedGroup;
    FCapacity = KTSwiss::GroupWidth;
    FGroupMask = 0;
    FGrowth = 0;
    FCount = 0;
}

uint8_t* TSwissTable::NewControl(int64_t Capacity) {
    auto* ctrl = new uint8_t[static_cast<size_t>(Capacity)];
    std::memset(ctrl, KTSwiss::CtrlEmpty, static_cast<size_t>(Capacity));
    return ctrl;
}

void TSwissTable::FreeControl(uint8_t* Ctrl) noexcept {
    if (Ctrl != DisposedGroup)
        delete[] Ctrl;
}
