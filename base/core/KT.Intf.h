#pragma once
// Guarded interface casts, lock-free publication of a shared interface, and TLazy, an interface
// value built on first read.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.Exceptions.h"

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

namespace KTIntf {

// The target interface is checked by the compiler, so no run-time identity check is needed.

// Dest becomes Src as I, or nullptr when Src is null or does not implement I.
template <class I, class S>
bool TryCast(const std::shared_ptr<S>& Src, std::shared_ptr<I>& Dest) {
    static_assert(std::is_polymorphic_v<I>, "TryCast targets an interface");
    Dest = std::dynamic_pointer_cast<I>(Src); // assigned last: Src may be Dest
    return Dest != nullptr;
}

// Whether Src is non-null and implements I; no reference is taken.
template <class I, class S>
bool Supports(const std::shared_ptr<S>& Src) noexcept {
    static_assert(std::is_polymorphic_v<I>, "Supports tests for an interface");
    return dynamic_cast<const I*>(Src.get()) != nullptr;
}

// The object form: an uncounted I* into Obj (nullptr when Obj is null or does not implement I).
// The object's lifetime is never touched, whether or not anything owns it.
template <class I, class S>
bool TryCast(S* Obj, I*& Dest) noexcept {
    static_assert(std::is_polymorphic_v<I>, "TryCast targets an interface");
    Dest = dynamic_cast<I*>(Obj);
    return Dest != nullptr;
}

template <class I, class S>
bool Supports(const S* Obj) noexcept {
    static_assert(std::is_polymorphic_v<I>, "Supports tests for an interface");
    return dynamic_cast<const I*>(Obj) != nullptr;
}

} // namespace KTIntf

// A slot that takes one shared value once and keeps it until the slot is destroyed. Reading is a
// single acquire load of a pointer to a heap box that never changes after publication, so readers
// need no lock and no reference count to look at it.
template <class I>
class TIntfSlot {
public:
    constexpr TIntfSlot() noexcept = default;
    ~TIntfSlot() { delete FBox.load(std::memory_order_acquire); }
    TIntfSlot(const TIntfSlot&) = delete;
    TIntfSlot& operator=(const TIntfSlot&) = delete;

    // The published value, or nullptr; valid for the life of the slot.
    const std::shared_ptr<I>* Peek() const noexcept { return FBox.load(std::memory_order_acquire); }
    std::shared_ptr<I> Load() const {
        const auto* box = Peek();
        return box ? *box : nullptr;
    }
    bool Empty() const noexcept { return Peek() == nullptr; }

    // Stores Value when the slot is empty; answers whether this call stored it. For nullptr only
    // tests that the slot is empty.
    bool Publish(const std::shared_ptr<I>& Value) {
        if (!Value)
            return Empty();
        if (!Empty())
            return false;
        auto box = std::make_unique<std::shared_ptr<I>>(Value);
        std::shared_ptr<I>* expected = nullptr;
        if (!FBox.compare_exchange_strong(expected, box.get(), std::memory_order_acq_rel,
                                          std::memory_order_acquire))
            return false; // another thread won; our box and its reference go
        box.release();
        return true;
    }

private:
    std::atomic<std::shared_ptr<I>*> FBox{nullptr};
};

// Publishes Value into an empty slot with one compare-and-exchange; answers whether this call
// stored it (a loser's reference is dropped). For nullptr only tests that the slot is empty.
template <class I>
bool InterlockedPublishIntf(const std::shared_ptr<I>& Value, TIntfSlot<I>& Slot) {
    return Slot.Publish(Value);
}

// The same for a slot that may later be cleared or swapped (its reads take a lock inside the
// standard library, so TIntfSlot is the choice for hot reads).
template <class I>
bool InterlockedPublishIntf(const std::shared_ptr<I>& Value, std::atomic<std::shared_ptr<I>>& Slot) {
    if (!Value)
        return Slot.load() == nullptr;
    if (Slot.load() != nullptr)
        return false;
    std::shared_ptr<I> expected;
    return Slot.compare_exchange_strong(expected, Value);
}

// An interface value built by a factory on first read and shared by every reader afterwards.
// A default-constructed TLazy is unarmed; Init arms it once. Overlapping first reads may each run
// the factory, but only the first published value survives and every reader gets it.
template <class I>
class TLazy {
public:
    using TFactory = std::function<std::shared_ptr<I>()>;

    constexpr TLazy() noexcept = default;
    TLazy(const TLazy&) = delete;
    TLazy& operator=(const TLazy&) = delete;

    // An empty factory leaves the value unarmed.
    void Init(TFactory Factory) {
        auto boxed = Factory ? std::make_shared<const TFactory>(std::move(Factory)) : nullptr;
        if (!InterlockedPublishIntf(boxed, FFactory))
            throw TraceRaise(EKTException(u"TLazy<I>.Init: already armed"));
    }

    // The built value; nullptr when the factory answered nullptr (a later read tries again).
    std::shared_ptr<I> Value() const {
        if (const auto* built = FValue.Peek())
            return *built;
        return Build();
    }
    operator std::shared_ptr<I>() const { return Value(); }

private:
    std::shared_ptr<I> Build() const {
        const auto* factory = FFactory.Peek();
        if (!factory)
            throw TraceRaise(EKTException(u"TLazy<I>.Value: Init was never called"));
        std::shared_ptr<I> made = (**factory)();
        if (!made) {
            ReportAndFree(EInternalException(u"TLazy.Build", u"the factory returned nil"));
            return nullptr;
        }
        InterlockedPublishIntf(made, FValue);
        return *FValue.Peek();
    }

    TIntfSlot<const TFactory> FFactory;
    mutable TIntfSlot<I> FValue;
};
