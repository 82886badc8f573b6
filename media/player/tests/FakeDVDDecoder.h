/*
 * Combines two sources: packets come from the file decoder it derives from, while the navigation
 * is a queue of scripted state changes. DoReadFrame answers the state-change code while the front
 * change is due, CheckState shows that change without removing it, and UpdateState takes it off,
 * so packets flow again only when no due change is left. Setters write into the record and the
 * info queries read it back, so a test gets its own title, chapter or track returned. The result
 * switches and the title and chapter counts are plain fields outside the lock.
 */
#pragma once
// A DVD source for the player's tests: a generated clip read as a file, with the DVD interfaces
// on top. A test scripts the navigation's state changes (PushState); once one is due a read
// answers the state-change code, as a disc's navigation does, and a bookmark that resumes makes
// the navigation jump there. Everything the player calls is
// recorded under one lock, and Changed is set after each call, so tests wait on it (bounded).
#include "base/synchronization/KT.EventObj.h"
#include "media/player/KT.FFmpeg.Decoder.FileStream.h"

extern "C" {
#include <libavutil/error.h>
}

#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TFakeDVDDecoder : public TktFFmpegFileStreamDecoder,
                        public IktDVDPlayer,
                        public IktDVDInfo,
                        public IktDVDState,
                        public IktDVDControl {
public:
    // Takes the place of a packet in DoReadFrame. It differs from AVERROR_EOF and is returned
    // before the file is read, so it never counts in EndsRead.
    static constexpr int32_t StateChangePending = -999;

    // The media type is set after the open, so that DVD is the value that remains although a plain
    // file was opened. A failed open is only noted in Opened.
    explicit TFakeDVDDecoder(std::u16string_view File) {
        Opened = OpenMedia(File);
        FMediaType = TktFFmpegMediaType::fmtDVD;
    }
    bool Opened = false;

    // An empty owner with this as the pointer: the result is not null but keeps nothing alive, so
    // it must not be used after the decoder is destroyed. The same holds for the next three.
    std::shared_ptr<IktDVDPlayer> DVDPlayer() override { return {std::shared_ptr<IktDVDPlayer>{}, this}; }
    std::shared_ptr<IktDVDInfo> DVDInfo() override { return {std::shared_ptr<IktDVDInfo>{}, this}; }
    std::shared_ptr<IktDVDState> DVDState() override { return {std::shared_ptr<IktDVDState>{}, this}; }
    std::shared_ptr<IktDVDControl> DVDControl() override { return {std::shared_ptr<IktDVDControl>{}, this}; }

    // ---- scripting and records (any thread) ----
    struct TRecord {
        std::vector<TktFFmpegDecoderStateChangeInfo> Applied;
        std::vector<std::thread::id> AppliedOn;
        std::vector<TktDVD_VM_Bookmark> BookmarksSet;
        uint32_t Angle = 0, AudioTrack = 0, SubpicTrack = 0;
        uint32_t Title = 1, Chapter = 1;
        int ForcedEnds = 0;
        int EndsRead = 0;
        // A balance, not a total: Lock adds one and Unlock takes one away, so 0 means they are
        // paired.
        int Locks = 0;
        std::vector<TPoint> Downs;
    };
    // Due after AfterReads more packets (the decode thread reads only while it has work).
    void PushState(const TktFFmpegDecoderStateChangeInfo& Info, int32_t AfterReads = 0) {
        // The countdown belongs to the whole queue and each push replaces it. Pushes with 0, 0 and
        // 3 therefore hold back all three changes for three packets, after which they come due one
        // behind the other.
        std::lock_guard Guard(FLock);
        FPending.push_back(Info);
        FReadsBeforeDue = AfterReads;
    }
    // Hands out a copy, so a test can look at it while the decode thread goes on recording.
    TRecord Record() {
        std::lock_guard Guard(FLock);
        return FRecord;
    }
    // Runs on the decode thread inside UpdateState, before the change is recorded.
    void OnUpdateState(std::function<void(const TktFFmpegDecoderStateChangeInfo&)> Hook) {
        std::lock_guard Guard(FLock);
        FHook = std::move(Hook);
    }
    // Waits (bounded) until Done answers True for the record.
    bool WaitUntil(const std::function<bool(const TRecord&)>& Done, int32_t TimeoutMS = 10000) {
        // Each round costs 50 however early it wakes, so 10000 allows at most 200 rounds. The
        // reset comes before the next look at the record: a change made earlier is already in that
        // record, and a later one sets the event again.
        for (int32_t Left = TimeoutMS; Left > 0; Left -= 50) {
            if (Done(Record()))
                return true;
            Changed->WaitForSet(50);
            Changed->ResetEvent();
        }
        return Done(Record());
    }
    std::shared_ptr<IktEventObj> Changed = TktEventObj::Create(false);
    bool GetBookmarkResult = true;
    bool SetBookmarkResult = true;
    uint32_t TitleCount = 3, ChapterCount = 12;

    // ---- IktDVDState ----
    bool CheckState(TktFFmpegDecoderStateChangeInfo& Info) override {
        std::lock_guard Guard(FLock);
        if (FPending.empty() || FReadsBeforeDue > 0)
            return false;
        Info = FPending.front();
        return true;
    }
    void UpdateState(const TktFFmpegDecoderStateChangeInfo& Info, const TktDVDStreamsChanged&,
                     const TktDVDTracksChanged&) override {
        std::function<void(const TktFFmpegDecoderStateChangeInfo&)> Hook;
        {
            // The hook is copied under the lock but called without it, because the mutex is not
            // recursive and a hook that called Record or PushState would block itself.
            std::lock_guard Guard(FLock);
            Hook = FHook;
        }
        if (Hook)
            Hook(Info);
        Note([&] {
            if (!FPending.empty())
                FPending.pop_front();
            FRecord.Applied.push_back(Info);
            FRecord.AppliedOn.push_back(std::this_thread::get_id());
        });
    }

    // ---- IktDVDPlayer ----
    void Lock() override {
        Note([&] { ++FRecord.Locks; });
    }
    void Unlock() override {
        Note([&] { --FRecord.Locks; });
    }
    bool GetBookmark(TktDVD_VM_Bookmark& Bookmark) override {
        if (!GetBookmarkResult)
            return false;
        // Both magic words are filled in so that the record reads back as a valid bookmark; title
        // and chapter go into the first two state bytes, where a test can recognise them.
        Bookmark = TktDVD_VM_Bookmark();
        Bookmark.Magic = TktDVD_VM_Bookmark::StartMagic;
        Bookmark.Tail = TktDVD_VM_Bookmark::EndMagic;
        std::lock_guard Guard(FLock);
        Bookmark.NavState[0] = static_cast<uint8_t>(FRecord.Title);
        Bookmark.NavState[1] = static_cast<uint8_t>(FRecord.Chapter);
        Bookmark.PGCPositionPTS = -1; // the player fills it
        return true;
    }
    bool SetBookmark(const TktDVD_VM_Bookmark& Bookmark) override {
        // The bookmark is recorded even when it is refused. When accepted, the jump goes to the
        // back of the queue, behind changes already scripted, and waits for the same countdown.
        Note([&] {
            FRecord.BookmarksSet.push_back(Bookmark);
            if (SetBookmarkResult) {
                TktFFmpegDecoderStateChangeInfo Jump;
                Jump.State = TktFFmpegDVDDecoderStateChangeType::Jump;
                FPending.push_back(Jump);
            }
        });
        return SetBookmarkResult;
    }
    bool DVDSetTitle(uint32_t Title) override {
        // A refused title is recorded too: after DVDSetTitle(9) with three titles the record holds
        // 9 until the next call.
        Note([&] { FRecord.Title = Title; });
        return Title >= 1 && Title <= TitleCount;
    }
    bool DVDSetChapter(uint32_t Chapter) override {
        Note([&] { FRecord.Chapter = Chapter; });
        return true;
    }
    bool DVDSetAngle(uint32_t Angle) override {
        Note([&] { FRecord.Angle = Angle; });
        return true;
    }
    void SetDVDAudioByTrack(uint32_t Track) override {
        Note([&] { FRecord.AudioTrack = Track; });
    }
    void SetDVDSubpictureByTrack(uint32_t Track) override {
        Note([&] { FRecord.SubpicTrack = Track; });
    }
    void ForceEndPGC() override {
        Note([&] { ++FRecord.ForcedEnds; });
    }
    bool KeyDown(uint16_t, uint32_t) override { return true; }
    bool MouseDown(int32_t, uint32_t, TPoint Point, int32_t&) override {
        Note([&] { FRecord.Downs.push_back(Point); });
        return true;
    }
    bool MouseMove(uint32_t, TPoint, int32_t&) override { return true; }
    bool MouseUp(int32_t, uint32_t, TPoint, int32_t&) override { return true; }
    bool DVDNextChapter() override {
        Note([&] { ++FRecord.Chapter; });
        return true;
    }
    bool DVDPrevChapter() override {
        Note([&] { --FRecord.Chapter; });
        return true;
    }

    // ---- IktDVDInfo ----
    bool GetCurrentTitleInfo(uint32_t& Title, uint32_t& Chapter) override {
        // The outputs are filled even when InfoResult is False, so a caller has to go by the
        // result and not by the values.
        std::lock_guard Guard(FLock);
        Title = FRecord.Title;
        Chapter = FRecord.Chapter;
        return InfoResult;
    }
    bool GetTitleCount(uint32_t& Count) override {
        Count = TitleCount;
        return InfoResult;
    }
    bool GetTitleChapterCount(uint32_t, uint32_t& Count) override {
        Count = ChapterCount;
        return InfoResult;
    }
    uint32_t GetCurrentAngle() override {
        std::lock_guard Guard(FLock);
        return FRecord.Angle;
    }
    void GetAudioTrack(uint32_t& Track, uint32_t& Count) override {
        std::lock_guard Guard(FLock);
        Track = FRecord.AudioTrack;
        Count = 2;
    }
    void GetSubPicTrack(uint32_t& Track, uint32_t& Count) override {
        std::lock_guard Guard(FLock);
        Track = FRecord.SubpicTrack;
        Count = 4;
    }
    uint64_t GetCurrentStorageResolution() override { return (uint64_t{576} << 32) | 720; }
    bool InfoResult = true;

protected:
    // With a countdown of 5, five reads go to the file and the sixth answers the state change. The
    // lock is released before the file is read, so tests are not held up by it.
    int32_t DoReadFrame(AVPacket* Packet) override {
        {
            std::lock_guard Guard(FLock);
            if (!FPending.empty() && FReadsBeforeDue == 0)
                return StateChangePending;
            if (FReadsBeforeDue > 0)
                --FReadsBeforeDue;
        }
        const int32_t R = TktFFmpegFileStreamDecoder::DoReadFrame(Packet);
        if (R == AVERROR_EOF)
            Note([&] { ++FRecord.EndsRead; });
        return R;
    }

private:
    // The event is set after the lock is released, so a woken test can take the record at once.
    // Change runs under the lock and must not call Note or Record itself.
    template <class F>
    void Note(F Change) {
        {
            std::lock_guard Guard(FLock);
            Change();
        }
        Changed->SetEvent();
    }

    std::mutex FLock;
    std::deque<TktFFmpegDecoderStateChangeInfo> FPending; // guarded by FLock
    int32_t FReadsBeforeDue = 0;                          // guarded by FLock
    TRecord FRecord;                                      // guarded by FLock
    std::function<void(const TktFFmpegDecoderStateChangeInfo&)> FHook;
};
