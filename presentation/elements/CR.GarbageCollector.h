#pragma once
// The collector of retired render data: data whose last painter left may still be drawn by a
// render thread that took their texture a moment earlier, and freeing them can take time, so they
// are freed one after the other on the collector's own thread ("GarbageCollector"), in the order
// they were handed over. One collector is installed per process (app/startup).
//
// A render thread marks itself (TRenderPathScope): nothing it hands over is ever freed on it. An
// ordinary caller meeting a full queue frees its object in place. When the collector ends it frees
// everything still queued before its thread stops.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class TktGarbageCollector {
public:
    static constexpr int32_t QueueCapacity = 250;

    // Starts the thread.
    TktGarbageCollector();
    // Frees every object still queued, on the collector's thread, then ends it.
    ~TktGarbageCollector();
    TktGarbageCollector(const TktGarbageCollector&) = delete;
    TktGarbageCollector& operator=(const TktGarbageCollector&) = delete;

    // Hands the caller's reference to the installed collector; without one (tests, shutdown) it is
    // released here.
    static void Delete(std::shared_ptr<void> aObject);
    // Queues the object. A full queue refuses an ordinary caller, who then releases the object
    // itself; a render path's object is queued beyond the bound (and counted).
    void Add(std::shared_ptr<void> aObject);

    // Objects a render path queued past the bound.
    int64_t OverflowCount() const;
    // Objects freed on the collector's thread so far.
    int64_t FreedCount() const;
    // Waits up to TimeOutMS until the queue is empty and nothing is being freed; true when it is.
    bool WaitIdle(int32_t TimeOutMS);

    // Marks the calling thread as a render path for the scope (nests).
    class TRenderPathScope {
    public:
        TRenderPathScope() noexcept;
        ~TRenderPathScope();
        TRenderPathScope(const TRenderPathScope&) = delete;
        TRenderPathScope& operator=(const TRenderPathScope&) = delete;
    };
    static bool OnRenderPath() noexcept;

private:
    void Execute();

    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<std::shared_ptr<void>> FQueue;
    bool FStopping = false;
    bool FBusy = false;
    int64_t FOverflowCount = 0;
    int64_t FFreedCount = 0;
    std::thread FThread;
};

// The record the text auto-size pass keeps for each text element of one normalisation group.
class TktSlideElement;
class TktAutoSizeElementItem {
public:
    explicit TktAutoSizeElementItem(TktSlideElement* AElement) : Element(AElement) {}
    TktSlideElement* Element;
    bool Changed = false;
    double SavScaleFactor = 0;
};
