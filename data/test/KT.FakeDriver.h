#pragma once
// An in-memory driver for tests of contexts and data sources. A TFakeDatabase holds what the
// test controls (open result, features, the clock, answers to queries) and counts what happened
// (connections opened and alive); connections follow the write-event contract of real drivers:
// RecordWrite stands for the database's change hook, a rollback clears the buffer and a
// rolled-back savepoint rewinds it.
//
//   auto db = std::make_shared<TFakeDatabase>();
//   auto context = NewDataContext(TFakeAdapter::New(db), TFakeConfig::New());
#include "base/core/KT.DateUtils.h"
#include "base/core/KT.Format.h"
#include "base/core/KT.Types.h"
#include "data/core/KT.DataAdapter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TFakeConnection;

// A clock that moves only when told; pass Source() to the context and set the database's Clock.
class TFakeClock {
public:
    uint64_t Now() const { return FTick.load(); }
    void Advance(uint64_t MS) { FTick += MS; }
    std::function<uint64_t()> Source() {
        return [this] { return Now(); };
    }

private:
    std::atomic<uint64_t> FTick{1000000};
};

struct TFakeDatabase {
    std::function<uint64_t()> Clock = [] { return GetTickCount64(); };
    TDataOpenResult OpenResult = TDataOpenResult::Existed;
    TAdapterFeatureSet Features{TAdapterFeature::Read, TAdapterFeature::Write, TAdapterFeature::Transactions,
                                TAdapterFeature::Savepoints, TAdapterFeature::Notifications};
    // Answers of the connections; without them writes affect no rows and reads return none.
    std::function<int32_t(TFakeConnection& Conn, const std::shared_ptr<IWriteQuery>& Query)> OnExec;
    std::function<std::vector<int64_t>(TFakeConnection& Conn, const std::shared_ptr<IInsertQuery>& Query)>
        OnExecIds;
    std::function<std::vector<TDataRow>(TFakeConnection& Conn, const std::shared_ptr<IReadQuery>& Query)>
        OnFetch;

    // Called before a connection begins or ends a transaction (Commit False for a rollback); may
    // raise, standing for a busy or failing database.
    std::function<void(TFakeConnection& Conn)> OnBeginTransaction;
    std::function<void(TFakeConnection& Conn, bool Commit)> OnEndTransaction;
    // Called before a connection ends a savepoint; may raise.
    std::function<void(TFakeConnection& Conn, bool Release)> OnEndSavepoint;

    std::atomic<int32_t> Opened{0};
    std::atomic<int32_t> Alive{0};
    std::atomic<int32_t> Commits{0};
    std::atomic<int32_t> Rollbacks{0};
};

// A forward reader over rows given in advance.
class TFakeReader : public IDataReaderImpl {
public:
    explicit TFakeReader(std::vector<TDataRow> Rows) : FRows(std::move(Rows)) {}

    bool GetEOF() override { return FClosed || FPos >= FRows.size(); }
    int32_t GetRowSize() override { return FRows.empty() ? 0 : FRows.front().Size(); }
    TDataFields GetFields() override { return FRows.empty() ? nullptr : FRows.front().Fields(); }
    void Next() override { ++FPos; }
    void ReadValue(int32_t Index, TDataRow* Row) override {
        Row->GetValuePtr(Index)->Assign(*FRows[FPos].GetValuePtr(Index));
    }
    void Close() override {
        if (!FClosed)
            ++CloseCount;
        FClosed = true;
    }

    int32_t CloseCount = 0; // closes that did something

private:
    std::vector<TDataRow> FRows;
    size_t FPos = 0;
    bool FClosed = false;
};

class TFakeConnection : public IPoolableConnection {
public:
    TFakeConnection(std::shared_ptr<TFakeDatabase> Db, std::shared_ptr<IWriteEventBuffer> Events)
        : Serial(++Db->Opened), FDb(std::move(Db)), FEvents(std::move(Events)), FCreatedTick(FDb->Clock()) {
        ++FDb->Alive;
    }
    ~TFakeConnection() override { --FDb->Alive; }

    // The database's change hook: one changed row.
    void RecordWrite(TWriteOp Op, std::u16string_view Source, std::u16string_view Entity, int64_t Id) {
        if (FEvents)
            FEvents->Add(Op, Source, Entity, Id);
    }
    const std::shared_ptr<IWriteEventBuffer>& Events() const { return FEvents; }
    bool InTransaction() const { return FInTransaction; }
    int32_t SavepointCount() const { return static_cast<int32_t>(FSavepoints.size()); }

    void BeginTransaction() override {
        if (FDb->OnBeginTransaction)
            FDb->OnBeginTransaction(*this);
        if (FInTransaction)
            RaiseKTError(u"TFakeConnection.BeginTransaction: transaction already open");
        FInTransaction = true;
    }
    void EndTransaction(bool Commit) override {
        if (!FInTransaction)
            RaiseKTError(u"TFakeConnection.EndTransaction: no transaction");
        if (FDb->OnEndTransaction)
            FDb->OnEndTransaction(*this, Commit);
        ++(Commit ? FDb->Commits : FDb->Rollbacks);
        if (!Commit && FEvents)
            FEvents->Clear();
        FInTransaction = false;
        FSavepoints.clear();
    }
    std::shared_ptr<ISavepoint> BeginSavepoint() override {
        const auto name = Format(u"kt_batch_%d", {static_cast<int32_t>(FSavepoints.size()) + 1});
        FSavepoints.push_back(NewSavepoint(name, FEvents ? FEvents->Mark() : -1));
        return FSavepoints.back();
    }
    void EndSavepoint(const std::shared_ptr<ISavepoint>& SP, bool Release) override {
        if (FDb->OnEndSavepoint)
            FDb->OnEndSavepoint(*this, Release);
        if (FSavepoints.empty() || FSavepoints.back() != SP)
            RaiseKTError(u"TFakeConnection.EndSavepoint: not the innermost savepoint");
        if (!Release && FEvents && SP->GetEventMark() >= 0)
            FEvents->RewindTo(SP->GetEventMark());
        FSavepoints.pop_back();
    }

    int32_t ExecCount(const std::shared_ptr<IWriteQuery>& Query) override {
        return FDb->OnExec ? FDb->OnExec(*this, Query) : 0;
    }
    std::vector<int64_t> ExecIds(const std::shared_ptr<IInsertQuery>& Query) override {
        return FDb->OnExecIds ? FDb->OnExecIds(*this, Query) : std::vector<int64_t>{};
    }
    void ExecBatch(const std::vector<std::shared_ptr<IWriteQuery>>& Queries) override {
        for (const auto& query : Queries)
            ExecCount(query);
    }
    std::shared_ptr<IDataReaderImpl> RunReader(const std::shared_ptr<IReadQuery>& Query) override {
        return std::make_shared<TFakeReader>(Fetch(Query));
    }
    std::vector<TDataRow> Fetch(const std::shared_ptr<IReadQuery>& Query) override {
        return FDb->OnFetch ? FDb->OnFetch(*this, Query) : std::vector<TDataRow>{};
    }
    std::vector<std::vector<TDataRow>>
    FetchBatch(const std::vector<std::shared_ptr<IReadQuery>>& Queries) override {
        std::vector<std::vector<TDataRow>> results;
        for (const auto& query : Queries)
            results.push_back(Fetch(query));
        return results;
    }

    TDateTime GetCreatedAt() override { return FCreatedAt; }
    uint64_t GetCreatedTick() override { return FCreatedTick; }
    bool OnAcquire(const std::shared_ptr<IWriteEventBuffer>& Events) override {
        ++AcquireCount;
        if (!Usable)
            return false;
        FEvents = Events;
        return true;
    }
    bool OnRelease() override {
        ++ReleaseCount;
        if (FInTransaction)
            EndTransaction(false);
        FSavepoints.clear();
        FEvents.reset();
        return !FInvalid;
    }
    void Invalidate() override { FInvalid = true; }

    const int32_t Serial; // 1 for the first connection the database opened
    bool Usable = true;   // OnAcquire answers this
    int32_t AcquireCount = 0;
    int32_t ReleaseCount = 0;

private:
    std::shared_ptr<TFakeDatabase> FDb;
    std::shared_ptr<IWriteEventBuffer> FEvents;
    const TDateTime FCreatedAt = NowDateTime();
    const uint64_t FCreatedTick;
    bool FInTransaction = false;
    bool FInvalid = false;
    std::vector<std::shared_ptr<ISavepoint>> FSavepoints;
};

class TFakeAdapter : public IDataAdapter {
public:
    explicit TFakeAdapter(std::shared_ptr<TFakeDatabase> Db) : FDb(std::move(Db)) {}
    static std::shared_ptr<IDataAdapter> New(std::shared_ptr<TFakeDatabase> Db) {
        return std::make_shared<TFakeAdapter>(std::move(Db));
    }

    TAdapterFeatureSet GetFeatures() override { return FDb->Features; }
    TDataOpenResult TryCreateConnection(const std::shared_ptr<IDataConfig>&,
                                        const std::shared_ptr<IWriteEventBuffer>& Events,
                                        std::shared_ptr<IDataConnection>& Conn) override {
        Conn.reset();
        const TDataOpenResult result = FDb->OpenResult;
        if (result == TDataOpenResult::Existed || result == TDataOpenResult::Created)
            Conn = std::make_shared<TFakeConnection>(FDb, Events);
        return result;
    }

private:
    std::shared_ptr<TFakeDatabase> FDb;
};

// A driver configuration with one setting of its own, the database name.
class TFakeConfig : public TDataConfig {
public:
    explicit TFakeConfig(std::u16string Database = u"db") : Database(std::move(Database)) {}
    static std::shared_ptr<TFakeConfig> New(std::u16string Database = u"db") {
        return std::make_shared<TFakeConfig>(std::move(Database));
    }

    std::u16string GetScheme() const override { return u"fake"; }
    std::shared_ptr<IDataConfig> CreateBlank() const override { return std::make_shared<TFakeConfig>(); }
    std::u16string GetSourceName() const override { return Database; }
    void Assign(const IDataConfig& Source) override {
        if (const auto* fake = dynamic_cast<const TFakeConfig*>(&Source))
            Database = fake->Database;
        TDataConfig::Assign(Source);
    }

    std::u16string Database;

protected:
    void AppendIdentity(TStrBuilder& Builder) const override {
        Builder.Add(Database);
        TDataConfig::AppendIdentity(Builder);
    }
};

inline std::shared_ptr<TFakeConnection> AsFake(const std::shared_ptr<IDataConnection>& Conn) {
    return std::dynamic_pointer_cast<TFakeConnection>(Conn);
}
