#pragma once
// The data engine: what the data access asks of the database engine of the process to turn a
// database file into configured connections, and to create, re-index and compact databases.
#include "base/i18n/KT.Locale.h"
#include "data/core/KT.DataContext.h"
#include "data/core/KT.DataMetadata.h"
#include "data/engine/CR.Model.Introspection.h"

#include <cstdint>
#include <memory>
#include <vector>

// How a database is opened. The empty set: writable, the file must exist, the engine's default
// journal mode with synchronous mode full, foreign keys enforced, pooled connections, revision
// tracking on.
enum class TDataOpen : uint8_t {
    ReadOnly,
    AllowCreate,
    NoAtomicity,
    NoDurability,
    NoRefIntegrity,
    NoPooling,
    NoRevTracking
};
KT_ENUM_INFO("CR.Data", TDataOpen, ReadOnly, AllowCreate, NoAtomicity, NoDurability, NoRefIntegrity,
             NoPooling, NoRevTracking)
using TDataOpenSet = TFlags<TDataOpen>;

class IDataEngine : public virtual IDataSourceIntrospection {
public:
    // A configuration of one database file without attachments; an empty Locale keeps the
    // engine's default collation locale.
    virtual std::shared_ptr<IDataConfig> NewConfig(const TFilePath& FileName, TDataOpenSet Opts,
                                                   const TICULocaleID& Locale) = 0;
    // The same with each database of Attached attached under its alias, in order, when its file
    // exists. A file that is the primary or an earlier attachment raises.
    virtual std::shared_ptr<IDataConfig> NewConfig(const TFilePath& FileName,
                                                   const std::vector<TAttachedDB>& Attached,
                                                   TDataOpenSet Opts, const TICULocaleID& Locale) = 0;
    // A new context on every call; sharing one per configuration is the caller's business.
    virtual std::shared_ptr<IDataContext> NewContext(const std::shared_ptr<IDataConfig>& Config) = 0;
    virtual std::shared_ptr<IMetadata> NewMetadata(const std::shared_ptr<IDataSource>& DB) = 0;
    using IDataSourceIntrospection::GetSourceFileName;
    // Empty for another engine's configuration.
    virtual TFilePath GetSourceFileName(const std::shared_ptr<IDataConfig>& Config) = 0;
    // Creates the schema in one transaction when the database holds none yet; true unless it raises.
    virtual bool InitIfEmpty(const std::shared_ptr<IDataSource>& DB, const TDbDDL& Ddl) = 0;
    // Rebuilds the indexes that use the text collation, under the source's write lock, then
    // closes the source's connection.
    virtual void ReindexCollation(const std::shared_ptr<IDataSource>& DB) = 0;
    virtual void Compact(const std::shared_ptr<IDataSource>& DB) = 0;
    // Marks a configuration as one of a database from outside the program (an unpacked archive, a
    // downloaded bible): it is opened defensively and its schema is trusted with nothing. Call it
    // before any context is made over the configuration; another engine's configuration is left.
    virtual void SetUntrusted(const std::shared_ptr<IDataConfig>& Config) = 0;
};
