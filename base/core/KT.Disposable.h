#pragma once
// Interfaces and disposal.
//
// An interface is an abstract class deriving virtually from IInterface, held as
// std::shared_ptr and freed with its last reference. TDisposable gives objects an explicit,
// idempotent release step (DoDispose) that runs exactly once before the most-derived object is
// destroyed: either through Dispose or, when nobody called it, when the last reference goes.
// Create TDisposable objects through KT::MakeShared or KT::MakeUnique, whose deleter guarantees
// that step.
#include <memory>
#include <utility>

class IInterface {
public:
    virtual ~IInterface() = default;
};

class IDisposable : public virtual IInterface {
public:
    virtual void Dispose() = 0;
};

class TDisposable : public virtual IDisposable, public std::enable_shared_from_this<TDisposable> {
public:
    // Runs DoDispose once; the object counts as disposed afterwards even when DoDispose raised.
    void Dispose() override;
    bool Disposed() const noexcept { return FDisposed; }

    // This object as a shared pointer of its own type or of an interface it implements.
    template <class T>
    std::shared_ptr<T> SharedThis() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

protected:
    TDisposable() = default;
    ~TDisposable() override;
    TDisposable(const TDisposable&) = delete;
    TDisposable& operator=(const TDisposable&) = delete;

    // Release work: stop threads, drop references, close handles.
    virtual void DoDispose() {}

private:
    bool FDisposed = false;
    friend struct TDisposableDeleter;
};

// Runs the disposal step when it has not run yet, then deletes. Never throws: a failing
// disposal is logged.
struct TDisposableDeleter {
    void operator()(TDisposable* Obj) const noexcept;
};

namespace KT {

template <class T, class... A>
std::shared_ptr<T> MakeShared(A&&... Args) {
    return std::shared_ptr<T>(new T(std::forward<A>(Args)...), TDisposableDeleter{});
}

template <class T>
using TDisposableUPtr = std::unique_ptr<T, TDisposableDeleter>;

template <class T, class... A>
TDisposableUPtr<T> MakeUnique(A&&... Args) {
    return TDisposableUPtr<T>(new T(std::forward<A>(Args)...));
}

} // namespace KT
