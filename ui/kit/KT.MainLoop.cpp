#include "ui/kit/KT.MainLoop.h"

#include "base/synchronization/KT.EventObj.h"
#include "base/threading/KT.MainThread.h"

TktMainLoopBinding::TktMainLoopBinding()
    : FNotifier(std::make_unique<QSocketNotifier>(GlobalSyncEvent()->GetHandle(), QSocketNotifier::Read)),
      FDueTimer(std::make_unique<QTimer>()) {
    FDueTimer->setSingleShot(true);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { Serve(); });
    QObject::connect(FDueTimer.get(), &QTimer::timeout, [this] { Serve(); });
    Serve(); // what was queued before the loop ran
}

TktMainLoopBinding::~TktMainLoopBinding() = default;

void TktMainLoopBinding::Serve() {
    // Reset before running: a request that arrives during the run sets the event again.
    TThread::ResetSyncEvent();
    CheckSynchronize(0);
    ArmDueTimer();
}

void TktMainLoopBinding::ArmDueTimer() {
    const int32_t due = TThread::NextDueDelay();
    if (due < 0)
        FDueTimer->stop();
    else
        FDueTimer->start(due);
}
