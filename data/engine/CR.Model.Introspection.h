#pragma once
// What the data engine tells about the databases of a connection: its primary file and name, and
// the databases attached to it. The table models ask it to qualify their tables.
#include "base/core/KT.FilePath.h"
#include "data/core/KT.DataAdapter.h"
#include "data/core/KT.DataDDL.h"
#include "data/core/KT.DataSource.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One database attached to a connection.
struct TAttachedDB {
    TFilePath FileName;
    std::u16string Alias;
};

class IDataSourceIntrospection : public virtual IInterface {
public:
    // The file of the connection's primary database.
    virtual TFilePath GetSourceFileName(const std::shared_ptr<IDataSource>& DB) = 0;
    // The primary database's name: its file name without folder and extension.
    virtual std::u16string GetSourceName(const std::shared_ptr<IDataSource>& DB) = 0;
    // The databases attached to the open connection (the source is opened first).
    virtual std::vector<TAttachedDB> GetAttachedDBs(const std::shared_ptr<IDataSource>& DB) = 0;
    // The databases a configuration attaches; none for another engine's configuration.
    virtual std::vector<TAttachedDB> GetAttachedDBs(const std::shared_ptr<IDataConfig>& Config) = 0;
    // Names compare without regard to the case of A to Z.
    virtual bool IsPrimary(const std::shared_ptr<IDataSource>& DB, std::u16string_view DBName) = 0;
    virtual bool IsAttached(const std::shared_ptr<IDataSource>& DB, std::u16string_view DBName) = 0;
    // The schema statements of the connected database.
    virtual TDbDDL GetDDL(const std::shared_ptr<IDataSource>& DB) = 0;
};
