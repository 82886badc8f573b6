#include "base/win/KT.Utils.WIN.h"

#include "base/core/KT.Disposable.h"

#include <mutex>
#include <utility>

namespace {

// The current supported Windows (Windows 11 23H2) stands in for the running system.
constexpr uint32_t StandInMajor = 10;
constexpr uint32_t StandInMinor = 0;
constexpr uint32_t StandInBuild = 22631;
// The last build of Windows 10's numbering; Windows 11 starts at 22000.
constexpr uint32_t LastWin10Build = 21999;

class TUnsupportedWindowManagerPort : public TDisposable, public IWindowManagerPort {
public:
    bool GetExStyle(TWindowHandle, uint32_t&) override { return false; }
    bool SetExStyle(TWindowHandle, uint32_t) override { return false; }
    bool SetAttribute(TWindowHandle, uint32_t, uint32_t) override { return false; }
    bool GetAttribute(TWindowHandle, uint32_t, uint32_t&) override { return false; }
};

std::mutex PortLock;

std::shared_ptr<IWindowManagerPort>& PortSlot() {
    static std::shared_ptr<IWindowManagerPort> port = KT::MakeShared<TUnsupportedWindowManagerPort>();
    return port;
}

std::shared_ptr<IWindowManagerPort> Port() {
    std::lock_guard lock(PortLock);
    return PortSlot();
}

} // namespace

TWinVersion ClassifyWindowsVersion(uint32_t Major, uint32_t Minor, uint32_t Build) noexcept {
    switch (Major) {
    case 4:
        return Minor == 10 ? TWinVersion::Win98 : TWinVersion::Unknown;
    case 5:
        return Minor == 0 ? TWinVersion::Win2000 : Minor <= 2 ? TWinVersion::WinXP : TWinVersion::Unknown;
    case 6:
        return Minor == 0   ? TWinVersion::WinVista
               : Minor == 1 ? TWinVersion::Win7
               : Minor <= 3 ? TWinVersion::Win8
                            : TWinVersion::Unknown;
    case 10:
        return Minor == 0 && Build <= LastWin10Build ? TWinVersion::Win10 : TWinVersion::Win11;
    default:
        return TWinVersion::Unknown;
    }
}

TWinVersion WindowsVersionClass() noexcept {
    static const TWinVersion versionClass = ClassifyWindowsVersion(StandInMajor, StandInMinor, StandInBuild);
    return versionClass;
}

bool IsWindowsVersion(TWinVersion Class) noexcept {
    return WindowsVersionClass() == Class;
}

bool IsWindowsVersionIn(TWinVersions Classes) noexcept {
    return Classes.Contains(WindowsVersionClass());
}

void SetWindowManagerPort(std::shared_ptr<IWindowManagerPort> Port) {
    if (!Port)
        Port = KT::MakeShared<TUnsupportedWindowManagerPort>();
    std::lock_guard lock(PortLock);
    PortSlot() = std::move(Port);
}

bool SetDwmAttribute(TWindowHandle Window, uint32_t Attribute, int32_t Value) {
    return Port()->SetAttribute(Window, Attribute, static_cast<uint32_t>(Value));
}

bool SetDwmAttributeBool(TWindowHandle Window, uint32_t Attribute, bool Value) {
    return SetDwmAttribute(Window, Attribute, Value ? 1 : 0);
}

bool GetDwmAttributeBool(TWindowHandle Window, uint32_t Attribute, bool& Value) {
    uint32_t raw = 0;
    if (!Port()->GetAttribute(Window, Attribute, raw))
        return false;
    Value = raw != 0;
    return true;
}

bool SetCaptionColor(TWindowHandle Window, uint32_t Color) {
    return SetCaptionColorRef(Window, KTUtilsWinDetail::AlphaColorToColorRef(Color));
}

bool SetCaptionColorRef(TWindowHandle Window, uint32_t ColorRef) {
    return KTUtilsWinDetail::SetCaptionColorRefOn(WindowsVersionClass(), Window, ColorRef);
}

bool ChangeWindowExStyle(TWindowHandle Window, std::initializer_list<uint32_t> Add,
                         std::initializer_list<uint32_t> Remove) {
    const std::shared_ptr<IWindowManagerPort> port = Port();
    uint32_t style = 0;
    if (!port->GetExStyle(Window, style))
        return false;
    for (uint32_t bits : Add)
        style |= bits;
    for (uint32_t bits : Remove)
        style &= ~bits;
    return port->SetExStyle(Window, style);
}

bool HideFromTaskbar(TWindowHandle Window) {
    return ChangeWindowExStyle(Window, {WS_EX_TOOLWINDOW}, {WS_EX_APPWINDOW});
}

bool ExcludeFromTaskbarAndPeek(TWindowHandle Window) {
    return KTUtilsWinDetail::ExcludeFromTaskbarAndPeekOn(WindowsVersionClass(), Window);
}

bool MakeClickThrough(TWindowHandle Window) {
    return ChangeWindowExStyle(Window, {WS_EX_TRANSPARENT}, {});
}

namespace KTUtilsWinDetail {

bool SetCaptionColorRefOn(TWinVersion Class, TWindowHandle Window, uint32_t ColorRef) {
    if (Class != TWinVersion::Win11)
        return false;
    return SetDwmAttribute(Window, DWMWA_CAPTION_COLOR, static_cast<int32_t>(ColorRef));
}

bool ExcludeFromTaskbarAndPeekOn(TWinVersion Class, TWindowHandle Window) {
    if (!HideFromTaskbar(Window))
        return false;
    const bool hasFlip3D = Class == TWinVersion::WinVista || Class == TWinVersion::Win7;
    if (hasFlip3D && !SetDwmAttribute(Window, DWMWA_FLIP3D_POLICY, DWMFLIP3D_EXCLUDEABOVE))
        return false;
    return SetDwmAttributeBool(Window, DWMWA_EXCLUDED_FROM_PEEK, true) &&
           SetDwmAttributeBool(Window, DWMWA_DISALLOW_PEEK, true);
}

} // namespace KTUtilsWinDetail
