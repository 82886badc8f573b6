#include "base/formats/KT.MemIniFile.h"

#include "base/core/KT.DateTime.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Format.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Types.h"
#include "base/core/KT.Utf8.h"
#include "base/io/KT.PosixIO.h"
#include "base/types/KT.TypeEx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::u16string_view LineBreak = u"\r\n";
constexpr std::u16string_view SharingViolation =
    u"The process cannot access the file because it is being used by another process.";

// ---- Retries ----

std::mutex GPolicyLock;
KTMemIniFileDetail::TRetryPolicy GPolicy;

KTMemIniFileDetail::TRetryPolicy CurrentPolicy() {
    std::lock_guard lock(GPolicyLock);
    return GPolicy;
}

void PauseBeforeRetry(const KTMemIniFileDetail::TRetryPolicy& Policy) {
    thread_local std::mt19937 generator{std::random_device{}()};
    const int32_t high = std::max(Policy.MinPauseMs, Policy.MaxPauseMs - 1);
    const int32_t ms = std::uniform_int_distribution<int32_t>(Policy.MinPauseMs, high)(generator);
    if (Policy.Pause)
        Policy.Pause(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Tries Attempt until it succeeds; once the time-out has passed, one last try lets its error
// reach the caller.
template <class F>
void RunWithRetries(F&& Attempt) {
    const KTMemIniFileDetail::TRetryPolicy policy = CurrentPolicy();
    const uint64_t start = GetTickCount64();
    const auto timeout = static_cast<uint64_t>(std::max(0, policy.TimeoutMs));
    for (;;) {
        try {
            Attempt();
            return;
        } catch (const std::exception&) {
            // Another process may hold the file for a moment: try again until the time-out.
        }
        PauseBeforeRetry(policy);
        if (GetTickCount64() - start > timeout)
            break;
    }
    Attempt();
}

// ---- Text helpers ----

bool IsBlank(char16_t C) {
    return C <= u' ';
}

using KTIniText::Trim;

std::u16string_view TrimLeft(std::u16string_view S) {
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    return S;
}

std::u16string_view TrimRight(std::u16string_view S) {
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

std::u16string Folded(std::u16string_view S, TStrFold Fold) {
    std::u16string folded(S);
    for (char16_t& c : folded)
        c = FoldChar(c, Fold);
    return folded;
}

int HexDigit(char16_t C) {
    if (C >= u'0' && C <= u'9')
        return C - u'0';
    if (C >= u'A' && C <= u'F')
        return C - u'A' + 10;
    if (C >= u'a' && C <= u'f')
        return C - u'a' + 10;
    return -1;
}

// ---- File access ----

using KTPosix::TFdGuard;

[[noreturn]] void RaiseOpenError(const std::u16string& FileName, std::u16string_view Reason) {
    throw TraceRaise(EFOpenError(Format(u"Cannot open file \"%s\". %s", {FileName, Reason})));
}

int OpenForReading(const std::string& Path) {
    return KTPosix::Open(Path.c_str(), O_RDONLY | O_NOCTTY);
}

// Takes a read lock for the time of the read, so a writer that edits the file in place under a
// write lock is never read half way.
void LockForReading(int Fd, const std::u16string& FileName) {
    if (KTPosix::SetLock(Fd, F_RDLCK))
        return;
    if (errno == EAGAIN || errno == EACCES)
        RaiseOpenError(FileName, SharingViolation);
    // File systems without locks are read as they are.
}

void ReadAll(int Fd, const std::u16string& FileName, std::string& Bytes) {
    if (!KTPosix::ReadAll(Fd, Bytes))
        throw TraceRaise(
            EReadError(Format(u"Cannot read file \"%s\". %s", {FileName, SysErrorMessage(errno)})));
}

// False when there is no file of that name (nothing, or a folder); raises on other errors.
bool ReadFileBytes(const std::u16string& FileName, std::string& Bytes) {
    if (FileName.empty())
        return false;
    const TFdGuard fd(OpenForReading(KTStr::ToUTF8(FileName)));
    if (fd.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        RaiseOpenError(FileName, SysErrorMessage(errno));
    }
    struct stat info {};
    if (fstat(fd.Get(), &info) == 0 && S_ISDIR(info.st_mode))
        return false;
    LockForReading(fd.Get(), FileName);
    ReadAll(fd.Get(), FileName, Bytes);
    return true;
}

// A file edited in place under another open's write lock is not replaced under its writer.
void CheckNotWriteLocked(const std::u16string& FileName) {
    const std::string path = KTStr::ToUTF8(FileName);
    if (KTPosix::ProbeFileLock(path.c_str(), O_RDONLY | O_NOCTTY, F_RDLCK) == KTPosix::TLockState::Held)
        throw TraceRaise(
            EFCreateError(Format(u"Cannot create file \"%s\". %s", {FileName, SharingViolation})));
}

} // namespace

// ---- KTMemIniFileDetail -----------------------------------------------------------------------

namespace KTMemIniFileDetail {

TRetryPolicy SetRetryPolicy(TRetryPolicy Policy) {
    std::lock_guard lock(GPolicyLock);
    return std::exchange(GPolicy, std::move(Policy));
}

bool TryParseIniInteger(std::u16string_view Text, int32_t& Value) {
    std::u16string text(Text);
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        text.replace(0, 2, u"$");
    size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const bool hex = i < text.size() && text[i] == u'$';
    if (hex)
        ++i;
    if (i == text.size())
        return false;
    const uint64_t base = hex ? 16 : 10;
    // Hexadecimal text may use all 32 bits; decimal text must fit the signed range.
    const uint64_t limit = hex ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0 || static_cast<uint64_t>(digit) >= base)
            return false;
        magnitude = magnitude * base + static_cast<uint64_t>(digit);
        if (magnitude > limit)
            return false;
    }
    const auto bits = static_cast<uint32_t>(negative ? 0u - magnitude : magnitude);
    Value = static_cast<int32_t>(bits);
    return true;
}

} // namespace KTMemIniFileDetail

// ---- TktMemIniFileList ------------------------------------------------------------------------

std::string TktMemIniFileList::Bytes() const {
    std::u16string text;
    for (const std::u16string& line : FLines) {
        text += line;
        text += LineBreak;
    }
    return std::string(Utf8Bom) + KTStr::ToUTF8(text);
}

void TktMemIniFileList::SaveToFile(const std::u16string& FileName) const {
    CheckNotWriteLocked(FileName);
    const std::string bytes = Bytes();
    auto stream = KT::MakeUnique<THandleStream>(FileName, TFileOpenMode::Create);
    stream->WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Closing flushes the file to disk and renames it over the target.
    stream->Close();
}

// ---- Sections and entries ---------------------------------------------------------------------

const TktMemIniFile::TEntry* TktMemIniFile::TSection::Find(std::u16string_view Key) const {
    const auto found = KeyIndex.find(Folded(Key, Fold));
    return found == KeyIndex.end() ? nullptr : &Entries[found->second];
}

TktMemIniFile::TEntry* TktMemIniFile::TSection::Find(std::u16string_view Key) {
    return const_cast<TEntry*>(std::as_const(*this).Find(Key));
}

void TktMemIniFile::TSection::Append(TEntry Entry) {
    KeyIndex.try_emplace(Folded(Entry.Key, Fold), Entries.size());
    Entries.push_back(std::move(Entry));
}

void TktMemIniFile::TSection::Remove(size_t Position) {
    Entries.erase(Entries.begin() + static_cast<ptrdiff_t>(Position));
    KeyIndex.clear();
    for (size_t i = 0; i < Entries.size(); ++i)
        KeyIndex.try_emplace(Folded(Entries[i].Key, Fold), i);
}

TktMemIniFile::TSection* TktMemIniFile::TContent::Find(std::u16string_view Name) const {
    const auto found = SectionIndex.find(Folded(Name, Fold));
    return found == SectionIndex.end() ? nullptr : found->second;
}

TktMemIniFile::TSection& TktMemIniFile::TContent::Add(std::u16string Name) {
    auto section = std::make_unique<TSection>();
    section->Name = std::move(Name);
    section->Fold = Fold;
    TSection& added = *section;
    SectionIndex.emplace(Folded(added.Name, Fold), &added);
    Sections.push_back(std::move(section));
    return added;
}

// ---- Loading ----------------------------------------------------------------------------------

TktMemIniFile::TktMemIniFile(std::u16string FileName, TStrFold NameFold)
    : FFileName(std::move(FileName)), FNameFold(NameFold) {
    LoadFile();
}

void TktMemIniFile::LoadFile() {
    RunWithRetries([this] { FContent = ReadContent(FFileName, FNameFold); });
}

TktMemIniFile::TContent TktMemIniFile::ReadContent(const std::u16string& FileName, TStrFold Fold) {
    std::string bytes;
    if (!ReadFileBytes(FileName, bytes))
        return ParseText({}, Fold);
    std::string_view text = bytes;
    if (text.starts_with(Utf8Bom))
        text.remove_prefix(Utf8Bom.size());
    if (!KTStr::IsValidUTF8(text))
        throw TraceRaise(
            EEncodingError(Format(u"Cannot read file \"%s\": the text is not valid UTF-8", {FileName})));
    return ParseText(KTStr::FromUTF8(text), Fold);
}

TktMemIniFile::TContent TktMemIniFile::ParseText(std::u16string_view Text, TStrFold Fold) {
    TContent content;
    content.Fold = Fold;
    // nullptr before the first section and under a repeated section name: such lines are dropped.
    TSection* current = nullptr;
    for (const std::u16string& raw : SplitLines(Text, false)) {
        const std::u16string_view line = Trim(raw);
        if (line.empty() || line.front() == u';')
            continue;
        if (std::u16string name; KTIniText::IsSectionLine(line, name)) {
            current = content.Find(name) != nullptr ? nullptr : &content.Add(std::move(name));
            continue;
        }
        if (current == nullptr)
            continue;
        const size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos)
            current->Append({std::u16string(line), {}, false});
        else
            current->Append({std::u16string(TrimRight(line.substr(0, equals))),
                             KTIniText::DecodeValue(TrimLeft(line.substr(equals + 1))), true});
    }
    return content;
}

// ---- Reading ----------------------------------------------------------------------------------

const TktMemIniFile::TEntry* TktMemIniFile::FindEntry(std::u16string_view Section,
                                                      std::u16string_view Key) const {
    const TSection* section = FContent.Find(Section);
    return section == nullptr ? nullptr : section->Find(Key);
}

std::u16string TktMemIniFile::ReadString(std::u16string_view Section, std::u16string_view Key,
                                         std::u16string_view Default) const {
    const TEntry* entry = FindEntry(Section, Key);
    return entry != nullptr && entry->HasValue ? entry->Value : std::u16string(Default);
}

int32_t TktMemIniFile::ReadInteger(std::u16string_view Section, std::u16string_view Key,
                                   int32_t Default) const {
    int32_t value = 0;
    return KTMemIniFileDetail::TryParseIniInteger(ReadString(Section, Key, u""), value) ? value : Default;
}

bool TktMemIniFile::ReadBool(std::u16string_view Section, std::u16string_view Key, bool Default) const {
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

TDateTime TktMemIniFile::ReadDateTime(std::u16string_view Section, std::u16string_view Key,
                                      TDateTime Default) const {
    const std::u16string text = ReadString(Section, Key, u"");
    double value = 0;
    if (text.empty() || !KTType::TryStrToTemporal(text, TTemporalType::ttDateTime, value))
        return Default;
    return TDateTime(value);
}

TDateTime TktMemIniFile::ReadDate(std::u16string_view Section, std::u16string_view Key,
                                  TDateTime Default) const {
    return ReadDateTime(Section, Key, Default);
}

int64_t TktMemIniFile::ReadBinaryStream(std::u16string_view Section, std::u16string_view Key,
                                        IRandomStream& Stream) const {
    const std::u16string text = ReadString(Section, Key, u"");
    if (text.empty())
        return 0;
    // Bytes after the first pair that is not hexadecimal stay 0.
    TBytes bytes(text.size() / 2, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!TryHexPairToByte(text[2 * i], text[2 * i + 1], bytes[i]))
            break;
    const int64_t position = Stream.GetPosition();
    Stream.WriteBytes(bytes);
    const int64_t size = Stream.GetSize();
    Stream.SetPosition(position);
    return size - position;
}

void TktMemIniFile::ReadSections(std::vector<std::u16string>& List) const {
    List.clear();
    for (const auto& section : FContent.Sections)
        List.push_back(section->Name);
}

void TktMemIniFile::ReadSection(std::u16string_view Section, std::vector<std::u16string>& List) const {
    List.clear();
    if (const TSection* section = FContent.Find(Section))
        for (const TEntry& entry : section->Entries)
            List.push_back(entry.Key);
}

bool TktMemIniFile::SectionExists(std::u16string_view Section) const {
    return FContent.Find(Section) != nullptr;
}

bool TktMemIniFile::ValueExists(std::u16string_view Section, std::u16string_view Key) const {
    return FindEntry(Section, Key) != nullptr;
}

// ---- Writing ----------------------------------------------------------------------------------

void TktMemIniFile::WriteString(std::u16string_view Section, std::u16string_view Key,
                                std::u16string_view Value) {
    KTIniText::CheckSectionName(Section, true);
    KTIniText::CheckKey(Key, false);
    TSection* section = FContent.Find(Section);
    if (section == nullptr)
        section = &FContent.Add(std::u16string(Section));
    if (TEntry* entry = section->Find(Key)) {
        entry->Value = std::u16string(Value);
        entry->HasValue = true;
    } else {
        section->Append({std::u16string(Key), std::u16string(Value), true});
    }
    FModified = true;
}

void TktMemIniFile::WriteInteger(std::u16string_view Section, std::u16string_view Key, int32_t Value) {
    WriteString(Section, Key, Format(u"%d", {Value}));
}

void TktMemIniFile::WriteBool(std::u16string_view Section, std::u16string_view Key, bool Value) {
    WriteString(Section, Key, Value ? u"1" : u"0");
}

void TktMemIniFile::WriteDateTime(std::u16string_view Section, std::u16string_view Key, TDateTime Value) {
    WriteString(Section, Key, FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Value, TFormatSettings::Invariant()));
}

void TktMemIniFile::WriteDate(std::u16string_view Section, std::u16string_view Key, TDateTime Value) {
    WriteString(Section, Key, FormatDateTime(u"yyyy-mm-dd", Value, TFormatSettings::Invariant()));
}

void TktMemIniFile::WriteBinaryStream(std::u16string_view Section, std::u16string_view Key,
                                      IInStream& Stream) {
    static constexpr char16_t Hex[] = u"0123456789ABCDEF";
    std::u16string text;
    TBytes chunk(65536);
    for (;;) {
        const int64_t got = Stream.ReadFull(chunk);
        for (int64_t i = 0; i < got; ++i) {
            text += Hex[chunk[static_cast<size_t>(i)] >> 4];
            text += Hex[chunk[static_cast<size_t>(i)] & 15];
        }
        if (got < static_cast<int64_t>(chunk.size()))
            break;
    }
    WriteString(Section, Key, text);
}

void TktMemIniFile::EraseSection(std::u16string_view Section) {
    TSection* section = FContent.Find(Section);
    if (section == nullptr)
        return;
    FContent.SectionIndex.erase(Folded(section->Name, FNameFold));
    std::erase_if(FContent.Sections, [section](const auto& item) { return item.get() == section; });
    FModified = true;
}

void TktMemIniFile::DeleteKey(std::u16string_view Section, std::u16string_view Key) {
    TSection* section = FContent.Find(Section);
    const TEntry* entry = section == nullptr ? nullptr : section->Find(Key);
    if (entry == nullptr)
        return;
    section->Remove(static_cast<size_t>(entry - section->Entries.data()));
    FModified = true;
}

void TktMemIniFile::Clear() {
    FContent = TContent();
    FContent.Fold = FNameFold;
    FModified = true;
}

// ---- Saving -----------------------------------------------------------------------------------

void TktMemIniFile::GetLines(TktMemIniFileList& List) const {
    for (const auto& section : FContent.Sections) {
        List.Add(u"[" + section->Name + u"]");
        for (const TEntry& entry : section->Entries)
            List.Add(entry.HasValue ? entry.Key + u"=" + KTIniText::EncodeValue(entry.Value) : entry.Key);
        List.Add({});
    }
}

void TktMemIniFile::UpdateFile() {
    TktMemIniFileList list;
    GetLines(list);
    if (FFileName.empty()) // no retry can help
        throw TraceRaise(EFCreateError(u"Cannot create file \"\". No file name"));
    RunWithRetries([&] { list.SaveToFile(FFileName); });
}
