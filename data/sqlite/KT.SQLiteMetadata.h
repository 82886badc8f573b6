#pragma once
// The metadata of one SQLite database reached through a data source: its tables, the columns of
// each table (read once and cached by TMetadataBase) and its schema as schema statements, for
// copying and comparing databases. Everything is read with ordinary queries through the source:
// "sqlite_master" and PRAGMA table_info.
//
//   auto metadata = NewSQLiteMetadata(source);
//   const TEntityDef* def = metadata->GetEntity(song.Entity());
//   auto ddl = std::dynamic_pointer_cast<ISQLiteMetadata>(metadata)->GetSchemaDDL();
#include "base/containers/KT.HashSet.h"
#include "data/core/KT.DataDDL.h"
#include "data/core/KT.DataMetadata.h"
#include "data/core/KT.DataSource.h"

#include <memory>
#include <string>
#include <vector>

// The SQLite side of a metadata object; query it from the IMetadata that NewSQLiteMetadata returns.
class ISQLiteMetadata : public virtual IInterface {
public:
    // The tables (with their columns), indexes and triggers of the main database in the order they
    // were created, leaving out SQLite's own objects and automatic indexes, and views.
    virtual std::vector<TDDLStatement> GetSchemaDDL() = 0;
};

class TSQLiteMetadata : public TMetadataBase, public ISQLiteMetadata {
public:
    TSQLiteMetadata(std::shared_ptr<IDataSource> Source, std::u16string Name);

    std::u16string GetName() const override { return FName; }
    // The tables of the main database in creation order; SQLite's own ("sqlite_sequence") only
    // when asked for.
    std::vector<std::u16string> GetEntityNames(bool IncludeSystemTables) override;
    std::vector<TDDLStatement> GetSchemaDDL() override;
    // The base's properties, then "Source".
    void InspectProps(IInspectWriter& Writer) const override;

protected:
    // The entity as the SQLite dialect writes it, with the attached database's name when it is
    // qualified: one table of two databases gets two keys.
    std::u16string GetEntityKey(const TQueryEntity& Entity) override;
    std::vector<TFieldDef> ReadFieldDefs(const TQueryEntity& Entity) override;

private:
    const std::shared_ptr<IDataSource> FSource;
    const std::u16string FName;
    const std::shared_ptr<ISet_string> FSysTables; // folds case
};

// A metadata object named after the source's database.
std::shared_ptr<IMetadata> NewSQLiteMetadata(const std::shared_ptr<IDataSource>& Source);
