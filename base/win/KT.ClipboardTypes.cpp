#include "base/win/KT.ClipboardTypes.h"

#include "base/core/KT.Str.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace KTClipboardTypes {

namespace {

class TFormatRegistry {
public:
    TFormatRegistry() {
        FRTF = Register(RTFName);
        FShellIDList = Register(ShellIDListName);
        FPresentationData = Register(PresentationDataName);
        FSourceID = Register(SourceIDName);
    }

    TktClipboardFormat Register(std::u16string_view Name) {
        if (Name.empty())
            return 0;
        std::lock_guard lock(FLock);
        const std::u16string key = Folded(Name);
        if (auto found = FByName.find(key); found != FByName.end())
            return found->second;
        if (FNames.size() > size_t{0xFFFF} - FirstRegisteredFormat)
            return 0;
        const auto format = static_cast<TktClipboardFormat>(FirstRegisteredFormat + FNames.size());
        FNames.emplace_back(Name);
        FByName.emplace(key, format);
        return format;
    }

    bool NameOf(TktClipboardFormat Format, std::u16string& Name) const {
        std::lock_guard lock(FLock);
        if (Format < FirstRegisteredFormat || size_t{Format} - FirstRegisteredFormat >= FNames.size())
            return false;
        Name = FNames[Format - FirstRegisteredFormat];
        return true;
    }

    TktClipboardFormat FRTF = 0;
    TktClipboardFormat FShellIDList = 0;
    TktClipboardFormat FPresentationData = 0;
    TktClipboardFormat FSourceID = 0;

private:
    static std::u16string Folded(std::u16string_view Name) {
        std::u16string key(Name);
        for (auto& c : key)
            c = FoldUnicodeChar(c);
        return key;
    }

    mutable std::mutex FLock;
    std::vector<std::u16string> FNames; // by number - FirstRegisteredFormat, as first registered
    std::unordered_map<std::u16string, TktClipboardFormat> FByName;
};

TFormatRegistry& Registry() {
    static TFormatRegistry registry;
    return registry;
}

} // namespace

void RegisterClipboardFormats() {
    Registry();
}

TktClipboardFormat CF_RTF() {
    return Registry().FRTF;
}
TktClipboardFormat CF_SHELLIDLIST() {
    return Registry().FShellIDList;
}
TktClipboardFormat CF_PRESENTATIONDATA() {
    return Registry().FPresentationData;
}
TktClipboardFormat CF_SOURCEID() {
    return Registry().FSourceID;
}

TktClipboardFormat RegisterClipboardFormat(std::u16string_view Name) {
    return Registry().Register(Name);
}

bool GetClipboardFormatName(TktClipboardFormat Format, std::u16string& Name) {
    return Registry().NameOf(Format, Name);
}

} // namespace KTClipboardTypes
