#include "KT.Disposable.h"

#include "KT.Exceptions.h"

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
    // means an object was made some other way and its release work was skipped.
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
