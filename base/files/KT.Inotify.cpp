#include "base/files/KT.Inotify.h"

#include "base/io/KT.PosixIO.h"

#include <filesystem>

namespace KTInotify {

void DrainEvents(int Fd, const TEventProc& Handle) {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t size = KTPosix::Read(Fd, buffer, sizeof buffer);
        if (size <= 0)
            return;
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            Handle(*event);
        }
    }
}

std::vector<std::string> SubFolders(const std::string& Folder) {
    std::vector<std::string> folders;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             Folder, std::filesystem::directory_options::skip_permission_denied, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            break;
        if (it->is_directory(error) && !it->is_symlink(error))
            folders.push_back(it->path().string());
    }
    return folders;
}

} // namespace KTInotify
