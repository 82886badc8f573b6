#pragma once
// TktClipboard: the process's clipboard factory. The platform's clipboard registers its create
// method once at start-up (kept in the service pool, so tests register their own); every use makes
// a clipboard for one operation. Main thread only.
#include "richtext/input/KT.AdvEditClipboardIntf.h"

#include <functional>

class TktClipboard {
public:
    // A clipboard for one operation; null when the platform cannot open it.
    using TCreateMethod = std::function<PktClipboard()>;

    // Raises "No default Clipboard object loaded. ..." when no method is registered.
    static PktClipboard Create();
    static bool HasDefaultCreateMethod();
    // The last registration wins; a null method takes the registration back.
    static void RegisterDefaultCreateMethod(TCreateMethod CreateMethod);
};
