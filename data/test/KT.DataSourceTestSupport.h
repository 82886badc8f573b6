#pragma once
// A fixture for data-source tests over the fake driver. Queries are raw queries whose text names
// what the fake database does with them: a write records its changed rows through the connection
// (as a real driver's change hook would), a read answers rows with an "id" and text fields.
//
//   auto q = Writes(TWriteOp::Insert, u"song", {1, 2});   Source->Exec(q);
//   auto r = Reads(3);                                     Source->Fetch(r)->GetCount();  // 3
#include "base/synchronization/KT.Sync.h"
#include "data/core/KT.DataSource.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/test/KT.DataTestSupport.h"
#include "data/test/KT.FakeDriver.h"
#include "data/test/KT.QueryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

constexpr int32_t SignalWaitMS = 5000;

inline std::thread StartThread(const char* Name, std::function<void()> Body) {
    return std::thread([Name, Body = std::move(Body)] {
        pthread_setname_np(pthread_self(), Name);
        Body();
    });
}

// What Body raised on another thread; nullptr when nothing.
inline std::exception_ptr RaisedElsewhere(const std::function<void()>& Body) {
    std::exception_ptr error;
    StartThread("SourceTest", [&] {
        try {
            Body();
        } catch (...) {
            error = std::current_exception();
        }
    }).join();
    return error;
}

// The message of a raised library exception; "<not raised>" for none.
inline std::u16string MessageOf(const std::exception_ptr& Error) {
    return RaisedMessage<Exception>([&] {
        if (Error)
            std::rethrow_exception(Error);
    });
}

// "Insert main.song [1,2]".
inline std::u16string Describe(TWriteOp Op, const TWriteEvent& Event) {
    std::u16string ids;
    for (const int64_t id : Event.Ids)
        ids += (ids.empty() ? u"" : u",") + Format(u"%d", {id});
    const std::u16string ops[] = {u"Insert", u"Update", u"Delete"};
    return ops[static_cast<size_t>(Op)] + u" " + Event.SourceName + u"." + Event.EntityName + u" [" + ids +
           u"]";
}

class DataSourceTest : public ::testing::Test {
protected:
    struct TWriteEffect {
        TWriteOp Op;
        std::u16string Table;
        std::vector<int64_t> Ids;
        std::u16string Database;
    };
    struct TReadAnswer {
        int32_t Rows;
        std::vector<std::u16string> Fields;
    };

    std::shared_ptr<TFakeDatabase> Db = std::make_shared<TFakeDatabase>();
    std::shared_ptr<TFakeConfig> Config = TFakeConfig::New();
    std::shared_ptr<IDataContext> Context;
    std::shared_ptr<IDataSource> Source;
    // The ids ExecIds answers; each is recorded as an inserted row of "song".
    std::vector<int64_t> NextIds{1};
    // Runs inside every fetch, on the fetching thread.
    std::function<void()> DuringFetch;
    std::vector<std::shared_ptr<ISubscription>> Subscriptions;

    DataSourceTest() {
        Db->OnExec = [this](TFakeConnection& Conn, const std::shared_ptr<IWriteQuery>& Query) {
            const TWriteEffect& effect = FWrites.at(TextOf(*Query));
            for (const int64_t id : effect.Ids)
                Conn.RecordWrite(effect.Op, effect.Database, effect.Table, id);
            return static_cast<int32_t>(effect.Ids.size());
        };
        Db->OnExecIds = [this](TFakeConnection& Conn, const std::shared_ptr<IInsertQuery>&) {
            for (const int64_t id : NextIds)
                Conn.RecordWrite(TWriteOp::Insert, u"main", u"song", id);
            return NextIds;
        };
        Db->OnFetch = [this](TFakeConnection&, const std::shared_ptr<IReadQuery>& Query) {
            if (DuringFetch)
                DuringFetch();
            return RowsFor(FReads.at(TextOf(*Query)));
        };
    }

    void SetUp() override { Start(); }

    // A new context and source; call again after changing Config.
    void Start() {
        Source.reset();
        Context = NewDataContext(TFakeAdapter::New(Db), Config);
        Source = NewDataSource(Context);
    }

    std::shared_ptr<IWriteQuery> Writes(TWriteOp Op, std::u16string_view Table, std::vector<int64_t> Ids,
                                        std::u16string_view Database = u"main") {
        const auto query = RawWrite(NextText(u"write"));
        FWrites[TextOf(*query)] = {Op, std::u16string(Table), std::move(Ids), std::u16string(Database)};
        return query;
    }

    std::shared_ptr<IWriteQuery> Inserts(std::u16string_view Table, std::vector<int64_t> Ids) {
        return Writes(TWriteOp::Insert, Table, std::move(Ids));
    }

    // Rows with the given fields: "id" is Int64 (1, 2, ...), any other field the text "<name><id>".
    std::shared_ptr<IReadQuery> Reads(int32_t Rows, std::vector<std::u16string> Fields = {u"id", u"name"}) {
        const auto query = RawRead(NextText(u"read"));
        FReads[TextOf(*query)] = {Rows, std::move(Fields)};
        return query;
    }

    std::shared_ptr<IInsertQuery> InsertSong() {
        return InsertInto(TQueryEntity::Of(FSongRef, u"song"))->DefaultValues();
    }

    // Adds the lines of every event of Subject to Lines (guarded by LinesLock).
    void Listen(const std::shared_ptr<ISubject<TWriteEvent>>& Subject, TWriteOp Op,
                std::u16string Prefix = u"") {
        std::shared_ptr<ISubscription> subscription;
        Subject->Add(subscription, [this, Op, Prefix](std::span<const TWriteEvent> Events) {
            std::lock_guard lock(LinesLock);
            for (const TWriteEvent& event : Events)
                Lines.push_back(Prefix + Describe(Op, event));
        });
        Subscriptions.push_back(subscription);
    }
    void ListenToSource(std::u16string Prefix = u"") {
        for (const TWriteOp op : {TWriteOp::Insert, TWriteOp::Update, TWriteOp::Delete})
            Listen(Source->GetWriteSubject(op), op, Prefix);
    }
    std::vector<std::u16string> TakeLines() {
        std::lock_guard lock(LinesLock);
        return std::exchange(Lines, {});
    }

    std::shared_ptr<TFakeConnection> Connection() {
        return std::dynamic_pointer_cast<TFakeConnection>(Source->GetConnectionHandle());
    }

    // Whether another thread gets the write lock at once.
    bool OthersMayWrite() {
        bool got = false;
        RaisedElsewhere([&] {
            Context->BeforeWrite();
            got = true;
            Context->AfterWrite();
        });
        return got;
    }

    std::mutex LinesLock;
    std::vector<std::u16string> Lines;

private:
    static std::u16string TextOf(const IDataQuery& Query) {
        return dynamic_cast<const IRawDataQuery&>(Query).GetRawText();
    }
    std::u16string NextText(std::u16string_view Kind) {
        return std::u16string(Kind) + u"#" + Format(u"%d", {++FQueryCount});
    }
    static std::vector<TDataRow> RowsFor(const TReadAnswer& Answer) {
        std::vector<TDataRow> rows;
        for (int32_t i = 1; i <= Answer.Rows; ++i) {
            TDataFieldBuilder builder;
            for (const auto& name : Answer.Fields)
                builder.Add(name, name == u"id" ? TFieldKind::Int64 : TFieldKind::String, u"");
            TDataRow row;
            row.Init(builder);
            for (int32_t f = 0; f < row.FieldCount(); ++f) {
                const auto& name = Answer.Fields[static_cast<size_t>(f)];
                if (name == u"id")
                    row.GetValuePtr(f)->SetAsInt64(i);
                else
                    row.GetValuePtr(f)->SetAsString(name + Format(u"%d", {i}));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    std::map<std::u16string, TWriteEffect> FWrites;
    std::map<std::u16string, TReadAnswer> FReads;
    int32_t FQueryCount = 0;
    TEntityRef FSongRef;
};
