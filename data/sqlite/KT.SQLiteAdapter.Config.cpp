// Unit KT.SQLiteAdapter, part Config.
// SQLite configurations and the file names and URIs under which databases are opened.
#include "data/sqlite/KT.SQLiteAdapter.h"

#include "base/core/KT.PathText.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.IPCLock.h"
#include "base/formats/KT.Url.h"
#include "base/io/KT.PosixIO.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr std::u16string_view FileScheme = u"file:";

std::u16string FolderOf(std::u16string_view Path) {
    const size_t slash = Path.find_last_of(u'/');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(Path.substr(0, slash + 1));
}

void AppendFlag(TStrBuilder& Builder, std::u16string_view Name, bool Value) {
    Builder.Add(u'|');
    Builder.Add(Name);
    Builder.Add(Value ? u"=1" : u"=0");
}

} // namespace

// ---- File names -------------------------------------------------------------------------------

std::u16string SQLiteFilePath(std::u16string_view FileName) {
    if (!KTStr::StartsWith(FileName, FileScheme, TStrFold::Ascii))
        return std::u16string(FileName);
    const TUrl url = TUrl::From(FileName);
    std::u16string path = KTUrl::Decode(url.Path(), false);
    if (!url.Host().empty())
        return u"//" + url.Host() + (path.starts_with(u'/') ? path : u"/" + path);
    if (path.size() > 2 && path[0] == u'/' && path[2] == u':')
        path.erase(0, 1);
    return path;
}

bool SQLiteFileExists(std::u16string_view FileName) {
    const std::u16string path = SQLiteFilePath(FileName);
    struct stat info {};
    return !path.empty() && stat(KTStr::ToUTF8(path).c_str(), &info) == 0;
}

std::u16string SQLiteFileUri(std::u16string_view Path, std::u16string_view Query) {
    const std::string bytes = KTStr::ToUTF8(ExpandFullPath(Path));
    std::string uri = "file:";
    if (bytes.starts_with('/'))
        uri += "//";
    uri += KTPosix::UriPathEscaped(bytes);
    std::u16string result = KTStr::FromUTF8(uri);
    if (!Query.empty())
        result.append(u"?").append(Query);
    return result;
}

// ---- TSQLiteConfig ----------------------------------------------------------------------------

TSQLiteConfig::TSQLiteConfig(std::u16string FileName) : FFileName(std::move(FileName)) {
    TDataConfig::SetOptions(TDataConfig::DefaultOptions);
}

std::shared_ptr<ISQLiteConfig> NewSQLiteConfig(std::u16string_view FileName) {
    return std::make_shared<TSQLiteConfig>(std::u16string(FileName));
}

std::shared_ptr<IDataConfig> TSQLiteConfig::CreateBlank() const {
    return NewSQLiteConfig(u"");
}

std::u16string TSQLiteConfig::GetSourceName() const {
    return FileNameNoExt(FFileName);
}

bool TSQLiteConfig::GetIsInMemory() const {
    return KTStr::Same(FFileName, u":memory:", TStrFold::Unicode);
}

void TSQLiteConfig::AppendIdentity(TStrBuilder& Builder) const {
    // File names keep their letter case: on a case-sensitive file system "Songs.db" and "songs.db"
    // are two databases, which must never share a context and its pooled connections.
    Builder.Add(FFileName);
    AppendFlag(Builder, u"ro", FReadOnly);
    AppendFlag(Builder, u"fk", FForeignKeys);
    if (!FAllowCreate)
        Builder.Add(u"|ac=0");
    AppendSetting(Builder, u"busy", FBusyTimeout);
    AppendSetting(Builder, u"retry", FBusyRetryCount);
    if (FHasJournalMode)
        AppendSetting(Builder, u"journal", static_cast<int64_t>(FJournalMode));
    AppendSetting(Builder, u"sync", static_cast<int64_t>(FSynchronous));
    if (FUseTransactionMutex)
        Builder.Add(u"|tmutex=1");
    if (FGenOptions != DefaultGenOptions)
        AppendSetting(Builder, u"gen", static_cast<int64_t>(FGenOptions.Mask()));
    if (FUseCollation) {
        Builder.Add(u"|coll=");
        Builder.Add(FLocale.Name());
        AppendFlag(Builder, u"num", FNumericalSort);
    }
    if (FUntrusted)
        Builder.Add(u"|untrusted=1");
    std::vector<TAttachedDatabase> attached = FAttachedDatabases;
    std::stable_sort(attached.begin(), attached.end(),
                     [](const TAttachedDatabase& A, const TAttachedDatabase& B) {
                         return KTStr::Compare(A.Alias, B.Alias, TStrFold::Unicode) < 0;
                     });
    for (const TAttachedDatabase& entry : attached) {
        Builder.Add(u"|@");
        Builder.Add(entry.Alias);
        Builder.Add(u'=');
        Builder.Add(entry.FileName);
    }
    TDataConfig::AppendIdentity(Builder);
}

void TSQLiteConfig::Assign(const IDataConfig& Source) {
    TDataConfig::Assign(Source);
    const auto* source = dynamic_cast<const ISQLiteConfig*>(&Source);
    if (!source)
        return;
    FFileName = source->GetFileName();
    FReadOnly = source->GetReadOnly();
    FAllowCreate = source->GetAllowCreate();
    FForeignKeys = source->GetForeignKeys();
    FBusyTimeout = source->GetBusyTimeout();
    FUseCollation = source->GetUseCollation();
    FLocale = source->GetLocale();
    FNumericalSort = source->GetNumericalSort();
    FHasJournalMode = source->GetHasJournalMode();
    FJournalMode = source->GetJournalMode();
    FSynchronous = source->GetSynchronous();
    FBusyRetryCount = source->GetBusyRetryCount();
    FGenOptions = source->GetGenOptions();
    FUseTransactionMutex = source->GetUseTransactionMutex();
    FUntrusted = source->GetUntrusted();
    // The mutex object itself, without creating one the source has not made yet.
    const auto* sqlite = dynamic_cast<const TSQLiteConfig*>(source);
    FTransactionMutex.store(sqlite ? sqlite->FTransactionMutex.load() : source->GetTransactionMutex());
    FAttachedDatabases = source->GetAttachedDatabases();
}

std::shared_ptr<IMutex> TSQLiteConfig::GetTransactionMutex() const {
    if (!FUseTransactionMutex || GetIsInMemory())
        return FTransactionMutex.load();
    if (!FTransactionMutex.load()) {
        const std::u16string folder = FolderOf(ExpandFullPath(SQLiteFilePath(FFileName)));
        InterlockedPublishIntf(NewFileLockMutex(folder + std::u16string(TransactionLockFileName)),
                               FTransactionMutex);
    }
    return FTransactionMutex.load();
}

ISQLiteConfig& TSQLiteConfig::SetAllowCreate(bool Value) {
    FAllowCreate = Value;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetReadOnly(bool Value) {
    FReadOnly = Value;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetForeignKeys(bool Value) {
    FForeignKeys = Value;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetBusyTimeout(int32_t Value) {
    FBusyTimeout = Value;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetUseCollation(bool Value) {
    FUseCollation = Value;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetLocale(const TICULocaleID& Value) {
    FLocale = Value;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetNumericalSort(bool Value) {
    FNumericalSort = Value;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetJournalMode(TJournalMode Value) {
    FJournalMode = Value;
    FHasJournalMode = true;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetSynchronous(TSynchronousMode Value) {
    FSynchronous = Value;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetBusyRetryCount(int32_t Value) {
    FBusyRetryCount = Value <= 0 ? 1 : Value;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::AttachDatabase(TEntityQualifier& Qualifier, std::u16string_view Alias,
                                             std::u16string_view FileName, TAttachMode Mode) {
    if (Mode == TAttachMode::Optional && !SQLiteFileExists(FileName))
        return *this;
    Qualifier.Init(Alias);
    FAttachedDatabases.push_back({std::u16string(Alias), std::u16string(FileName), Mode});
    return *this;
}

ISQLiteConfig& TSQLiteConfig::AttachDatabase(std::u16string_view Alias, std::u16string_view FileName,
                                             TAttachMode Mode) {
    TEntityQualifier unused;
    return AttachDatabase(unused, Alias, FileName, Mode);
}

ISQLiteConfig& TSQLiteConfig::SetUseTransactionMutex(bool Value) {
    FUseTransactionMutex = Value;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetGenOptions(TGenOptionSet Value) {
    FGenOptions = Value;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetUntrusted(bool Value) {
    FUntrusted = Value;
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetBlobFactory(TBlobFactory Value) {
    TDataConfig::SetBlobFactory(std::move(Value));
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetLockTimeoutMS(int32_t Value) {
    TDataConfig::SetLockTimeoutMS(Value);
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetOptions(TContextOptionSet Value) {
    TDataConfig::SetOptions(Value);
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetPoolMaxLifetimeMS(int32_t Value) {
    TDataConfig::SetPoolMaxLifetimeMS(Value);
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetPoolMinSize(int32_t Value) {
    TDataConfig::SetPoolMinSize(Value);
    return *this;
}

ISQLiteConfig& TSQLiteConfig::SetPoolTimeoutMS(int32_t Value) {
    TDataConfig::SetPoolTimeoutMS(Value);
    return *this;
}
