#pragma once
// What every table model is made of, and how a table is qualified on a connection.
//
// A table model is a value naming one occurrence of its table in a query: take the entity and
// every column of a query from the same value (two values of one model are a self-join).
//
//   SongsMdl::song song;
//   auto q = SelectFrom(song.Entity(DB))->Where(song.title() == u"Amazing Grace");
//
// Where a table's database may be the connection's own or attached to it, the model asks in which
// of the two it is on every call (nothing is cached) and qualifies the table with the database's
// alias otherwise. The aliases are fixed texts of the models, never taken from data.
#include "data/core/KT.DataDDL.h"
#include "data/core/KT.DataSource.h"
#include "data/core/KT.QueryBuilder.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The empty qualifier when the connection's primary database is DBName (case folded), else
// DBQualifier. Never fails: a configuration without a source name gets the qualifier.
std::u16string QualifierOf(const std::shared_ptr<IDataSource>& DB, std::u16string_view DBName,
                           std::u16string_view DBQualifier);

// The root of the model classes. A model class is a type, never instantiated: a table model over
// it asks it through the type where its table lives. A class derives from TConcreteModel<itself>
// and provides static DBName() and DBQualifier(); a class that resolves otherwise hides Qualifier.
template <class TModel>
struct TConcreteModel {
    TConcreteModel() = delete;
    static std::u16string Qualifier(const std::shared_ptr<IDataSource>& DB) {
        return QualifierOf(DB, TModel::DBName(), TModel::DBQualifier());
    }
};

// Whether a model-class record may be taken over TModel: one of the classes whose database holds
// its table, or void, over which the generated column check takes every record (column operations
// never ask the class).
template <class TModel, class... TAllowed>
inline constexpr bool ModelIsOneOf = std::is_void_v<TModel> || (std::is_same_v<TModel, TAllowed> || ...);

// The one field and the shared operations of every table model of the table Table. The reference
// is initialised by the first operation that needs it, and never twice.
template <const std::u16string_view& Table>
struct TTableModel {
    static constexpr std::u16string_view TableName = Table;

    TEntityRef FRef;

    operator TQueryAlias() {
        TQueryAlias alias;
        alias.Init(FRef, Table);
        return alias;
    }
    // Any column by name, such as "rowid".
    TQueryExpr Field(std::u16string_view Name) { return FRef.Field(Table, Name); }

protected:
    // The qualifier is resolved before this is called, so a failing resolution leaves the
    // reference as it was.
    TQueryEntity EntityOn(std::u16string_view Qualifier) { return EntityOn(Qualifier, Table); }
    // A member table of a family that the model names by its own Table (selected tables).
    TQueryEntity EntityOn(std::u16string_view Qualifier, std::u16string_view Name) {
        TQueryEntity entity;
        entity.Init(FRef, Qualifier, Name);
        return entity;
    }
};

// What the generator records of every model for the test that holds its column operations against
// the columns its table declares.
struct TModelColumns {
    std::u16string_view Record; // namespace::record
    std::u16string_view Table;
    std::u16string_view Schema;
    bool Shared; // a selected-table record names only the columns its member tables share
    const TDbDDL& (*DDL)();
    std::vector<TQueryExpr> (*Columns)(); // every column operation of one new value, in order
};
