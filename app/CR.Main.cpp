// Program entry of Cantorellia.
#include "app/startup/CR.Startup.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Services.h"
#include "base/synchronization/KT.Sync.h"
#include "base/system/CantorelliaVersion.h"
#include "base/threading/KT.MainThread.h"
#include "base/types/KT.Base.h"
#include "graphics/gl/KT.GLPlatform.h"
#include "presentation/show/CR.PresentationsClipbrd.h"
#include "richtext/input/KT.Clipboard.h"
#include "ui/kit/KT.MainLoop.h"
#include "ui/richedit/KT.QtClipboard.h"

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// The services live from start-up to the end of main, also when it leaves by an exception.
class TServicesScope {
public:
    TServicesScope() { InstallServices(); }
    ~TServicesScope() { UninstallServices(); }
    TServicesScope(const TServicesScope&) = delete;
    TServicesScope& operator=(const TServicesScope&) = delete;
};

// The application object and the loop's service of the main-thread queue. Without an X display
// Qt cannot make the application (it would abort): the program then runs without its windows.
class TUserInterfaceScope {
public:
    TUserInterfaceScope(int& Argc, char** Argv) {
        if (!DisplayReachable()) {
            KTLog::Warning(u"Cantorellia", u"No X display: the user interface is not started");
            return;
        }
        FApplication = std::make_unique<QApplication>(Argc, Argv);
        // The editors' clipboard is the desktop's, once there is an application to reach it.
        TktClipboard::RegisterDefaultCreateMethod(&TktQtClipboard::CreateClipBoard);
    }
    ~TUserInterfaceScope() {
        if (!FApplication)
            return;
        KTServices::Remove<TktPresentationClipboardAccess>();
        TktClipboard::RegisterDefaultCreateMethod(nullptr);
    }
    TUserInterfaceScope(const TUserInterfaceScope&) = delete;
    TUserInterfaceScope& operator=(const TUserInterfaceScope&) = delete;

    // After the services: queued work may use them.
    void ServeMainThreadQueue() {
        if (FApplication)
            FBinding.emplace();
    }

    // Copied slides and elements stay in the process; the desktop clipboard holds their copy id.
    void InstallPresentationClipboard() {
        if (!FApplication)
            return;
        KTServices::Install<TktPresentationClipboardAccess>(
            std::make_shared<TktPresentationClipboardHolder>([]() -> PktClipboard {
                return TktClipboard::HasDefaultCreateMethod() ? TktClipboard::Create() : nullptr;
            }));
    }

private:
    static bool DisplayReachable() {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const char* display = std::getenv("DISPLAY");
        return (platform && std::string_view(platform) == "offscreen") || (display && *display);
    }

    std::unique_ptr<QApplication> FApplication;
    std::optional<TktMainLoopBinding> FBinding; // goes before the application
};

} // namespace

int main(int argc, char** argv) {
    // Writes to a closed pipe or socket raise an error where they happen instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // The first GL use fixes Qt's platform: output windows need xcb, also in a Wayland session.
    KTGL::ForceXcbPlatform();
    KT::TLibraryScope library;
    // Named once here, so that each main-thread check compares ids instead of asking the system.
    TThread::SetMainThreadID(GetCurrentThreadId());
    TUserInterfaceScope userInterface(argc, argv);
    TServicesScope services;
    userInterface.InstallPresentationClipboard();
    userInterface.ServeMainThreadQueue();
    KTLog::InfoFmt(u"Cantorellia", u"%s %s started", {u"Cantorellia", CANTORELLIA_VERSION_TEXT});
    return 0;
}
