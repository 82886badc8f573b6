#pragma once
// Serves base's main-thread queue from Qt's event loop: a notifier on the queue's event
// descriptor runs CheckSynchronize whenever work is pending, and a timer wakes the loop when a
// delayed request falls due, so queued work and Qt's events interleave in arrival order.
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

class TktMainLoopBinding {
public:
    // Call on the main thread once the application exists; serving stops when this goes.
    TktMainLoopBinding();
    ~TktMainLoopBinding();
    TktMainLoopBinding(const TktMainLoopBinding&) = delete;
    TktMainLoopBinding& operator=(const TktMainLoopBinding&) = delete;

private:
    void Serve();
    void ArmDueTimer();

    std::unique_ptr<QSocketNotifier> FNotifier;
    std::unique_ptr<QTimer> FDueTimer;
};
