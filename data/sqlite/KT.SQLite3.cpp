// Declares the pre-update hook of the linked library, which sqlite3.h shows only on request.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "data/sqlite/KT.SQLite3.h"

#include "base/core/KT.Utf8.h"
#include "base/libraries/KT.LibLoader.h"

#include <array>
#include <type_traits>

// The table is filled through void* casts, which would hide a wrong signature, so the alias
// spelled out in the header is compared with the real declaration at compile time.
static_assert(std::is_same_v<decltype(&::sqlite3_preupdate_hook), TSQLitePreupdateHook>,
              "the pre-update hook's signature differs from sqlite3.h");

namespace {

struct TLinkedEntry {
    std::string_view Name;
    void* Address;
};

#define KT_SQLITE3_LINKED(Name) TLinkedEntry{#Name, reinterpret_cast<void*>(&::Name)},
#define KT_SQLITE3_TYPED_LINKED(Name, Type) KT_SQLITE3_LINKED(Name)
// The array's size is deduced from the two macro lists, so a name added there also reaches
// EntryPointCount, EntryPointName and LinkedLookup.
const std::array LinkedEntries{KT_SQLITE3_ENTRY_POINTS(KT_SQLITE3_LINKED)
                                   KT_SQLITE3_OPTIONAL_DECL_ENTRY_POINTS(KT_SQLITE3_TYPED_LINKED)};
#undef KT_SQLITE3_LINKED
#undef KT_SQLITE3_TYPED_LINKED

// The file name the load errors name.
constexpr std::u16string_view LibraryFileName = u"libsqlite3.so";

} // namespace

namespace KTSQLite3 {

int32_t EntryPointCount() noexcept {
    return static_cast<int32_t>(LinkedEntries.size());
}

std::u16string_view EntryPointName(int32_t Index) {
    // Converted once, on the first call; the returned views point into this static array and not
    // into a temporary.
    static const auto names = [] {
        std::array<std::u16string, LinkedEntries.size()> result;
        for (size_t i = 0; i < LinkedEntries.size(); ++i)
            result[i] = KTStr::FromUTF8(LinkedEntries[i].Name);
        return result;
    }();
    // A negative index turns into a huge size_t, so at() throws out_of_range for it just as for
    // one past the end.
    return names.at(static_cast<size_t>(Index));
}

TEntryPointLookup LinkedLookup() {
    return [](std::string_view Name) -> void* {
        for (const TLinkedEntry& entry : LinkedEntries)
            if (entry.Name == Name)
                return entry.Address;
        return nullptr;
    };
}

bool BindEntryPoints(TSQLite3EntryPoints& Table, const TEntryPointLookup& Lookup, std::u16string& Missing) {
    Missing.clear();
    // Each step binds one member; a missing name ends the sequence.
    auto bind = [&](auto& Member, std::string_view Name) {
        void* address = Lookup(Name);
        if (!address) {
            Missing = KTStr::FromUTF8(Name);
            return false;
        }
        // Member is deduced as a reference, so the reference is stripped to get the function
        // pointer type for the cast.
        Member = reinterpret_cast<std::remove_reference_t<decltype(Member)>>(address);
        return true;
    };
#define KT_SQLITE3_BIND(Name) &&bind(Table.Name, #Name)
#define KT_SQLITE3_TYPED_BIND(Name, Type) KT_SQLITE3_BIND(Name)
    // Expands to true && bind(...) && bind(...) and so on; the leading true gives the first && its
    // left side. If the third name is missing, the first two members are set, Missing holds the
    // third name and the later members are not touched.
    return true KT_SQLITE3_ENTRY_POINTS(KT_SQLITE3_BIND)
        KT_SQLITE3_OPTIONAL_DECL_ENTRY_POINTS(KT_SQLITE3_TYPED_BIND);
#undef KT_SQLITE3_BIND
#undef KT_SQLITE3_TYPED_BIND
}

void ClearEntryPoints(TSQLite3EntryPoints& Table) noexcept {
    Table = TSQLite3EntryPoints{};
}

} // namespace KTSQLite3

// ---- TSQLite3Library --------------------------------------------------------------------------

TSQLite3Library::TSQLite3Library(const KTSQLite3::TEntryPointLookup& Lookup) {
    std::u16string missing;
    FLoaded = KTSQLite3::BindEntryPoints(FEntryPoints, Lookup, missing);
    if (!FLoaded) {
        // Drops the entries bound before the missing one, so that a failed load never leaves a
        // partly filled table.
        KTSQLite3::ClearEntryPoints(FEntryPoints);
        // The file name is this constant whichever lookup was passed in; only the entry point's
        // name comes from the failed binding.
        FErrors = u"\r\n" + std::u16string(LibraryFileName) + u" (missing entry point: " + missing + u")";
    }
}

TSQLite3Library::~TSQLite3Library() {
    Unload();
}

void TSQLite3Library::CheckForErrors() const {
    if (!FLoaded)
        TktLibLoader::RaiseException(FErrors, TLibLoadErrorKind::UnableToLoad);
}

// Clears the table in place, so a reference taken earlier from EntryPoints() sees null pointers
// afterwards. FErrors stays as it was, and a second call changes nothing.
void TSQLite3Library::Unload() noexcept {
    KTSQLite3::ClearEntryPoints(FEntryPoints);
    FLoaded = false;
}

// ---- TktSQLite3Dependecies --------------------------------------------------------------------

// Never destroyed: a worker that closes its last connection while the process exits (after the
// static destructors ran) must still find the entry points.
TSQLite3Library& TktSQLite3Dependecies::Library() noexcept {
    // The static is initialised once, even when several threads make the first call together. A
    // missing entry point does not throw here: it is kept in the object until CheckForErrors
    // raises it.
    static TSQLite3Library* library = new TSQLite3Library(KTSQLite3::LinkedLookup());
    return *library;
}

void TktSQLite3Dependecies::CheckForErrors() {
    Library().CheckForErrors();
}

// Asking may itself be the first use, in which case the binding is made before the answer.
bool TktSQLite3Dependecies::Loaded() noexcept {
    return Library().Loaded();
}
