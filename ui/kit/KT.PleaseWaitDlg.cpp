/*
 * Keeps the progress state of a long operation and judges when a dialog is worth showing. A window
 * unit registers a create method, which CreatePleaseWaitDlg calls. The operation reports through
 * the OnProgressEvent callback, and what ProgressChanged answers travels back to it as the cancel
 * request. CheckForPopup extrapolates the remaining time from the time since construction and the
 * progress so far.
 */
#include "ui/kit/KT.PleaseWaitDlg.h"

#include "base/core/KT.Services.h"

#include <chrono>
#include <cmath>

namespace {

struct TktPleaseWaitDlgCreateSlot {
    TktPleaseWaitDlgCreateMethod Method;
};

} // namespace

TktPleaseWaitDlg::TktPleaseWaitDlg() {
    // The qualified call skips virtual dispatch, which could not reach a derived TickCount from a
    // constructor anyway.
    FStartTime = TktPleaseWaitDlg::TickCount();
}

uint32_t TktPleaseWaitDlg::TickCount() const {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::shared_ptr<IktPleaseWaitDlg> TktPleaseWaitDlg::CreatePleaseWaitDlg(const std::u16string& Title) {
    const auto slot = KTServices::Find<TktPleaseWaitDlgCreateSlot>();
    return slot && slot->Method ? slot->Method(Title) : nullptr;
}

void TktPleaseWaitDlg::RegisterDefaultCreateMethod(TktPleaseWaitDlgCreateMethod Method) {
    KTServices::Exchange(
        Method ? std::make_shared<TktPleaseWaitDlgCreateSlot>(TktPleaseWaitDlgCreateSlot{std::move(Method)})
               : nullptr);
}

void TktPleaseWaitDlg::SetAllowCancel(bool Value) {
    if (Value == FAllowCancel)
        return;
    FAllowCancel = Value;
    AllowCancelChanged(Value);
}

void TktPleaseWaitDlg::SetProgress(int64_t Value) {
    if (Value == FProgress)
        return;
    FProgress = Value;
    ProgressChanged();
}

void TktPleaseWaitDlg::SetProgressMax(int64_t Value) {
    if (Value == FProgressMax)
        return;
    FProgressMax = Value;
    ProgressChanged();
}

void TktPleaseWaitDlg::SetProgressStatus(const std::u16string& Value) {
    if (Value == FProgressStatus)
        return;
    FProgressStatus = Value;
    ProgressChanged();
}

TktProgressEvent TktPleaseWaitDlg::OnProgressEvent() {
    // Weak, so that a callback held by the operation does not keep the dialog alive; with the
    // dialog gone it answers false and the operation goes on.
    std::weak_ptr<TktPleaseWaitDlg> self = weak_from_this();
    return [self](const void*, const std::u16string& Status, int64_t Total, int64_t Written) {
        const auto dlg = self.lock();
        if (!dlg)
            return false;
        // Written directly, not through the setters, so that one report causes one ProgressChanged
        // instead of up to three.
        dlg->FProgress = Written;
        dlg->FProgressMax = Total;
        dlg->FProgressStatus = Status;
        dlg->FCancelled = dlg->ProgressChanged();
        return dlg->FCancelled;
    };
}

void TktPleaseWaitDlg::Reset(const std::u16string& Title) {
    FTitle = Title;
    FProgress = 0;
    FProgressMax = 100;
    FProgressStatus = u"Please wait...";
    ProgressChanged();
}

bool TktPleaseWaitDlg::CheckForPopup() {
    // The unsigned difference stays right when the tick wraps. After 3000 ms, progress 25 gives
    // 3000 * 100 / 25 - 3000 = 9000 ms left, a long wait; progress 50 gives 3000, which is not.
    const uint32_t elapsed = TickCount() - FStartTime;
    // Progress counts as a percentage here, whatever ProgressMax is.
    const double remaining = FProgress == 0
                                 ? double(elapsed) * 100
                                 : std::nearbyint(double(elapsed) * 100 / double(FProgress) - elapsed);
    // A negative estimate counts as large, as an unsigned number would.
    const bool long_wait = remaining < 0 || remaining > 4000;
    return FNoDelay || (elapsed > 2000 && long_wait);
}
