#include "base/core/KT.Disposable.h"

#include "base/core/KT.Exceptions.h"

#include <exception>

void TDisposable::Dispose() {
    if (FDisposed)
        return;
    struct TMarkDisposed {
        bool& Flag;
        ~TMarkDisposed() { Flag = true; }
    } mark{FDisposed};
    DoDispose();
}

TDisposable::~TDisposable() {
    // Only the factories' deleter can run the most-derived DoDispose; reaching here without it
    // means an object was made some other way and its release work was skipped. A constructor
    // that throws also lands here, while unwinding: that is not a misuse.
    if (std::uncaught_exceptions() == 0)
        CheckOrReport(FDisposed, u"TDisposable.Destroy", u"destroyed without its disposal step", {});
}

void TDisposableDeleter::operator()(TDisposable* Obj) const noexcept {
    if (!Obj)
        return;
    if (!Obj->FDisposed) {
        try {
            Obj->Dispose();
        } catch (...) {
            LogCurrentError(u"TDisposable.Destroy", u"disposal failed");
        }
    }
    delete Obj;
}
