/*
 * Takes one level off the lock depth: from 2 it answers false, from 1 true.
 */
#include "ui/kit/KT.PaintLock.h"

#include "base/core/KT.Log.h"

bool TktPaintLock::UnLock() noexcept {
    if (FCount <= 0) {
        KTLog::ErrorFmt(u"TktForm.UnLockPaint", u"Internal error: unlock without a lock (count %d)",
                        {FCount});
        FCount = 0;
        return false;
    }
    return --FCount == 0;
}
