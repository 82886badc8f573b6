// The settings INI file over outside bytes. Parts: the file, then a section, key and value
// (UTF-8) to write. What a load keeps saves and loads to the same content; a key and value that
// are not refused read back whole after a save, and add no section but their own.
#include "fuzz/KT.Fuzz.h"

#include "base/formats/KT.IniText.h"
#include "base/formats/KT.MemIniFile.h"
#include "base/io/KT.Streams.h"

namespace {

void ReadEntry(const TktMemIniFile& Ini, const std::u16string& Section, const std::u16string& Key) {
    Ini.ReadString(Section, Key, u"");
    Ini.ReadInteger(Section, Key, 0);
    Ini.ReadBool(Section, Key, false);
    Ini.ReadDateTime(Section, Key, 0);
    Ini.ReadDate(Section, Key, 0);
    const auto stream = NewMemoryStream();
    Ini.ReadBinaryStream(Section, Key, *stream);
}

void ReadEverything(const TktMemIniFile& Ini) {
    std::vector<std::u16string> sections;
    Ini.ReadSections(sections);
    for (const auto& section : sections) {
        std::vector<std::u16string> keys;
        Ini.ReadSection(section, keys);
        for (const auto& key : keys) {
            // A key read is one the writer takes: a file that was read can be saved again.
            KT_FUZZ_CHECK(KTFuzz::Refusable([&] { KTIniText::CheckKey(key, false); }));
            ReadEntry(Ini, section, key);
        }
    }
}

std::vector<std::u16string> LinesOf(const TktMemIniFile& Ini) {
    TktMemIniFileList list;
    Ini.GetLines(list);
    return list.Lines();
}

std::vector<std::u16string> SectionsOf(const TktMemIniFile& Ini) {
    std::vector<std::u16string> sections;
    Ini.ReadSections(sections);
    return sections;
}

bool Writable(const KTFuzz::TIniEntry& E) {
    // Names and unquoted values are trimmed at both ends, by design (KT.IniText.h); a value with a
    // line break is written quoted and keeps its end.
    auto blank = [](char16_t C) { return C <= u' '; };
    return !E.Key.empty() && (E.Section.empty() || (!blank(E.Section.front()) && !blank(E.Section.back()))) &&
           !blank(E.Key.front()) && !blank(E.Key.back()) &&
           (E.Value.empty() ||
            (!blank(E.Value.front()) &&
             (!blank(E.Value.back()) || E.Value.find_first_of(u"\r\n") != std::u16string::npos)));
}

void CheckWrite(const std::u16string& FileName, const KTFuzz::TIniEntry& E) {
    std::vector<std::u16string> sections;
    bool hadSection = false;
    {
        TktMemIniFile ini(FileName);
        sections = SectionsOf(ini);
        hadSection = ini.SectionExists(E.Section);
        if (!KTFuzz::Refusable([&] { ini.WriteString(E.Section, E.Key, E.Value); }))
            return;
        ini.UpdateFile();
    }
    if (!hadSection)
        sections.push_back(E.Section);
    TktMemIniFile ini(FileName);
    KT_FUZZ_CHECK(SectionsOf(ini) == sections);
    KT_FUZZ_CHECK(ini.ReadString(E.Section, E.Key, u"\x01missing") == E.Value);
}

void Exercise(const std::u16string& FileName, const KTFuzz::TIniEntry& Entry) {
    std::vector<std::u16string> lines;
    {
        TktMemIniFile ini(FileName);
        ReadEverything(ini);
        lines = LinesOf(ini);
        ini.UpdateFile();
    }
    KT_FUZZ_CHECK(LinesOf(TktMemIniFile(FileName)) == lines);
    if (Writable(Entry))
        CheckWrite(FileName, Entry);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    [[maybe_unused]] static const auto previous =
        KTMemIniFileDetail::SetRetryPolicy({0, 0, 1, [](int32_t) {}});
    KTFuzz::TParts parts({Data, Size});
    const auto name = KTFuzz::WriteTempFile("settings.ini", parts.Next());
    const auto entry = KTFuzz::TIniEntry::From(parts);
    KTFuzz::Refusable([&] { Exercise(name, entry); });
    return 0;
}
