/*
 * Checks the settings file class that reads a file into sections and keys, answers and changes
 * them in memory, and writes the file anew in one normalised form on UpdateFile. Most tests write
 * s.ini, open it, and then compare lookups, the saved bytes, or what a second object reads back.
 * The later ones cover files that are missing, locked or unreadable, where opening and saving are
 * retried until a time limit. They replace the pause between tries with a callback, which lets a
 * test count the tries or free the file at a chosen moment.
 */
#include "base/formats/KT.MemIniFile.h"

#include "base/core/KT.DateTime.h"
#include "base/core/KT.FormatSettings.h"
#include "base/core/KT.Utf8.h"
#include "base/io/KT.PlatformFiles.h"
#include "base/test/KT.ChildProcess.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using TStrings = std::vector<std::u16string>;
// The UTF-8 byte-order mark; every file saved by this class starts with it, whether or not the
// file read had one.
constexpr char Bom[] = "\xEF\xBB\xBF";

// Quick retries for one test: Pause runs instead of sleeping.
class TRetryScope {
public:
    // The default Pause returns at once. A test that needs the time limit to run out passes one
    // that really sleeps, and others use it to act between two tries.
    explicit TRetryScope(
        int32_t TimeoutMs, std::function<void(int32_t)> Pause = [](int32_t) {}) {
        KTMemIniFileDetail::TRetryPolicy policy;
        policy.TimeoutMs = TimeoutMs;
        policy.MinPauseMs = 1;
        policy.MaxPauseMs = 3;
        policy.Pause = std::move(Pause);
        // The call returns the policy in force until now, which the destructor puts back.
        FPrevious = KTMemIniFileDetail::SetRetryPolicy(std::move(policy));
    }
    // The callback may refer to local variables of the test, so it must not stay installed after
    // they are gone.
    ~TRetryScope() { KTMemIniFileDetail::SetRetryPolicy(std::move(FPrevious)); }

private:
    KTMemIniFileDetail::TRetryPolicy FPrevious;
};

// Unlike a fixture with a built-in retry scope, this one leaves the policy alone; tests that
// expect a failing open or save set up their own TRetryScope.
class KTMemIniFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FTemp.Valid()); }
    std::u16string IniPath() const { return FTemp.At16("s.ini"); }
    // Saves Ini and reads the file back into a new object.
    TktMemIniFile Reloaded(TktMemIniFile& Ini) const {
        // Saving first matters: the new object knows only what reached the file, so it shows what
        // a round trip keeps and loses.
        Ini.UpdateFile();
        return TktMemIniFile(Ini.FileName());
    }

    TTestTempFolder FTemp;
};

// ---- Format ----

TEST_F(KTMemIniFile, ReadsTheSettingsFormatAndSavesItNormalised) {
    // Reading keeps only what can be looked up: the comment is dropped, and so is the second [a]
    // with its key, because the name is already taken.
    FTemp.Write("s.ini", "[A]\r\nx = 1 \r\n;c\r\n\r\n[a]\r\ny=2\r\n");
    TktMemIniFile ini(IniPath());
    TStrings sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, TStrings{u"A"});
    TStrings keys;
    ini.ReadSection(u"a", keys);
    EXPECT_EQ(keys, TStrings{u"x"});
    EXPECT_EQ(ini.ReadString(u"A", u"X", u"-"), u"1");
    EXPECT_FALSE(ini.ValueExists(u"A", u"y"));
    ini.UpdateFile();
    // Saved form: the mark, no blanks around "=", CRLF endings and one blank line after every
    // section.
    EXPECT_EQ(FTemp.Read("s.ini"), std::string(Bom) + "[A]\r\nx=1\r\n\r\n");
}

TEST_F(KTMemIniFile, LineRules) {
    // Mixes LF, CRLF and lone CR, each of which ends a line; the last line has no line break and
    // still counts.
    FTemp.Write("s.ini",
                std::string(Bom) +
                    "orphan=1\n[ S ]\nk==v\r#x=1\rname only\n  [T]  \r\n\t e =  spaced value \n[]\nz=0");
    TktMemIniFile ini(IniPath());
    TStrings sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (TStrings{u"S", u"T", u""}));
    // Only the first "=" separates, so the second one belongs to the value.
    EXPECT_EQ(ini.ReadString(u"S", u"k", u""), u"=v");
    // "#" starts no comment in this class; only ";" does.
    EXPECT_EQ(ini.ReadString(u"S", u"#x", u""), u"1");
    // A line without "=" is a key without a value: it exists, but reading it gives the default.
    EXPECT_EQ(ini.ReadString(u"S", u"name only", u"default"), u"default");
    EXPECT_TRUE(ini.ValueExists(u"S", u"NAME ONLY"));
    EXPECT_EQ(ini.ReadString(u"T", u"e", u""), u"spaced value");
    // Keys under an empty section name can be read here, while a key above the first header is
    // dropped.
    EXPECT_EQ(ini.ReadString(u"", u"z", u""), u"0");
    EXPECT_FALSE(ini.ValueExists(u"S", u"orphan"));
    TStrings keys;
    ini.ReadSection(u"s", keys);
    EXPECT_EQ(keys, (TStrings{u"k", u"#x", u"name only"}));
    ini.UpdateFile();
    // "name only" is written without "=", so it stays a key without a value when read again.
    EXPECT_EQ(FTemp.Read("s.ini"), std::string(Bom) + "[S]\r\nk==v\r\n#x=1\r\nname only\r\n\r\n"
                                                      "[T]\r\ne=spaced value\r\n\r\n[]\r\nz=0\r\n\r\n");
}

// A key the writer refuses ("[b") is never read: a file that was read can always be saved.
TEST_F(KTMemIniFile, ALineOpeningWithABracketIsASectionSoEveryFileReadSavesAgain) {
    FTemp.Write("s.ini", "[S]\nk=1\n[b\nx=2\n[c]d\n");
    TktMemIniFile ini(IniPath());
    TStrings sections;
    ini.ReadSections(sections);
    // The name is what follows "[", less a closing "]" at the end of the line. "[c]d" does not end
    // in one, so its name is "c]d".
    EXPECT_EQ(sections, (TStrings{u"S", u"b", u"c]d"}));
    EXPECT_EQ(ini.ReadString(u"b", u"x", u""), u"2");
    TktMemIniFile again = Reloaded(ini);
    again.ReadSections(sections);
    EXPECT_EQ(sections, (TStrings{u"S", u"b", u"c]d"}));
    EXPECT_EQ(again.ReadString(u"b", u"x", u""), u"2");
}

TEST_F(KTMemIniFile, PlainValuesAreWrittenUnchangedAndLoseOnlyTheirOuterBlanks) {
    TktMemIniFile ini(IniPath());
    ini.WriteString(u"S", u"blanks", u"  padded  ");
    ini.WriteString(u"S", u"text", u"Grüße €");
    ini.WriteString(u"S", u"path", u"C:\\new\\root");
    // In memory the value keeps its outer blanks. They are written too, but reading trims them, so
    // only the second object sees "padded".
    EXPECT_EQ(ini.ReadString(u"S", u"blanks", u""), u"  padded  ");
    TktMemIniFile again = Reloaded(ini);
    EXPECT_EQ(again.ReadString(u"S", u"blanks", u""), u"padded");
    EXPECT_EQ(again.ReadString(u"S", u"text", u""), u"Grüße €");
    EXPECT_EQ(FTemp.Read("s.ini"), std::string(Bom) + "[S]\r\nblanks=  padded  \r\ntext=Grüße €\r\n"
                                                      "path=C:\\new\\root\r\n\r\n");
}

// A user name "bob\r\n[Admin]\r\nRole=root" must not come back as a section.
TEST_F(KTMemIniFile, ValuesWithLineBreaksAreQuotedAndReadBackWhole) {
    // Blanks at the ends survive here, unlike in plain values, because the quotes protect them. A
    // value without a line break is quoted only when it would itself read as a quoted text.
    const std::u16string values[] = {
        u"bob\r\n[Admin]\r\nRole=root",
        u"\n",
        u"a\rb & c&#10;",
        u"  lead and trail\n  ",
        u"\"Tom &amp; Jerry\"", // reads as a quoted text itself: must be quoted too
        u"  \"x&#13;y\"  ",     // the same behind blanks
        u"\"&\r\n\"",
    };
    TktMemIniFile ini(IniPath());
    for (size_t i = 0; i < std::size(values); ++i)
        ini.WriteString(u"User", u"v" + KTStr::FromUTF8(std::to_string(i)), values[i]);
    TktMemIniFile again = Reloaded(ini);
    TStrings sections;
    again.ReadSections(sections);
    // Still one section: the "[Admin]" inside the first value did not become a header.
    EXPECT_EQ(sections, TStrings{u"User"});
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(again.ReadString(u"User", u"v" + KTStr::FromUTF8(std::to_string(i)), u"-"), values[i])
            << "value " << i;
    EXPECT_NE(FTemp.Read("s.ini").find("v0=\"bob&#13;&#10;[Admin]&#13;&#10;Role=root\"\r\n"),
              std::string::npos);
}

// Files of older versions hold no escapes: a quote or backslash in them reads as written.
TEST_F(KTMemIniFile, OlderValuesThatLookQuotedReadAsWritten) {
    // Each text lacks something of the form the writer produces, which is a pair of quotes around
    // text with only the references the writer uses and at least one of them. "Hello" has no
    // reference, "Tom & Jerry" has a bare "&", "&#9;" is not one of the references, and others
    // lack a quote or the semicolon. All of them must read literally.
    const char* texts[] = {R"("Hello")", R"("C:\new\root")", R"("Tom & Jerry")", R"("a &#9; b")",
                           R"("&#10;)",  R"(&#10;")",        R"("x&amp")",       R"(")",
                           R"(a&amp;b)"};
    std::string file = "[S]\r\n";
    for (size_t i = 0; i < std::size(texts); ++i)
        file += "k" + std::to_string(i) + "=" + texts[i] + "\r\n";
    FTemp.Write("s.ini", file);
    TktMemIniFile ini(IniPath());
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(ini.ReadString(u"S", u"k" + KTStr::FromUTF8(std::to_string(i)), u""),
                  KTStr::FromUTF8(texts[i]))
            << texts[i];
    // They are written back unchanged.
    TktMemIniFile again = Reloaded(ini);
    // Had the first object decoded or quoted one of them, the second would read a different text.
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(again.ReadString(u"S", u"k" + KTStr::FromUTF8(std::to_string(i)), u""),
                  KTStr::FromUTF8(texts[i]));
}

TEST_F(KTMemIniFile, KeysAndSectionNamesThatWouldInjectLinesAreRefused) {
    // Blanks before "[" or ";" do not help: lines are trimmed when read, so such a key would still
    // read as a header or a comment.
    const std::u16string badKeys[] = {u"a\rb",    u"a\nb", u"a=b",  u"[Admin",
                                      u"[Admin]", u";c",   u"  [x", u"\t;x"};
    const std::u16string badSections[] = {u"A\r\n[B]", u"A\n", u"\rA"};
    TktMemIniFile ini(IniPath());
    ini.WriteString(u"S", u"k", u"1");
    for (const std::u16string& key : badKeys) {
        // With the value "]" the key "[Admin" would give the line "[Admin=]", which reads as a
        // section.
        EXPECT_THROW(ini.WriteString(u"S", key, u"]"), EIniError) << KTStr::ToUTF8(key);
        // The number cannot complete a header, but the key is refused all the same: the check
        // looks at the key and not at the value.
        EXPECT_THROW(ini.WriteInteger(u"S", key, 1), EIniError) << KTStr::ToUTF8(key);
    }
    for (const std::u16string& section : badSections)
        EXPECT_THROW(ini.WriteString(section, u"k", u"v"), EIniError) << KTStr::ToUTF8(section);
    // Nothing was added; keys that read back as themselves still write.
    TStrings sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, TStrings{u"S"});
    // These look close to the refused ones but read back as themselves: "#" marks no comment here,
    // and "]" has no meaning unless the line starts with "[".
    ini.WriteString(u"S", u"#hash", u"2");
    ini.WriteString(u"S", u"x]", u"3");
    ini.WriteString(u"[S]", u"k", u"4");
    TktMemIniFile again = Reloaded(ini);
    TStrings keys;
    again.ReadSection(u"S", keys);
    EXPECT_EQ(keys, (TStrings{u"k", u"#hash", u"x]"}));
    // The section called "[S]" comes back with its brackets and stays apart from "S".
    EXPECT_EQ(again.ReadString(u"[S]", u"k", u""), u"4");
    // The message repeats the key exactly as given, leading blank and line break included, and
    // names the reason.
    const std::pair<const char16_t*, const char16_t*> messages[] = {
        {u"a=b", u"Cannot write the key \"a=b\" to an INI file: it holds \"=\""},
        {u" ;c", u"Cannot write the key \" ;c\" to an INI file: it starts with \";\""},
        {u"a\nb", u"Cannot write the key \"a\nb\" to an INI file: it holds a line break"},
    };
    for (const auto& [key, message] : messages) {
        try {
            ini.WriteString(u"S", key, u"");
            ADD_FAILURE() << "no error";
        } catch (const EIniError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}

// ---- Lookups and changes ----

TEST_F(KTMemIniFile, WritesUpdateTheFirstEntryInPlace) {
    FTemp.Write("s.ini", "[Sec]\nKey=1\nkey=2\nflag\n[Other]\na=1\n");
    TktMemIniFile ini(IniPath());
    // Reading the file does not count as a change.
    EXPECT_FALSE(ini.Modified());
    ini.WriteString(u"SEC", u"KEY", u"new");
    ini.WriteString(u"sec", u"flag", u"on");
    ini.WriteString(u"sec", u"added", u"x");
    ini.WriteString(u"New", u"n", u"1");
    EXPECT_TRUE(ini.Modified());
    ini.UpdateFile();
    // The first "Key" takes the new value in its place and spelling while the second stays. "flag"
    // gains its "=", a new key goes to the end of its section, and a new section to the end of the
    // file.
    EXPECT_EQ(FTemp.Read("s.ini"), std::string(Bom) +
                                       "[Sec]\r\nKey=new\r\nkey=2\r\nflag=on\r\nadded=x\r\n\r\n"
                                       "[Other]\r\na=1\r\n\r\n[New]\r\nn=1\r\n\r\n");
}

TEST_F(KTMemIniFile, DeletingAndErasing) {
    FTemp.Write("s.ini", "[A]\nk=1\nk=2\nj=3\n[B]\nb=1\n");
    TktMemIniFile ini(IniPath());
    ini.DeleteKey(u"a", u"K");
    // Only the first "k" was deleted, so the second, hidden until now, answers.
    EXPECT_EQ(ini.ReadString(u"A", u"k", u""), u"2");
    EXPECT_EQ(ini.ReadString(u"A", u"j", u""), u"3");
    // Deleting a key or naming a section that is not there does nothing and raises nothing.
    ini.DeleteKey(u"A", u"missing");
    ini.DeleteKey(u"missing", u"k");
    ini.EraseSection(u"a");
    EXPECT_FALSE(ini.SectionExists(u"A"));
    EXPECT_FALSE(ini.ValueExists(u"A", u"j"));
    ini.WriteString(u"A", u"k", u"again");
    TStrings sections;
    ini.ReadSections(sections);
    // An erased section does not keep its place: written again, it comes after B.
    EXPECT_EQ(sections, (TStrings{u"B", u"A"}));
    ini.Clear();
    // The list still holds two names from the call above; ReadSections has to empty it and not add
    // to it.
    ini.ReadSections(sections);
    EXPECT_TRUE(sections.empty());
    EXPECT_EQ(ini.ReadString(u"B", u"b", u"gone"), u"gone");
}

// ---- Typed values ----

TEST(KTMemIniFileValues, IntegerTexts) {
    struct TCase {
        const char16_t* Text;
        bool Reads;
        int32_t Value;
    };
    // Hexadecimal may use all 32 bits and is taken as a bit pattern, so $FFFFFFFF is -1, while
    // $100000000 needs a 33rd bit and fails. Decimal has to lie in the signed range, so 2147483648
    // fails although it would fit in 32 bits. A leading blank or sign is accepted; a prefix or
    // sign without digits is not.
    const TCase cases[] = {
        {u"0x1F", true, 31},
        {u"$1F", true, 31},
        {u"0X1f", true, 31},
        {u"-12", true, -12},
        {u"+7", true, 7},
        {u" 42", true, 42},
        {u"2147483647", true, INT32_MAX},
        {u"-2147483648", true, INT32_MIN},
        {u"$FFFFFFFF", true, -1},
        {u"12abc", false, 0},
        {u"4294967296", false, 0},
        {u"2147483648", false, 0},
        {u"$100000000", false, 0},
        {u"0x", false, 0},
        {u"$", false, 0},
        {u"", false, 0},
        {u"-", false, 0},
        {u"1.5", false, 0},
    };
    for (const TCase& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(KTMemIniFileDetail::TryParseIniInteger(c.Text, value), c.Reads) << KTStr::ToUTF8(c.Text);
        // What a failed parse leaves in the variable is not part of the contract, so it is not
        // checked.
        if (c.Reads) {
            EXPECT_EQ(value, c.Value) << KTStr::ToUTF8(c.Text);
        }
    }
}

TEST_F(KTMemIniFile, TypedReadsFallBackToTheirDefaults) {
    TktMemIniFile ini(IniPath());
    ini.WriteInteger(u"S", u"i", -5);
    ini.WriteBool(u"S", u"t", true);
    ini.WriteBool(u"S", u"f", false);
    ini.WriteString(u"S", u"two", u"2");
    ini.WriteString(u"S", u"yes", u"yes");
    ini.WriteString(u"S", u"True", u"True");
    EXPECT_EQ(ini.ReadString(u"S", u"i", u""), u"-5");
    // Booleans are stored as the numbers 1 and 0, not as words.
    EXPECT_EQ(ini.ReadString(u"S", u"t", u""), u"1");
    EXPECT_EQ(ini.ReadString(u"S", u"f", u""), u"0");
    EXPECT_EQ(ini.ReadInteger(u"S", u"i", 0), -5);
    EXPECT_EQ(ini.ReadInteger(u"S", u"yes", 9), 9);
    // Any number other than zero is true, so "2" reads as true.
    EXPECT_TRUE(ini.ReadBool(u"S", u"two", false));
    EXPECT_FALSE(ini.ReadBool(u"S", u"f", true));
    // Tried with both defaults, because a single one could match a fixed answer by chance. Even
    // the word "True" is no number and gives the default.
    for (bool fallback : {false, true}) {
        EXPECT_EQ(ini.ReadBool(u"S", u"yes", fallback), fallback);
        EXPECT_EQ(ini.ReadBool(u"S", u"True", fallback), fallback);
        EXPECT_EQ(ini.ReadBool(u"S", u"missing", fallback), fallback);
    }
}

TEST_F(KTMemIniFile, DatesAreWrittenInOneFormAndRoundTrip) {
    TktMemIniFile ini(IniPath());
    // TDateTime counts days, with the time of day as the fraction, so adding a date and a time
    // gives the moment.
    const TDateTime when = EncodeDate(2024, 3, 5) + EncodeTime(13, 45, 10, 0);
    const TDateTime midnight = EncodeDate(2024, 12, 31);
    ini.WriteDateTime(u"S", u"when", when);
    ini.WriteDateTime(u"S", u"midnight", midnight);
    ini.WriteDate(u"S", u"day", when);
    ini.WriteString(u"S", u"bad", u"not a date");
    EXPECT_EQ(ini.ReadString(u"S", u"when", u""), u"2024-03-05 13:45:10");
    // Midnight is written with its zeros, so the text has the same shape for every moment.
    EXPECT_EQ(ini.ReadString(u"S", u"midnight", u""), u"2024-12-31 00:00:00");
    // WriteDate leaves out the time of day, so this entry reads back as the start of the day.
    EXPECT_EQ(ini.ReadString(u"S", u"day", u""), u"2024-03-05");
    TktMemIniFile again = Reloaded(ini);
    EXPECT_EQ(CompareDateTime(again.ReadDateTime(u"S", u"when", 0), when), 0);
    EXPECT_EQ(CompareDateTime(again.ReadDateTime(u"S", u"midnight", 0), midnight), 0);
    EXPECT_EQ(CompareDateTime(again.ReadDate(u"S", u"day", 0), EncodeDate(2024, 3, 5)), 0);
    EXPECT_EQ(again.ReadDateTime(u"S", u"bad", 7.5), 7.5);
    EXPECT_EQ(again.ReadDate(u"S", u"missing", 3.0), 3.0);
}

// Older files hold dates in the user's regional form.
TEST_F(KTMemIniFile, RegionalDatesOfOlderFilesStillRead) {
    const TDateTime when = EncodeDate(2024, 3, 5) + EncodeTime(13, 45, 10, 0);
    // The texts are formatted at run time and not spelled out, so the test follows whatever
    // regional settings are in force.
    FTemp.Write("s.ini", "[S]\r\nwhen=" + KTStr::ToUTF8(FormatDateTime(u"c", when)) +
                             "\r\nday=" + KTStr::ToUTF8(FormatDateTime(u"ddddd", when)) + "\r\n");
    TktMemIniFile ini(IniPath());
    EXPECT_EQ(CompareDateTime(ini.ReadDateTime(u"S", u"when", 0), when), 0);
    EXPECT_EQ(CompareDateTime(ini.ReadDate(u"S", u"day", 0), EncodeDate(2024, 3, 5)), 0);
}

TEST_F(KTMemIniFile, BinaryValuesAreHexadecimalPairs) {
    const auto bytesOf = [](IMemoryStream& Stream) {
        return TBytes(Stream.Bytes().begin(), Stream.Bytes().end());
    };
    TktMemIniFile ini(IniPath());
    const auto source = NewMemoryStream(TBytes{0x01, 0x0A, 0xFF});
    // Writing starts at the stream's current position: 01 is skipped, and 0A and FF give "0AFF".
    source->SetPosition(1);
    ini.WriteBinaryStream(u"S", u"bin", *source);
    EXPECT_EQ(ini.ReadString(u"S", u"bin", u""), u"0AFF");
    ini.WriteBinaryStream(u"S", u"empty", *NewMemoryStream());
    // An empty stream still creates the key: the answer is the empty value and not the default.
    EXPECT_EQ(ini.ReadString(u"S", u"empty", u"-"), u"");

    ini.WriteString(u"S", u"lower", u"0aff");
    // Made of the pairs "0A" and "ZZ" and a single digit. The first gives 0A, the unreadable pair
    // gives 00, and the lone digit is dropped, so two bytes result.
    ini.WriteString(u"S", u"broken", u"0AZZ1");
    const auto target = NewMemoryStream(TBytes{0x55});
    target->SetPosition(1);
    EXPECT_EQ(ini.ReadBinaryStream(u"S", u"lower", *target), 2);
    // Bytes go in at the stream's position, behind 55, and the position is then set back to where
    // they start, so the caller can read them at once.
    EXPECT_EQ(target->GetPosition(), 1);
    EXPECT_EQ(bytesOf(*target), (TBytes{0x55, 0x0A, 0xFF}));

    const auto broken = NewMemoryStream();
    EXPECT_EQ(ini.ReadBinaryStream(u"S", u"broken", *broken), 2);
    EXPECT_EQ(bytesOf(*broken), (TBytes{0x0A, 0x00}));
    const auto untouched = NewMemoryStream();
    EXPECT_EQ(ini.ReadBinaryStream(u"S", u"missing", *untouched), 0);
    EXPECT_EQ(ini.ReadBinaryStream(u"S", u"empty", *untouched), 0);
    // Neither a missing nor an empty value writes to the target.
    EXPECT_EQ(untouched->GetSize(), 0);
}

// ---- Files and retries ----

TEST_F(KTMemIniFile, MissingFileOpensEmptyAndSavingCreatesIt) {
    TktMemIniFile ini(IniPath());
    TStrings sections;
    ini.ReadSections(sections);
    EXPECT_TRUE(sections.empty());
    EXPECT_FALSE(FTemp.Exists("s.ini"));
    ini.UpdateFile();
    // Saving writes the file even when nothing was changed; with no sections only the mark is
    // left.
    EXPECT_EQ(FTemp.Read("s.ini"), Bom);
    ini.WriteString(u"S", u"k", u"v");
    ini.UpdateFile();
    // Saved beside the target and renamed: nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FTemp.Path()), {}), 1);
    FTemp.MakeFolder("folder.ini");
    TktMemIniFile folder(FTemp.At16("folder.ini"));
    // A folder at the path opens as empty too, like a missing file.
    EXPECT_FALSE(folder.SectionExists(u"S"));
}

TEST_F(KTMemIniFile, InvalidUtf8RaisesAfterRetrying) {
    // C3 opens a sequence of two bytes, but 28 cannot continue one, so this is not valid UTF-8.
    FTemp.Write("s.ini", "[S]\nk=\xC3\x28\n");
    int pauses = 0;
    const TRetryScope retry(20, [&pauses](int32_t Ms) {
        EXPECT_GE(Ms, 1);
        // The pause is at least MinPauseMs and stays below MaxPauseMs, so 1 or 2 here.
        EXPECT_LT(Ms, 3);
        ++pauses;
        // Really sleeps, so that the limit of 20 ms can run out.
        usleep(2000);
    });
    EXPECT_THROW(TktMemIniFile ini(IniPath()), EEncodingError);
    // A loose bound: the sleep may last longer than asked, so the exact number of tries is not
    // fixed.
    EXPECT_GE(pauses, 2);
}

TEST_F(KTMemIniFile, LockedFileOpensOnceTheHolderLetsGo) {
    FTemp.Write("s.ini", "[S]\nk=v\n");
    int holder = OpenLockFileExclusive(IniPath());
    ASSERT_GE(holder, 0);
    // The first pause closes the descriptor and thereby frees the lock. The exchange leaves -1
    // behind, which stops a second close of the same descriptor and shows later that a pause did
    // run. The long limit is not waited for, as the next try succeeds.
    const TRetryScope retry(60000, [&holder](int32_t) { close(std::exchange(holder, -1)); });
    TktMemIniFile ini(IniPath());
    EXPECT_EQ(holder, -1);
    EXPECT_EQ(ini.ReadString(u"S", u"k", u""), u"v");
}

// The main program and the helper program share settings files: a save meets the file held by
// the other process, retries, and succeeds once the other side lets go, without having replaced
// the file under its holder.
TEST_F(KTMemIniFile, SaveRetriesWhileASecondProcessHoldsTheFileThenSucceeds) {
    FTemp.Write("s.ini", "[S]\r\nk=old\r\n");
    // Read before the other process starts, so only the save can meet the held file.
    TktMemIniFile ini(IniPath());
    ini.WriteString(u"S", u"k", u"new");
    TChildProcess holder(KT_MEMINIFILE_HOLDER, {FTemp.At("s.ini")});
    ASSERT_TRUE(holder.Running());
    // Without waiting for this answer the save could run before the other process holds the file
    // and succeed at the first try.
    ASSERT_EQ(holder.ReadLine(), "ready");
    int pauses = 0;
    std::string seenByHolder;
    const TRetryScope retry(60000, [&](int32_t) {
        // The first pause does nothing, so the save has to meet the held file a second time before
        // it is released.
        if (++pauses != 2)
            return;
        holder.Send("release");
        seenByHolder = holder.ReadLine();
        // Waits until the release is done; otherwise the third try could still meet the lock and
        // the count of two would not hold.
        EXPECT_EQ(holder.ReadLine(), "released");
    });
    ini.UpdateFile();
    EXPECT_EQ(pauses, 2) << "two tries met the held file, the third saved";
    EXPECT_EQ(seenByHolder, "unchanged");
    EXPECT_EQ(holder.Finish(), 0);
    EXPECT_EQ(TktMemIniFile(IniPath()).ReadString(u"S", u"k", u""), u"new");
}

TEST_F(KTMemIniFile, LockedFileRaisesAfterTheTimeOut) {
    FTemp.Write("s.ini", "[S]\nk=v\n");
    const int holder = OpenLockFileExclusive(IniPath());
    ASSERT_GE(holder, 0);
    {
        // The inner block ends this policy before the last check, which then opens the file under
        // the normal one.
        const TRetryScope retry(20, [](int32_t) { usleep(2000); });
        EXPECT_THROW(TktMemIniFile ini(IniPath()), EFOpenError);
        TktMemIniFile other(FTemp.At16("other.ini"));
        other.WriteString(u"S", u"k", u"w");
        // Saving is held off the same way while the target is write-locked.
        const int otherHolder = OpenLockFileExclusive(FTemp.At16("other.ini"));
        ASSERT_GE(otherHolder, 0);
        // The failed save leaves the change in memory, so the second UpdateFile, after the lock is
        // gone, still writes "w".
        EXPECT_THROW(other.UpdateFile(), EFCreateError);
        close(otherHolder);
        other.UpdateFile();
    }
    close(holder);
    EXPECT_EQ(TktMemIniFile(FTemp.At16("other.ini")).ReadString(u"S", u"k", u""), u"w");
}

TEST_F(KTMemIniFile, SaveRaisesWhenTheFolderIsMissing) {
    const TRetryScope retry(10, [](int32_t) { usleep(2000); });
    TktMemIniFile ini(FTemp.At16("missing/s.ini"));
    ini.WriteString(u"S", u"k", u"v");
    // Opening under a missing folder raises nothing, just as for a missing file; the error comes
    // with the save, once the limit of 10 ms has passed.
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
    TktMemIniFile unnamed(u"");
    EXPECT_THROW(unnamed.UpdateFile(), EFCreateError);
}

} // namespace
