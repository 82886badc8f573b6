#pragma once
// The binding of the SQLite 3 library: a table of its C entry points, each member named like the
// function it points to. The adapter calls SQLite only through this table, so that the set of
// functions it relies on is one list in one place.
//
// The programs link Debian's libsqlite3, and the process table is filled from the linked library
// when first used; CheckForErrors therefore never raises there. A TSQLite3Library with another
// lookup (a test's, or a run-time loaded library) behaves as a loaded binding does: a lookup that
// lacks any one name leaves every entry empty and CheckForErrors raises ELibraryLoadException.
//
//   TktSQLite3Dependecies::CheckForErrors();
//   const TSQLite3EntryPoints& sq = TktSQLite3Dependecies::Api();
//   sq.sqlite3_open_v2(name, &db, flags, nullptr);
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The pre-update hook is declared by sqlite3.h only for builds that define
// SQLITE_ENABLE_PREUPDATE_HOOK; Debian's library has it, so its signature is spelled out here.
using TSQLitePreupdateCallback = void (*)(void* Arg, sqlite3* DB, int Op, const char* Database,
                                          const char* Table, sqlite3_int64 OldRowId, sqlite3_int64 NewRowId);
using TSQLitePreupdateHook = void* (*)(sqlite3* DB, TSQLitePreupdateCallback Callback, void* Arg);

// The entry points, in binding order: the classic set first, then those a current binding needs
// (v2/v3 preparation and closing, extended result codes, per-connection configuration, the
// pre-update hook, zero-length blobs).
#define KT_SQLITE3_ENTRY_POINTS(X)                                                                           \
    X(sqlite3_free)                                                                                          \
    X(sqlite3_clear_bindings)                                                                                \
    X(sqlite3_sleep)                                                                                         \
    X(sqlite3_get_table)                                                                                     \
    X(sqlite3_free_table)                                                                                    \
    X(sqlite3_prepare)                                                                                       \
    X(sqlite3_prepare16)                                                                                     \
    X(sqlite3_prepare16_v2)                                                                                  \
    X(sqlite3_libversion)                                                                                    \
    X(sqlite3_last_insert_rowid)                                                                             \
    X(sqlite3_changes)                                                                                       \
    X(sqlite3_total_changes)                                                                                 \
    X(sqlite3_close)                                                                                         \
    X(sqlite3_busy_timeout)                                                                                  \
    X(sqlite3_limit)                                                                                         \
    X(sqlite3_interrupt)                                                                                     \
    X(sqlite3_errmsg)                                                                                        \
    X(sqlite3_errmsg16)                                                                                      \
    X(sqlite3_errcode)                                                                                       \
    X(sqlite3_open)                                                                                          \
    X(sqlite3_open_v2)                                                                                       \
    X(sqlite3_open16)                                                                                        \
    X(sqlite3_finalize)                                                                                      \
    X(sqlite3_reset)                                                                                         \
    X(sqlite3_get_autocommit)                                                                                \
    X(sqlite3_complete)                                                                                      \
    X(sqlite3_complete16)                                                                                    \
    X(sqlite3_exec)                                                                                          \
    X(sqlite3_value_blob)                                                                                    \
    X(sqlite3_value_bytes)                                                                                   \
    X(sqlite3_value_bytes16)                                                                                 \
    X(sqlite3_value_double)                                                                                  \
    X(sqlite3_value_int)                                                                                     \
    X(sqlite3_value_int64)                                                                                   \
    X(sqlite3_value_text)                                                                                    \
    X(sqlite3_value_text16)                                                                                  \
    X(sqlite3_value_text16be)                                                                                \
    X(sqlite3_value_text16le)                                                                                \
    X(sqlite3_value_type)                                                                                    \
    X(sqlite3_step)                                                                                          \
    X(sqlite3_user_data)                                                                                     \
    X(sqlite3_aggregate_context)                                                                             \
    X(sqlite3_column_count)                                                                                  \
    X(sqlite3_data_count)                                                                                    \
    X(sqlite3_column_blob)                                                                                   \
    X(sqlite3_column_bytes)                                                                                  \
    X(sqlite3_column_bytes16)                                                                                \
    X(sqlite3_column_double)                                                                                 \
    X(sqlite3_column_int)                                                                                    \
    X(sqlite3_column_int64)                                                                                  \
    X(sqlite3_column_text)                                                                                   \
    X(sqlite3_column_text16)                                                                                 \
    X(sqlite3_column_type)                                                                                   \
    X(sqlite3_column_name)                                                                                   \
    X(sqlite3_column_name16)                                                                                 \
    X(sqlite3_column_decltype)                                                                               \
    X(sqlite3_column_decltype16)                                                                             \
    X(sqlite3_bind_double)                                                                                   \
    X(sqlite3_bind_int)                                                                                      \
    X(sqlite3_bind_int64)                                                                                    \
    X(sqlite3_bind_null)                                                                                     \
    X(sqlite3_bind_text)                                                                                     \
    X(sqlite3_bind_text16)                                                                                   \
    X(sqlite3_bind_blob)                                                                                     \
    X(sqlite3_bind_parameter_count)                                                                          \
    X(sqlite3_bind_parameter_name)                                                                           \
    X(sqlite3_bind_parameter_index)                                                                          \
    X(sqlite3_db_handle)                                                                                     \
    X(sqlite3_create_collation)                                                                              \
    X(sqlite3_create_collation_v2)                                                                           \
    X(sqlite3_create_collation16)                                                                            \
    X(sqlite3_update_hook)                                                                                   \
    X(sqlite3_rollback_hook)                                                                                 \
    X(sqlite3_prepare16_v3)                                                                                  \
    X(sqlite3_close_v2)                                                                                      \
    X(sqlite3_extended_errcode)                                                                              \
    X(sqlite3_extended_result_codes)                                                                         \
    X(sqlite3_db_config)                                                                                     \
    X(sqlite3_bind_zeroblob)                                                                                 \
    X(sqlite3_stmt_status)

// Entry points whose C declaration depends on the library's build options.
#define KT_SQLITE3_OPTIONAL_DECL_ENTRY_POINTS(X) X(sqlite3_preupdate_hook, TSQLitePreupdateHook)

struct TSQLite3EntryPoints {
#define KT_SQLITE3_MEMBER(Name) decltype(&::Name) Name = nullptr;
#define KT_SQLITE3_TYPED_MEMBER(Name, Type) Type Name = nullptr;
    KT_SQLITE3_ENTRY_POINTS(KT_SQLITE3_MEMBER)
    KT_SQLITE3_OPTIONAL_DECL_ENTRY_POINTS(KT_SQLITE3_TYPED_MEMBER)
#undef KT_SQLITE3_MEMBER
#undef KT_SQLITE3_TYPED_MEMBER
};

namespace KTSQLite3 {

// The number of entry points in the table.
int32_t EntryPointCount() noexcept;
// The entry point names in binding order.
std::u16string_view EntryPointName(int32_t Index);

// Finds an entry point by its C name; nullptr when the library lacks it.
using TEntryPointLookup = std::function<void*(std::string_view Name)>;
// The lookup over the library the program is linked with.
TEntryPointLookup LinkedLookup();

// Looks every name up in binding order, storing each address; stops at the first that is missing
// and answers False (Missing then names it). Entries already bound stay set: the caller clears.
bool BindEntryPoints(TSQLite3EntryPoints& Table, const TEntryPointLookup& Lookup, std::u16string& Missing);
void ClearEntryPoints(TSQLite3EntryPoints& Table) noexcept;

} // namespace KTSQLite3

// One binding of the library: loads (binds) on construction, unloads (clears) on destruction.
// After construction the state does not change until destruction: either every entry is set and
// Loaded is True, or every entry is empty and Errors keeps the reason.
class TSQLite3Library {
public:
    explicit TSQLite3Library(const KTSQLite3::TEntryPointLookup& Lookup);
    ~TSQLite3Library();
    TSQLite3Library(const TSQLite3Library&) = delete;
    TSQLite3Library& operator=(const TSQLite3Library&) = delete;

    bool Loaded() const noexcept { return FLoaded; }
    const std::u16string& Errors() const noexcept { return FErrors; }
    const TSQLite3EntryPoints& EntryPoints() const noexcept { return FEntryPoints; }
    // Raises ELibraryLoadException ("Unable to load library(s). " and the errors) unless Loaded.
    void CheckForErrors() const;
    // Clears every entry point; Loaded is False afterwards.
    void Unload() noexcept;

private:
    TSQLite3EntryPoints FEntryPoints;
    std::u16string FErrors;
    bool FLoaded = false;
};

// The process's binding, made on first use from the linked library.
class TktSQLite3Dependecies {
public:
    TktSQLite3Dependecies() = delete;

    // Does nothing when the library is bound; otherwise raises the load error.
    static void CheckForErrors();
    static bool Loaded() noexcept;
    // Inline: the adapter goes through it on every call into SQLite.
    static const TSQLite3EntryPoints& Api() noexcept {
        static const TSQLite3EntryPoints& api = Library().EntryPoints();
        return api;
    }

private:
    static TSQLite3Library& Library() noexcept;
};
