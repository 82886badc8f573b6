#pragma once
// The data engine over SQLite: turns the system's open options into SQLite configurations, makes
// contexts over the SQLite adapter and SQLite metadata, creates the schema of an empty database,
// re-indexes the locale collation and compacts databases. One engine serves the process.
//
//   auto engine = NewSQLiteEngine();
//   auto config = engine->NewConfig(path, {TDataOpen::AllowCreate}, TICULocaleID::Root());
//   auto source = NewDataSource(engine->NewContext(config));
//   engine->InitIfEmpty(source, Songs_DDL());
#include "data/engine/CR.Data.Engine.h"
#include "data/sqlite/KT.SQLiteAdapter.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSQLiteEngine : public IDataEngine {
public:
    // Every database the engine configures waits this long for the context's write lock.
    static constexpr int32_t LockTimeoutMS = 30000;

    // ---- IDataSourceIntrospection
    // Raises "SQLite data source required" for another driver's source.
    TFilePath GetSourceFileName(const std::shared_ptr<IDataSource>& DB) override;
    std::u16string GetSourceName(const std::shared_ptr<IDataSource>& DB) override;
    // Those the connection attached, which may be fewer than the configuration lists.
    std::vector<TAttachedDB> GetAttachedDBs(const std::shared_ptr<IDataSource>& DB) override;
    std::vector<TAttachedDB> GetAttachedDBs(const std::shared_ptr<IDataConfig>& Config) override;
    bool IsPrimary(const std::shared_ptr<IDataSource>& DB, std::u16string_view DBName) override;
    // By the attached file's name; the alias takes no part.
    bool IsAttached(const std::shared_ptr<IDataSource>& DB, std::u16string_view DBName) override;
    TDbDDL GetDDL(const std::shared_ptr<IDataSource>& DB) override;

    // ---- IDataEngine
    std::shared_ptr<IDataConfig> NewConfig(const TFilePath& FileName, TDataOpenSet Opts,
                                           const TICULocaleID& Locale) override;
    // Every attachment is optional: a file missing now is left out of the configuration, one
    // missing or empty at open out of the connection.
    std::shared_ptr<IDataConfig> NewConfig(const TFilePath& FileName,
                                           const std::vector<TAttachedDB>& Attached, TDataOpenSet Opts,
                                           const TICULocaleID& Locale) override;
    // Raises EConversionException for another driver's configuration.
    std::shared_ptr<IDataContext> NewContext(const std::shared_ptr<IDataConfig>& Config) override;
    std::shared_ptr<IMetadata> NewMetadata(const std::shared_ptr<IDataSource>& DB) override;
    TFilePath GetSourceFileName(const std::shared_ptr<IDataConfig>& Config) override;
    bool InitIfEmpty(const std::shared_ptr<IDataSource>& DB, const TDbDDL& Ddl) override;
    void ReindexCollation(const std::shared_ptr<IDataSource>& DB) override;
    void Compact(const std::shared_ptr<IDataSource>& DB) override;
    void SetUntrusted(const std::shared_ptr<IDataConfig>& Config) override;

private:
    static std::shared_ptr<ISQLiteConfig> NewSQLiteEngineConfig(const TFilePath& FileName, TDataOpenSet Opts,
                                                                const TICULocaleID& Locale);
};

// Raises the library's load error when SQLite is not available.
std::shared_ptr<IDataEngine> NewSQLiteEngine();
