#pragma once
// The data context: one database as one process uses it, shared by every data source of that
// database. It orders their reads and writes with a reader/writer lock, keeps idle connections
// in a small pool, and publishes every write event of the database through its write subjects.
//
// Lock rules: any number of reader threads or one writer thread; the writer may take the write
// lock again and take read locks without waiting; a thread that already reads may read again
// without waiting, also while a writer waits; a thread that holds only read locks is refused the
// write lock at once (EContextException), since waiting would deadlock it. Waits on the main
// thread serve its request queue in short slices, so that a writer which hands work to the main
// thread while holding the lock (main-thread observers of write events) can finish.
//
//   auto context = NewDataContext(adapter, config);
//   context->BeforeWrite();  ...  context->AfterWrite();
#include "base/synchronization/KT.Sync.h"
#include "base/threading/KT.Subject.h"
#include "data/core/KT.DataAdapter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One published notice: the changed rows of one table of one database, of one kind of change.
struct TWriteEvent {
    std::shared_ptr<IInterface> Source; // the data source whose writes these were
    std::u16string SourceName;
    std::u16string EntityName;
    std::vector<int64_t> Ids;
    int32_t RowsAffected = 0;
};

// A write event with the kind of change that selects its subject.
struct TWriteEventGroup {
    TWriteOp Op = TWriteOp::Insert;
    TWriteEvent Event;
};

// The events of items sorted as IWriteEventBuffer::Extract sorts them: one per run of items with
// equal Op, SourceName and EntityName, in order, with the ids in item order.
std::vector<TWriteEventGroup> GroupWriteEvents(const std::shared_ptr<IInterface>& Source,
                                               const std::vector<TWriteEventItem>& Items);

class EContextException : public EDataLibException {
public:
    using EDataLibException::EDataLibException;
    // Method ": " Text.
    EContextException(std::u16string_view Method, std::u16string_view Text);
    KT_EXCEPTION_CLASS_NAME(EContextException)
};

// A lock time-out expired; nothing is held afterwards.
class EContextTimeout : public EContextException {
public:
    using EContextException::EContextException;
    KT_EXCEPTION_CLASS_NAME(EContextTimeout)
};

class IDataContext : public virtual IInterface {
public:
    virtual std::shared_ptr<IDataAdapter> GetAdapter() = 0;
    virtual std::shared_ptr<IDataConfig> GetConfig() = 0;
    // The driver's features, asked each time.
    virtual TAdapterFeatureSet GetFeatures() = 0;
    virtual int32_t GetPooledConnectionCount() = 0;
    // Empty when notifications are off in the configuration or unsupported by the driver.
    virtual std::shared_ptr<ISubject<TWriteEvent>> GetWriteSubject(TWriteOp Kind) = 0;

    // The four lock steps do nothing without the Locking option. BeforeRead and BeforeWrite raise
    // EContextTimeout when the configuration's lock time-out expires.
    virtual void BeforeRead() = 0;
    virtual void AfterRead() = 0;
    virtual void BeforeWrite() = 0;
    // Releases one level; raises EInternalException on a thread that does not hold the lock.
    virtual void AfterWrite() = 0;
    // True when the calling thread holds the write lock, or without the Locking option.
    virtual bool InWrite() = 0;

    // A pooled connection (Existed) or a new one from the driver, whose result passes unchanged.
    virtual TDataOpenResult TryAcquireConnection(const std::shared_ptr<IWriteEventBuffer>& Events,
                                                 std::shared_ptr<IDataConnection>& Conn) = 0;
    // Keeps a connection that resets itself, while the pool has room; otherwise lets it go.
    virtual void ReleaseConnection(const std::shared_ptr<IDataConnection>& Value) = 0;
    // Drops every idle connection.
    virtual void PurgeConnections() = 0;
    // Delivers Event synchronously through the subject of Op; nothing when there is none.
    virtual void NotifyWriteEvent(TWriteOp Op, const TWriteEvent& Event) = 0;
};

class TDataContext : public TDisposable, public IDataContext, public IInspectable {
public:
    static constexpr int32_t PoolCapacity = 4;
    static constexpr int32_t WriteSubjectCapacity = 1024;
    // How often a lock wait on the main thread serves the main-thread queue.
    static constexpr int32_t MainThreadSliceMS = 10;

    // The monotonic millisecond clock of pool ages; GetTickCount64 unless a test gives its own.
    using TTickSource = std::function<uint64_t()>;

    TDataContext(std::shared_ptr<IDataAdapter> Adapter, std::shared_ptr<IDataConfig> Config,
                 TTickSource Clock = nullptr);

    std::shared_ptr<IDataAdapter> GetAdapter() override { return FAdapter; }
    std::shared_ptr<IDataConfig> GetConfig() override { return FConfig; }
    TAdapterFeatureSet GetFeatures() override { return FAdapter->GetFeatures(); }
    int32_t GetPooledConnectionCount() override;
    std::shared_ptr<ISubject<TWriteEvent>> GetWriteSubject(TWriteOp Kind) override;

    void BeforeRead() override;
    void AfterRead() override;
    void BeforeWrite() override;
    void AfterWrite() override;
    bool InWrite() override;

    TDataOpenResult TryAcquireConnection(const std::shared_ptr<IWriteEventBuffer>& Events,
                                         std::shared_ptr<IDataConnection>& Conn) override;
    void ReleaseConnection(const std::shared_ptr<IDataConnection>& Value) override;
    void PurgeConnections() override;
    void NotifyWriteEvent(TWriteOp Op, const TWriteEvent& Event) override;

    void InspectProps(IInspectWriter& Writer) const override;

protected:
    void DoDispose() override;

private:
    struct TPooledConnection {
        std::shared_ptr<IPoolableConnection> Conn;
        uint64_t CreatedAt = 0;  // the connection's own creation tick
        uint64_t ReturnedAt = 0; // tick when it was given back
    };
    using TDropped = std::vector<std::shared_ptr<IPoolableConnection>>;

    bool Locking() const { return FOpts.Contains(TContextOption::Locking); }
    // Under FPoolLock: moves the expired entries to Dropped, keeping the order of the others.
    void PrunePool(TDropped& Dropped);
    bool IsExpired(const TPooledConnection& Entry, uint64_t Now) const;
    // Under FPoolLock: the most recently returned connection that accepts Events, if any.
    std::shared_ptr<IDataConnection> TakePooled(const std::shared_ptr<IWriteEventBuffer>& Events,
                                                TDropped& Dropped);

    const std::shared_ptr<IDataAdapter> FAdapter;
    const std::shared_ptr<IDataConfig> FConfig;
    const TContextOptionSet FOpts;
    TRWLock FLock;
    std::array<std::shared_ptr<ISubjectNotifier<TWriteEvent>>, 3> FNotifiers; // by TWriteOp
    const int32_t FTimeoutMS;
    std::array<TPooledConnection, PoolCapacity> FPool; // a stack: the last returned is taken first
    int32_t FPoolCount = 0;
    mutable std::mutex FPoolLock; // guards FPool and FPoolCount
    const int32_t FPoolMaxLifetimeMS;
    const int32_t FPoolMinSize;
    const int32_t FPoolTimeoutMS;
    const TTickSource FClock;
    const uint64_t FId; // tells this context apart in the per-thread read counts
};

std::shared_ptr<IDataContext> NewDataContext(std::shared_ptr<IDataAdapter> Adapter,
                                             std::shared_ptr<IDataConfig> Config);
