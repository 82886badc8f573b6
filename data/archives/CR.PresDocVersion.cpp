#include "data/archives/CR.PresDocVersion.h"

#include "data/core/KT.QueryBuilder.h"
#include "data/models/CR.Model.h"

namespace {

// The info table of the document on the connection (no table model: only this unit reads it).
TQueryEntity InfoOf(const std::shared_ptr<IDataSource>& Source, TQueryAlias& Alias) {
    TEntityQualifier qualifier;
    const std::u16string name = TSourcePresDocumentModel::Qualifier(Source);
    if (!name.empty())
        qualifier.Init(name);
    return Alias.Entity(qualifier, u"info");
}

} // namespace

bool ReadPresDocVersion(const std::shared_ptr<IDataSource>& Source, TcrVersionRange& Range) {
    Range = TcrVersionRange{};
    try {
        TQueryAlias info;
        const auto query = SelectFrom(InfoOf(Source, info));
        query->Select(info.Field(u"version"));
        query->Select(info.Field(u"version_min"));
        query->Where(info.Field(u"rowid") == Param(int64_t{1}));
        query->Limit(0, 1);
        const std::shared_ptr<IDataObj> row = Source->TryFetchOne(query);
        if (!row)
            return false;
        Range.FVersion = TcrVersion(row->GetByIndex(0).AsStringOr(u""));
        Range.FMinVersion = TcrVersion(row->GetByIndex(1).AsStringOr(u""));
        return true;
    } catch (...) {
        return false;
    }
}

void WritePresDocVersion(const std::shared_ptr<IDataSource>& Source, const TcrVersionRange& Range) {
    TQueryAlias info;
    const TQueryEntity entity = InfoOf(Source, info);
    const std::u16string version(Range.FVersion);
    const std::u16string minVersion(Range.FMinVersion);
    const auto update = UpdateTable(entity);
    update->Value(info.Field(u"version"), Param(version));
    update->Value(info.Field(u"version_min"), Param(minVersion));
    update->Where(info.Field(u"rowid") == Param(int64_t{1}));
    if (Source->ExecCount(update) > 0)
        return;
    Source->Exec(InsertInto(entity)
                     ->Value(info.Field(u"rowid"), Param(int64_t{1}))
                     ->Value(info.Field(u"version"), Param(version))
                     ->Value(info.Field(u"version_min"), Param(minVersion)));
}
