/*
 * Holds the settings of a data context and collects the row changes that connections record. The
 * identity text is built on first request through two virtual hooks, GetScheme and AppendIdentity,
 * and Clone goes through the virtual Assign so that a driver's own settings travel too. The event
 * buffer keeps items in recording order, because a mark is a plain position in it; only Extract
 * sorts, on items it has already taken out. The text and the items each have a mutex, while the
 * settings have none.
 */
#include "data/core/KT.DataAdapter.h"

#include "base/containers/KT.Sort.h"
#include "base/core/KT.Format.h"

#include <utility>

// ---- TDataConfig ------------------------------------------------------------------------------

std::u16string TDataConfig::GetConnectionString() const {
    // The lock covers the test, the build and the returned copy, so concurrent first callers get
    // the same complete text.
    std::lock_guard lock(FConnectionStringLock);
    if (FConnectionString.empty())
        FConnectionString = BuildConnectionString();
    return FConnectionString;
}

// Runs with FConnectionStringLock held, which is not recursive, so an override of GetScheme or
// AppendIdentity must not call GetConnectionString. With default settings the text ends in
// |lock=-1|poolLife=300000|poolMin=0|poolTimeout=60000.
std::u16string TDataConfig::BuildConnectionString() const {
    TStrBuilder builder;
    builder.Add(GetScheme());
    builder.Add(u':');
    AppendIdentity(builder);
    return builder.ToString();
}

void TDataConfig::AppendSetting(TStrBuilder& Builder, std::u16string_view Name, int64_t Value) {
    Builder.Add(u'|');
    Builder.Add(Name);
    Builder.Add(u'=');
    Builder.Add(Format(u"%d", {Value}));
}

// The blob factory is left out, so two configurations that differ only in it get the same text.
void TDataConfig::AppendIdentity(TStrBuilder& Builder) const {
    AppendSetting(Builder, u"opts", static_cast<int64_t>(FOptions.Mask()));
    AppendSetting(Builder, u"lock", FLockTimeoutMS);
    AppendSetting(Builder, u"poolLife", FPoolMaxLifetimeMS);
    AppendSetting(Builder, u"poolMin", FPoolMinSize);
    AppendSetting(Builder, u"poolTimeout", FPoolTimeoutMS);
}

void TDataConfig::Assign(const IDataConfig& Source) {
    FBlobFactory = Source.GetBlobFactory();
    FOptions = Source.GetOptions();
    FLockTimeoutMS = Source.GetLockTimeoutMS();
    FPoolMaxLifetimeMS = Source.GetPoolMaxLifetimeMS();
    FPoolMinSize = Source.GetPoolMinSize();
    FPoolTimeoutMS = Source.GetPoolTimeoutMS();
    std::lock_guard lock(FConnectionStringLock);
    FConnectionString.clear();
}

std::shared_ptr<IDataConfig> TDataConfig::Clone() const {
    std::shared_ptr<IDataConfig> result = CreateBlank();
    result->Assign(*this);
    return result;
}

IDataConfig& TDataConfig::SetBlobFactory(TBlobFactory Value) {
    FBlobFactory = std::move(Value);
    return *this;
}

IDataConfig& TDataConfig::SetLockTimeoutMS(int32_t Value) {
    FLockTimeoutMS = Value;
    return *this;
}

IDataConfig& TDataConfig::SetOptions(TContextOptionSet Value) {
    FOptions = Value;
    return *this;
}

IDataConfig& TDataConfig::SetPoolMaxLifetimeMS(int32_t Value) {
    FPoolMaxLifetimeMS = Value;
    return *this;
}

IDataConfig& TDataConfig::SetPoolMinSize(int32_t Value) {
    FPoolMinSize = Value;
    return *this;
}

IDataConfig& TDataConfig::SetPoolTimeoutMS(int32_t Value) {
    FPoolTimeoutMS = Value;
    return *this;
}

// ---- TWriteEventBuffer ------------------------------------------------------------------------

namespace {

constexpr int32_t InspectedEventCount = 10;

// The source name decides before the entity name: an Insert into main.b sorts before an Insert
// into temp.a. Row ids are not compared.
class TEventComparer final : public IComparer<TWriteEventItem> {
public:
    int32_t Compare(const TWriteEventItem& Left, const TWriteEventItem& Right) const override {
        if (Left.Op != Right.Op)
            return Left.Op < Right.Op ? -1 : 1;
        if (const int c = Left.SourceName.compare(Right.SourceName); c != 0)
            return c < 0 ? -1 : 1;
        const int c = Left.EntityName.compare(Right.EntityName);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
};

} // namespace

const std::shared_ptr<IComparer<TWriteEventItem>>& NewEventComparer() {
    static const std::shared_ptr<IComparer<TWriteEventItem>> comparer = std::make_shared<TEventComparer>();
    return comparer;
}

void TWriteEventBuffer::Add(TWriteOp Op, std::u16string_view SourceName, std::u16string_view EntityName,
                            int64_t RowId) {
    TWriteEventItem item{Op, std::u16string(SourceName), std::u16string(EntityName), RowId};
    std::lock_guard lock(FLock);
    FEvents.push_back(std::move(item));
}

void TWriteEventBuffer::Clear() {
    // Declared before the lock and so destroyed after it: the items are freed once the mutex is
    // released.
    std::vector<TWriteEventItem> dropped;
    std::lock_guard lock(FLock);
    dropped.swap(FEvents);
}

std::vector<TWriteEventItem> TWriteEventBuffer::Extract() {
    std::vector<TWriteEventItem> items;
    {
        std::lock_guard lock(FLock);
        // The swap keeps the lock short: the sort below works on a private list while other
        // threads go on adding.
        items.swap(FEvents);
    }
    KTSort::Items(items, NewEventComparer());
    return items;
}

int32_t TWriteEventBuffer::Mark() {
    std::lock_guard lock(FLock);
    return static_cast<int32_t>(FEvents.size());
}

void TWriteEventBuffer::RewindTo(int32_t Position) {
    std::lock_guard lock(FLock);
    // With 5 items a mark of 3 keeps the first three. A mark equal to the count has nothing after
    // it, and the -1 of a savepoint opened without a buffer is ignored.
    if (Position >= 0 && static_cast<size_t>(Position) < FEvents.size())
        FEvents.resize(static_cast<size_t>(Position));
}

void TWriteEventBuffer::InspectProps(IInspectWriter& Writer) const {
    std::lock_guard lock(FLock);
    Writer.Prop(u"Count", static_cast<int32_t>(FEvents.size()));
    Writer.BeginList(u"Events");
    // Twelve events show ten and then the "..."; exactly ten show no "...".
    const size_t shown = std::min(FEvents.size(), static_cast<size_t>(InspectedEventCount));
    for (size_t i = 0; i < shown; ++i) {
        const TWriteEventItem& item = FEvents[i];
        Writer.BeginObject(u"");
        Writer.Prop(u"Op").Value(item.Op);
        Writer.Prop(u"SourceName", std::u16string_view(item.SourceName))
            .Prop(u"EntityName", std::u16string_view(item.EntityName))
            .Prop(u"RowId", item.Id)
            .EndObject();
    }
    if (FEvents.size() > shown)
        Writer.Value(u"...");
    Writer.EndList();
}

std::shared_ptr<IWriteEventBuffer> NewWriteEventBuffer() {
    return std::make_shared<TWriteEventBuffer>();
}

std::shared_ptr<ISavepoint> NewSavepoint(std::u16string_view Name, int32_t EventMark) {
    return std::make_shared<TSavepoint>(std::u16string(Name), EventMark);
}
