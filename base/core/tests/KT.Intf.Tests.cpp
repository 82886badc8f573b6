#include "base/core/KT.Inspect.h"
#include "base/core/KT.Intf.h"
#include "base/core/KT.Types.h"
#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class IGreeter : public virtual IInterface {
public:
    virtual int Id() const = 0;
};

class IOther : public virtual IInterface {};

class TGreeter : public TDisposable, public IGreeter {
public:
    explicit TGreeter(int Id = 0) : FId(Id) {}
    int Id() const override { return FId; }

private:
    int FId;
};

class TPlain : public virtual IInterface {};
class TOtherImpl : public IOther {};

std::shared_ptr<IGreeter> NewGreeter(int Id) {
    return KT::MakeShared<TGreeter>(Id);
}

template <class E>
std::u16string RaisedMessage(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const E& e) {
        return e.Message();
    }
    return u"<nothing raised>";
}

// ---- TryCast / Supports ----

TEST(KTIntfTryCast, NullSourceClearsTheDestination) {
    std::shared_ptr<IInterface> none;
    std::shared_ptr<IGreeter> dest = NewGreeter(1);
    EXPECT_FALSE(KTIntf::TryCast(none, dest));
    EXPECT_EQ(dest, nullptr);
    EXPECT_FALSE(KTIntf::Supports<IGreeter>(none));
}

TEST(KTIntfTryCast, ObjectWithoutTheInterfaceGivesFalse) {
    std::shared_ptr<IInterface> plain = std::make_shared<TPlain>();
    std::shared_ptr<IGreeter> dest = NewGreeter(1);
    EXPECT_FALSE(KTIntf::TryCast(plain, dest));
    EXPECT_EQ(dest, nullptr);
    EXPECT_FALSE(KTIntf::Supports<IGreeter>(plain));

    std::shared_ptr<IInterface> greeter = NewGreeter(2);
    std::shared_ptr<IOther> other;
    EXPECT_FALSE(KTIntf::TryCast(greeter, other));
}

TEST(KTIntfTryCast, ImplementingObjectSharesOwnership) {
    std::shared_ptr<IInterface> src = NewGreeter(7);
    std::shared_ptr<IGreeter> dest;
    ASSERT_TRUE(KTIntf::TryCast(src, dest));
    EXPECT_EQ(dest->Id(), 7);
    EXPECT_EQ(src.use_count(), 2);
    EXPECT_TRUE(KTIntf::Supports<IDisposable>(src));
    EXPECT_EQ(src.use_count(), 2); // the pure test takes no reference
}

TEST(KTIntfTryCast, ObjectFormLeavesAnUnownedObjectAlone) {
    TGreeter onStack(9); // nothing owns it: the cast must not try to
    const IInterface* obj = &onStack;
    const IGreeter* greeter = nullptr;
    ASSERT_TRUE(KTIntf::TryCast(obj, greeter));
    EXPECT_EQ(greeter->Id(), 9);
    EXPECT_TRUE(KTIntf::Supports<IDisposable>(obj));
    EXPECT_FALSE(onStack.Disposed());

    TOtherImpl otherObj;
    const IOther* other = &otherObj;
    EXPECT_FALSE(KTIntf::TryCast(obj, other));
    EXPECT_EQ(other, nullptr);

    const IInterface* none = nullptr;
    greeter = &onStack;
    EXPECT_FALSE(KTIntf::TryCast(none, greeter));
    EXPECT_EQ(greeter, nullptr);
    EXPECT_FALSE(KTIntf::Supports<IGreeter>(none));
}

// ---- InterlockedPublishIntf ----

TEST(KTIntfPublish, FirstPublicationWinsAndLosersKeepNoReference) {
    TIntfSlot<IGreeter> slot;
    EXPECT_TRUE(InterlockedPublishIntf(std::shared_ptr<IGreeter>(), slot)); // nil only tests for empty
    auto first = NewGreeter(1);
    auto second = NewGreeter(2);
    EXPECT_TRUE(InterlockedPublishIntf(first, slot));
    EXPECT_FALSE(InterlockedPublishIntf(second, slot));
    EXPECT_FALSE(InterlockedPublishIntf(std::shared_ptr<IGreeter>(), slot));
    EXPECT_EQ(slot.Load(), first);
    EXPECT_EQ(second.use_count(), 1);
    EXPECT_EQ(first.use_count(), 2); // our reference and the slot's
}

TEST(KTIntfPublish, AtomicSharedPointerSlot) {
    std::atomic<std::shared_ptr<IGreeter>> slot;
    EXPECT_TRUE(InterlockedPublishIntf(std::shared_ptr<IGreeter>(), slot));
    auto first = NewGreeter(1);
    EXPECT_TRUE(InterlockedPublishIntf(first, slot));
    EXPECT_FALSE(InterlockedPublishIntf(NewGreeter(2), slot));
    EXPECT_FALSE(InterlockedPublishIntf(std::shared_ptr<IGreeter>(), slot));
    EXPECT_EQ(slot.load(), first);
}

// ---- TLazy ----

TEST(KTIntfLazy, BuildsOnceAndSharesTheValue) {
    TLazy<IGreeter> lazy;
    int calls = 0;
    lazy.Init([&] {
        ++calls;
        return NewGreeter(5);
    });
    EXPECT_EQ(calls, 0);
    std::shared_ptr<IGreeter> a = lazy;
    std::shared_ptr<IGreeter> b = lazy.Value();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->Id(), 5);
    EXPECT_EQ(calls, 1);
}

TEST(KTIntfLazy, MisuseRaises) {
    TLazy<IGreeter> lazy;
    EXPECT_EQ(RaisedMessage<EKTException>([&] { lazy.Value(); }), u"TLazy<I>.Value: Init was never called");
    lazy.Init(nullptr); // an empty factory does not arm
    EXPECT_EQ(RaisedMessage<EKTException>([&] { lazy.Value(); }), u"TLazy<I>.Value: Init was never called");
    lazy.Init([] { return NewGreeter(1); });
    EXPECT_EQ(RaisedMessage<EKTException>([&] { lazy.Init([] { return NewGreeter(2); }); }),
              u"TLazy<I>.Init: already armed");
    EXPECT_EQ(lazy.Value()->Id(), 1);
}

TEST(KTIntfLazy, NilFromTheFactoryIsReportedOnEveryReadAndRetried) {
    TLazy<IGreeter> lazy;
    int calls = 0;
    lazy.Init([&]() -> std::shared_ptr<IGreeter> { return ++calls < 3 ? nullptr : NewGreeter(3); });
    {
        TLogCapture log;
        EXPECT_EQ(lazy.Value(), nullptr);
        EXPECT_EQ(lazy.Value(), nullptr);
        auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 2u);
        for (auto& e : entries) {
            EXPECT_EQ(e.Level, TLogSeverity::Error);
            EXPECT_NE(e.Line.find(u"EInternalException"), std::u16string::npos) << KTStr::ToUTF8(e.Line);
            EXPECT_NE(e.Line.find(u"TLazy.Build"), std::u16string::npos);
            EXPECT_NE(e.Line.find(u"the factory returned nil"), std::u16string::npos);
        }
    }
    ASSERT_NE(lazy.Value(), nullptr);
    EXPECT_EQ(lazy.Value()->Id(), 3);
    EXPECT_EQ(calls, 3);
}

TEST(KTIntfLazy, FactoryErrorsReachTheReaderAndLeaveItUnbuilt) {
    TLazy<IGreeter> lazy;
    bool fail = true;
    lazy.Init([&]() -> std::shared_ptr<IGreeter> {
        if (fail)
            throw EKTException(u"boom");
        return NewGreeter(4);
    });
    EXPECT_THROW(lazy.Value(), EKTException);
    fail = false;
    EXPECT_EQ(lazy.Value()->Id(), 4);
}

// Every reader enters the factory before any leaves it, so each builds its own value; only the
// first published one may survive.
TEST(KTIntfLazy, OverlappingFirstReadsAllGetTheFirstPublishedValue) {
    constexpr int readers = 8;
    std::mutex lock;
    std::condition_variable entered;
    int inside = 0;
    std::vector<std::weak_ptr<IGreeter>> built;

    TLazy<IGreeter> lazy;
    lazy.Init([&] {
        auto value = NewGreeter(0);
        std::unique_lock guard(lock);
        built.push_back(value);
        ++inside;
        entered.notify_all();
        entered.wait_for(guard, std::chrono::seconds(10), [&] { return inside == readers; });
        return value;
    });

    std::vector<std::shared_ptr<IGreeter>> got(readers);
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
        threads.emplace_back([&, i] { got[i] = lazy.Value(); });
    for (auto& t : threads)
        t.join();

    ASSERT_EQ(inside, readers);
    for (auto& value : got)
        EXPECT_EQ(value, got[0]);
    got.clear();
    std::vector<std::shared_ptr<IGreeter>> alive;
    for (auto& w : built)
        if (auto value = w.lock())
            alive.push_back(value);
    ASSERT_EQ(alive.size(), 1u); // the losers' values were released
    EXPECT_EQ(alive[0], lazy.Value());
}

// ---- Inspection contract ----

// Records the calls as text, enough to see which overload a call reaches.
class TRecordingWriter : public IInspectWriter {
public:
    using IInspectWriter::Prop;
    using IInspectWriter::Value;
    std::u16string Text;

    IInspectWriter& BeginObject(std::u16string_view) override { return Add(u"{"); }
    IInspectWriter& EndObject() override { return Add(u"}"); }
    IInspectWriter& BeginList(std::u16string_view) override { return Add(u"["); }
    IInspectWriter& EndList() override { return Add(u"]"); }
    IInspectWriter& Prop(std::u16string_view N, std::u16string_view) override { return Named(N, u"str"); }
    IInspectWriter& Prop(std::u16string_view N, int32_t) override { return Named(N, u"i32"); }
    IInspectWriter& Prop(std::u16string_view N, int64_t) override { return Named(N, u"i64"); }
    IInspectWriter& Prop(std::u16string_view N, bool) override { return Named(N, u"bool"); }
    IInspectWriter& Prop(std::u16string_view N, double) override { return Named(N, u"dbl"); }
    IInspectWriter& Prop(std::u16string_view N, const IInterface*) override { return Named(N, u"obj"); }
    IInspectWriter& Prop(std::u16string_view N, const std::shared_ptr<IInterface>&) override {
        return Named(N, u"intf");
    }
    TInspectAny Prop(std::u16string_view N) override {
        Named(N, u"");
        return TInspectAny(*this);
    }
    IInspectWriter& Value(std::u16string_view) override { return Add(u"str"); }
    IInspectWriter& Value(int32_t) override { return Add(u"i32"); }
    IInspectWriter& Value(int64_t) override { return Add(u"i64"); }
    IInspectWriter& Value(bool) override { return Add(u"bool"); }
    IInspectWriter& Value(double) override { return Add(u"dbl"); }
    IInspectWriter& Value(const IInterface*) override { return Add(u"obj"); }
    IInspectWriter& Value(const std::shared_ptr<IInterface>&) override { return Add(u"intf"); }
    IInspectWriter& Value(const void*, PTypeInfo Info) override { return Add(u"any:" + Info->Name); }

private:
    IInspectWriter& Add(std::u16string_view S) {
        Text += S;
        Text += u' ';
        return *this;
    }
    IInspectWriter& Named(std::u16string_view Name, std::u16string_view Kind) {
        Text += Name;
        Text += u'=';
        return Add(Kind);
    }
};

TEST(KTInspectContract, OverloadsReachTheIntendedOperations) {
    TRecordingWriter w;
    IInspectWriter& writer = w;
    TGreeter obj;
    writer.BeginObject(u"")
        .Prop(u"a", u"text")
        .Prop(u"b", std::u16string(u"s"))
        .Prop(u"c", int32_t{1})
        .Prop(u"d", int64_t{1})
        .Prop(u"e", true)
        .Prop(u"f", static_cast<const IInterface*>(&obj))
        .Prop(u"g", NewGreeter(1))
        .Prop(u"h")
        .Value(TTriState::True)
        .Value(u"x")
        .EndObject();
    EXPECT_EQ(w.Text, u"{ a=str b=str c=i32 d=i64 e=bool f=obj g=intf h= any:TTriState str } ");
}

} // namespace
