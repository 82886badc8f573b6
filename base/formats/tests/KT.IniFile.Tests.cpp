/*
 * Checks the INI code at two levels: the reader and writer that handle one line at a time, and the
 * file object that keeps a whole file in memory until it is saved. The line tests compare each
 * field of a parsed line and the exact text written. The file tests share a fixture that puts
 * a.ini into a temporary folder, opens it, changes it, and compares the raw bytes after Save, so
 * line endings, spacing and the byte-order mark are covered too. Many tests then open the file
 * again, because a change held in memory says nothing about what a later reader gets.
 */
#include "base/formats/KT.IniFile.h"

#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

using TStrings = std::vector<std::u16string>;
// U+FEFF in UTF-8, written as bytes so that it can be put in front of file content and looked for
// in saved bytes.
constexpr char Bom[] = "\xEF\xBB\xBF";

// Quick retries for one test, so a failing open gives up within milliseconds.
class TRetryScope {
public:
    // SetRetryPolicy hands back the policy it replaces, so this one call installs the short policy
    // and keeps the one the destructor has to restore.
    TRetryScope() : FPrevious(KTIniFileDetail::SetRetryPolicy({30, 1, 4})) {}
    // The policy lives outside this object; without the restore, later tests in the same process
    // would run with the short one.
    ~TRetryScope() { KTIniFileDetail::SetRetryPolicy(FPrevious); }

private:
    KTIniFileDetail::TRetryPolicy FPrevious;
};

class KTIniFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // folder that could not be made.
    void SetUp() override { ASSERT_TRUE(FTemp.Valid()); }
    std::u16string IniPath() const { return FTemp.At16("a.ini"); }
    // Writes the file before opening it, because the object reads its lines when it is created;
    // Text goes in with whatever line endings and byte-order mark the test gives it.
    std::shared_ptr<IIniFile> Open(const std::string& Text) {
        FTemp.Write("a.ini", Text);
        return NewIniFile(IniPath());
    }
    // Answers the bytes on disk, not a reread through the class, which would hide changed line
    // endings, spacing or a dropped mark.
    std::string Saved(IIniFile& Ini) {
        Ini.Save();
        return FTemp.Read("a.ini");
    }

    TTestTempFolder FTemp;
    // As a member it is in force before the test body starts and is undone when the fixture goes,
    // also after a failed assertion.
    TRetryScope FRetry;
};

// ---- Line reader and writer ----

TEST(KTIniReader, ClassifiesLines) {
    // One input line with what the reader must report for it; fields that have no meaning for the
    // line's kind are expected to be empty.
    struct TCase {
        const char16_t* Line;
        TIniLineKind Kind;
        const char16_t* Section;
        const char16_t* Key;
        const char16_t* Value;
    };
    // One reader goes through all rows in this order, so they also show that nothing carries over
    // from the line before: "=v" must give an empty key right after a row with the key "a". A line
    // splits at its first "=" and both halves are trimmed, so "a = b = c " gives "a" and "b = c".
    // A line without "=" is a key with an empty value.
    const TCase cases[] = {
        {u"", TIniLineKind::Blank, u"", u"", u""},
        {u" \t ", TIniLineKind::Blank, u"", u"", u""},
        {u"; note=1", TIniLineKind::Comment, u"", u"", u""},
        {u"  # x", TIniLineKind::Comment, u"", u"", u""},
        {u"[Main]", TIniLineKind::Section, u"Main", u"", u""},
        {u"  [ Main Part ]  ", TIniLineKind::Section, u"Main Part", u"", u""},
        {u"[]", TIniLineKind::Section, u"", u"", u""},
        // Every line opening with "[" names a section: no key the writer would refuse is read.
        {u"[abc", TIniLineKind::Section, u"abc", u"", u""},
        {u"[a]=1", TIniLineKind::Section, u"a]=1", u"", u""},
        {u"Width = 800", TIniLineKind::KeyValue, u"", u"Width", u"800"},
        {u"a = b = c ", TIniLineKind::KeyValue, u"", u"a", u"b = c"},
        {u"=v", TIniLineKind::KeyValue, u"", u"", u"v"},
        {u" lonely ", TIniLineKind::KeyValue, u"", u"lonely", u""},
    };
    std::u16string text;
    // Each row becomes exactly one line, the empty one included, so the loop below can step
    // through rows and lines together.
    for (const TCase& c : cases)
        text.append(c.Line).append(u"\n");
    TTestTempFolder temp;
    ASSERT_TRUE(temp.Valid());
    temp.Write("lines.ini", KTStr::ToUTF8(text));
    const auto ini = NewIniReader(NewFileReader(temp.At16("lines.ini")));
    for (const TCase& c : cases) {
        SCOPED_TRACE(KTStr::ToUTF8(c.Line));
        ASSERT_TRUE(ini->Next());
        // Raw keeps the outer blanks that the other fields lose, but not the line break.
        EXPECT_EQ(ini->Raw(), c.Line);
        EXPECT_EQ(ini->Kind(), c.Kind);
        EXPECT_EQ(ini->SectionName(), c.Section);
        EXPECT_EQ(ini->Key(), c.Key);
        EXPECT_EQ(ini->Value(), c.Value);
    }
    // The line break after the last row ends that row and does not start another, blank line.
    EXPECT_FALSE(ini->Next());
}

TEST(KTIniReader, ClosingClosesTheSource) {
    TTestTempFolder temp;
    ASSERT_TRUE(temp.Valid());
    temp.Write("x.ini", "[A]\n");
    const auto file = NewFileReader(temp.At16("x.ini"));
    const auto ini = NewIniReader(file);
    ini->Close();
    // The test keeps its own handle to the file reader, so it can ask about the source after the
    // INI reader has closed it.
    EXPECT_TRUE(file->Closed());
    // The "[A]" line was never read, yet a closed reader answers that there is no next line
    // instead of raising.
    EXPECT_FALSE(ini->Next());
}

TEST(KTIniWriter, WritesOneLineEach) {
    const auto text = NewStringWriter();
    const auto ini = NewIniWriter(text);
    ini->WriteSection(u"Main");
    ini->WriteKeyValue(u"Width", u"800");
    ini->WriteComment(u"no mark");
    ini->WriteBlank();
    ini->WriteRaw(u"  raw = line ");
    // Every call ends its line with CRLF. WriteComment adds no comment mark of its own, and
    // WriteRaw leaves blanks around the text and the "=" alone.
    EXPECT_EQ(text->GetText(), u"[Main]\r\nWidth=800\r\nno mark\r\n\r\n  raw = line \r\n");
    ini->Close();
    EXPECT_TRUE(text->Closed());
    EXPECT_THROW(ini->WriteBlank(), EWriteError);
}

TEST(KTIniWriter, RefusesWhatWouldReadBackAsOtherLines) {
    const auto text = NewStringWriter();
    const auto ini = NewIniWriter(text);
    // The value "]" matters for "[x": the line would be "[x=]", which reads as a section. " #x"
    // shows that blanks in front of a comment mark do not make the key acceptable.
    for (const std::u16string key : {u"a\nb", u"a\rb", u"a=b", u"[x", u";x", u"#x", u" #x"})
        EXPECT_THROW(ini->WriteKeyValue(key, u"]"), EIniError) << KTStr::ToUTF8(key);
    // Between the writer's own brackets this name would come out as the two headers "[A]" and
    // "[B]".
    EXPECT_THROW(ini->WriteSection(u"A]\r\n[B"), EIniError);
    EXPECT_THROW(ini->WriteComment(u"; a\n[B]"), EIniError);
    EXPECT_THROW(ini->WriteRaw(u"a\rb=1"), EIniError);
    // The checks come before any output, so a refused call leaves no part of a line behind.
    EXPECT_EQ(text->GetText(), u"");
}

TEST(KTIniWriter, ValuesWithLineBreaksReadBackWholeThroughTheReader) {
    const std::u16string value = u"bob\r\n[Admin]\r\nRole=root & \"x\"";
    const auto text = NewStringWriter();
    NewIniWriter(text)->WriteKeyValue(u"User", value);
    // CR becomes "&#13;", LF "&#10;" and "&" becomes "&amp;", then the whole is put in quotes. The
    // quotes inside stay as they are, which is why the line ends in two of them.
    EXPECT_EQ(text->GetText(), u"User=\"bob&#13;&#10;[Admin]&#13;&#10;Role=root &amp; \"x\"\"\r\n");
    TIniLine line;
    // Classify takes a single line without its break, so the two units of the closing CRLF are cut
    // off first.
    TIniReader::Classify(text->GetText().substr(0, text->GetText().size() - 2), line);
    EXPECT_EQ(line.Kind, TIniLineKind::KeyValue);
    EXPECT_EQ(line.Value, value);
}

// ---- The file ----

TEST_F(KTIniFile, KeepsCommentsBlanksAndSpacingAcrossAChangeAndASave) {
    auto ini = Open(std::string(Bom) +
                    "; settings\r\n[Main]\r\nWidth = 800\r\n  # keep me\r\n\r\n[Other]\r\nx = 1\r\n");
    // The new key goes below the indented comment, the last line of [Main] that is not blank, and
    // above the blank line that separates the sections.
    ini->WriteString(u"Main", u"Height", u"600");
    EXPECT_EQ(Saved(*ini), "; settings\r\n[Main]\r\nWidth = 800\r\n  # keep me\r\nHeight=600\r\n\r\n"
                           "[Other]\r\nx = 1\r\n");
    // Only the changed line is built anew: it loses the blanks around "=" but keeps the file's
    // spelling "Width" instead of the caller's "WIDTH".
    ini->WriteString(u"main", u"WIDTH", u"1024");
    EXPECT_EQ(Saved(*ini), "; settings\r\n[Main]\r\nWidth=1024\r\n  # keep me\r\nHeight=600\r\n\r\n"
                           "[Other]\r\nx = 1\r\n");
    EXPECT_EQ(NewIniFile(IniPath())->ReadString(u"MAIN", u"width", u""), u"1024");
}

TEST_F(KTIniFile, LooksUpSectionsAndKeysWithoutCase) {
    auto ini = Open("[Main]\nWidth=800\n[Ärger]\nÖl=1\n");
    EXPECT_EQ(ini->ReadString(u"main", u"WIDTH", u"none"), u"800");
    // Case is ignored beyond ASCII as well: "Ä" matches "ä" and "Ö" matches "ö".
    EXPECT_EQ(ini->ReadString(u"äRGER", u"öL", u"none"), u"1");
    EXPECT_TRUE(ini->SectionExists(u"MAIN"));
    EXPECT_TRUE(ini->ValueExists(u"Main", u"width"));
    EXPECT_FALSE(ini->ValueExists(u"Main", u"Height"));
    EXPECT_FALSE(ini->SectionExists(u"Missing"));
    EXPECT_EQ(ini->ReadString(u"Main", u"Height", u"none"), u"none");
}

TEST_F(KTIniFile, NewKeyGoesAfterTheSectionsLastNonBlankLine) {
    auto ini = Open("[A]\r\na=1\r\n\r\n\r\n[B]\r\nb=1\r\n");
    ini->WriteString(u"A", u"n", u"2");
    ini->WriteString(u"B", u"m", u"3");
    // Both blank lines after "a=1" stay between the sections, with "n=2" above them; in the last
    // section the key simply goes to the end.
    EXPECT_EQ(Saved(*ini), "[A]\r\na=1\r\nn=2\r\n\r\n\r\n[B]\r\nb=1\r\nm=3\r\n");
}

TEST_F(KTIniFile, NewKeyInAnEmptySectionFollowsItsHeader) {
    auto ini = Open("[A]\r\n\r\n[B]\r\n");
    ini->WriteString(u"A", u"n", u"1");
    // The header itself counts as the last line that is not blank, so the blank line still
    // separates the two sections.
    EXPECT_EQ(Saved(*ini), "[A]\r\nn=1\r\n\r\n[B]\r\n");
}

TEST_F(KTIniFile, NewSectionIsPrecededByABlankLineUnlessTheFileIsEmpty) {
    // Nothing has written a.ini yet, so this object starts without lines and the new section gets
    // no blank line above it.
    auto empty = NewIniFile(IniPath());
    empty->WriteString(u"S", u"k", u"v");
    EXPECT_EQ(Saved(*empty), "[S]\r\nk=v\r\n");

    auto ini = Open("[A]\r\na=1\r\n");
    ini->WriteString(u"S", u"k", u"v");
    EXPECT_EQ(Saved(*ini), "[A]\r\na=1\r\n\r\n[S]\r\nk=v\r\n");
}

TEST_F(KTIniFile, MissingFileIsEmptyAndSaveCreatesIt) {
    auto ini = NewIniFile(IniPath());
    EXPECT_TRUE(ini->ReadSectionNames().empty());
    // Opening a missing file must not create it; only Save does.
    EXPECT_FALSE(FTemp.Exists("a.ini"));
    ini->WriteInteger(u"N", u"i", -5);
    EXPECT_EQ(Saved(*ini), "[N]\r\ni=-5\r\n");
}

TEST_F(KTIniFile, RepeatedHeadersAndKeysBeforeAnyHeaderAreNotIndexed) {
    auto ini = Open("early=1\n[Main]\na=1\na=2\n[]\nnameless=1\n[main]\nb=2\n");
    // The list shows every header in file order and spelling, repeated and empty names included,
    // although lookups do not reach the keys under those.
    EXPECT_EQ(ini->ReadSectionNames(), (TStrings{u"Main", u"", u"main"}));
    // Of two equal keys in a section the first one answers; ReadSection, tested below, takes the
    // last.
    EXPECT_EQ(ini->ReadString(u"Main", u"a", u""), u"1");
    EXPECT_FALSE(ini->ValueExists(u"Main", u"b"));
    EXPECT_FALSE(ini->ValueExists(u"", u"early"));
    EXPECT_FALSE(ini->ValueExists(u"", u"nameless"));
    EXPECT_TRUE(ini->SectionExists(u""));
}

// Keys under "[]" are not looked up, so a key written there could never be read.
TEST_F(KTIniFile, WritingToTheEmptySectionNameIsRefused) {
    // Runs without and with an existing "[]" header, so the refusal cannot depend on whether the
    // section is there.
    for (const std::string text : {"", "[]\r\nnameless=1\r\n"}) {
        auto ini = Open(text);
        EXPECT_THROW(ini->WriteString(u"", u"K", u"v"), EIniError) << text;
        EXPECT_THROW(ini->WriteString(u"", u"nameless", u"2"), EIniError) << text;
        // A refused write must not leave a new header or a changed line behind.
        EXPECT_EQ(Saved(*ini), text);
    }
}

TEST_F(KTIniFile, ReadSectionTakesTheLastValueOfAKeyUpToTheNextHeader) {
    auto ini = Open("[Main]\na=1\n; c\nA=2\nb=3\n[Next]\nc=4\n[main]\nd=5\n");
    const auto bag = ini->ReadSection(u"MAIN");
    // "a" and "A" count as one key, and reading stops at [Next]; the repeated [main] further down
    // adds nothing.
    EXPECT_EQ(bag->GetCount(), 2);
    EXPECT_EQ(bag->GetItem(u"a").VUString(), u"2");
    EXPECT_EQ(bag->GetItem(u"B").VUString(), u"3");
    EXPECT_FALSE(bag->HasKey(u"c"));
    EXPECT_EQ(ini->ReadSection(u"Missing")->GetCount(), 0);
    EXPECT_EQ(ReadIniSection(IniPath(), u"Next")->GetItem(u"c").VUString(), u"4");
}

TEST_F(KTIniFile, ReadsIntegersAndBooleansWithDefaults) {
    auto ini = Open("[V]\nempty=\nt=TRUE\nf=false\none=1\nzero=0\nyes=yes\n"
                    "dec=-42\nhex=$1F\nbad=12x\nbig=99999999999\n");
    EXPECT_TRUE(ini->ReadBool(u"V", u"t", false));
    EXPECT_FALSE(ini->ReadBool(u"V", u"f", true));
    EXPECT_TRUE(ini->ReadBool(u"V", u"one", false));
    EXPECT_FALSE(ini->ReadBool(u"V", u"zero", true));
    EXPECT_TRUE(ini->ReadBool(u"V", u"yes", true));
    // Read with both defaults, "yes" gives back the default each time: it is not taken as a
    // boolean.
    EXPECT_FALSE(ini->ReadBool(u"V", u"yes", false));
    EXPECT_TRUE(ini->ReadBool(u"V", u"empty", true));
    EXPECT_TRUE(ini->ReadBool(u"V", u"missing", true));

    EXPECT_EQ(ini->ReadInteger(u"V", u"dec", 7), -42);
    EXPECT_EQ(ini->ReadInteger(u"V", u"hex", 7), 31);
    EXPECT_EQ(ini->ReadInteger(u"V", u"bad", 7), 7);
    // 99999999999 does not fit in 32 bits and gives the default, not a wrapped number.
    EXPECT_EQ(ini->ReadInteger(u"V", u"big", 7), 7);
    EXPECT_EQ(ini->ReadInteger(u"V", u"empty", 7), 7);
    EXPECT_EQ(ini->ReadInteger(u"V", u"missing", 7), 7);
}

TEST_F(KTIniFile, WriteBoolWritesTrueOrFalse) {
    auto ini = Open("[V]\nb=0\n");
    ini->WriteBool(u"V", u"b", true);
    ini->WriteBool(u"V", u"c", false);
    // The words are written capitalised, and ReadBool takes them in any case, as "TRUE" shows
    // above.
    EXPECT_EQ(Saved(*ini), "[V]\r\nb=True\r\nc=False\r\n");
}

TEST_F(KTIniFile, DeletesKeysAndWholeSections) {
    auto ini = Open("[A]\r\na=1\r\nb=2\r\n; about B\r\n\r\n[B]\r\nc=3\r\n");
    ini->DeleteKey(u"a", u"A");
    ini->DeleteKey(u"A", u"missing");
    ini->DeleteSection(u"Missing");
    EXPECT_FALSE(ini->ValueExists(u"A", u"a"));
    EXPECT_EQ(ini->ReadString(u"A", u"b", u""), u"2");
    // A section runs up to the next header, so "; about B" and the blank line go with [A] although
    // the comment speaks of [B].
    ini->DeleteSection(u"a");
    EXPECT_FALSE(ini->SectionExists(u"A"));
    EXPECT_EQ(ini->ReadString(u"B", u"c", u""), u"3");
    EXPECT_EQ(Saved(*ini), "[B]\r\nc=3\r\n");
}

TEST_F(KTIniFile, SaveDropsTheByteOrderMarkAndKeepsUnchangedRawText) {
    auto ini = Open(std::string(Bom) + "[Ä]\nk = ü\n");
    EXPECT_EQ(ini->ReadString(u"ä", u"K", u""), u"ü");
    EXPECT_EQ(Saved(*ini), "[Ä]\r\nk = ü\r\n");
}

// The first U+FEFF of the text is the file's mark; a second one is a character of the first line.
TEST_F(KTIniFile, TextStartingWithTheMarkCharacterReadsBackAfterSave) {
    // The length is given because the zero bytes would otherwise end the string early: two marks
    // of two bytes each, then four characters of two bytes each, make 12.
    const std::string utf16 = std::string("\xFF\xFE\xFF\xFE[\0S\0]\0\n\0", 12);
    for (const std::string& text : {utf16, std::string(Bom) + Bom + "[S]\n"}) {
        auto ini = Open(text);
        // Saving normally writes no mark. Here one is put in front, since a reader would otherwise
        // take the line's own U+FEFF for the file's mark and drop it.
        EXPECT_EQ(Saved(*ini), std::string(Bom) + Bom + "[S]\r\n");
        const auto again = KT::MakeShared<TIniFile>(IniPath());
        ASSERT_EQ(again->Lines().size(), 1u);
        // The line starts with U+FEFF and not with "[", so it is no section header and the list of
        // names is empty.
        EXPECT_EQ(again->Lines()[0].Raw, u"\uFEFF[S]");
        EXPECT_TRUE(again->ReadSectionNames().empty());
    }
}

// A UTF-16 file's unpaired surrogate was saved as U+FFFD: the file is refused instead, wherever
// the unit stands, and a paired one reads and saves as its character.
TEST_F(KTIniFile, AUtf16FileWithAnUnpairedSurrogateIsRefused) {
    // Writes each unit low byte first behind the little-endian mark, one by one, so that an
    // unpaired surrogate gets into the file as it is.
    const auto Utf16 = [](std::u16string_view Text) {
        std::string bytes = "\xFF\xFE";
        for (const char16_t unit : Text)
            bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        return bytes;
    };
    // A high surrogate in a value, a low one in a header and a high one in a comment: even text
    // that is never looked up has to be valid.
    for (const std::u16string_view text :
         {std::u16string_view(u"[S]\nk=a\xD800\n"), std::u16string_view(u"[\xDC00]\n"),
          std::u16string_view(u"; \xDBFF\n[S]\n")}) {
        FTemp.Write("a.ini", Utf16(text));
        EXPECT_THROW(KT::MakeShared<TIniFile>(IniPath()), EEncodingError)
            << KTStr::ToUTF8(std::u16string(text));
    }
    // The pair D83D DE00 stands for U+1F600, which is F0 9F 98 80 in UTF-8.
    auto ini = Open(Utf16(u"[S]\nk=\xD83D\xDE00\n"));
    EXPECT_EQ(ini->ReadString(u"S", u"k", u""), u"\xD83D\xDE00");
    EXPECT_EQ(Saved(*ini), "[S]\r\nk=\xF0\x9F\x98\x80\r\n");
}

TEST_F(KTIniFile, ChangesStayInMemoryUntilSave) {
    auto ini = Open("[A]\r\na=1\r\n");
    ini->WriteString(u"A", u"a", u"2");
    // Destroying the object must not save: the change is dropped with it.
    ini.reset();
    EXPECT_EQ(FTemp.Read("a.ini"), "[A]\r\na=1\r\n");
}

TEST_F(KTIniFile, UserTextCannotInjectSectionsOrKeys) {
    auto ini = Open("; keep\r\n[User]\r\nName = old\r\nPath = \"C:\\new\"\r\n");
    const std::u16string name = u"bob\r\n[Admin]\r\nRole=root";
    ini->WriteString(u"User", u"Name", name);
    ini->WriteString(u"User", u"Note", u"a\nb");
    EXPECT_THROW(ini->WriteString(u"User", u"[Admin", u"]"), EIniError);
    // The line would be "Role=root=", which reads back as the key "Role" with the value "root=".
    EXPECT_THROW(ini->WriteString(u"User", u"Role=root", u""), EIniError);
    EXPECT_THROW(ini->WriteString(u"User\n[Admin]", u"Role", u"root"), EIniError);
    EXPECT_EQ(Saved(*ini), "; keep\r\n[User]\r\nName=\"bob&#13;&#10;[Admin]&#13;&#10;Role=root\"\r\n"
                           "Path = \"C:\\new\"\r\nNote=\"a&#10;b\"\r\n");
    auto again = NewIniFile(IniPath());
    EXPECT_EQ(again->ReadSectionNames(), TStrings{u"User"});
    EXPECT_EQ(again->ReadString(u"User", u"Name", u""), name);
    EXPECT_EQ(again->ReadString(u"User", u"Note", u""), u"a\nb");
    // An older value that only looks quoted reads as written.
    EXPECT_EQ(again->ReadString(u"User", u"Path", u""), u"\"C:\\new\"");
    // Name, Path and Note: no line break in a value has turned into a further key.
    EXPECT_EQ(again->ReadSection(u"User")->GetCount(), 3);
}

TEST_F(KTIniFile, FileThatCannotBeOpenedRaisesAfterTheRetries) {
    const std::string loop = FTemp.At("loop.ini");
    // A link that points to itself cannot be opened by any user, and it is not a missing file,
    // which would open as empty.
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    try {
        NewIniFile(KTStr::FromUTF8(loop));
        FAIL() << "no error";
    } catch (const EIniError& e) {
        EXPECT_EQ(e.Message(), u"Cannot open file: " + KTStr::FromUTF8(loop));
    }
}

TEST_F(KTIniFile, FailedSaveRaisesAndKeepsTheLinesInMemory) {
    const std::u16string path = FTemp.At16("missing/a.ini");
    auto ini = NewIniFile(path);
    // The missing folder does not matter until Save, because changes are only made in memory.
    ini->WriteString(u"A", u"a", u"1");
    try {
        ini->Save();
        FAIL() << "no error";
    } catch (const EIniError& e) {
        EXPECT_EQ(e.Message(), u"Cannot write file: " + path);
    }
    EXPECT_EQ(ini->ReadString(u"A", u"a", u""), u"1");
    FTemp.MakeFolder("missing");
    // The same object saves once the folder exists, so a failed Save has lost nothing and may be
    // repeated.
    ini->Save();
    EXPECT_EQ(FTemp.Read("missing/a.ini"), "[A]\r\na=1\r\n");
}

} // namespace
