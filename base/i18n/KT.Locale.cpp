#include "base/i18n/KT.Locale.h"

#include "base/containers/KT.Map.h"
#include "base/core/KT.CharSet.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.StrBuilder.h"
#include "base/core/KT.Utf8.h"
#include "base/i18n/KT.ICU.h"
#include "base/i18n/KT.Port.Locale.h"
#include "base/synchronization/KT.Sync.h"

namespace {

// Stored for the root locale, so that a root id differs from one that was never set.
constexpr std::u16string_view RootSentinel = u"{2A61B5A6-3B16-4B28-B5DF-23735A96051C}";

// Holds one side of a reader/writer lock for its scope.
template <void (TRWLock::*Begin)(), void (TRWLock::*End)()>
class TRWLockScope {
public:
    explicit TRWLockScope(TRWLock& Lock) : FLock(Lock) { (FLock.*Begin)(); }
    ~TRWLockScope() { (FLock.*End)(); }
    TRWLockScope(const TRWLockScope&) = delete;
    TRWLockScope& operator=(const TRWLockScope&) = delete;

private:
    TRWLock& FLock;
};
using TReadScope = TRWLockScope<&TRWLock::BeginRead, &TRWLock::EndRead>;
using TWriteScope = TRWLockScope<&TRWLock::BeginWrite, &TRWLock::EndWrite>;

// Display names by locale id; ids that differ only in letter case share an entry.
struct TDisplayNameCache {
    TRWLock Lock;
    std::shared_ptr<TMap_string<std::u16string>> Names =
        TMap_string<std::u16string>::Create(TStrFold::Unicode);
};

TDisplayNameCache& DisplayNameCache() {
    static TDisplayNameCache cache;
    return cache;
}

void RemoveAll(std::u16string& Text, std::u16string_view Part) {
    for (size_t pos = Text.find(Part); pos != std::u16string::npos; pos = Text.find(Part, pos))
        Text.erase(pos, Part.size());
}

// ICU writes an id's keywords into its display name as label=value; keep only the values.
void RemoveKeywordLabels(std::u16string& DisplayName, std::u16string_view LocaleID) {
    const size_t at = LocaleID.find(u'@');
    if (at == std::u16string_view::npos)
        return;
    for (const std::u16string& item : SplitByChars(LocaleID.substr(at + 1), TCharSet(u';'), true)) {
        const std::u16string label =
            KTLocale::GetKeywordLabel(std::u16string_view(item).substr(0, item.find(u'=')));
        if (!label.empty())
            RemoveAll(DisplayName, label + u"=");
    }
}

} // namespace

void TICULocaleID::Init(std::u16string_view Text) {
    const bool root = Text.empty() || KTStr::Same(Text, u"root", TStrFold::Unicode) ||
                      KTStr::Same(Text, u"und", TStrFold::Unicode);
    FValue = root ? RootSentinel : Text;
}

TICULocaleID TICULocaleID::New(std::u16string_view Text) {
    TICULocaleID id;
    id.Init(Text);
    return id;
}

TICULocaleID TICULocaleID::Root() {
    return New(u"");
}

std::u16string TICULocaleID::Name() const {
    return IsRoot() ? u"root" : FValue;
}

bool TICULocaleID::IsRoot() const {
    return FValue.empty() || FValue == RootSentinel;
}

std::u16string TICULocaleID::DisplayName() const {
    if (IsRoot())
        return u"Root";
    TDisplayNameCache& cache = DisplayNameCache();
    std::u16string name;
    {
        TReadScope read(cache.Lock);
        if (cache.Names->TryGet(FValue, name))
            return name;
    }
    // Computed outside the lock; when another thread added the id meanwhile, its name stays.
    name = KTLocale::GetDisplayName(FValue);
    TWriteScope write(cache.Lock);
    cache.Names->TryAdd(FValue, name);
    return name;
}

void TICULocaleID::PurgeDisplayNames() {
    TDisplayNameCache& cache = DisplayNameCache();
    TWriteScope write(cache.Lock);
    cache.Names->Clear();
}

bool operator==(const TICULocaleID& Left, const TICULocaleID& Right) {
    return KTStr::Same(Left.Name(), Right.Name(), TStrFold::Unicode);
}

namespace KTLocale {

std::u16string Normalize(std::u16string_view LocaleID) {
    TktICUDependecies::CheckForErrors();
    if (LocaleID.empty())
        return {};
    const std::string id = KTStr::ToUTF8(LocaleID);
    std::string name;
    UErrorCode status;
    ICUGetChars([&id](char* Buffer, int32_t Capacity,
                      UErrorCode* Status) { return ICU::uloc_getName(id.c_str(), Buffer, Capacity, Status); },
                name, status);
    return KTStr::FromUTF8(name);
}

std::u16string GetDisplayName(std::u16string_view LocaleID) {
    TktICUDependecies::CheckForErrors();
    const std::string id = KTStr::ToUTF8(LocaleID);
    std::u16string name;
    UErrorCode status;
    if (!ICUGetUChars(
            [&id](char16_t* Buffer, int32_t Capacity, UErrorCode* Status) {
                return ICU::uloc_getDisplayName(id.c_str(), nullptr, Buffer, Capacity, Status);
            },
            name, status))
        throw TraceRaise(
            Exception(Format(u"Unable to get display name for %s [%s]", {LocaleID, ICUErrorName(status)})));
    RemoveKeywordLabels(name, LocaleID);
    return name;
}

std::u16string GetKeywordLabel(std::u16string_view Keyword) {
    const std::string keyword = KTStr::ToUTF8(Keyword);
    std::u16string label;
    UErrorCode status;
    ICUGetUChars(
        [&keyword](char16_t* Buffer, int32_t Capacity, UErrorCode* Status) {
            return ICU::uloc_getDisplayKeyword(keyword.c_str(), nullptr, Buffer, Capacity, Status);
        },
        label, status);
    return label;
}

TICULocaleID UserDefault() {
    return TICULocaleID::New(Normalize(UserDefaultLocaleName()));
}

} // namespace KTLocale
