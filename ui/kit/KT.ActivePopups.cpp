#include "ui/kit/KT.ActivePopups.h"

#include "base/core/KT.Log.h"
#include "base/core/KT.Services.h"

#include <algorithm>

void TktActivePopupList::Register(IktActivePopup* Popup) {
    std::lock_guard guard(FMonitor);
    if (std::find(FList.begin(), FList.end(), Popup) != FList.end())
        return;
    if (FList.empty() && OnListenChanged)
        OnListenChanged(true);
    FList.push_back(Popup);
}

void TktActivePopupList::Unregister(IktActivePopup* Popup) {
    std::lock_guard guard(FMonitor);
    const auto it = std::find(FList.begin(), FList.end(), Popup);
    if (it == FList.end())
        return;
    FList.erase(it);
    if (FList.empty() && OnListenChanged)
        OnListenChanged(false);
}

IktActivePopup* TktActivePopupList::TopActivePopup() {
    std::lock_guard guard(FMonitor);
    return FList.empty() ? nullptr : FList.back();
}

int32_t TktActivePopupList::Count() {
    std::lock_guard guard(FMonitor);
    return static_cast<int32_t>(FList.size());
}

int32_t TktActivePopupList::CloseActivePopups(const void* Form, bool aWantDeactivate, bool aWantHide) {
    std::lock_guard guard(FMonitor);
    int32_t closed = 0;
    for (IktActivePopup* top = TopActivePopup();
         top && !(Form && top->Contains(Form)) && !top->IsCloseLocked();) {
        if (aWantDeactivate)
            top->Deactivate();
        if (aWantHide)
            top->HidePopup();
        top->DoCloseUp();
        IktActivePopup* next = TopActivePopup();
        if (next == top) { // it refused to close: asking again would ask for ever
            KTLog::Warning(u"TktPopupForm.CloseActivePopups", u"The top popup did not close; stopped");
            break;
        }
        ++closed;
        top = next;
    }
    return closed;
}

void TktActivePopupList::LockActivePopup() {
    std::lock_guard guard(FMonitor);
    if (auto* top = TopActivePopup())
        top->LockClose();
}

void TktActivePopupList::UnLockActivePopup() {
    std::lock_guard guard(FMonitor);
    if (auto* top = TopActivePopup())
        top->UnLockClose();
}

TktActivePopupList& ActivePopups() {
    // Services stay installed while the interface runs, so the reference outlives its use.
    return *KTServices::FindOrInstall<TktActivePopupList>(
        [] { return std::make_shared<TktActivePopupList>(); });
}
