#pragma once
// The inotify helpers shared by the folder watches: reading every pending event of a descriptor
// and listing the folders of a subtree that need watches of their own.
#include <sys/inotify.h>

#include <functional>
#include <string>
#include <vector>

namespace KTInotify {

using TEventProc = std::function<void(const inotify_event& Event)>;

// Reads every event pending on a non-blocking inotify descriptor, in order, until none is left;
// Handle may add and remove watches. A queue overflow arrives as an event with wd -1 and
// IN_Q_OVERFLOW.
void DrainEvents(int Fd, const TEventProc& Handle);
// Every folder below Folder (Folder itself left out), parents before their children; links are
// not followed. Folders that cannot be read are skipped.
std::vector<std::string> SubFolders(const std::string& Folder);

} // namespace KTInotify
