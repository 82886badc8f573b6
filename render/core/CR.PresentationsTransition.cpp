#include "render/core/CR.PresentationsTransition.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.HighResTimer.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Services.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/files/KT.FileIO.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/Transition_Model.h"
#include "data/support/KT.PropertySet.DB.h"
#include "richtext/render/KT.Easing.h"

#include <algorithm>
#include <exception>

namespace {

constexpr std::u16string_view LogContext = u"TktPresentationsTransition";

char16_t FoldAscii(char16_t C) {
    return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C + (u'a' - u'A')) : C;
}

std::u16string NameOf(const std::u16string& Path) {
    const size_t slash = Path.find_last_of(u'/');
    return slash == std::u16string::npos ? Path : Path.substr(slash + 1);
}

std::u16string WithDelim(const std::u16string& Path) {
    return Path.empty() || Path.back() == u'/' ? Path : Path + u'/';
}

// Files of one folder matching Mask, not below it.
// In name order, so a refresh goes the same way every time.
std::vector<std::u16string> FilesOf(const std::u16string& Folder, std::u16string_view Mask) {
    auto files = FileSearch::GetAll(Folder, Mask, false, TTraversalOrder::toBreadthFirst);
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// ---- items and list -------------------------------------------------------------------------------

int32_t TktPresentationsTransitionItemCompare::Compare(const TktPresentationsTransitionItem& Left,
                                                       const TktPresentationsTransitionItem& Right) {
    const size_t n = std::min(Left.Name.size(), Right.Name.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t l = FoldAscii(Left.Name[i]), r = FoldAscii(Right.Name[i]);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return Left.Name.size() == Right.Name.size() ? 0 : (Left.Name.size() < Right.Name.size() ? -1 : 1);
}

int32_t TktPresentationsTransitionList::Count() const {
    std::lock_guard lock(FLock);
    return static_cast<int32_t>(FItems.size());
}

std::unique_ptr<TktPresentationsTransitionItem> TktPresentationsTransitionList::EnumFirstItem() {
    std::lock_guard lock(FLock);
    FEnumIndex = 0;
    if (FItems.empty())
        return nullptr;
    return std::make_unique<TktPresentationsTransitionItem>(FItems[0]);
}

std::unique_ptr<TktPresentationsTransitionItem> TktPresentationsTransitionList::EnumNextItem() {
    std::lock_guard lock(FLock);
    if (FEnumIndex + 1 >= static_cast<int32_t>(FItems.size()))
        return nullptr;
    ++FEnumIndex;
    return std::make_unique<TktPresentationsTransitionItem>(FItems[static_cast<size_t>(FEnumIndex)]);
}

std::unique_ptr<TktPresentationsTransitionItem>
TktPresentationsTransitionList::CreateTranItemByUID(const std::u16string& UID) const {
    std::lock_guard lock(FLock);
    for (const auto& item : FItems)
        if (item.UID == UID)
            return std::make_unique<TktPresentationsTransitionItem>(item);
    return nullptr;
}

void TktPresentationsTransitionList::Replace(std::vector<TktPresentationsTransitionItem> Items) {
    std::stable_sort(Items.begin(), Items.end(), [](const auto& L, const auto& R) {
        return TktPresentationsTransitionItemCompare::Compare(L, R) < 0;
    });
    std::lock_guard lock(FLock);
    FItems = std::move(Items);
}

// ---- handle ---------------------------------------------------------------------------------------

TktDXTransitionHandle::TktDXTransitionHandle(std::shared_ptr<IAppDataAccess> Data, std::u16string UID,
                                             std::u16string FileName)
    : TktPresentationsTransitionHandle(std::move(UID)), FDataAccess(std::move(Data)) {
    FFileName = std::move(FileName);
    FDataObject = std::make_unique<TktDXDFXFile>(FDataAccess, FFileName);
}

int32_t TktDXTransitionHandle::Init(const std::shared_ptr<IktContext>& Context, int32_t TextureOffsetX,
                                    int32_t TextureOffsetY, int32_t TextureWidth, int32_t TextureHeight,
                                    int32_t Duration, int8_t Easing, bool MirrorEasing,
                                    const TktPropertySet* Values) {
    TktPresentationsTransitionHandle::Init(Context, TextureOffsetX, TextureOffsetY, TextureWidth,
                                           TextureHeight, Duration, Easing, MirrorEasing, Values);
    if (!FDataObject)
        return TktDXBaseTransition::E_UNEXPECTED;
    if (const int32_t code = FDataObject->Init(Context, TextureWidth, TextureHeight); code != 0)
        return code;
    if (Values)
        FDataObject->SetValues(*Values);
    FEasing = EasingVisible() ? Easing : GetEasingDefault();
    return 0;
}

void TktDXTransitionHandle::GetPercents(float& Percent, float& PercentRev) {
    const uint32_t now = FTicks ? FTicks() : GetHighResTickCount();
    if (FReset) {
        FStartTime = now;
        FReset = false;
    }
    const auto x = static_cast<float>(static_cast<double>(now - FStartTime) / FDuration);
    FDone = x > 1;
    if (FDone) {
        Percent = 1;
        PercentRev = 0;
        return;
    }
    EaseValue(FEasing, FMirrorEasing, x, Percent, PercentRev);
}

void TktDXTransitionHandle::Step(float Percent, float PercentRev,
                                 const std::shared_ptr<IktTexture>& SrcTexture,
                                 const std::shared_ptr<IktTexture>& DstTexture) {
    if (FDataObject)
        FDataObject->Step(Percent, PercentRev, SrcTexture, DstTexture);
}

void TktDXTransitionHandle::DoLoadPropertySet(TktPropertySet& Set) {
    try {
        if (auto loaded = TktDXDFXFile::CreatePropertySetFromDFXFile(*FDataAccess, FFileName, false))
            Set.Assign(loaded.get());
    } catch (const std::exception& E) {
        KTLog::ErrorException(LogContext, E);
    }
}

// ---- catalogue ------------------------------------------------------------------------------------

TktPresentationsTransition::TktPresentationsTransition(std::shared_ptr<IAppDataAccess> DataAccess,
                                                       const std::u16string& TranSrcPath,
                                                       const std::u16string& TranDFXPath,
                                                       TktFolderWatch* Watch)
    : FTranSrcPath(WithDelim(TranSrcPath)), FTranDFXPath(WithDelim(TranDFXPath)), FWatch(Watch),
      FDataAccess(std::move(DataAccess)) {
    try {
        RefreshFX();
    } catch (const std::exception& E) {
        KTLog::WriteException(TLogSeverity::Warning, u"TktPresentationsTransition.Create",
                              u"RefreshFX failed", &E);
    }
    try {
        RefreshData();
    } catch (const std::exception& E) {
        KTLog::WriteException(TLogSeverity::Warning, u"TktPresentationsTransition.Create",
                              u"RefreshData failed", &E);
    }
    if (FWatch) {
        const TktFolderWatchFlags flags{TktFolderWatchFlag::fwFileName, TktFolderWatchFlag::fwLastWrite,
                                        TktFolderWatchFlag::fwCreate};
        FFXChangeHandle =
            FWatch->AquireFileItem(FTranSrcPath, FTranSrcPath + u"*.hlsl", 0, flags, false,
                                   TThreadMethod::Of<&TktPresentationsTransition::RefreshFX>(this));
        FDataChangeHandle =
            FWatch->AquireFileItem(FTranDFXPath, FTranDFXPath + u"*.hlsl.dfx", 0, flags, false,
                                   TThreadMethod::Of<&TktPresentationsTransition::RefreshData>(this));
    }
}

TktPresentationsTransition::~TktPresentationsTransition() {
    if (FWatch) {
        FWatch->CloseHandle(FFXChangeHandle);
        FWatch->CloseHandle(FDataChangeHandle);
    }
}

bool TktPresentationsTransition::IsUpToDate(const std::u16string& DFXFile, int64_t SourceTicks) {
    const auto db = FDataAccess->OpenTransition(TFilePath(DFXFile), TDataOpen::ReadOnly);
    TransitionMdl::info info;
    const auto row = db->TryFetchOne(
        SelectFrom(info.Entity())->Select(info.version())->Select(info.modified_date())->Limit(1));
    return row && row->GetByIndex(0).GetAsInteger() == TransitionDBVersion &&
           row->GetByIndex(1).AsInstantOr(TInstant()).Ticks() == SourceTicks;
}

void TktPresentationsTransition::RefreshSource(const std::u16string& Source) {
    const std::u16string dfx = FTranDFXPath + NameOf(Source) + u".dfx";
    const std::u16string tmp = dfx + u".tmp";
    const std::u16string errorFile = Source + u".error.txt";
    int64_t sourceTicks = 0;
    TryGetFileLastWrite(Source, sourceTicks);
    if (PathExists(dfx)) {
        bool upToDate = false;
        try {
            upToDate = IsUpToDate(dfx, sourceTicks);
        } catch (const std::exception&) {
            // An unreadable database is built again now: a sound source never goes missing.
            FDataAccess->PurgeConnections([&](const TFilePath& Path) { return Path.Text() == dfx; });
        }
        if (upToDate)
            return;
    }
    RemoveFile(dfx);
    RemoveFile(tmp);

    const auto description = CreatePropertySetFromFXFile(Source, false);
    if (!description || !description->Field(u"uid") || !description->Field(u"title"))
        return;
    std::u16string errorText;
    const auto effect = CompileEffectFile(Source, errorText);
    if (!errorText.empty())
        SaveStringToFile(errorText, errorFile);
    if (!effect)
        return;
    RemoveFile(errorFile);

    FDataAccess->Create(TcrFileData::Transition, TFilePath(tmp));
    {
        const auto db = FDataAccess->OpenTransition(TFilePath(tmp), {});
        TTransactionScope scope;
        db->BeginTransaction(scope);
        try {
            TransitionMdl::info info;
            db->Exec(InsertInto(info.Entity())
                         ->Value(info.rowid(), int32_t{1})
                         ->Value(info.version(), TransitionDBVersion)
                         ->Value(info.uid(), description->Field(u"uid")->AsString())
                         ->Value(info.title(), description->Field(u"title")->AsString())
                         ->Value(info.modified_date(), TInstant(sourceTicks))
                         ->Value(info.data(), EffectToBytes(*effect)));
            WritePropertySetRows(db, TPropertyBagEntity::Info, 1, *description);
            scope.Commit();
        } catch (const std::exception& E) {
            scope.Rollback();
            KTLog::WriteException(TLogSeverity::Warning, u"TktPresentationsTransition.RefreshFX",
                                  Format(u"RefreshFX rolled back %s", {dfx}), &E);
            return;
        }
    }
    FDataAccess->PurgeConnections(
        [&](const TFilePath& Path) { return Path.Text() == tmp || Path.Text() == dfx; });
    RemoveFile(dfx);
    MoveFileReplacing(tmp, dfx);
}

void TktPresentationsTransition::RefreshFX() {
    std::lock_guard lock(FRefreshLock);
    for (const auto& source : FilesOf(FTranSrcPath, u"*.hlsl")) {
        // A source whose database cannot be made (a disk error, a path in the way) costs only its
        // own transition, not those after it.
        try {
            RefreshSource(source);
        } catch (const std::exception& E) {
            KTLog::WriteException(TLogSeverity::Warning, u"TktPresentationsTransition.RefreshFX",
                                  Format(u"RefreshFX skipped %s", {source}), &E);
        }
    }
}

void TktPresentationsTransition::RefreshData() {
    std::vector<TktPresentationsTransitionItem> items;
    for (const auto& file : FilesOf(FTranDFXPath, u"*.hlsl.dfx")) {
        try {
            const auto db = FDataAccess->OpenTransition(TFilePath(file), TDataOpen::ReadOnly);
            TransitionMdl::info info;
            const auto row = db->TryFetchOne(
                SelectFrom(info.Entity())->Select(info.uid())->Select(info.title())->Limit(1));
            if (row)
                items.push_back({row->GetByIndex(0).GetAsString(), row->GetByIndex(1).GetAsString(), file});
        } catch (const std::exception&) {
            // a database that cannot be read is not listed
        }
    }
    FTranList.Replace(std::move(items));
}

std::unique_ptr<TktDXTransitionHandle>
TktPresentationsTransition::CreateTransitionHandle(const std::u16string& UID) const {
    const auto item = FTranList.CreateTranItemByUID(UID);
    if (!item)
        return nullptr;
    return std::make_unique<TktDXTransitionHandle>(FDataAccess, UID, item->FileName);
}

std::u16string EasingCaption(int8_t Easing) {
    const std::u16string caption = KTEasing::Caption(Easing);
    return caption.empty() ? std::u16string(KTEasing::Caption(KTEasing::Smooth)) : caption;
}

// ---- the process-wide catalogue -------------------------------------------------------------------

void CreatePresentationsTransition(std::shared_ptr<IAppDataAccess> DataAccess,
                                   const std::u16string& TransitionsFolder, TktFolderWatch* Watch) {
    const std::u16string folder = WithDelim(TransitionsFolder);
    auto catalogue =
        std::make_shared<TktPresentationsTransition>(std::move(DataAccess), folder + u"hlsl/", folder, Watch);
    // The show controllers make their running transitions through this source.
    KTServices::Install(std::make_shared<TktTransitionHandleSource>(TktTransitionHandleSource{
        [weak = std::weak_ptr<TktPresentationsTransition>(catalogue)](
            const std::u16string& UID) -> std::unique_ptr<TktPresentationsTransitionHandle> {
            const auto installed = weak.lock();
            return installed ? installed->CreateTransitionHandle(UID) : nullptr;
        }}));
    KTServices::Install(std::move(catalogue));
}

std::shared_ptr<TktPresentationsTransition> PresentationsTransition() {
    return KTServices::Get<TktPresentationsTransition>();
}

void FreePresentationsTransition() {
    KTServices::Remove<TktTransitionHandleSource>();
    KTServices::Remove<TktPresentationsTransition>();
}
