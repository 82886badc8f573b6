/*
 * Stores download requests as rows of a database table, where the error number carries the state:
 * 0 is waiting, another value is failed, and a missing row means not queued. Each operation opens
 * the database through one helper, which creates it first if this object hasn't done so yet.
 * Writes are followed by a call to the notifier, if there is one. Change observers are served
 * separately, by a file watch that starts with the first call for the subject and by explicit
 * calls to NotifyChanged.
 */
#include "data/scripture/CR.BibleDownloadQueue.h"

#include "base/files/KT.FileSubject.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/BibleDownloads1_Model.h"

#include <atomic>
#include <mutex>

namespace {

class TBibleDownloadQueue final : public IBibleDownloadQueue {
public:
    TBibleDownloadQueue(std::shared_ptr<IAppDataAccess> Data, TFilePath QueueFile,
                        std::shared_ptr<IBibleDownloadNotifier> Notifier)
        : FData(std::move(Data)), FQueueFile(std::move(QueueFile)), FNotifier(std::move(Notifier)),
          FOnChange(TSubjectNotifier<void>::New()) {}
    // Ends the subscription before letting go of the subject it belongs to, under the lock that
    // guards both.
    ~TBibleDownloadQueue() override {
        std::lock_guard lock(FWatchLock);
        FWatchSub.reset();
        FWatch.reset();
    }

    std::shared_ptr<ISubject<void>> GetOnChange() override {
        std::lock_guard lock(FWatchLock);
        // Tested under FWatchLock, so two first callers at the same time still set up a single
        // watch. Later calls return the same subject.
        if (!FWatch) {
            FWatch = NewFileChangeSubject(TTriState::False, 1000);
            const std::u16string name =
                FQueueFile.Text().ends_with(u'/') ? std::u16string() : FQueueFile.FileName();
            FWatch->AddPath(name, FQueueFile.Dir().Text(), false,
                            TFileEventSet{TFileEvent::Size, TFileEvent::LastWrite, TFileEvent::Create});
            // The subject outlives no queue: it is released with the queue.
            FWatch->Add(FWatchSub, [changes = FOnChange](std::span<const TFileChangeNotice> Notices) {
                // Tells observers once per batch, however many active notices it holds; a batch
                // without an active one is ignored. The lambda holds the notifier itself and
                // doesn't touch the queue.
                for (const TFileChangeNotice& notice : Notices)
                    if (notice.State == TWatchState::Active) {
                        changes->Notify();
                        return;
                    }
            });
            FWatch->Start();
        }
        return FOnChange;
    }

    void Request(const std::u16string& ProfileName, int64_t TranslationID,
                 const std::u16string& TranslationAbbr) override {
        BibleDownloads1Mdl::bible bible;
        // Replacing on a duplicate writes error number 0 over an earlier failure, which is how a
        // failed request gets back among the pending ones.
        Open()->Exec(InsertInto(bible.Entity())
                         ->OnDuplicateReplace()
                         ->Value(bible.translation_id(), Param(TranslationID))
                         ->Value(bible.translation_abbrv(), Param(TranslationAbbr))
                         ->Value(bible.error_no(), Param(0)));
        // Comes after the insert, so a receiver that looks into the queue finds the row. If the
        // insert throws, no notice goes out.
        if (FNotifier)
            FNotifier->DownloadRequested(ProfileName);
    }

    TBibleDownloadStatus StatusOf(int64_t TranslationID) override {
        BibleDownloads1Mdl::bible bible;
        const auto row = Open()->TryFetchOne(SelectFrom(bible.Entity())
                                                 ->Select(bible.error_no())
                                                 ->Where(bible.translation_id() == Param(TranslationID))
                                                 ->Limit(1));
        if (!row)
            return {};
        // A row with error number 5 gives Failed with 5, one with 0 gives Pending. The default
        // answer above, state None, is for an id without a row.
        const int32_t error = row->GetByIndex(0).GetAsInteger();
        return {error == 0 ? TBibleDownloadState::Pending : TBibleDownloadState::Failed, error};
    }

    std::vector<TBibleDownloadRequest> Pending() override {
        BibleDownloads1Mdl::bible bible;
        // Failed rows are filtered out here and come back only through another Request.
        const auto rows = Open()->Fetch(SelectFrom(bible.Entity())
                                            ->Select(bible.translation_id())
                                            ->Select(bible.translation_abbrv())
                                            ->Where(bible.error_no() == Param(0))
                                            ->OrderBy(bible.rowid()));
        std::vector<TBibleDownloadRequest> requests;
        for (int32_t i = 0; i < rows->GetCount(); ++i)
            requests.push_back({rows->GetItem(i)->GetByIndex(0).GetAsInt64(),
                                rows->GetItem(i)->GetByIndex(1).GetAsString()});
        return requests;
    }

    void SetStatus(int64_t TranslationID, int32_t ErrorNo) override {
        BibleDownloads1Mdl::bible bible;
        const auto db = Open();
        // Success deletes the row, so StatusOf answers None afterwards, just as for an id never
        // requested. A failure keeps the row with its number. For an id without a row both
        // statements change nothing, yet the notifier is still called.
        if (ErrorNo != 0)
            db->Exec(UpdateTable(bible.Entity())
                         ->Value(bible.error_no(), Param(ErrorNo))
                         ->Where(bible.translation_id() == Param(TranslationID)));
        else
            db->Exec(DeleteFrom(bible.Entity())->Where(bible.translation_id() == Param(TranslationID)));
        if (FNotifier)
            FNotifier->StatusChanged(TranslationID, ErrorNo);
    }

    void NotifyChanged() override { FOnChange->Notify(); }

private:
    std::shared_ptr<IDataSource> Open() {
        // The flag is set only after Create has returned; if Create throws, the next call tries
        // again.
        if (!FCreated.load()) {
            FData->Create(TcrAppData::BibleDownloads1);
            FCreated.store(true);
        }
        return FData->OpenBibleDownloads({});
    }

    const std::shared_ptr<IAppDataAccess> FData;
    std::atomic<bool> FCreated{false};
    const TFilePath FQueueFile;
    const std::shared_ptr<IBibleDownloadNotifier> FNotifier;
    const std::shared_ptr<ISubjectNotifier<void>> FOnChange;
    std::shared_ptr<IFileChangeSubject> FWatch; // guarded by FWatchLock
    std::shared_ptr<ISubscription> FWatchSub;   // guarded by FWatchLock
    std::mutex FWatchLock;
};

} // namespace

std::shared_ptr<IBibleDownloadQueue> NewBibleDownloadQueue(std::shared_ptr<IAppDataAccess> Data,
                                                           TFilePath QueueFile,
                                                           std::shared_ptr<IBibleDownloadNotifier> Notifier) {
    // Checked before the queue is built, and so before any statement uses the model.
    CheckModelVersion(BibleDownloads1Mdl::ModelVersion);
    return std::make_shared<TBibleDownloadQueue>(std::move(Data), std::move(QueueFile), std::move(Notifier));
}
