#include "base/formats/KT.IniFile.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "base/formats/KT.MemIniFile.h"
#include "base/io/KT.PlatformFiles.h"
#include "base/synchronization/KT.Sync.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <mutex>
#include <utility>

namespace {

std::mutex GPolicyLock;
KTIniFileDetail::TRetryPolicy GPolicy;

KTIniFileDetail::TRetryPolicy CurrentPolicy() {
    std::lock_guard guard(GPolicyLock);
    return GPolicy;
}

// Calls Attempt until it succeeds or the retry time has passed; any error counts as a failure.
template <class F>
bool Retry(F&& Attempt) {
    const KTIniFileDetail::TRetryPolicy policy = CurrentPolicy();
    const auto tryOnce = [&]() -> bool {
        try {
            Attempt();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    return KTWait::Backoff(tryOnce, policy.TimeoutMs, policy.InitialDelayMs, policy.MaxDelayMs, true);
}

using KTIniText::Trim;

constexpr char16_t ByteOrderMark = u'\uFEFF';

// Comments and raw lines are written as given, so they must be one line.
void CheckOneLine(std::u16string_view Line) {
    if (Line.find_first_of(u"\r\n") != std::u16string_view::npos)
        throw TraceRaise(EIniError(u"Cannot write a line holding a line break to an INI file"));
}

bool FileMissing(const std::u16string& FileName) {
    struct stat info {};
    if (stat(KTStr::ToUTF8(FileName).c_str(), &info) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR;
}

} // namespace

namespace KTIniFileDetail {

TRetryPolicy SetRetryPolicy(TRetryPolicy Policy) {
    std::lock_guard guard(GPolicyLock);
    return std::exchange(GPolicy, Policy);
}

} // namespace KTIniFileDetail

// ---- TIniReader ----

TIniReader::TIniReader(std::shared_ptr<IReader> Source)
    : TBaseStream(TStreamCloseMode::Recursive), FSource(std::move(Source)) {}

void TIniReader::Classify(std::u16string_view Text, TIniLine& Line) {
    const std::u16string_view trimmed = Trim(Text);
    Line.Name.clear();
    Line.Value.clear();
    if (trimmed.empty()) {
        Line.Kind = TIniLineKind::Blank;
    } else if (trimmed.front() == u';' || trimmed.front() == u'#') {
        Line.Kind = TIniLineKind::Comment;
    } else if (KTIniText::IsSectionLine(trimmed, Line.Name)) {
        Line.Kind = TIniLineKind::Section;
    } else {
        Line.Kind = TIniLineKind::KeyValue;
        const size_t equals = trimmed.find(u'=');
        if (equals == std::u16string_view::npos) {
            Line.Name = trimmed;
        } else {
            Line.Name = Trim(trimmed.substr(0, equals));
            Line.Value = KTIniText::DecodeValue(Trim(trimmed.substr(equals + 1)));
        }
    }
}

bool TIniReader::Next() {
    if (!FSource || FSource->Eof()) {
        FHasLine = false;
        return false;
    }
    TIniLine line;
    line.Raw = FSource->ReadLn();
    Classify(line.Raw, line);
    FKind = line.Kind;
    FRaw = std::move(line.Raw);
    FSectionName = FKind == TIniLineKind::Section ? std::move(line.Name) : std::u16string();
    FKey = FKind == TIniLineKind::KeyValue ? std::move(line.Name) : std::u16string();
    FValue = std::move(line.Value);
    FHasLine = true;
    return true;
}

void TIniReader::DoClose() {
    if (auto source = std::move(FSource))
        source->Close();
}

void TIniReader::DoDispose() {
    TBaseStream::DoDispose();
    FSource.reset();
}

// ---- TIniWriter ----

TIniWriter::TIniWriter(std::shared_ptr<IWriter> Dest)
    : TBaseStream(TStreamCloseMode::Recursive), FDest(std::move(Dest)) {}

IWriter& TIniWriter::Dest() {
    if (!FDest)
        throw TraceRaise(EWriteError(u"TIniWriter: the writer is closed"));
    return *FDest;
}

void TIniWriter::WriteSection(std::u16string_view Name) {
    // "[]" reads back as a header with the empty name.
    KTIniText::CheckSectionName(Name, true);
    std::u16string line;
    line.reserve(Name.size() + 2);
    line.append(u"[").append(Name).append(u"]");
    Dest().Wln(line);
}

void TIniWriter::WriteKeyValue(std::u16string_view Key, std::u16string_view Value) {
    KTIniText::CheckKey(Key, true);
    std::u16string line(Key);
    line.append(u"=").append(KTIniText::EncodeValue(Value));
    Dest().Wln(line);
}

void TIniWriter::WriteComment(std::u16string_view Text) {
    CheckOneLine(Text);
    Dest().Wln(Text);
}

void TIniWriter::WriteBlank() {
    Dest().Wln(std::u16string_view());
}

void TIniWriter::WriteRaw(std::u16string_view Line) {
    CheckOneLine(Line);
    Dest().Wln(Line);
}

void TIniWriter::DoClose() {
    if (auto dest = std::move(FDest))
        dest->Close();
}

void TIniWriter::DoDispose() {
    TBaseStream::DoDispose();
    FDest.reset();
}

// ---- TIniFile ----

TIniFile::TIniFile(std::u16string FileName)
    : FFileName(std::move(FileName)), FSectionIndex(TMap_string<int32_t>::Create(TStrFold::Unicode)),
      FKeyIndex(TMap_string<std::shared_ptr<TKeyIndex>>::Create(TStrFold::Unicode)) {
    Load();
}

void TIniFile::Load() {
    if (FileMissing(FFileName))
        return;
    std::shared_ptr<IFileReader> file;
    if (!Retry([&] { file = NewFileReader(FFileName); }))
        throw TraceRaise(EIniError(Format(u"Cannot open file: %s", {FFileName})));
    const auto reader = NewIniReader(file);
    file.reset();
    while (reader->Next()) {
        // A UTF-16 file may hold a surrogate without its pair, which no UTF-8 save can keep: such a
        // file is refused rather than saved with the unit changed.
        if (KTStr::FindUnpairedSurrogate(reader->Raw()) != std::u16string_view::npos)
            throw TraceRaise(EEncodingError(Format(
                u"Cannot read file \"%s\": the text holds an unpaired UTF-16 surrogate", {FFileName})));
        TIniLine* line = FLines.Add();
        line->Kind = reader->Kind();
        line->Raw = reader->Raw();
        if (line->Kind == TIniLineKind::Section)
            line->Name = reader->SectionName();
        else if (line->Kind == TIniLineKind::KeyValue) {
            line->Name = reader->Key();
            line->Value = reader->Value();
        }
    }
    reader->Close();
    RebuildIndex();
}

void TIniFile::RebuildIndex() {
    FSectionIndex->Clear();
    FKeyIndex->Clear();
    std::shared_ptr<TKeyIndex> keys; // nullptr: lines here are not indexed
    for (int32_t i = 0; i < FLines.Count(); ++i) {
        const TIniLine& line = *FLines.GetItemPtr(i);
        if (line.Kind == TIniLineKind::Section) {
            keys.reset();
            if (FSectionIndex->TryAdd(line.Name, i)) {
                keys = TKeyIndex::Create(TStrFold::Unicode);
                FKeyIndex->Add(line.Name, keys);
            }
            // A header with an empty name is indexed but indexes no keys.
            if (line.Name.empty())
                keys.reset();
        } else if (line.Kind == TIniLineKind::KeyValue && keys) {
            keys->TryAdd(line.Name, i);
        }
    }
}

int32_t TIniFile::FindSection(std::u16string_view Section) const {
    int32_t index = -1;
    return FSectionIndex->TryGet(std::u16string(Section), index) ? index : -1;
}

int32_t TIniFile::FindKey(std::u16string_view Section, std::u16string_view Key) const {
    std::shared_ptr<TKeyIndex> keys;
    if (!FKeyIndex->TryGet(std::u16string(Section), keys) || !keys)
        return -1;
    int32_t index = -1;
    return keys->TryGet(std::u16string(Key), index) ? index : -1;
}

int32_t TIniFile::SectionEnd(int32_t Header) const {
    int32_t i = Header + 1;
    while (i < FLines.Count() && FLines.GetItemPtr(i)->Kind != TIniLineKind::Section)
        ++i;
    return i;
}

bool TIniFile::SectionExists(std::u16string_view Section) const {
    return FindSection(Section) >= 0;
}

bool TIniFile::ValueExists(std::u16string_view Section, std::u16string_view Key) const {
    return FindKey(Section, Key) >= 0;
}

std::u16string TIniFile::ReadString(std::u16string_view Section, std::u16string_view Key,
                                    std::u16string_view Default) const {
    const int32_t index = FindKey(Section, Key);
    return index >= 0 ? FLines.GetItemPtr(index)->Value : std::u16string(Default);
}

int32_t TIniFile::ReadInteger(std::u16string_view Section, std::u16string_view Key, int32_t Default) const {
    const std::u16string text = ReadString(Section, Key, {});
    int32_t value = 0;
    if (text.empty() || !KTMemIniFileDetail::TryParseIniInteger(text, value))
        return Default;
    return value;
}

bool TIniFile::ReadBool(std::u16string_view Section, std::u16string_view Key, bool Default) const {
    const std::u16string text = ReadString(Section, Key, {});
    if (text == u"1" || KTStr::Same(text, u"True", TStrFold::Ascii))
        return true;
    if (text == u"0" || KTStr::Same(text, u"False", TStrFold::Ascii))
        return false;
    return Default;
}

void TIniFile::WriteString(std::u16string_view Section, std::u16string_view Key, std::u16string_view Value) {
    KTIniText::CheckSectionName(Section, false);
    KTIniText::CheckKey(Key, true);
    const int32_t index = FindKey(Section, Key);
    if (index < 0) {
        InsertKeyValue(Section, Key, Value);
        return;
    }
    TIniLine* line = FLines.GetItemPtr(index);
    line->Value = Value;
    line->Modified = true;
}

void TIniFile::InsertKeyValue(std::u16string_view Section, std::u16string_view Key,
                              std::u16string_view Value) {
    TIniLine added;
    added.Kind = TIniLineKind::KeyValue;
    added.Name = Key;
    added.Value = Value;
    added.Raw.append(Key).append(u"=").append(KTIniText::EncodeValue(Value));
    const int32_t header = FindSection(Section);
    if (header >= 0) {
        int32_t at = SectionEnd(header);
        while (at > header + 1 && FLines.GetItemPtr(at - 1)->Kind == TIniLineKind::Blank)
            --at;
        FLines.Insert(at, std::move(added));
    } else {
        if (FLines.Count() > 0)
            FLines.Add(TIniLine{});
        TIniLine* head = FLines.Add();
        head->Kind = TIniLineKind::Section;
        head->Name = Section;
        head->Raw.append(u"[").append(Section).append(u"]");
        FLines.Add(std::move(added));
    }
    RebuildIndex();
}

void TIniFile::WriteInteger(std::u16string_view Section, std::u16string_view Key, int32_t Value) {
    WriteString(Section, Key, KTStr::FromUTF8(std::to_string(Value)));
}

void TIniFile::WriteBool(std::u16string_view Section, std::u16string_view Key, bool Value) {
    WriteString(Section, Key, Value ? u"True" : u"False");
}

void TIniFile::DeleteKey(std::u16string_view Section, std::u16string_view Key) {
    const int32_t index = FindKey(Section, Key);
    if (index < 0)
        return;
    FLines.Delete(index);
    RebuildIndex();
}

void TIniFile::DeleteSection(std::u16string_view Section) {
    const int32_t header = FindSection(Section);
    if (header < 0)
        return;
    FLines.DeleteRange(header, SectionEnd(header) - header);
    RebuildIndex();
}

std::shared_ptr<IReadOnlyBag> TIniFile::ReadSection(std::u16string_view Section) const {
    auto bag = TBag::New(TStrFold::Unicode);
    const int32_t header = FindSection(Section);
    if (header < 0)
        return bag;
    const int32_t end = SectionEnd(header);
    for (int32_t i = header + 1; i < end; ++i) {
        const TIniLine& line = *FLines.GetItemPtr(i);
        if (line.Kind == TIniLineKind::KeyValue)
            bag->SetItem(line.Name, TVariant(line.Value));
    }
    return bag;
}

std::vector<std::u16string> TIniFile::ReadSectionNames() const {
    std::vector<std::u16string> names;
    for (const TIniLine& line : FLines.Elements())
        if (line.Kind == TIniLineKind::Section)
            names.push_back(line.Name);
    return names;
}

void TIniFile::WriteLines(IIniWriter& Writer) const {
    for (const TIniLine& line : FLines.Elements()) {
        if (line.Modified)
            Writer.WriteKeyValue(line.Name, line.Value);
        else
            Writer.WriteRaw(line.Raw);
    }
}

// Reading skips one leading U+FEFF as a byte order mark. The first line is never modified: it
// comes before any header, where keys are not looked up.
bool TIniFile::TextStartsWithMarkChar() const {
    return FLines.Count() > 0 && FLines.GetItemPtr(0)->Raw.starts_with(ByteOrderMark);
}

void TIniFile::Save() {
    std::shared_ptr<IFileWriter> file;
    if (!Retry([&] { file = NewFileWriter(FFileName); }))
        throw TraceRaise(EIniError(Format(u"Cannot write file: %s", {FFileName})));
    if (TextStartsWithMarkChar())
        file->Wrt(std::u16string_view(&ByteOrderMark, 1));
    const auto writer = NewIniWriter(file);
    WriteLines(*writer);
    file->Flush();
    FlushFileHandle(file->GetHandle());
    file.reset();
    // Closing renames the flushed file over the target.
    writer->Close();
}

// ---- Routines ----

std::shared_ptr<IIniFile> NewIniFile(std::u16string_view FileName) {
    return KT::MakeShared<TIniFile>(std::u16string(FileName));
}

std::shared_ptr<IIniReader> NewIniReader(std::shared_ptr<IReader> Source) {
    return KT::MakeShared<TIniReader>(std::move(Source));
}

std::shared_ptr<IIniWriter> NewIniWriter(std::shared_ptr<IWriter> Dest) {
    return KT::MakeShared<TIniWriter>(std::move(Dest));
}

std::shared_ptr<IReadOnlyBag> ReadIniSection(std::u16string_view FileName, std::u16string_view Section) {
    return NewIniFile(FileName)->ReadSection(Section);
}
