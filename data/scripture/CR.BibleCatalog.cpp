/*
 * Keeps a table of the installed translations in memory, indexed by translation id, and rebuilds
 * it from the bible folder when a refresh is asked for or the folder watcher sees an outside
 * change. A rebuild moves handed-over files into place and reads the settings before it reads the
 * file headers, as that last step needs both. One read-write lock guards the table; observers are
 * notified and settings written outside its write scopes. Full records are read from file without
 * the lock and kept only if no rebuild came in between.
 */
#include "data/scripture/CR.BibleCatalog.h"

#include "base/core/KT.Utf8.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/files/KT.FileSearch.h"
#include "base/files/KT.FileSubject.h"
#include "base/formats/KT.IniFile.h"
#include "base/synchronization/KT.Sync.h"
#include "base/types/KT.TypeEx.h"
#include "data/core/KT.QueryBuilder.Queries.h"

#include <mutex>

namespace {

constexpr std::u16string_view Section = u"Bible_Settings";

// Ties EndRead to the end of a block, so the early returns and exceptions in the catalog's methods
// still release the lock.
class TReadScope {
public:
    explicit TReadScope(TRWLock& Lock) : FLock(Lock) { FLock.BeginRead(); }
    ~TReadScope() { FLock.EndRead(); }
    TReadScope(const TReadScope&) = delete;
    TReadScope& operator=(const TReadScope&) = delete;

private:
    TRWLock& FLock;
};

// The writing counterpart. Methods close this scope before they call something that takes the same
// lock again, such as SaveSettings.
class TWriteScope {
public:
    explicit TWriteScope(TRWLock& Lock) : FLock(Lock) { FLock.BeginWrite(); }
    ~TWriteScope() { FLock.EndWrite(); }
    TWriteScope(const TWriteScope&) = delete;
    TWriteScope& operator=(const TWriteScope&) = delete;

private:
    TRWLock& FLock;
};

bool SameAsciiIgnoringCase(std::u16string_view A, std::u16string_view B) {
    return KTStr::Same(A, B, TStrFold::Ascii);
}

// Hidden and system files are left out as well as folders. The names come back bare, so callers
// add the folder again.
std::vector<std::u16string> FilesIn(const TFilePath& Folder, std::u16string_view Mask) {
    std::vector<std::u16string> names;
    for (TktFileSearch search(Folder.Add(Mask).Text(), faAnyFile & ~faDirectory); search.Found();
         search.FindNext())
        if (!search.HasAttr(faHidden | faSysFile | faDirectory))
            names.push_back(search.Name());
    return names;
}

// Turns a std::exception into false, so one bad file can't stop a whole rebuild. FileName is
// assigned last, after the header was read; as IsEmpty looks at nothing else, a record from a
// failed call counts as empty.
bool ReadBibleHeader(IAppDataAccess& Data, const TFilePath& FileName, TInstalledBible& Bible) {
    Bible = {};
    try {
        if (!Data.Exists(TcrFileData::Bible, FileName))
            return false;
        const auto db = Data.OpenBible(FileName, TDataOpen::ReadOnly);
        if (!ReadBibleHeader(*db, Bible.Header))
            return false;
        Bible.FileName = FileName;
        return true;
    } catch (const std::exception&) {
        Bible = {};
        return false;
    }
}

class TBibleCatelog final : public IBibleCatalog {
public:
    // Roots[0] is the folder that is searched and watched, Roots[1] the settings file. The gate
    // points here from now on, but nothing goes through it until StartWatch has run.
    TBibleCatelog(std::shared_ptr<IAppDataAccess> Data, const TcrBibleDataRootPaths& Roots)
        : FData(std::move(Data)), FRoots(Roots), FSettingsFile(Roots[1]),
          FOnChange(TSubjectNotifier<TBibleCatalogChange>::New(1024)) {
        FWatchGate->Catalog = this;
    }
    ~TBibleCatelog() override {
        {
            // Waits for a rebuild the watcher started, and keeps later ones out.
            std::lock_guard lock(FWatchGate->Mutex);
            FWatchGate->Catalog = nullptr;
        }
        // Done with the gate's mutex free again: a callback already on its way can take it, find a
        // null Catalog and return.
        FWatchSub.reset();
        FWatch.reset();
    }

    void StartWatch() {
        FWatch = NewFileChangeSubject(TTriState::False, 1000);
        const std::u16string folder = FRoots[0].Text();
        FWatch->AddPath(u"*.crb", folder, false, TFileEventSet{TFileEvent::FileList, TFileEvent::DirList});
        FWatch->AddPath(u"*.new", folder, false, TFileEventSet{TFileEvent::FileList, TFileEvent::DirList});
        // Holds the gate's mutex for the whole Refresh, which is what makes the destructor wait
        // for it. The lambda shares ownership of the gate, not of the catalog, so the mutex still
        // exists for a callback that comes late.
        FWatch->Add(FWatchSub, [gate = FWatchGate](std::span<const TFileChangeNotice> Notices) {
            std::lock_guard lock(gate->Mutex);
            if (gate->Catalog && gate->Catalog->ChangeNeedsRefresh(Notices))
                gate->Catalog->Refresh();
        });
        FWatch->Start();
    }

    int32_t GetCount() override {
        TReadScope lock(FLock);
        return static_cast<int32_t>(FBibles.size());
    }
    // The copy is made under the lock and stays valid after a rebuild clears the slots. An index
    // in range whose id has no installed file also gives an empty record.
    TInstalledBible GetItems(int32_t Index) override {
        TReadScope lock(FLock);
        return Index >= 0 && static_cast<size_t>(Index) < FBibles.size() ? FBibles[static_cast<size_t>(Index)]
                                                                         : TInstalledBible{};
    }
    int32_t GetLastBibleTranslation() override {
        TReadScope lock(FLock);
        return FLastBibleTranslation;
    }
    void SetLastBibleTranslation(int32_t Value) override {
        bool changed = false;
        {
            TWriteScope lock(FLock);
            changed = FLastBibleTranslation != Value;
            FLastBibleTranslation = Value;
        }
        // SaveSettings takes FLock for reading, so it has to wait until the write scope above has
        // closed. Setting the value already held writes no file.
        if (changed)
            SaveSettings();
    }
    std::shared_ptr<ISubject<TBibleCatalogChange>> GetOnChange() override { return FOnChange; }
    bool TryGetItem(int32_t Index, TInstalledBible& Value) override {
        Value = GetItems(Index);
        return !Value.IsEmpty();
    }

    bool TryGetTranslation(int32_t Translation, TBibleTranslation& Value) override {
        const auto shared = GetTranslation(Translation);
        Value = shared ? *shared : TBibleTranslation{};
        return shared != nullptr;
    }

    // Checks under the read lock, loads without a lock, then checks again under the write lock
    // before storing. Ids stop at 255 because FLoadTried has 256 bits.
    std::shared_ptr<const TBibleTranslation> GetTranslation(int32_t Translation) override {
        if (Translation < 0 || Translation > 255)
            return nullptr;
        const auto id = static_cast<size_t>(Translation);
        while (true) {
            TFilePath fileName;
            int32_t generation = 0;
            {
                TReadScope lock(FLock);
                if (id >= FBibles.size() || FBibles[id].IsEmpty())
                    return nullptr;
                // Tried but without a record means the load failed. If id 3 failed, FLoaded may be
                // shorter than 4, or hold a null at 3 after id 5 stretched it to 6; both answer
                // null until a rebuild clears the flags.
                if (FLoadTried[id])
                    return id < FLoaded.size() ? FLoaded[id] : nullptr;
                fileName = FBibles[id].FileName;
                generation = FGeneration;
            }
            // Other callers can go on while the file is read. The generation noted above tells
            // afterwards whether the slots are still the same ones. A record without books counts
            // as a failed load.
            auto loaded = std::make_shared<TBibleTranslation>();
            loaded->Load(*FData, fileName);
            const bool ok = !loaded->FBooks.empty();
            TWriteScope lock(FLock);
            if (generation != FGeneration)
                continue;       // rebuilt meanwhile: try again against the new slots
            if (FLoadTried[id]) // another reader loaded it meanwhile
                return id < FLoaded.size() ? FLoaded[id] : nullptr;
            // Set for a failed load too, so a bad file isn't read again on later calls.
            FLoadTried[id] = true;
            if (!ok)
                return nullptr;
            if (FLoaded.size() <= id)
                FLoaded.resize(id + 1);
            FLoaded[id] = std::move(loaded);
            return FLoaded[id];
        }
    }

    void SetVisible(int32_t Index, bool Value) override {
        bool changed = false;
        {
            TWriteScope lock(FLock);
            if (Index >= 0 && static_cast<size_t>(Index) < FBibles.size()) {
                TInstalledBible& slot = FBibles[static_cast<size_t>(Index)];
                if (!slot.IsEmpty() && slot.Visible != Value) {
                    slot.Visible = Value;
                    changed = true;
                }
            }
        }
        // An empty slot, an index out of range or an unchanged value neither saves nor notifies.
        // Both steps below come after the write scope, since saving and observers that query the
        // catalog need the lock.
        if (!changed)
            return;
        SaveSettings();
        FOnChange->Notify(TBibleCatalogChange::New(TBibleCatalogChangeKind::Display, Index));
    }

    void Refresh() override {
        FOnChange->Notify(TBibleCatalogChange::New(TBibleCatalogChangeKind::BeforeRefresh, -1));
        // The write scope lies inside the try, so it has ended before the handler runs. Observers
        // therefore get AfterRefresh with that scope released, even when the rebuild throws.
        try {
            TWriteScope lock(FLock);
            Rebuild();
        } catch (...) {
            FOnChange->Notify(TBibleCatalogChange::New(TBibleCatalogChangeKind::AfterRefresh, -1));
            throw;
        }
        FOnChange->Notify(TBibleCatalogChange::New(TBibleCatalogChangeKind::AfterRefresh, -1));
    }

    void SaveSettings() override {
        int32_t last = 0;
        std::u16string removed;
        {
            // Copies the values under the read lock and leaves the file work for later. Hidden
            // translations in slots 2 and 7 become "2,7"; empty slots are passed over, so the id
            // of a translation no longer installed drops out of the list.
            TReadScope lock(FLock);
            last = FLastBibleTranslation;
            for (size_t i = 0; i < FBibles.size(); ++i)
                if (!FBibles[i].IsEmpty() && !FBibles[i].Visible)
                    removed += (removed.empty() ? u"" : u",") + KTStr::FromUTF8(std::to_string(i));
        }
        // Keeps two saves from working on the settings file at once.
        std::lock_guard lock(FSettingsLock);
        const auto ini = NewIniFile(FSettingsFile.Text());
        ini->WriteInteger(Section, u"Last_Bible", last);
        ini->WriteString(Section, u"Removed_Bibles", removed);
        ini->Save();
    }

    bool ChangeNeedsRefresh(std::span<const TFileChangeNotice> Notices) {
        std::lock_guard lock(FSelfLock);
        return BibleChangeNeedsRefresh(Notices, FSelfCaused);
    }

    void Lock(std::shared_ptr<ILockScope>& Scope) override {
        FLock.BeginWrite();
        // If the scope can't be created, nothing else would end the write, hence the release by
        // hand. The scope's action uses this catalog, so the scope must be gone before the catalog
        // is.
        try {
            Scope = TLockScope::New([this] { FLock.EndWrite(); });
        } catch (...) {
            FLock.EndWrite();
            throw;
        }
    }

private:
    // Runs under the write lock taken by Refresh. The moves come first so that the "*.crb" search
    // of the same pass finds their results. Both names of a move are noted, "a.new" and "a.crb",
    // because the watcher may report either.
    void Rebuild() {
        std::vector<std::u16string> moved;
        for (const std::u16string& name : FilesIn(FRoots[0], u"*.new")) {
            const TFilePath source = FRoots[0].Add(name);
            const TFilePath target = source.WithExtension(u".crb");
            if (MoveFileReplacing(source.Text(), target.Text())) {
                moved.push_back(name);
                moved.push_back(target.FileName());
            }
        }
        {
            // Replaces the former list, also with an empty one when nothing was moved.
            std::lock_guard lock(FSelfLock);
            FSelfCaused = std::move(moved);
        }
        FBibles.clear();
        FLoaded.clear();
        FLoadTried.reset();
        // Tells a GetTranslation that is reading a file right now that its result belongs to the
        // old slots.
        ++FGeneration;
        TTranslationSet removed;
        {
            const auto ini = NewIniFile(FSettingsFile.Text());
            // Without a stored value the one in memory stays; it isn't reset to 0.
            if (ini->ValueExists(Section, u"Last_Bible"))
                FLastBibleTranslation = ini->ReadInteger(Section, u"Last_Bible", 0);
            const std::u16string text = ini->ReadString(Section, u"Removed_Bibles", u"");
            size_t start = 0;
            // Takes one piece per comma. For "2,300,7" the pieces start at 0, 2 and 6: 2 and 7 are
            // marked, 300 is out of range and skipped, and start becomes 8, past the size of 7,
            // which ends the loop.
            while (start <= text.size()) {
                const size_t end = std::min(text.find(u',', start), text.size());
                int64_t id = 0;
                if (KTType::TryStrToInt64(std::u16string_view(text).substr(start, end - start), id) &&
                    id >= 0 && id <= 255)
                    removed[static_cast<size_t>(id)] = true;
                start = end + 1;
            }
        }
        ReadTranslations(removed);
    }

    // The installed translations, each in the slot of its id; a later file of an id replaces an
    // earlier one. Runs under the write lock.
    void ReadTranslations(const TTranslationSet& Removed) {
        for (const std::u16string& name : FilesIn(FRoots[0], u"*.crb")) {
            TInstalledBible bible;
            if (!ReadBibleHeader(*FData, FRoots[0].Add(name), bible))
                continue;
            const auto id = static_cast<size_t>(bible.Header.Translation);
            bible.Visible = !Removed[id];
            // The table grows to the highest id met: ids 1 and 4 give five slots with 0, 2 and 3
            // empty, and GetCount then answers 5.
            if (FBibles.size() <= id)
                FBibles.resize(id + 1);
            FBibles[id] = std::move(bible);
        }
    }

    const std::shared_ptr<IAppDataAccess> FData;
    std::vector<TInstalledBible> FBibles;                          // by translation id; guarded by FLock
    std::vector<std::shared_ptr<const TBibleTranslation>> FLoaded; // guarded by FLock
    TTranslationSet FLoadTried;                                    // guarded by FLock
    int32_t FGeneration = 0;                                       // guarded by FLock
    std::vector<std::u16string> FSelfCaused;                       // guarded by FSelfLock
    std::mutex FSelfLock;
    const TcrBibleDataRootPaths FRoots;
    int32_t FLastBibleTranslation = 0; // guarded by FLock
    std::shared_ptr<IFileChangeSubject> FWatch;
    std::shared_ptr<ISubscription> FWatchSub;
    TRWLock FLock;
    std::mutex FSettingsLock;
    const TFilePath FSettingsFile;
    const std::shared_ptr<ISubjectNotifier<TBibleCatalogChange>> FOnChange;
    // The watcher's callbacks reach the catalog only through this, so the catalog is never
    // released on the watcher's side and never used once its destructor has begun.
    struct TWatchGate {
        std::mutex Mutex;
        TBibleCatelog* Catalog = nullptr;
    };
    const std::shared_ptr<TWatchGate> FWatchGate = std::make_shared<TWatchGate>();
};

} // namespace

// Goes by the file name alone; one that is blank or holds only spaces and tabs marks an unused
// slot.
bool TInstalledBible::IsEmpty() const {
    return FileName.Text().find_first_not_of(u" \t") == std::u16string::npos;
}

// After a move noted as "a.new" and "a.crb", a batch naming just these answers false and clears
// the list, so the next batch that names "a.crb" answers true. A batch with a foreign name answers
// true and leaves the list to the rebuild. Without an Entry notice nothing changes.
bool BibleChangeNeedsRefresh(std::span<const TFileChangeNotice> Notices,
                             std::vector<std::u16string>& SelfCaused) {
    bool anyEntry = false;
    bool foreign = false;
    for (const TFileChangeNotice& notice : Notices) {
        if (notice.Kind != TNoticeKind::Entry)
            continue;
        anyEntry = true;
        // A path ending in a slash gives an empty name, which matches no noted file and so counts
        // as foreign.
        const std::u16string name =
            notice.Path.ends_with(u'/') ? std::u16string() : TFilePath(notice.Path).FileName();
        bool ours = false;
        for (const std::u16string& self : SelfCaused)
            ours = ours || SameAsciiIgnoringCase(self, name);
        foreign = foreign || !ours;
    }
    if (!anyEntry)
        return false;
    if (foreign || SelfCaused.empty())
        return true;
    SelfCaused.clear();
    return false;
}

std::shared_ptr<IBibleCatalog> NewBibleCatalog(std::shared_ptr<IAppDataAccess> Data,
                                               const TcrBibleDataRootPaths& RootPaths) {
    auto catalog = std::make_shared<TBibleCatelog>(std::move(Data), RootPaths);
    // Reading before watching means the catalog is filled when it is handed out, and an exception
    // here starts no watcher.
    catalog->Refresh();
    catalog->StartWatch();
    return catalog;
}
