// The toolkit-free rules of the kit: paint lock, active popups, message box front end and the
// progress dialog's state.
#include "base/core/KT.Log.h"
#include "base/core/KT.Services.h"
#include "ui/kit/KT.ActivePopups.h"
#include "ui/kit/KT.MessageDlg.h"
#include "ui/kit/KT.PaintLock.h"
#include "ui/kit/KT.PleaseWaitDlg.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Collects the log's warning and error lines while it lives.
class TLogCapture {
public:
    // SetSink hands back the sink it replaces, and FOld keeps it for the destructor. The installed
    // lambda holds a bare this, so the capture has to stay in place, unmoved, for as long as its
    // sink is the current one.
    TLogCapture() {
        FOld = KTLog::SetSink(
            std::make_shared<const TLogSink>([this](TLogSeverity Level, std::u16string_view Line) {
                // The sink and Count() share FLines, so both take FLock; a line logged from
                // another thread cannot then collide with a count being read.
                std::lock_guard guard(FLock);
                // The comparison leans on the order of TLogSeverity: whatever ranks below Warning
                // is dropped and does not add to Count().
                if (Level >= TLogSeverity::Warning)
                    FLines.emplace_back(Line);
            }));
    }
    // The old sink goes back in the destructor's body, which runs before the members are
    // destroyed, so by then the current sink no longer refers to FLines or FLock.
    ~TLogCapture() { KTLog::SetSink(FOld); }
    size_t Count() {
        std::lock_guard guard(FLock);
        return FLines.size();
    }

private:
    std::shared_ptr<const TLogSink> FOld;
    std::mutex FLock;
    std::vector<std::u16string> FLines;
};

TEST(PaintLock, NestsAndAnswersTheOutermostSteps) {
    TktPaintLock lock;
    // Lock() answers true only for the step from 0 to 1 and UnLock() only for the step from 1 to
    // 0. Here the count runs 1, 2, 1, 0, giving true, false, false, true, so a caller can tie its
    // real work to the outermost pair.
    EXPECT_TRUE(lock.Lock());
    EXPECT_FALSE(lock.Lock());
    EXPECT_FALSE(lock.UnLock());
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(lock.UnLock());
    EXPECT_FALSE(lock.IsLocked());
}

TEST(PaintLock, UnlockWithoutLockStaysAtZeroAndIsLogged) {
    // The capture comes before the lock so that both unmatched calls fall within its life; each of
    // them logs one line, hence the 2 below.
    TLogCapture log;
    TktPaintLock lock;
    // An unmatched UnLock() leaves the count at 0 instead of going to -1. With a negative count
    // the Lock() further down would not be a step from 0 to 1 and could not answer true.
    EXPECT_FALSE(lock.UnLock());
    EXPECT_FALSE(lock.UnLock());
    EXPECT_EQ(lock.Count(), 0);
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_TRUE(lock.Lock()); // the next lock locks again
    EXPECT_TRUE(lock.IsLocked());
}

// A popup that records what was done to it and closes unless told to refuse.
class TFakePopup : public IktActivePopup {
public:
    // Registering in the constructor makes the order of construction the stacking order: the popup
    // built last is the top one. The list and the log are held by reference and must both outlive
    // the popup.
    TFakePopup(TktActivePopupList& List, std::string Name, std::vector<std::string>& Log)
        : FList(List), FName(std::move(Name)), FLog(Log) {
        FList.Register(this);
    }
    // A popup that has already closed is unregistered a second time here, so the tests also rely
    // on Unregister accepting a popup that is no longer in the list.
    ~TFakePopup() override { FList.Unregister(this); }
    void Deactivate() override { FLog.push_back(FName + ":deactivate"); }
    void HidePopup() override { FLog.push_back(FName + ":hide"); }
    // A refusal is nothing more than staying registered: the call is recorded either way, and the
    // list can tell the outcome only by looking at whether the popup is still there.
    void DoCloseUp() override {
        FLog.push_back(FName + ":close");
        if (Refusals > 0) // refuses that many times, so a list that asks again ends too
            --Refusals;
        else
            FList.Unregister(this);
    }
    // Inner stands for a second form that belongs to the popup. While it is null,
    // Contains(nullptr) answers true, because the comparison is between plain pointers.
    bool Contains(const void* Form) const override { return Form == this || Form == Inner; }
    int Refusals = 0;
    const void* Inner = nullptr;

private:
    TktActivePopupList& FList;
    std::string FName;
    std::vector<std::string>& FLog;
};

TEST(ActivePopups, ClosesFromTheTopDownToTheGivenFormOrALockedOne) {
    // Form and Locked are indexes into a, b, c in the order of registration, so 2 is the top
    // popup. Expected lists the calls in order, and Left is the number of popups still registered
    // afterwards.
    struct TCase {
        const char* Name;
        int Form; // index of the popup clicked into, -1 for none
        int Locked;
        bool Deactivate, Hide;
        std::vector<std::string> Expected;
        int Left;
    };
    // With Form 1 the list closes c, then finds that b contains the form and stops, leaving a and
    // b. With Locked 1 it also closes c and stops at b, this time because of the lock. With the
    // top locked, c gets neither the deactivate nor the hide, so the lock is looked at before
    // anything is done to a popup.
    const TCase cases[] = {
        {"all", -1, -1, false, false, {"c:close", "b:close", "a:close"}, 0},
        {"click into the lower", 1, -1, false, false, {"c:close"}, 2},
        {"locked middle", -1, 1, false, false, {"c:close"}, 2},
        {"locked top", -1, 2, true, true, {}, 3},
        {"deactivate and hide", 1, -1, true, true, {"c:deactivate", "c:hide", "c:close"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The list and the log are declared before the popups and are therefore destroyed after
        // them; the popups' destructors still call into the list.
        TktActivePopupList list;
        std::vector<std::string> log;
        TFakePopup a(list, "a", log), b(list, "b", log), cc(list, "c", log);
        TFakePopup* popups[] = {&a, &b, &cc};
        if (c.Locked >= 0)
            popups[c.Locked]->LockClose();
        list.CloseActivePopups(c.Form >= 0 ? popups[c.Form] : nullptr, c.Deactivate, c.Hide);
        EXPECT_EQ(log, c.Expected);
        EXPECT_EQ(list.Count(), c.Left);
    }
}

TEST(ActivePopups, StopsWhenTheTopPopupRefusesToClose) {
    TLogCapture logged;
    TktActivePopupList list;
    std::vector<std::string> log;
    TFakePopup a(list, "a", log), b(list, "b", log);
    // One request is expected even though b would refuse 100 times: the list sees b still on top,
    // logs one line and gives up with 0. The lower popup a is not asked. The refusals are finite,
    // so a list that kept asking would fail on the log contents instead of hanging.
    b.Refusals = 100;
    EXPECT_EQ(list.CloseActivePopups(nullptr, false, false), 0);
    EXPECT_EQ(log, std::vector<std::string>{"b:close"});
    EXPECT_EQ(list.TopActivePopup(), &b);
    EXPECT_EQ(logged.Count(), 1u);
}

TEST(ActivePopups, ListensExactlyWhileAPopupIsOpenAndLocksTheTop) {
    TktActivePopupList list;
    std::vector<bool> listen;
    // The callback fires when the first popup arrives and when the last one leaves. Registering b
    // and unregistering it again add nothing, so two popups yield just true and false.
    list.OnListenChanged = [&](bool On) { listen.push_back(On); };
    std::vector<std::string> log;
    list.LockActivePopup(); // empty: nothing
    {
        TFakePopup a(list, "a", log);
        TFakePopup b(list, "b", log);
        list.LockActivePopup();
        EXPECT_TRUE(b.IsCloseLocked());
        EXPECT_FALSE(a.IsCloseLocked());
        list.UnLockActivePopup();
        EXPECT_FALSE(b.IsCloseLocked());
        b.UnLockClose(); // stays at 0
        EXPECT_FALSE(b.IsCloseLocked());
    }
    EXPECT_EQ(listen, (std::vector<bool>{true, false}));
}

TEST(MessageDlg, ButtonSetsBecomeCaptionsAndResultsInTheFixedOrder) {
    using B = TktMsgDlgButtons;
    struct TCase {
        TMsgDlgButtons Set;
        B Expected;
    };
    // The order in which the flags are combined has no effect on the result: Cancel, No and Yes
    // come out as Yes, No, Cancel. mbHelp has no button of its own and gives an empty array.
    const TCase cases[] = {
        {mbOK, B{{u"OK", mrOk}}},
        {mbHelp, B{}},
        {mbCancel | mbNo | mbYes, B{{u"Yes", mrYes}, {u"No", mrNo}, {u"Cancel", mrCancel}}},
        {mbClose | mbIgnore | mbRetry | mbAbort | mbNoToAll | mbYesToAll | mbAll,
         B{{u"All", mrAll},
           {u"Yes to &All", mrYesToAll},
           {u"No to All", mrNoToAll},
           {u"Abort", mrAbort},
           {u"Retry", mrRetry},
           {u"Ignore", mrIgnore},
           {u"Close", mrClose}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TktMessageDlg::ButtonsToVarArray(c.Set), c.Expected) << "set " << c.Set;
    EXPECT_EQ(TktMessageDlg::TypeToTitle(TMsgDlgType::mtConfirmation), u"Confirm");
    EXPECT_EQ(TktMessageDlg::TypeToTitle(TMsgDlgType::mtCustom), u"Application Message");
}

// Records the box it was asked to show and answers a fixed result.
class TFakeMessageDlg : public IktMessageDlg {
public:
    TModalResult ktMessageDlgEx(const std::u16string& Title, const std::u16string&, TMsgDlgType,
                                const TktMsgDlgButtons& Left, const TktMsgDlgButtons& Right, int32_t,
                                TModalResult) override {
        // The records are static because the registered factory creates the box inside the call,
        // and the test gets no pointer to that object.
        LastTitle = Title;
        LastLeft = Left;
        LastRight = Right;
        return mrYes;
    }
    inline static std::u16string LastTitle;
    inline static TktMsgDlgButtons LastLeft, LastRight;
};

TEST(MessageDlg, WithoutAnImplementationTheDefaultResultComesBack) {
    // Three stages follow: no factory, a factory that returns a null pointer, and one that returns
    // a box. In the first two the caller's default result comes back, shown with two different
    // values, mrNo and mrCancel.
    TktMessageDlg::RegisterDefaultCreateMethod(nullptr);
    EXPECT_EQ(TktMessageDlg::ktMessageDlg(u"?", TMsgDlgType::mtWarning, mbYes | mbNo, 0, mrNo), mrNo);
    TktMessageDlg::RegisterDefaultCreateMethod([] { return std::shared_ptr<IktMessageDlg>(); });
    EXPECT_EQ(TktMessageDlg::ktMessageDlg(u"?", TMsgDlgType::mtWarning, mbYes, 0, mrCancel), mrCancel);
    TktMessageDlg::RegisterDefaultCreateMethod([] { return std::make_shared<TFakeMessageDlg>(); });
    // mrYes differs from the default mrNo, so the answer can only have come from the fake box. The
    // caller's buttons arrive as the right-hand group and the left one stays empty.
    EXPECT_EQ(TktMessageDlg::ktMessageDlg(u"?", TMsgDlgType::mtError, mbYes | mbNo, 0, mrNo), mrYes);
    EXPECT_EQ(TFakeMessageDlg::LastTitle, u"Error");
    EXPECT_TRUE(TFakeMessageDlg::LastLeft.empty());
    EXPECT_EQ(TFakeMessageDlg::LastRight.size(), 2u);
    // The factory is static state, so it is cleared again; otherwise later tests would get the
    // fake box.
    TktMessageDlg::RegisterDefaultCreateMethod(nullptr);
}

// A progress dialog on a steered clock that answers cancel when told.
class TFakePleaseWait : public TktPleaseWaitDlg {
public:
    // With a start time of 0, the value of Now is also the elapsed time.
    TFakePleaseWait() { FStartTime = 0; }
    // The return value is the cancel answer, which the dialog passes on through its progress
    // callback.
    bool ProgressChanged() override {
        ++Changes;
        return CancelAnswer;
    }
    void AllowCancelChanged(bool) override { ++CancelChanges; }
    uint32_t TickCount() const override { return Now; }
    int Changes = 0, CancelChanges = 0;
    bool CancelAnswer = false;
    uint32_t Now = 0;
};

TEST(PleaseWaitDlg, IsNoMessageBoxAndAMessageBoxIsNoProgressDialog) {
    const std::shared_ptr<IktPleaseWaitDlg> wait = std::make_shared<TFakePleaseWait>();
    EXPECT_EQ(std::dynamic_pointer_cast<IktMessageDlg>(wait), nullptr);
    const std::shared_ptr<IktMessageDlg> box = std::make_shared<TFakeMessageDlg>();
    EXPECT_EQ(std::dynamic_pointer_cast<IktPleaseWaitDlg>(box), nullptr);
}

TEST(PleaseWaitDlg, SettersNotifyOnlyOnChangeAndTheCallbackCarriesCancel) {
    auto dlg = std::make_shared<TFakePleaseWait>();
    dlg->SetProgress(5);
    dlg->SetProgress(5);
    dlg->SetProgressStatus(u"x");
    dlg->SetAllowCancel(true);
    dlg->SetAllowCancel(true);
    // The two changes are the first SetProgress(5) and the new status text; repeating the same
    // progress is not a notice.
    EXPECT_EQ(dlg->Changes, 2);
    EXPECT_EQ(dlg->CancelChanges, 1);
    dlg->CancelAnswer = true;
    // The last two arguments are the maximum and then the position, as the checks for 10 and 3
    // below show.
    EXPECT_TRUE(dlg->OnProgressEvent()(nullptr, u"copying", 10, 3));
    EXPECT_TRUE(dlg->Cancelled());
    EXPECT_EQ(dlg->Progress(), 3);
    EXPECT_EQ(dlg->ProgressMax(), 10);
    // Reset puts the status text and the maximum back to their defaults, from "copying" and 10.
    // Its argument does not become the status.
    dlg->Reset(u"next");
    EXPECT_EQ(dlg->ProgressStatus(), u"Please wait...");
    EXPECT_EQ(dlg->ProgressMax(), 100);
}

TEST(PleaseWaitDlg, PopsUpOnlyForALongRemainingWait) {
    struct TCase {
        uint32_t Elapsed;
        int64_t Progress;
        bool NoDelay, Expected;
    };
    // Without progress the elapsed time alone decides, between 1999 and 2001 ms. With progress the
    // remaining time is estimated in proportion to a maximum of 100: 50 after 3000 ms leaves about
    // 3000 ms and no popup, while 40 leaves about 4500 ms and a popup.
    const TCase cases[] = {
        {0, 0, true, true},       {1999, 0, false, false}, {2001, 0, false, true},
        {3000, 50, false, false}, {3000, 40, false, true}, {3000, 200, false, true}, // negative estimate
    };
    for (const auto& c : cases) {
        TFakePleaseWait dlg;
        dlg.Now = c.Elapsed;
        dlg.SetNoDelay(c.NoDelay);
        dlg.SetProgress(c.Progress);
        EXPECT_EQ(dlg.CheckForPopup(), c.Expected) << c.Elapsed << " ms at " << c.Progress;
    }
}

} // namespace
