// The line-by-line INI file over outside bytes. Parts: the file, then a section, key and value
// (UTF-8) to write. A loaded file saves its lines unchanged; a key and value that are not
// refused read back whole after a save, and add no section but their own.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Disposable.h"
#include "base/formats/KT.IniFile.h"
#include "base/formats/KT.IniText.h"

#include <algorithm>

namespace {

std::vector<std::u16string> RawLines(const TIniFile& Ini) {
    std::vector<std::u16string> lines;
    for (const TIniLine& line : Ini.Lines())
        lines.push_back(line.Raw);
    return lines;
}

void ReadEverything(const TIniFile& Ini) {
    for (const auto& section : Ini.ReadSectionNames()) {
        for (const auto& key : Ini.ReadSection(section)->GetKeys()) {
            // A key read is one the writer takes.
            KT_FUZZ_CHECK(KTFuzz::Refusable([&] { KTIniText::CheckKey(key, true); }));
            Ini.ReadString(section, key, u"");
            Ini.ReadInteger(section, key, 0);
            Ini.ReadBool(section, key, false);
        }
    }
}

bool IsBlankEdged(std::u16string_view Text) {
    return !Text.empty() && (Text.front() <= u' ' || Text.back() <= u' ');
}

// Written and saved, the entry reads back from the file, and the file gains at most its section.
void CheckWrite(const std::u16string& FileName, const KTFuzz::TIniEntry& E) {
    auto ini = KT::MakeShared<TIniFile>(FileName);
    std::vector<std::u16string> sections = ini->ReadSectionNames();
    const bool hadSection = ini->SectionExists(E.Section);
    if (!KTFuzz::Refusable([&] { ini->WriteString(E.Section, E.Key, E.Value); }))
        return;
    ini->Save();
    ini = KT::MakeShared<TIniFile>(FileName);
    if (!hadSection)
        sections.push_back(E.Section);
    KT_FUZZ_CHECK(ini->ReadSectionNames() == sections);
    KT_FUZZ_CHECK(ini->ReadString(E.Section, E.Key, u"\x01missing") == E.Value);
}

void Exercise(const std::u16string& FileName, const KTFuzz::TIniEntry& Entry) {
    auto ini = KT::MakeShared<TIniFile>(FileName);
    ReadEverything(*ini);
    const auto lines = RawLines(*ini);
    ini->Save();
    ini = KT::MakeShared<TIniFile>(FileName);
    // A file holding a lone surrogate (from UTF-16) is refused on loading: every line saves as it is.
    KT_FUZZ_CHECK(std::none_of(lines.begin(), lines.end(), KTFuzz::HasLoneSurrogate));
    KT_FUZZ_CHECK(RawLines(*ini) == lines);
    // Blanks around names and values are trimmed by design; an empty key cannot be written.
    if (Entry.Key.empty() || IsBlankEdged(Entry.Section) || IsBlankEdged(Entry.Key) ||
        IsBlankEdged(Entry.Value))
        return;
    CheckWrite(FileName, Entry);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    [[maybe_unused]] static const auto previous = KTIniFileDetail::SetRetryPolicy({0, 1, 1});
    KTFuzz::TParts parts({Data, Size});
    const auto name = KTFuzz::WriteTempFile("file.ini", parts.Next());
    const auto entry = KTFuzz::TIniEntry::From(parts);
    KTFuzz::Refusable([&] { Exercise(name, entry); });
    return 0;
}
