#pragma once
// The process-wide list of open popups (last = top). Clicking outside the top popup, the
// application losing activation or moving a form closes popups from the top down; a popup that
// is close-locked (it shows a dialog of its own) stops that at itself. The list is reached as a
// service; every operation runs under one re-entrant monitor, since close handlers and hook
// listeners that run inside CloseActivePopups come back to the list.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class IktActivePopup {
public:
    virtual ~IktActivePopup() = default;
    virtual void Deactivate() = 0;
    virtual void HidePopup() = 0;
    // Closes the popup; a popup that closes takes itself out of the list.
    virtual void DoCloseUp() = 0;
    // Whether Form is this popup or lies inside it.
    virtual bool Contains(const void* Form) const = 0;

    void LockClose() noexcept { ++FLockCloseCount; }
    void UnLockClose() noexcept {
        if (FLockCloseCount > 0)
            --FLockCloseCount;
    }
    bool IsCloseLocked() const noexcept { return FLockCloseCount > 0; }

private:
    int32_t FLockCloseCount = 0;
};

class TktActivePopupList {
public:
    // Called with true when the first popup registers and with false when the last one leaves,
    // so that listeners are subscribed exactly while a popup is open.
    std::function<void(bool Subscribe)> OnListenChanged;

    void Register(IktActivePopup* Popup);
    void Unregister(IktActivePopup* Popup);
    IktActivePopup* TopActivePopup();
    int32_t Count();

    // Closes from the top down while the top is not Form (nullptr: any) and not close-locked.
    // Stops when a popup refuses to close (it stays on top); answers how many closed.
    int32_t CloseActivePopups(const void* Form, bool aWantDeactivate, bool aWantHide);
    void LockActivePopup();
    void UnLockActivePopup();

private:
    std::recursive_mutex FMonitor;
    std::vector<IktActivePopup*> FList;
};

// The installed list; a new one is installed on first use, so that popups work in tests too.
TktActivePopupList& ActivePopups();
