/*
 * Answers registry-style reads from the text of an INI file. A TktRegistry call joins the root,
 * the open key and the requested key into one full path and hands it to its store; the INI store
 * walks the file's lines until one matches and returns the value as text, which the typed reads
 * then convert. The store guards its file name with a lock, while TktRegistry holds its root and
 * open key without one. Before a successful OpenKey, value reads go to the root key itself.
 */
#include "base/formats/KT.Registry.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.NumText.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "base/formats/KT.IniText.h"
#include "base/types/KT.TypeEx.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr TStrFold NameFold = TStrFold::Unicode;
constexpr std::u16string_view DefaultValueName = u"@";

using KTIniText::Trim;

// Strips every backslash at both ends, so "\Software\" and "Software" name the same key. The
// result is a view into S and lives no longer than the text behind S.
std::u16string_view TrimDelims(std::u16string_view S) {
    while (!S.empty() && S.front() == u'\\')
        S.remove_prefix(1);
    while (!S.empty() && S.back() == u'\\')
        S.remove_suffix(1);
    return S;
}

std::u16string ReadFileText(const std::u16string& FileName) {
    if (FileName.empty())
        return {};
    // A file that cannot be opened leaves the stream failed, both iterators compare equal at once,
    // and the text comes out empty instead of raising.
    std::ifstream file(KTStr::ToUTF8(FileName), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A byte order mark left in place would stand before the first "[", and that line would not be
    // recognised as a section header.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    return KTStr::FromUTF8(bytes);
}

// Calls Visit(Section, Line) for each line of the file that is neither a section header, a
// comment nor blank; returns as soon as Visit answers True.
template <class F>
bool VisitIniLines(const std::u16string& FileName, F&& Visit) {
    std::u16string section;
    bool inSection = false;
    for (const std::u16string& rawLine : SplitLines(ReadFileText(FileName), true)) {
        const std::u16string_view line = Trim(rawLine);
        if (line.empty() || line.front() == u';' || line.front() == u'#')
            continue;
        // One character cannot be both "[" and "]", so the line has at least two here and size() -
        // 2 cannot wrap around.
        if (line.front() == u'[' && line.back() == u']') {
            section = std::u16string(Trim(line.substr(1, line.size() - 2)));
            inSection = true;
            // A header is reported as well, with an empty line. KeyExists depends on this to find
            // sections without values; TryReadValue passes over it because an empty line has no
            // "=".
            if (Visit(section, std::u16string_view()))
                return true;
            continue;
        }
        // Lines ahead of the first header belong to no key and are dropped.
        if (inSection && Visit(section, line))
            return true;
    }
    return false;
}

// The backslash check keeps matches on whole path parts: "HKEY_CURRENT_USER\Software" covers
// "HKEY_CURRENT_USER\Software\Tessarine" but not "HKEY_CURRENT_USER\Software2". The length is
// tested first so that the index stays inside Section.
bool IsKeyOrBelow(std::u16string_view Section, std::u16string_view KeyPath) {
    if (KTStr::Same(Section, KeyPath, NameFold))
        return true;
    return Section.size() > KeyPath.size() && Section[KeyPath.size()] == u'\\' &&
           KTStr::StartsWith(Section, KeyPath, NameFold);
}

std::u16string_view StoredName(std::u16string_view Name) {
    return Name.empty() ? DefaultValueName : Name;
}

} // namespace

// ---- TIniRegistryStore ------------------------------------------------------------------------

TIniRegistryStore::TIniRegistryStore(std::u16string FileName) : FFileName(std::move(FileName)) {}

// Returns a copy taken under the lock. Lookups then read the file without holding it, and a
// SetFileName during a lookup affects the next one.
std::u16string TIniRegistryStore::FileName() const {
    std::lock_guard lock(FLock);
    return FFileName;
}

void TIniRegistryStore::SetFileName(std::u16string FileName) {
    std::lock_guard lock(FLock);
    FFileName = std::move(FileName);
}

// A parent key needs no section of its own: one section somewhere below it is enough.
bool TIniRegistryStore::KeyExists(std::u16string_view KeyPath) const {
    const std::u16string_view key = TrimDelims(KeyPath);
    return VisitIniLines(FileName(), [&](std::u16string_view Section, std::u16string_view) {
        return IsKeyOrBelow(TrimDelims(Section), key);
    });
}

// The first match in file order wins, and a key whose section appears twice is searched in both
// places. Value is left as it was when nothing matches.
bool TIniRegistryStore::TryReadValue(std::u16string_view KeyPath, std::u16string_view Name,
                                     std::u16string& Value) const {
    const std::u16string_view key = TrimDelims(KeyPath);
    const std::u16string_view name = StoredName(Name);
    return VisitIniLines(FileName(), [&](std::u16string_view Section, std::u16string_view Line) {
        // Splitting at the first "=" lets the value itself contain more of them.
        const size_t equals = Line.find(u'=');
        if (equals == std::u16string_view::npos || !KTStr::Same(TrimDelims(Section), key, NameFold) ||
            !KTStr::Same(Trim(Line.substr(0, equals)), name, NameFold))
            return false;
        Value = KTIniText::DecodeValue(Trim(Line.substr(equals + 1)));
        return true;
    });
}

std::shared_ptr<TIniRegistryStore> DefaultRegistryStore() {
    static const std::shared_ptr<TIniRegistryStore> store = KT::MakeShared<TIniRegistryStore>();
    return store;
}

void SetRegistryFileName(std::u16string FileName) {
    DefaultRegistryStore()->SetFileName(std::move(FileName));
}

// ---- TktRegistry ------------------------------------------------------------------------------

TktRegistry::TktRegistry(std::shared_ptr<IRegistryStore> Store) : FStore(std::move(Store)) {}

void TktRegistry::SetRootKey(std::u16string RootKey) {
    FRootKey = std::move(RootKey);
    // The open path was found under the old root and may not exist under the new one.
    CloseKey();
}

// With "Software" open, "App" gives root\Software\App, while "\App" gives root\App. An empty Key
// yields the open key itself, because empty parts add no backslash.
std::u16string TktRegistry::FullPath(std::u16string_view Key) const {
    std::u16string path(TrimDelims(FRootKey));
    const bool absolute = !Key.empty() && Key.front() == u'\\';
    for (std::u16string_view part :
         {absolute ? std::u16string_view() : std::u16string_view(FCurrentPath), TrimDelims(Key)}) {
        if (!part.empty())
            path.append(1, u'\\').append(part);
    }
    return path;
}

// When the key is missing, the key that was open before stays open.
bool TktRegistry::OpenKey(std::u16string_view Key, bool /*CanCreate*/) {
    const std::u16string path = FullPath(Key);
    if (!FStore->KeyExists(path))
        return false;
    const size_t rootLength = TrimDelims(FRootKey).size();
    // Skips the root and the backslash after it: the 17 characters of "HKEY_CURRENT_USER" make
    // "Software" start at 18. A path equal to the root leaves the current path empty.
    FCurrentPath = path.size() > rootLength ? path.substr(rootLength + 1) : std::u16string();
    return true;
}

bool TktRegistry::OpenKeyReadOnly(std::u16string_view Key) {
    return OpenKey(Key, false);
}

bool TktRegistry::KeyExists(std::u16string_view Key) const {
    return FStore->KeyExists(FullPath(Key));
}

void TktRegistry::CloseKey() {
    FCurrentPath.clear();
}

// Tests presence only; text that no typed read could convert still counts as existing.
bool TktRegistry::ValueExists(std::u16string_view Name) const {
    std::u16string text;
    return TryReadText(Name, text);
}

bool TktRegistry::TryReadText(std::u16string_view Name, std::u16string& Text) const {
    return FStore->TryReadValue(FullPath({}), Name, Text);
}

std::u16string TktRegistry::ReadText(std::u16string_view Name) const {
    std::u16string text;
    if (!TryReadText(Name, text))
        throw TraceRaise(ERegistryException(Format(u"Failed to get data for '%s'", {Name})));
    return text;
}

void TktRegistry::RaiseInvalidType(std::u16string_view Name) {
    throw TraceRaise(ERegistryException(Format(u"Invalid data type for '%s'", {Name})));
}

bool TktRegistry::BoolOf(std::u16string_view Name, std::u16string_view Text) {
    bool value = false;
    if (!KTType::TryStrToBool(Text, value))
        RaiseInvalidType(Name);
    return value;
}

int32_t TktRegistry::IntegerOf(std::u16string_view Name, std::u16string_view Text) {
    // A 32-bit value, also when written unsigned: "4294967295" reads as -1.
    int64_t value = 0;
    // The accepted range runs from -2147483648 to 4294967295, so "4294967296" raises. Both limits
    // widen to int64_t in the comparison, which keeps negative values negative.
    if (!KTType::TryStrToInt64(Text, value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<uint32_t>::max())
        RaiseInvalidType(Name);
    return static_cast<int32_t>(value);
}

TCurrency TktRegistry::CurrencyOf(std::u16string_view Name, std::u16string_view Text) {
    TCurrency value;
    if (!TryTextToCurrency(Text, value.Units))
        RaiseInvalidType(Name);
    return value;
}

bool TktRegistry::ReadBool(std::u16string_view Name) const {
    return BoolOf(Name, ReadText(Name));
}

int32_t TktRegistry::ReadInteger(std::u16string_view Name) const {
    return IntegerOf(Name, ReadText(Name));
}

std::u16string TktRegistry::ReadString(std::u16string_view Name) const {
    return ReadText(Name);
}

TCurrency TktRegistry::ReadCurrency(std::u16string_view Name) const {
    return CurrencyOf(Name, ReadText(Name));
}

// The forms with a default read the value once, so a value removed meanwhile gives the default.
bool TktRegistry::ReadBool(std::u16string_view Name, bool Default) const {
    std::u16string text;
    return TryReadText(Name, text) ? BoolOf(Name, text) : Default;
}

int32_t TktRegistry::ReadInteger(std::u16string_view Name, int32_t Default) const {
    std::u16string text;
    return TryReadText(Name, text) ? IntegerOf(Name, text) : Default;
}

std::u16string TktRegistry::ReadString(std::u16string_view Name, std::u16string_view Default) const {
    std::u16string text;
    // A stored empty string is returned as empty; Default stands in only for a missing value.
    return TryReadText(Name, text) ? text : std::u16string(Default);
}

TCurrency TktRegistry::ReadCurrency(std::u16string_view Name, TCurrency Default) const {
    std::u16string text;
    return TryReadText(Name, text) ? CurrencyOf(Name, text) : Default;
}
