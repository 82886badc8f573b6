#pragma once
// The queue of bible downloads the main program and the helper share through one small database:
// requests, their state, the pending list and outcomes; observers hear of changes, also of those
// the other program made to the file.
#include "base/threading/KT.Subject.h"
#include "data/access/CR.Data.App.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TBibleDownloadRequest {
    int64_t TranslationID = 0;
    std::u16string TranslationAbbr;
    bool operator==(const TBibleDownloadRequest&) const = default;
};

enum class TBibleDownloadState : uint8_t { None, Pending, Failed };
KT_ENUM_INFO("CR.BibleDownloadQueue", TBibleDownloadState, None, Pending, Failed)

struct TBibleDownloadStatus {
    TBibleDownloadState State = TBibleDownloadState::None;
    int32_t ErrorNo = 0;
    bool IsQueued() const { return State != TBibleDownloadState::None; }
};

// Reaches the other program.
class IBibleDownloadNotifier : public virtual IInterface {
public:
    virtual ~IBibleDownloadNotifier() = default;
    virtual void DownloadRequested(const std::u16string& ProfileName) = 0;
    virtual void StatusChanged(int64_t TranslationID, int32_t ErrorNo) = 0;
};

class IBibleDownloadQueue : public virtual IInterface {
public:
    virtual ~IBibleDownloadQueue() = default;
    // Starts watching the queue file on first use.
    virtual std::shared_ptr<ISubject<void>> GetOnChange() = 0;
    // A failed request becomes pending again.
    virtual void Request(const std::u16string& ProfileName, int64_t TranslationID,
                         const std::u16string& TranslationAbbr) = 0;
    virtual TBibleDownloadStatus StatusOf(int64_t TranslationID) = 0;
    // In the order the requests were written.
    virtual std::vector<TBibleDownloadRequest> Pending() = 0;
    // 0: done, the request goes; anything else marks it failed.
    virtual void SetStatus(int64_t TranslationID, int32_t ErrorNo) = 0;
    virtual void NotifyChanged() = 0;
};

// Notifier may be null.
std::shared_ptr<IBibleDownloadQueue> NewBibleDownloadQueue(std::shared_ptr<IAppDataAccess> Data,
                                                           TFilePath QueueFile,
                                                           std::shared_ptr<IBibleDownloadNotifier> Notifier);
