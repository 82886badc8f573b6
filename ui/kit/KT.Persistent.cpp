/*
 * Folds changes inside an update bracket into one OnChange call, and lets borders announce only
 * when a value differs.
 */
#include "ui/kit/KT.Persistent.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.SysUtils.h"

void TktPersistent::EndUpdate() {
    if (FLockCount <= 0)
        throw TraceRaise(EInvalidOperation(u"LockCount < 0"));
    if (--FLockCount == 0 && FWantChange)
        Changed();
}

void TktPersistent::Changed() {
    if (!OnChange)
        return;
    if (FLockCount > 0) {
        FWantChange = true;
        return;
    }
    // Cleared before the call, so that a listener opening its own bracket does not announce the
    // same change again.
    FWantChange = false;
    OnChange(*this);
}

void TktCustomBorders::Set(int32_t& Field, int32_t Value) {
    if (Field == Value)
        return;
    Field = Value;
    Changed();
}

void TktCustomBorders::Assign(const TktCustomBorders& Source) {
    if (FBorders == Source.FBorders)
        return;
    FBorders = Source.FBorders;
    Changed();
}
