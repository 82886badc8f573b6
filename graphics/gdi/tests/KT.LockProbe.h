#pragma once
// Whether another thread can take a lock right now: a lock level left held fails it.
#include "base/synchronization/KT.Sync.h"

#include <future>

inline bool LockFreeOnAnotherThread(TMonitorLock& Lock) {
    return std::async(std::launch::async,
                      [&] {
                          if (!Lock.TryEnter())
                              return false;
                          Lock.Leave();
                          return true;
                      })
        .get();
}
