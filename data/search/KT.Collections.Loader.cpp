#include "data/search/KT.Collections.Loader.h"

#include "base/containers/KT.Int64List.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Log.h"
#include "base/threading/KT.Threads.h"
#include "data/blobs/CR.BlobData.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/Collections_Model.h"
#include "data/search/KT.Collections.h"

#include <unordered_set>

namespace {

using TSource = std::shared_ptr<IDataSource>;
using TAccess = std::shared_ptr<IProfileDataAccess>;

enum class TListEdit : uint8_t { Include, Exclude, UnInclude, UnExclude };

bool Aborted(const TktThread* Thread) {
    return Thread && Thread->AbortThread();
}

int64_t IntOf(const TDataObjRef& Row, std::u16string_view Name, int64_t Default) {
    TPropValue value;
    return Row->TryByName(Name, value) && !value.IsNull() ? value.AsInt64Or(Default) : Default;
}

void ReadList(const TDataObjRef& Row, std::u16string_view Name, TktInt64List& List) {
    TPropValue value;
    List.Clear();
    if (Row->TryByName(Name, value) && !value.IsNull())
        CRBlob::DecodeInt64List(value.AsBytesOr({}), List);
    List.Sort();
}

// The collections of the subtree of ID (itself when it is one, every collection below it when it is
// a folder), depth first in fetch order, each row visited once. Columns: the detail columns read,
// each under its alias.
std::vector<TDataObjRef>
SubtreeCollections(const TSource& DB, int64_t ID,
                   std::initializer_list<std::pair<const char16_t*, const char16_t*>> Columns) {
    const auto fetch = [&](bool ByParent, int64_t Value) {
        CollectionsMdl::collection collection;
        CollectionsMdl::detail detail;
        auto query = SelectFrom(collection.Entity());
        query->Select(collection.rowid(), u"rowid");
        query->Select(collection.parent_id(), u"parent_id");
        query->Select(collection.collection_type(), u"collection_type");
        for (const auto& [column, alias] : Columns)
            query->Select(detail.Field(column), alias);
        query->LeftJoin(detail.Entity())->On(detail.collection_id() == collection.rowid());
        query->Where((ByParent ? collection.parent_id() : collection.rowid()) == Param(Value));
        return DB->Fetch(query);
    };
    const auto first = fetch(false, ID);
    if (first->GetCount() == 0)
        return {};
    std::vector<TDataObjRef> rows{first->GetItem(0)};
    std::unordered_set<int64_t> seen{ID};
    std::vector<std::pair<TDataObjListRef, int32_t>> stack;
    stack.emplace_back(fetch(true, ID), 0);
    while (!stack.empty()) {
        auto& [level, next] = stack.back();
        if (next >= level->GetCount()) {
            stack.pop_back();
            continue;
        }
        const TDataObjRef row = level->GetItem(next++);
        const int64_t id = IntOf(row, u"rowid", 0);
        if (!seen.insert(id).second)
            continue;
        rows.push_back(row);
        if (IntOf(row, u"collection_type", -1) == static_cast<int64_t>(TktLibraryType::ltFolder))
            stack.emplace_back(fetch(true, id), 0);
    }
    std::erase_if(rows, [](const TDataObjRef& Row) {
        return IntOf(Row, u"collection_type", -1) != static_cast<int64_t>(TktLibraryType::ltCollection);
    });
    return rows;
}

// The members by rules of the subtree's collections that use rules and have at least one.
void RuleResults(const TktThread* Thread, const TSource& DB, const std::vector<TDataObjRef>& Collections,
                 TktDataSourceDataBase& Data, const TktCollectionLoadResultsProc& LoadConditionResults,
                 TktInt64List& Results) {
    std::vector<TDataObjRef> kept;
    std::vector<int64_t> detailIDs;
    for (const TDataObjRef& row : Collections) {
        TPropValue useRules;
        if (row->TryByName(u"use_rules", useRules) && useRules.AsBooleanOr(false)) {
            kept.push_back(row);
            detailIDs.push_back(IntOf(row, u"detail_id", 0));
        }
    }
    if (kept.empty() || !LoadConditionResults)
        return;
    CollectionsMdl::condition condition;
    const auto rules = DB->Fetch(SelectFrom(condition.Entity())
                                     ->Select(condition.detail_id(), u"detail_id")
                                     ->Select(condition.field_fld(), u"field")
                                     ->Select(condition.condition_fld(), u"condition")
                                     ->Select(condition.Field(u"value1"), u"value1")
                                     ->Select(condition.Field(u"value2"), u"value2")
                                     ->Where(condition.detail_id().IsIn(Param(detailIDs))));
    TktInt64List scratch;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (Aborted(Thread))
            return;
        const auto own = rules->FindAll(u"detail_id", TDataValueArg(detailIDs[i]));
        if (own->GetCount() == 0)
            continue;
        scratch.Clear();
        LoadConditionResults(Thread, Data, kept[i], own, scratch);
        scratch.Sort();
        Results.Assign(scratch, TktListAssignOp::slaOr);
    }
    Results.Sort();
}

TktInt64List ListOf(std::span<const int64_t> Values) {
    TktInt64List list;
    list.Assign(Values, TktListAssignOp::slaCopy);
    return list;
}

void EditLists(const TAccess& DataAccess, int64_t CollectionID, const TktInt64List& IDs,
               const TktInt64List* AllIDs, TktLibraryResourceType ResourceType, TListEdit Edit) {
    const TSource db = DataAccess->OpenCollections(static_cast<TCollectionsRevKey>(ResourceType), {});
    const auto rows = SubtreeCollections(db, CollectionID,
                                         {{u"inclusions", u"inclusions"}, {u"exclusions", u"exclusions"}});
    if (rows.empty())
        return;
    const bool inclusions = Edit == TListEdit::Include || Edit == TListEdit::UnInclude;
    const bool both = Edit == TListEdit::Include || Edit == TListEdit::Exclude;
    TktInt64List ids = IDs;
    ids.Sort();
    db->BeginTransaction();
    try {
        for (const TDataObjRef& row : rows) {
            TktInt64List target, other;
            ReadList(row, inclusions ? u"inclusions" : u"exclusions", target);
            target.Assign(ids, both ? TktListAssignOp::slaOr : TktListAssignOp::slaSubSrc);
            if (AllIDs)
                target.Assign(*AllIDs, TktListAssignOp::slaAnd);
            CollectionsMdl::detail detail;
            auto update = UpdateTable(detail.Entity())
                              ->Value(inclusions ? detail.inclusions() : detail.exclusions(),
                                      CRBlob::Int64ListParam(&target));
            if (both) {
                ReadList(row, inclusions ? u"exclusions" : u"inclusions", other);
                other.Assign(ids, TktListAssignOp::slaSubSrc);
                if (AllIDs)
                    other.Assign(*AllIDs, TktListAssignOp::slaAnd);
                update->Value(inclusions ? detail.exclusions() : detail.inclusions(),
                              CRBlob::Int64ListParam(&other));
            }
            db->Exec(update->Where(detail.collection_id() == Param(IntOf(row, u"rowid", 0))));
        }
        DataAccess->GetRevisions()->Touch(db, TRevisionMdl::Collections,
                                          TEntityIdent{std::u16string(CollectionsMdl::collection_Name)});
    } catch (...) {
        db->DoomTransaction();
        db->EndTransaction();
        throw;
    }
    db->EndTransaction();
}

} // namespace

void TktCollectionLoader::LoadCollectionResults(const TktThread* Thread, const TAccess& DataAccess,
                                                TktDataSourceDataBase& DataSource,
                                                const TktCollectionLoadResultsProc& LoadConditionResults) {
    const TSource db = DataAccess->OpenCollectionsReadOnly();
    if (!DataSource.CollectionIDs)
        DataSource.CollectionIDs = std::make_unique<std::vector<int64_t>>();
    TktInt64List members = ListOf(*DataSource.CollectionIDs);
    members.Sort();
    const auto ctx = DataSource.CollectionLoadCtx;
    const auto unionOf = [](const std::vector<TDataObjRef>& Rows, std::u16string_view Name) {
        TktInt64List all, one;
        for (const TDataObjRef& row : Rows) {
            ReadList(row, Name, one);
            all.Assign(one, TktListAssignOp::slaOr);
        }
        all.Sort();
        return all;
    };
    switch (ctx) {
    case TktCollectionLoadContext::clcAll: {
        const auto rows = SubtreeCollections(db, DataSource.CollectionID,
                                             {{u"rowid", u"detail_id"},
                                              {u"use_rules", u"use_rules"},
                                              {u"match_type", u"match_type"},
                                              {u"inclusions", u"inclusions"},
                                              {u"exclusions", u"exclusions"}});
        TktInt64List results;
        RuleResults(Thread, db, rows, DataSource, LoadConditionResults, results);
        results.Assign(unionOf(rows, u"inclusions"), TktListAssignOp::slaOr);
        results.Assign(unionOf(rows, u"exclusions"), TktListAssignOp::slaSubSrc);
        members.Assign(results, TktListAssignOp::slaOr);
        break;
    }
    case TktCollectionLoadContext::clcInclusions:
    case TktCollectionLoadContext::clcExclusions: {
        const bool inclusions = ctx == TktCollectionLoadContext::clcInclusions;
        const auto rows = SubtreeCollections(db, DataSource.CollectionID,
                                             {{inclusions ? u"inclusions" : u"exclusions", u"ids"}});
        members.Assign(unionOf(rows, u"ids"), TktListAssignOp::slaOr);
        break;
    }
    default: {
        const EUnhandledCaseException report(u"TktCollectionLoader.LoadCollectionResults",
                                             TypeInfo<TktCollectionLoadContext>(), &ctx);
        KTLog::WriteException(TLogSeverity::Debug, u"TktCollectionLoader.LoadCollectionResults",
                              u"nothing added", &report);
        return;
    }
    }
    members.Sort();
    DataSource.CollectionIDs->clear();
    for (uint64_t id : members.Values())
        DataSource.CollectionIDs->push_back(static_cast<int64_t>(id));
}

#define KT_COLLECTION_EDIT(Name, Edit)                                                                       \
    void TktCollectionLoader::Name(const TAccess& DataAccess, int64_t CollectionID, const TktInt64List& IDs, \
                                   const TktInt64List* AllIDs, TktLibraryResourceType ResourceType) {        \
        EditLists(DataAccess, CollectionID, IDs, AllIDs, ResourceType, Edit);                                \
    }                                                                                                        \
    void TktCollectionLoader::Name(const TAccess& DataAccess, int64_t CollectionID,                          \
                                   std::span<const int64_t> IDs, std::span<const int64_t> AllIDs,            \
                                   TktLibraryResourceType ResourceType) {                                    \
        const TktInt64List all = ListOf(AllIDs);                                                             \
        EditLists(DataAccess, CollectionID, ListOf(IDs), &all, ResourceType, Edit);                          \
    }                                                                                                        \
    void TktCollectionLoader::Name(const TAccess& DataAccess, int64_t CollectionID,                          \
                                   std::span<const int64_t> IDs, TktLibraryResourceType ResourceType) {      \
        EditLists(DataAccess, CollectionID, ListOf(IDs), nullptr, ResourceType, Edit);                       \
    }

KT_COLLECTION_EDIT(IncludeCollectionIDs, TListEdit::Include)
KT_COLLECTION_EDIT(ExcludeCollectionIDs, TListEdit::Exclude)
KT_COLLECTION_EDIT(UnIncludeCollectionIDs, TListEdit::UnInclude)
KT_COLLECTION_EDIT(UnExcludeCollectionIDs, TListEdit::UnExclude)
