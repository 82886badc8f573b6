#pragma once
// The installed bible translations: one ".crb" file per translation in the bible folder, one slot
// per translation id, with the operator's hidden and last-used translations kept in the bible
// settings file. Files named "*.new" are installations handed over: a refresh moves each onto its
// ".crb" name. The folder is watched (debounced 1000 ms); a change made by anyone but the catalog's
// own moves rebuilds it. Full translation records load on demand, once per rebuild.
#include "base/files/KT.FileWaitable.h"
#include "base/synchronization/KT.Sync.h"
#include "base/threading/KT.Subject.h"
#include "data/access/CR.Data.App.h"
#include "data/scripture/CR.BibleTranslation.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

struct TInstalledBible {
    TBibleHeader Header;
    TFilePath FileName;
    bool Visible = false;

    bool IsEmpty() const;
};

using TTranslationSet = std::bitset<256>;

enum class TBibleCatalogChangeKind : uint8_t { BeforeRefresh, AfterRefresh, Display };
KT_ENUM_INFO("CR.BibleCatalog", TBibleCatalogChangeKind, BeforeRefresh, AfterRefresh, Display)

struct TBibleCatalogChange {
    TBibleCatalogChangeKind Kind = TBibleCatalogChangeKind::BeforeRefresh;
    int32_t Translation = -1; // -1 for the whole catalog
    TFilePath Path;

    static TBibleCatalogChange New(TBibleCatalogChangeKind Kind, int32_t Translation, TFilePath Path = {}) {
        return {Kind, Translation, std::move(Path)};
    }
    bool operator==(const TBibleCatalogChange&) const = default;
};

class IBibleCatalog : public virtual IInterface {
public:
    virtual ~IBibleCatalog() = default;
    virtual int32_t GetCount() = 0;
    // An empty record outside 0 .. Count - 1.
    virtual TInstalledBible GetItems(int32_t Index) = 0;
    virtual int32_t GetLastBibleTranslation() = 0;
    virtual void SetLastBibleTranslation(int32_t Value) = 0;
    virtual std::shared_ptr<ISubject<TBibleCatalogChange>> GetOnChange() = 0;
    virtual bool TryGetItem(int32_t Index, TInstalledBible& Value) = 0;
    // The loaded record, shared: readers take it without copying its verse ids and books. Null
    // where TryGetTranslation answers false.
    virtual std::shared_ptr<const TBibleTranslation> GetTranslation(int32_t Translation) = 0;
    // A copy of the record GetTranslation shares.
    virtual bool TryGetTranslation(int32_t Translation, TBibleTranslation& Value) = 0;
    virtual void SetVisible(int32_t Index, bool Value) = 0;
    virtual void Refresh() = 0;
    virtual void SaveSettings() = 0;
    // Holds the catalog's write lock (no refresh or load runs) until Scope is unlocked or released.
    virtual void Lock(std::shared_ptr<ILockScope>& Scope) = 0;
};

// Reads the folder once and starts watching it.
std::shared_ptr<IBibleCatalog> NewBibleCatalog(std::shared_ptr<IAppDataAccess> Data,
                                               const TcrBibleDataRootPaths& RootPaths);

// Whether a batch of folder notices calls for a rebuild, given the file names the catalog moved
// itself (cleared when the batch names only those).
bool BibleChangeNeedsRefresh(std::span<const TFileChangeNotice> Notices,
                             std::vector<std::u16string>& SelfCaused);
