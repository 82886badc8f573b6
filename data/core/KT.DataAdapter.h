#pragma once
// The driver contract of the data layer. A configuration names one database with the settings
// of its process-wide data context (lock, pool, notifications) and gives it an identity text,
// the key under which callers share one context per database. A driver implements the adapter
// (opens connections), the connections (run queries, transactions and savepoints) and a reader
// back end. Connections report changed rows into a write-event buffer that belongs to the data
// source using them; savepoints keep a mark into it so that a partial rollback takes back what
// that part recorded.
//
//   auto config = NewSQLiteConfig(u"songs.db");
//   config->SetLockTimeoutMS(30000).SetPoolMinSize(1);
//   std::u16string key = config->GetConnectionString(); // built once, then kept
#include "base/core/KT.Inspect.h"
#include "base/core/KT.StrBuilder.h"
#include "data/core/KT.DataDefs.h"
#include "data/core/KT.DataRow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The query objects of the query builder.
class IDataQuery;
class IReadQuery;
class IWriteQuery;
class ISelectQuery;
class IInsertQuery;
class IUpdateQuery;
class IDeleteQuery;

// Locking: the context's read/write lock is taken around reads and writes; Notifications: write
// events are collected and published; Pooling: connections given back stay for reuse.
enum class TContextOption : uint8_t { Locking, Notifications, Pooling };
KT_ENUM_INFO("KT.DataAdapter", TContextOption, Locking, Notifications, Pooling)
using TContextOptionSet = TFlags<TContextOption>;

// What a driver supports; write subjects exist only where it reports Notifications.
enum class TAdapterFeature : uint8_t { Read, Write, Transactions, Savepoints, Notifications };
KT_ENUM_INFO("KT.DataAdapter", TAdapterFeature, Read, Write, Transactions, Savepoints, Notifications)
using TAdapterFeatureSet = TFlags<TAdapterFeature>;

// A factory a driver may use for blob values; the data layer only keeps and copies it.
using TBlobFactory = std::function<std::shared_ptr<IBlob>(const void* Data, int64_t Size)>;

// ---- Configuration ----------------------------------------------------------------------------

// Time-outs: negative waits without limit, 0 tries once, positive waits at most that long. For the
// two pool limits 0 or less switches the limit off.
class IDataConfig : public virtual IInterface {
public:
    virtual std::u16string GetSourceName() const = 0;
    virtual TBlobFactory GetBlobFactory() const = 0;
    // The identity text: scheme ":" settings. Built on first use and kept; only Assign discards
    // it, so complete a configuration before asking.
    virtual std::u16string GetConnectionString() const = 0;
    virtual int32_t GetLockTimeoutMS() const = 0;
    virtual TContextOptionSet GetOptions() const = 0;
    virtual int32_t GetPoolMaxLifetimeMS() const = 0;
    virtual int32_t GetPoolMinSize() const = 0;
    virtual int32_t GetPoolTimeoutMS() const = 0;

    // Copies the settings of Source and discards the kept identity text.
    virtual void Assign(const IDataConfig& Source) = 0;
    // A configuration of the same class with the same settings.
    virtual std::shared_ptr<IDataConfig> Clone() const = 0;

    // Setters return this configuration, so that settings chain.
    virtual IDataConfig& SetBlobFactory(TBlobFactory Value) = 0;
    virtual IDataConfig& SetLockTimeoutMS(int32_t Value) = 0;
    virtual IDataConfig& SetOptions(TContextOptionSet Value) = 0;
    virtual IDataConfig& SetPoolMaxLifetimeMS(int32_t Value) = 0;
    virtual IDataConfig& SetPoolMinSize(int32_t Value) = 0;
    virtual IDataConfig& SetPoolTimeoutMS(int32_t Value) = 0;
};

// The settings every driver's configuration shares, with their defaults. Filled on one thread
// before it is shared, then only read; the lazily built identity text is guarded on its own.
class TDataConfig : public IDataConfig {
public:
    static constexpr TContextOptionSet DefaultOptions{TContextOption::Locking, TContextOption::Notifications,
                                                      TContextOption::Pooling};
    static constexpr int32_t DefaultLockTimeoutMS = -1;
    static constexpr int32_t DefaultPoolMaxLifetimeMS = 300000;
    static constexpr int32_t DefaultPoolMinSize = 0;
    static constexpr int32_t DefaultPoolTimeoutMS = 60000;

    // The driver's word that opens the identity text ("sqlite").
    virtual std::u16string GetScheme() const = 0;
    // A new configuration of the same concrete class with default settings.
    virtual std::shared_ptr<IDataConfig> CreateBlank() const = 0;

    std::u16string GetSourceName() const override { return u""; }
    TBlobFactory GetBlobFactory() const override { return FBlobFactory; }
    std::u16string GetConnectionString() const override;
    int32_t GetLockTimeoutMS() const override { return FLockTimeoutMS; }
    TContextOptionSet GetOptions() const override { return FOptions; }
    int32_t GetPoolMaxLifetimeMS() const override { return FPoolMaxLifetimeMS; }
    int32_t GetPoolMinSize() const override { return FPoolMinSize; }
    int32_t GetPoolTimeoutMS() const override { return FPoolTimeoutMS; }

    // A driver's override copies its own settings and then calls this one.
    void Assign(const IDataConfig& Source) override;
    std::shared_ptr<IDataConfig> Clone() const override;

    IDataConfig& SetBlobFactory(TBlobFactory Value) override;
    IDataConfig& SetLockTimeoutMS(int32_t Value) override;
    IDataConfig& SetOptions(TContextOptionSet Value) override;
    IDataConfig& SetPoolMaxLifetimeMS(int32_t Value) override;
    IDataConfig& SetPoolMinSize(int32_t Value) override;
    IDataConfig& SetPoolTimeoutMS(int32_t Value) override;

protected:
    // Appends "|opts=..|lock=..|poolLife=..|poolMin=..|poolTimeout=..". A driver's override
    // appends its own settings first and then calls this one.
    virtual void AppendIdentity(TStrBuilder& Builder) const;
    // "|Name=Value" in signed decimal, the form of every number in the identity text.
    static void AppendSetting(TStrBuilder& Builder, std::u16string_view Name, int64_t Value);

private:
    std::u16string BuildConnectionString() const;

    TBlobFactory FBlobFactory;
    mutable std::mutex FConnectionStringLock;
    mutable std::u16string FConnectionString;
    TContextOptionSet FOptions = DefaultOptions;
    int32_t FLockTimeoutMS = DefaultLockTimeoutMS;
    int32_t FPoolMaxLifetimeMS = DefaultPoolMaxLifetimeMS;
    int32_t FPoolMinSize = DefaultPoolMinSize;
    int32_t FPoolTimeoutMS = DefaultPoolTimeoutMS;
};

// ---- Write events and savepoints --------------------------------------------------------------

// One changed row. SourceName: the database inside the connection that holds the row (for SQLite
// the schema name: main, temp or an attached alias).
struct TWriteEventItem {
    TWriteOp Op = TWriteOp::Insert;
    std::u16string SourceName;
    std::u16string EntityName;
    int64_t Id = 0;
};

// What a connection records while it has a buffer: one Add per changed row, Clear when the
// database rolls back a whole transaction, RewindTo a savepoint's mark when it rolls back to it.
// Every operation is atomic, so a connection may add on one thread while its source extracts on
// another.
class IWriteEventBuffer : public virtual IInterface {
public:
    virtual void Add(TWriteOp Op, std::u16string_view SourceName, std::u16string_view EntityName,
                     int64_t RowId) = 0;
    virtual void Clear() = 0;
    // Takes every item out, sorted by Op (Insert, Update, Delete), then SourceName, then
    // EntityName, by character code; equal keys come out in no particular order.
    virtual std::vector<TWriteEventItem> Extract() = 0;
    // The current number of items.
    virtual int32_t Mark() = 0;
    // Drops the items from Position on; nothing when Position is not below the count.
    virtual void RewindTo(int32_t Position) = 0;
};

class TWriteEventBuffer : public IWriteEventBuffer, public IInspectable {
public:
    void Add(TWriteOp Op, std::u16string_view SourceName, std::u16string_view EntityName,
             int64_t RowId) override;
    void Clear() override;
    std::vector<TWriteEventItem> Extract() override;
    int32_t Mark() override;
    void RewindTo(int32_t Position) override;

    // "Count" and a list "Events" of the first 10 items, ending with "..." when there are more.
    void InspectProps(IInspectWriter& Writer) const override;

private:
    mutable std::mutex FLock;
    std::vector<TWriteEventItem> FEvents;
};

std::shared_ptr<IWriteEventBuffer> NewWriteEventBuffer();
// The order of Extract, made once and kept for the life of the process.
const std::shared_ptr<IComparer<TWriteEventItem>>& NewEventComparer();

class ISavepoint : public virtual IInterface {
public:
    // The savepoint's name in the database.
    virtual std::u16string GetName() const = 0;
    // The buffer's Mark when the savepoint was opened; -1 when the connection had no buffer.
    virtual int32_t GetEventMark() const = 0;
};

class TSavepoint : public ISavepoint {
public:
    TSavepoint(std::u16string Name, int32_t EventMark) : FName(std::move(Name)), FEventMark(EventMark) {}
    std::u16string GetName() const override { return FName; }
    int32_t GetEventMark() const override { return FEventMark; }

private:
    const std::u16string FName;
    const int32_t FEventMark;
};

std::shared_ptr<ISavepoint> NewSavepoint(std::u16string_view Name, int32_t EventMark);

// ---- Driver interfaces ------------------------------------------------------------------------

// The driver side of a forward reader.
class IDataReaderImpl : public virtual IInterface {
public:
    // True when there is no current row.
    virtual bool GetEOF() = 0;
    // The size of one row's value block.
    virtual int32_t GetRowSize() = 0;
    // The result's fields in column order.
    virtual TDataFields GetFields() = 0;
    virtual void Next() = 0;
    // Loads field Index of the current row into Row's cell.
    virtual void ReadValue(int32_t Index, TDataRow* Row) = 0;
    // Ends the reader; later calls do nothing.
    virtual void Close() = 0;
};

// The opaque form in which a data source hands its connection out; a caller that knows the
// driver casts it to the driver's own connection interface.
class IDataConnectionHandle : public virtual IInterface {};

// One open database connection, used by one data source at a time.
class IDataConnection : public IDataConnectionHandle {
public:
    // The outermost transaction.
    virtual void BeginTransaction() = 0;
    virtual void EndTransaction(bool Commit) = 0;
    // A savepoint inside the transaction, keeping the buffer's mark of this moment.
    virtual std::shared_ptr<ISavepoint> BeginSavepoint() = 0;
    // SP must be the innermost open savepoint. Without Release the connection first rolls back to
    // it and rewinds the write events to its mark; in both cases it is then released.
    virtual void EndSavepoint(const std::shared_ptr<ISavepoint>& SP, bool Release) = 0;

    // The number of rows affected.
    virtual int32_t ExecCount(const std::shared_ptr<IWriteQuery>& Query) = 0;
    // The new row ids, in order.
    virtual std::vector<int64_t> ExecIds(const std::shared_ptr<IInsertQuery>& Query) = 0;
    virtual void ExecBatch(const std::vector<std::shared_ptr<IWriteQuery>>& Queries) = 0;

    virtual std::shared_ptr<IDataReaderImpl> RunReader(const std::shared_ptr<IReadQuery>& Query) = 0;
    virtual std::vector<TDataRow> Fetch(const std::shared_ptr<IReadQuery>& Query) = 0;
    // One row array per query, in the order of the queries.
    virtual std::vector<std::vector<TDataRow>>
    FetchBatch(const std::vector<std::shared_ptr<IReadQuery>>& Queries) = 0;
};

// A connection the data context may keep for reuse.
class IPoolableConnection : public IDataConnection {
public:
    // Local time at which the connection was opened.
    virtual TDateTime GetCreatedAt() = 0;
    // GetTickCount64 at which the connection was opened: its age in the pool is measured on the
    // monotonic clock, which wall-clock changes cannot move.
    virtual uint64_t GetCreatedTick() = 0;
    // Called under the pool lock when the pool hands the connection to a data source: it adopts
    // Events as its buffer and checks that it still works; False drops it.
    virtual bool OnAcquire(const std::shared_ptr<IWriteEventBuffer>& Events) = 0;
    // Called when a data source gives it back: rolls back an open transaction and forgets its
    // savepoints. False (after Invalidate, or when the reset failed) means it must be dropped.
    virtual bool OnRelease() = 0;
    // OnRelease answers False from now on.
    virtual void Invalidate() = 0;
};

// The driver.
class IDataAdapter : public virtual IInterface {
public:
    virtual TAdapterFeatureSet GetFeatures() = 0;
    // A new connection for Config that records its writes into Events (none when empty):
    // Existed or Created with Conn set; NotFound, Unrecognized, Denied or Locked with Conn empty.
    virtual TDataOpenResult TryCreateConnection(const std::shared_ptr<IDataConfig>& Config,
                                                const std::shared_ptr<IWriteEventBuffer>& Events,
                                                std::shared_ptr<IDataConnection>& Conn) = 0;
};
