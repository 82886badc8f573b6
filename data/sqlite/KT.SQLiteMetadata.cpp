#include "data/sqlite/KT.SQLiteMetadata.h"

#include "base/core/KT.Str.h"
#include "data/models/SQLiteSysModel.h"
#include "data/sqlite/KT.SQLiteAdapter.h"

namespace {

// One row of "sqlite_master" as the schema listing reads it.
struct TSchemaRow {
    std::u16string Name;
    std::u16string SQL;
    std::u16string Type;
};

TFieldDef FieldDefOf(IDataObj& Column, int32_t PKCount) {
    TFieldDef def;
    def.Name = Column.GetByName(u"name").GetAsString();
    def.NativeType = Column.GetByName(u"type").GetAsString();
    def.Kind = FieldKindOfDeclaredType(def.NativeType);
    def.DefaultExpr = Column.GetByName(u"dflt_value").GetAsString();
    const bool primaryKey = Column.GetByName(u"pk").GetAsInt64() != 0;
    if (Column.GetByName(u"notnull").GetAsInt64() != 0)
        def.Attrs.Include(TFieldAttr::Required);
    if (primaryKey)
        def.Attrs.Include(TFieldAttr::PrimaryKey);
    if (!def.DefaultExpr.empty())
        def.Attrs.Include(TFieldAttr::HasDefault);
    // Only a lone INTEGER PRIMARY KEY column is SQLite's row id.
    if (primaryKey && PKCount == 1 && KTStr::Same(def.NativeType, u"INTEGER", TStrFold::Ascii))
        def.Attrs.Include(TFieldAttr::Identity);
    return def;
}

std::vector<TDDLField> DDLFieldsOf(const TEntityDef& Def) {
    std::vector<TDDLField> fields;
    fields.reserve(static_cast<size_t>(Def.FieldCount()));
    for (const TFieldDef& field : *Def.Fields()) {
        TDDLField& item = fields.emplace_back();
        item.Init(field.Name, field.Kind, field.NativeType);
    }
    return fields;
}

} // namespace

TSQLiteMetadata::TSQLiteMetadata(std::shared_ptr<IDataSource> Source, std::u16string Name)
    : FSource(std::move(Source)), FName(std::move(Name)),
      FSysTables(NewStringSet(SQLiteSysMdl::TableNames(), TStrFold::Unicode)) {}

std::u16string TSQLiteMetadata::GetEntityKey(const TQueryEntity& Entity) {
    return SourceExprText(Entity);
}

std::vector<TFieldDef> TSQLiteMetadata::ReadFieldDefs(const TQueryEntity& Entity) {
    const std::shared_ptr<IDataObjList> rows = SourceTableInfo(FSource, Entity);
    const std::vector<TDataObjRef> columns = rows->ToArray();
    int32_t pkCount = 0;
    for (const TDataObjRef& column : columns)
        if (column->GetByName(u"pk").GetAsInt64() > 0)
            ++pkCount;
    std::vector<TFieldDef> defs;
    defs.reserve(columns.size());
    for (const TDataObjRef& column : columns)
        defs.push_back(FieldDefOf(*column, pkCount));
    return defs;
}

std::vector<std::u16string> TSQLiteMetadata::GetEntityNames(bool IncludeSystemTables) {
    SQLiteSysMdl::sqlite_schema schema;
    const auto query = SelectFrom(schema.Entity())->Where(schema.type_() == u"table");
    std::vector<std::u16string> names;
    const auto reader = FSource->OpenReader(query);
    for (const auto& row : *reader) {
        std::u16string name = row->GetByName(u"name").GetAsString();
        if (IncludeSystemTables || !FSysTables->Has(name))
            names.push_back(std::move(name));
    }
    return names;
}

std::vector<TDDLStatement> TSQLiteMetadata::GetSchemaDDL() {
    SQLiteSysMdl::sqlite_schema schema;
    const TQueryExpr kinds =
        schema.type_() == u"table" || schema.type_() == u"index" || schema.type_() == u"trigger";
    const auto query = SelectFrom(schema.Entity())
                           ->Where(kinds && schema.sql().IsNotNull() &&
                                   schema.name().NotLike(LikePattern()->Value(u"sqlite_")->AnyText()))
                           ->OrderBy(schema.Field(u"rowid"));
    // The rows are read to the end first: the table definitions below run queries of their own.
    std::vector<TSchemaRow> rows;
    const auto reader = FSource->OpenReader(query);
    for (const auto& row : *reader)
        rows.push_back({row->GetByName(u"name").GetAsString(), row->GetByName(u"sql").GetAsString(),
                        row->GetByName(u"type").GetAsString()});

    std::vector<TDDLStatement> statements;
    statements.reserve(rows.size());
    for (const TSchemaRow& row : rows) {
        TDDLKind kind = TDDLKind::Index;
        std::vector<TDDLField> fields;
        if (KTStr::Same(row.Type, u"table", TStrFold::Unicode)) {
            kind = TDDLKind::Entity;
            TEntityRef ref;
            fields = DDLFieldsOf(*GetEntity(TQueryEntity::Of(ref, row.Name)));
        } else if (KTStr::Same(row.Type, u"trigger", TStrFold::Unicode)) {
            kind = TDDLKind::Trigger;
        }
        statements.emplace_back().Init(kind, row.Name, row.SQL, std::move(fields));
    }
    return statements;
}

void TSQLiteMetadata::InspectProps(IInspectWriter& Writer) const {
    TMetadataBase::InspectProps(Writer);
    Writer.Prop(u"Source", std::static_pointer_cast<IInterface>(FSource));
}

std::shared_ptr<IMetadata> NewSQLiteMetadata(const std::shared_ptr<IDataSource>& Source) {
    return std::make_shared<TSQLiteMetadata>(Source, DataSourceName(Source));
}
