#pragma once
// The Windows version class and the window helpers that keep output windows out of the task bar,
// Alt-Tab and Aero Peek, make them click-through and colour their caption.
//
// On Linux there is no Windows version: the class is that of the current supported Windows
// (Windows 11, version 10.0 build 22631), so code that asks for a recent system keeps its paths.
// The window manager calls go through a replaceable port (IWindowManagerPort); the default one
// supports nothing, so every helper reports failure by its result, as on a system without the
// Desktop Window Manager. A UI layer that can do some of it installs its own port.
#include "base/core/KT.TypInfo.h"
#include "base/core/KT.Types.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

enum class TWinVersion : uint8_t { Unknown, Win98, Win2000, WinXP, WinVista, Win7, Win8, Win10, Win11 };
KT_ENUM_INFO("KT.Utils.WIN", TWinVersion, Unknown, Win98, Win2000, WinXP, WinVista, Win7, Win8, Win10, Win11)
using TWinVersions = TFlags<TWinVersion>;

// The class of an operating-system version (major, minor, build).
TWinVersion ClassifyWindowsVersion(uint32_t Major, uint32_t Minor, uint32_t Build) noexcept;
// The class of the running system, fixed at start-up.
TWinVersion WindowsVersionClass() noexcept;
bool IsWindowsVersion(TWinVersion Class) noexcept;
bool IsWindowsVersionIn(TWinVersions Classes) noexcept;

// A native window handle.
using TWindowHandle = uintptr_t;

// Window attributes of the Desktop Window Manager.
inline constexpr uint32_t DWMWA_FLIP3D_POLICY = 8;
inline constexpr uint32_t DWMWA_DISALLOW_PEEK = 11;
inline constexpr uint32_t DWMWA_EXCLUDED_FROM_PEEK = 12;
inline constexpr uint32_t DWMWA_CAPTION_COLOR = 35;
inline constexpr uint32_t DWMFLIP3D_EXCLUDEABOVE = 2;
// Extended window styles.
inline constexpr uint32_t WS_EX_TRANSPARENT = 0x20;
inline constexpr uint32_t WS_EX_TOOLWINDOW = 0x80;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x40000;

// The window manager's calls; each answers whether it succeeded.
class IWindowManagerPort : public virtual IInterface {
public:
    virtual bool GetExStyle(TWindowHandle Window, uint32_t& Style) = 0;
    virtual bool SetExStyle(TWindowHandle Window, uint32_t Style) = 0;
    // Attributes of 4 bytes.
    virtual bool SetAttribute(TWindowHandle Window, uint32_t Attribute, uint32_t Value) = 0;
    virtual bool GetAttribute(TWindowHandle Window, uint32_t Attribute, uint32_t& Value) = 0;
};

// nullptr restores the default port, which supports nothing.
void SetWindowManagerPort(std::shared_ptr<IWindowManagerPort> Port);

bool SetDwmAttribute(TWindowHandle Window, uint32_t Attribute, int32_t Value);
// The Boolean widened to 4 bytes (1 or 0).
bool SetDwmAttributeBool(TWindowHandle Window, uint32_t Attribute, bool Value);
// Value is True when the attribute is not 0; False when it cannot be read.
bool GetDwmAttributeBool(TWindowHandle Window, uint32_t Attribute, bool& Value);

// Color is ARGB; the window manager takes red in the lowest byte, then green, then blue.
bool SetCaptionColor(TWindowHandle Window, uint32_t Color);
// Only Windows 11 has caption colours: False on any other class, without asking the window manager.
bool SetCaptionColorRef(TWindowHandle Window, uint32_t ColorRef);

// Reads the extended style, sets the bits of Add, clears those of Remove and writes it back.
bool ChangeWindowExStyle(TWindowHandle Window, std::initializer_list<uint32_t> Add,
                         std::initializer_list<uint32_t> Remove);
// A tool window without the application-window style: no task-bar button, no Alt-Tab entry.
bool HideFromTaskbar(TWindowHandle Window);
// HideFromTaskbar, then (Vista and 7 only) Flip 3D excluded, then excluded from and disallowing
// Aero Peek; stops at the first step that fails.
bool ExcludeFromTaskbarAndPeek(TWindowHandle Window);
// Mouse input passes through the window.
bool MakeClickThrough(TWindowHandle Window);

namespace KTUtilsWinDetail {
// The ARGB colour as the window manager's colour value (red and blue swapped, alpha dropped).
constexpr uint32_t AlphaColorToColorRef(uint32_t Color) noexcept {
    return ((Color >> 16) & 0xFF) | (Color & 0xFF00) | ((Color & 0xFF) << 16);
}
// The helpers whose steps depend on the version class, for a given class.
bool SetCaptionColorRefOn(TWinVersion Class, TWindowHandle Window, uint32_t ColorRef);
bool ExcludeFromTaskbarAndPeekOn(TWinVersion Class, TWindowHandle Window);
} // namespace KTUtilsWinDetail
