#include "base/settings/KT.PropertySet.h"

#include "base/core/KT.DateTime.h"
#include "base/core/KT.Utf8.h"
#include "base/formats/KT.MemIniFile.h"
#include "base/test/KT.TestTempFolder.h"
#include "base/test/KT.TimeZoneScope.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using TFT = TktFieldType;

class TktPropertySetFile : public ::testing::Test {
protected:
    std::u16string File() const { return FFolder.At16("settings.ini"); }
    std::string Text() const { return FFolder.Read("settings.ini"); }

    TTestTempFolder FFolder;
};

// Width (Int 800) and Main with Top (Int 10) and Name (Str abc).
void FillSample(TktPropertySet& Set) {
    Set.Field(u"Width", true, TFT::Int)->SetAsInteger(800);
    Set.Field(u"Main", u"Top", true, TFT::Int)->SetAsInteger(10);
    Set.Field(u"Main", u"Name", true, TFT::Str)->SetAsString(u"abc");
}

TEST_F(TktPropertySetFile, WritesNestedSetsAsSectionsWithSortedKeys) {
    TktPropertySet set;
    FillSample(set);
    set.WriteFile(File());
    EXPECT_EQ(Text(), "\xEF\xBB\xBF[Main]\r\nName=abc\r\nTop=10\r\n\r\n[]\r\nWidth=800\r\n\r\n");
}

TEST_F(TktPropertySetFile, ReadingMakesUnknownKeysStrAndKeepsTypesOfKnownOnes) {
    {
        TktPropertySet set;
        FillSample(set);
        set.WriteFile(File());
    }
    TktPropertySet fresh;
    fresh.ReadFile(File());
    for (const auto& [section, key, text] :
         std::vector<std::tuple<std::u16string, std::u16string, std::u16string>>{
             {u"", u"Width", u"800"}, {u"Main", u"Top", u"10"}, {u"Main", u"Name", u"abc"}}) {
        TktPropertyValue* value = section.empty() ? fresh.Field(key) : fresh.Field(section, key);
        ASSERT_NE(value, nullptr) << KTStr::ToUTF8(key);
        EXPECT_EQ(value->FieldType(), TFT::Str);
        EXPECT_EQ(value->AsString(), text);
    }

    TktPropertySet typed;
    typed.Field(u"Width", true, TFT::Int)->SetAsInteger(0);
    typed.ReadFile(File());
    EXPECT_EQ(typed.Field(u"Width")->FieldType(), TFT::Int);
    EXPECT_EQ(typed.Field(u"Width")->AsInteger(), 800);
}

TEST_F(TktPropertySetFile, KeysCompareWithLetterCase) {
    FFolder.Write("settings.ini", "[]\r\nwidth=5\r\n");
    TktPropertySet set;
    set.Field(u"Width", true, TFT::Int)->SetAsInteger(7);
    set.ReadFile(File());
    EXPECT_EQ(set.Field(u"Width")->AsInteger(), 7);
    ASSERT_NE(set.Field(u"width"), nullptr);
    EXPECT_EQ(set.Field(u"width")->AsString(), u"5");
}

TEST_F(TktPropertySetFile, KeysAndSetsDifferingInLetterCaseAloneSurviveAWriteAndARead) {
    FFolder.Write("settings.ini", "[]\r\nName=x\r\nname=y\r\n");
    TktPropertySet set;
    set.ReadFile(File());
    ASSERT_NE(set.Field(u"name"), nullptr);
    EXPECT_EQ(set.Field(u"Name")->AsString(), u"x");
    EXPECT_EQ(set.Field(u"name")->AsString(), u"y");

    set.Field(u"Main", u"K", true, TFT::Int)->SetAsInteger(1);
    set.Field(u"main", u"K", true, TFT::Int)->SetAsInteger(2);
    set.WriteFile(File());
    TktPropertySet again;
    again.ReadFile(File());
    for (const auto& [section, key, text] :
         std::vector<std::tuple<std::u16string, std::u16string, std::u16string>>{
             {u"", u"Name", u"x"}, {u"", u"name", u"y"}, {u"Main", u"K", u"1"}, {u"main", u"K", u"2"}}) {
        TktPropertyValue* value = section.empty() ? again.Field(key) : again.Field(section, key);
        ASSERT_NE(value, nullptr) << KTStr::ToUTF8(section + u"/" + key);
        EXPECT_EQ(value->AsString(), text) << KTStr::ToUTF8(section + u"/" + key);
    }
}

TEST_F(TktPropertySetFile, EveryWrittenTypeReadsBackIntoItsType) {
    TTimeZoneScope zone("Etc/GMT-2");
    TktPropertySet source;
    source.Field(u"I", true, TFT::Int)->SetAsInteger(-42);
    source.Field(u"L", true, TFT::Int64)->SetAsInt64(0x1'0000'0005LL);
    source.Field(u"Y", true, TFT::Byte)->SetAsByte(200);
    source.Field(u"N", true, TFT::Numeric)->SetAsDouble(12.5);
    source.Field(u"S", true, TFT::Str)->SetAsString(u"a=b; c");
    source.Field(u"B", true, TFT::Boolean)->SetAsBoolean(true);
    const TDateTime when{EncodeDate(2024, 3, 5).Value + EncodeTime(14, 30, 15, 0).Value};
    source.Field(u"D", true, TFT::DateTime)->SetAsDateTime(when);
    source.Field(u"X", true, TFT::Blob)->SetAsUTF8String("\x01\x02xyz");
    source.Field(u"A", true, TFT::Int32a)->GetInt32List()->Add(0xDEADBEEF);
    TktInt64List* longs = source.Field(u"Z", true, TFT::Int64a)->GetInt64List();
    longs->Add(-1);
    longs->Add(1LL << 40);
    source.Field(u"R", true, TFT::RTF)->SetAsString(u"{\\rtf}");
    source.WriteFile(File());
    EXPECT_EQ(Text().find("R="), std::string::npos) << "RTF values are not written";
    EXPECT_NE(Text().find("L=4294967301\r\n"), std::string::npos);
    EXPECT_NE(Text().find("D=2024-03-05 14:30:15\r\n"), std::string::npos) << Text();
    EXPECT_NE(Text().find("N=12.5\r\n"), std::string::npos);
    EXPECT_NE(Text().find("B=1\r\n"), std::string::npos);

    TktPropertySet target;
    for (const auto& [key, value] : source.Dictionary())
        target.Field(key, true, value->FieldType());
    target.ReadFile(File());
    EXPECT_EQ(target.Field(u"I")->AsInteger(), -42);
    EXPECT_EQ(target.Field(u"L")->AsInt64(), 0x1'0000'0005LL);
    EXPECT_EQ(target.Field(u"Y")->AsByte(), 200);
    EXPECT_EQ(target.Field(u"N")->AsDouble(), 12.5);
    EXPECT_EQ(target.Field(u"S")->AsString(), u"a=b; c");
    EXPECT_TRUE(target.Field(u"B")->AsBoolean());
    EXPECT_NEAR(target.Field(u"D")->AsDateTime().Value, when.Value, 1e-8);
    EXPECT_EQ(target.Field(u"X")->AsUTF8String(), "\x01\x02xyz");
    EXPECT_EQ(target.Field(u"A")->GetInt32List()->Values()[0], 0xDEADBEEFu);
    ASSERT_EQ(target.Field(u"Z")->GetInt64List()->Count(), 2);
    EXPECT_EQ(static_cast<int64_t>(target.Field(u"Z")->GetInt64List()->Values()[1]), 1LL << 40);
    EXPECT_TRUE(target.Field(u"R")->IsNull());
}

TEST_F(TktPropertySetFile, Int64ValuesReadWholeAndOlderTextsReadAsBefore) {
    struct TCase {
        const char* Text;
        int64_t Expected;
    };
    const TCase cases[] = {
        {"5", 5},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1}, // older files: hexadecimal texts are 32 bits, widened with the sign
        {"0x80000000", INT32_MIN},
        {"4294967301", 0x1'0000'0005LL},
        {"-4294967301", -0x1'0000'0005LL},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"$100000005", 0x1'0000'0005LL},
        {"9223372036854775808", 7}, // beyond Int64: the current value stays
        {"12abc", 7},
    };
    for (const TCase& c : cases) {
        FFolder.Write("settings.ini", std::string("[]\r\nL=") + c.Text + "\r\n");
        TktPropertySet set;
        set.Field(u"L", true, TFT::Int64)->SetAsInt64(7);
        set.ReadFile(File());
        EXPECT_EQ(set.Field(u"L")->AsInt64(), c.Expected) << c.Text;
    }
    for (const int64_t value : {INT64_MIN, INT64_MAX, int64_t{-1}, int64_t{1} << 32}) {
        TktPropertySet source;
        source.Field(u"L", true, TFT::Int64)->SetAsInt64(value);
        source.WriteFile(File());
        TktPropertySet target;
        target.Field(u"L", true, TFT::Int64);
        target.ReadFile(File());
        EXPECT_EQ(target.Field(u"L")->AsInt64(), value);
    }
}

// Written as "0" or empty, a null value would read back as set and the default would be lost.
TEST_F(TktPropertySetFile, NullValuesStayNullThroughASaveAndALoad) {
    const TFT types[] = {TFT::Int, TFT::Int64,   TFT::Byte,    TFT::Numeric,
                         TFT::Str, TFT::Boolean, TFT::DateTime};
    TktPropertySet source;
    for (const TFT type : types) {
        source.Field(FieldTypeName(static_cast<int32_t>(type)), true, type);
        source.Field(u"Main", FieldTypeName(static_cast<int32_t>(type)), true, type);
    }
    source.Field(u"Set", true, TFT::Int)->SetAsInteger(3);
    source.WriteFile(File());
    EXPECT_EQ(Text(), "\xEF\xBB\xBF[]\r\nSet=3\r\n\r\n");

    TktPropertySet target;
    for (const TFT type : types)
        target.Field(FieldTypeName(static_cast<int32_t>(type)), true, type);
    target.ReadFile(File());
    for (const TFT type : types)
        EXPECT_TRUE(target.Field(FieldTypeName(static_cast<int32_t>(type)))->IsNull())
            << KTStr::ToUTF8(FieldTypeName(static_cast<int32_t>(type)));
    EXPECT_EQ(target.Field(u"Set")->AsString(), u"3");
}

// A line "[b" is a section: read as the key "[b", no save of the set could write it again.
TEST_F(TktPropertySetFile, EveryFileReadCanBeWrittenAgain) {
    FFolder.Write("settings.ini", "[S]\r\nk=1\r\n[b\r\nx=2\r\n");
    TktPropertySet set;
    set.ReadFile(File());
    set.WriteFile(File());
    TktPropertySet again;
    again.ReadFile(File());
    ASSERT_NE(again.Field(u"b", u"x"), nullptr);
    EXPECT_EQ(again.Field(u"b", u"x")->AsString(), u"2");
    EXPECT_EQ(again.Field(u"S", u"k")->AsString(), u"1");
}

TEST_F(TktPropertySetFile, TextCannotInjectSectionsAndBadKeysFailTheWriteWithoutTouchingTheFile) {
    TktPropertySet source;
    source.Field(u"User", true, TFT::Str)->SetAsString(u"bob\r\n[Admin]\r\nRole=root");
    source.WriteFile(File());
    TktPropertySet target;
    target.ReadFile(File());
    EXPECT_FALSE(target.Contains(u"Admin"));
    EXPECT_EQ(target.Field(u"User")->AsString(), u"bob\r\n[Admin]\r\nRole=root");

    const std::string before = Text();
    for (const std::u16string key : {u"Role=root", u"[Admin", u"a\nb"}) {
        TktPropertySet bad;
        bad.Field(key, true, TFT::Str)->SetAsString(u"]");
        EXPECT_THROW(bad.WriteFile(File()), EIniError) << KTStr::ToUTF8(key);
        TktPropertySet badSection;
        badSection.Field(u"S\r\n[Admin]", u"k", true, TFT::Int)->SetAsInteger(1);
        EXPECT_THROW(badSection.WriteFile(File()), EIniError);
    }
    EXPECT_EQ(Text(), before);
}

TEST_F(TktPropertySetFile, UnreadableTextsKeepTheCurrentValue) {
    FFolder.Write("settings.ini", "[]\r\nB=True\r\nI=abc\r\nN=x1\r\nF=3,25\r\nH=3E400\r\nL=-1e999\r\n");
    TktPropertySet set;
    set.Field(u"B", true, TFT::Boolean)->SetAsBoolean(true);
    set.Field(u"I", true, TFT::Int)->SetAsInteger(3);
    set.Field(u"N", true, TFT::Numeric)->SetAsDouble(1.5);
    set.Field(u"F", true, TFT::Numeric);
    // A number beyond the double range would be read as infinity, written "INF" and not read again.
    set.Field(u"H", true, TFT::Numeric)->SetAsDouble(2.5);
    set.Field(u"L", true, TFT::Numeric);
    set.ReadFile(File());
    EXPECT_TRUE(set.Field(u"B")->AsBoolean());
    EXPECT_EQ(set.Field(u"I")->AsInteger(), 3);
    EXPECT_EQ(set.Field(u"N")->AsDouble(), 1.5);
    EXPECT_EQ(set.Field(u"F")->AsDouble(), 3.25); // "," is read as a last resort
    EXPECT_EQ(set.Field(u"H")->AsDouble(), 2.5);
    EXPECT_TRUE(set.Field(u"L")->IsNull());
}

TEST_F(TktPropertySetFile, DeepSetsComeBackOneLevelUp) {
    TktPropertySet set;
    set.Field(u"Outer", u"Inner", true, TFT::PropSet)
        ->GetPropSet()
        ->Field(u"K", true, TFT::Str)
        ->SetAsString(u"v");
    set.WriteFile(File());
    TktPropertySet read;
    read.ReadFile(File());
    ASSERT_NE(read.Field(u"Inner", u"K"), nullptr);
    EXPECT_EQ(read.Field(u"Inner", u"K")->AsString(), u"v");
    EXPECT_EQ(read.Field(u"Outer"), nullptr) << "an Outer holding only a set writes no section";
}

TEST_F(TktPropertySetFile, WriteFileSectionReplacesOnlyItsSectionAndAppendsIt) {
    FFolder.Write("settings.ini", "[U]\r\nOld=1\r\n\r\n[Other]\r\nKeep=yes\r\n\r\n");
    TktPropertySet set;
    set.Field(u"New", true, TFT::Int)->SetAsInteger(2);
    set.WriteFileSection(File(), u"U");
    EXPECT_EQ(Text(), "\xEF\xBB\xBF[Other]\r\nKeep=yes\r\n\r\n[U]\r\nNew=2\r\n\r\n");
}

TEST_F(TktPropertySetFile, EventsFireAndUpToDateFollowsTheFileDate) {
    TktPropertySet set;
    EXPECT_TRUE(set.IsUpToDate());
    int reads = 0, writes = 0;
    set.SetOnPropSetRead([&](TktPropertySet* Sender) { reads += Sender == &set; });
    set.SetOnPropSetWrite([&](TktPropertySet* Sender) { writes += Sender == &set; });
    FillSample(set);
    set.WriteFile(File());
    set.ReadFile(File());
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(set.FileName(), File());
    EXPECT_TRUE(set.IsUpToDate());

    struct stat info {};
    ASSERT_EQ(stat(FFolder.At("settings.ini").c_str(), &info), 0);
    const utimbuf later{info.st_atime, info.st_mtime + 10};
    ASSERT_EQ(utime(FFolder.At("settings.ini").c_str(), &later), 0);
    EXPECT_FALSE(set.IsUpToDate());
}

TEST(TktPropertySet, FieldsBySectionCreateOnlyWhenAsked) {
    TktPropertySet set;
    EXPECT_EQ(set.Field(u"S", u"K"), nullptr);
    EXPECT_EQ(set.Field(u"S", u"K", false, TFT::Int), nullptr);
    EXPECT_FALSE(set.Contains(u"S"));
    set.Field(u"Plain", true, TFT::Int);
    EXPECT_EQ(set.Field(u"Plain", u"K", true, TFT::Int), nullptr) << "a plain value holds no set";
    TktPropertyValue* value = set.Field(u"S", u"K", true, TFT::Numeric);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->IsNull());
    EXPECT_TRUE(set.Contains(u"S", u"K"));
    EXPECT_EQ(value->Owner(), set.Field(u"S")->GetPropSet());
    set.Remove(u"S", u"K");
    EXPECT_FALSE(set.Contains(u"S", u"K"));
}

TEST(TktPropertySet, OrderedSetKeepsFirstStoreOrder) {
    TktPropertySet set(true);
    for (const char16_t* key : {u"b", u"a", u"b", u"c"})
        set.Field(key, true, TFT::Int);
    set.SetField(u"a", std::make_unique<TktPropertyValue>(TFT::Str));
    EXPECT_EQ(*set.OrderedList(), (std::vector<std::u16string>{u"b", u"a", u"c"}));
    set.Remove(u"a");
    EXPECT_EQ(*set.OrderedList(), (std::vector<std::u16string>{u"b", u"c"}));
    EXPECT_FALSE(TktPropertySet().IsOrderedList());
}

TEST(TktPropertySet, AssignCopiesDeeplyAndRemoveRecursiveReachesEveryLevel) {
    TktPropertySet source;
    source.Field(u"X", true, TFT::Int)->SetAsInteger(1);
    TktPropertySet* inner = source.Field(u"S", u"T", true, TFT::PropSet)->GetPropSet();
    inner->Field(u"X", true, TFT::Str)->SetAsString(u"deep");
    source.Field(u"Blob", true, TFT::Blob)->SetAsUTF8String("bytes");

    TktPropertySet copy;
    copy.Assign(&source);
    inner->Field(u"X")->SetAsString(u"changed");
    EXPECT_EQ(copy.Field(u"S", u"T")->GetPropSet()->Field(u"X")->AsString(), u"deep");
    EXPECT_EQ(copy.Field(u"Blob")->AsUTF8String(), "bytes");

    copy.RemoveRecursive(u"X");
    EXPECT_FALSE(copy.Contains(u"X"));
    EXPECT_FALSE(copy.Field(u"S", u"T")->GetPropSet()->Contains(u"X"));
}

TEST(TktPropertySet, MergeKeepsOrOverridesAndRecursesIntoSets) {
    TktPropertySet mine, other;
    mine.Field(u"A", true, TFT::Int)->SetAsInteger(1);
    mine.Field(u"S", u"K", true, TFT::Int)->SetAsInteger(1);
    other.Field(u"A", true, TFT::Int)->SetAsInteger(2);
    other.Field(u"B", true, TFT::Int)->SetAsInteger(2);
    other.Field(u"S", u"K", true, TFT::Int)->SetAsInteger(2);
    other.Field(u"S", u"L", true, TFT::Int)->SetAsInteger(2);

    mine.Merge(&other, false);
    EXPECT_EQ(mine.Field(u"A")->AsInteger(), 1);
    EXPECT_EQ(mine.Field(u"B")->AsInteger(), 2);
    EXPECT_EQ(mine.Field(u"S", u"K")->AsInteger(), 1);
    EXPECT_EQ(mine.Field(u"S", u"L")->AsInteger(), 2);
    mine.Merge(&other, true);
    EXPECT_EQ(mine.Field(u"A")->AsInteger(), 2);
    EXPECT_EQ(mine.Field(u"S", u"K")->AsInteger(), 2);
}

TEST(TktPropertySet, AssignPropertySetToSectionSurvivesItsOwnNestedSet) {
    TktPropertySet set;
    set.Field(u"S", u"K", true, TFT::Str)->SetAsString(u"v");
    set.AssignPropertySetToSection(set.Field(u"S")->GetPropSet(), u"S");
    EXPECT_EQ(set.Field(u"S", u"K")->AsString(), u"v");
    set.AssignSection(set, u"S");
    EXPECT_EQ(set.Field(u"S", u"K")->AsString(), u"v");
}

TEST(TktPropertySet, PropertyValuesThroughVariants) {
    TktPropertySet set;
    set.Field(u"T", true, TFT::Str)->SetAsString(u"12.5");
    EXPECT_EQ(set.GetPropertyValue(u"T", TVariant(0)).VarType(), varDouble);
    EXPECT_EQ(set.GetPropertyValue(u"T", TVariant(0)).VDouble(), 12.5);
    EXPECT_EQ(set.GetPropertyValue(u"T", TVariant(u"")).VUString(), u"12.5");
    EXPECT_EQ(set.GetPropertyValue(u"Missing", TVariant(7)).VInt(), 7);

    EXPECT_TRUE(set.SetPropertyValue(u"N", TFT::Int, TVariant(5)));
    EXPECT_FALSE(set.SetPropertyValue(u"N", TFT::Str, TVariant(5)));
    EXPECT_EQ(set.Field(u"N")->FieldType(), TFT::Int);
    EXPECT_TRUE(set.SetPropertyValue(u"N", TFT::Int, TVariant(6)));
    EXPECT_FALSE(set.SetPropertyValueIfNeeded(u"N", TFT::Int, TVariant(9)));
    EXPECT_EQ(set.Field(u"N")->AsInteger(), 6);

    set.Field(u"L", true, TFT::Str)->SetAsString(u"a;\"b;c\";");
    EXPECT_EQ(set.DelimitedFieldToStringList(u"L", u';'), (std::vector<std::u16string>{u"a", u"b;c", u""}));
    EXPECT_TRUE(set.DelimitedFieldToStringList(u"none", u';').empty());
}

TEST(TktPropertySet, DefaultsComeFromTheEventWithoutBeingStored) {
    TktPropertySet set;
    TktPropertyValue* value = set.Field(u"K", true, TFT::Int);
    int asked = 0;
    set.SetOnPropSetDefVal([&](TktPropertySet*, TktPropertyValue* Value, TVariant& Default) {
        ++asked;
        if (Value == value)
            Default = TVariant(int32_t(42));
    });
    EXPECT_EQ(value->AsInteger(), 42);
    EXPECT_TRUE(value->IsNull());
    EXPECT_EQ(set.Field(u"Other", true, TFT::Int)->AsInteger(), 0) << "an unassigned default is none";
    EXPECT_GE(asked, 2);
}

TEST(TktPropertySet, TextDumpIsSortedAndIndentsNestedSets) {
    TktPropertySet set;
    set.Field(u"b", true, TFT::Boolean)->SetAsBoolean(true);
    set.Field(u"Z", true, TFT::Int64)->SetAsInt64(7);
    set.Field(u"N", true, TFT::Str);
    set.Field(u"S", u"In", true, TFT::Str)->SetAsString(u"x");
    set.Field(u"Bl", true, TFT::Blob)->SetAsUTF8String("1");
    set.Field(u"L", true, TFT::Int32a)->GetInt32List();
    set.Field(u"P", true, TFT::PNG)->GetBitmap();
    set.Field(u"R", true, TFT::RTF)->SetAsString(u"r");
    std::vector<std::u16string> lines;
    set.WriteToStringList(lines, 0);
    EXPECT_EQ(lines, (std::vector<std::u16string>{
                         u"Bl (Blob): <blob>", u"L (Int32a): <data>", u"N (Str): <null>", u"P (PNG): <data>",
                         u"R (RTF): <unhandled field type>", u"S (PropSet): ", u"    In (Str): x",
                         u"Z (Int64): 7", u"b (Boolean): True"}));

    auto stream = NewMemoryStream();
    TktPropertySet small;
    small.Field(u"A", true, TFT::Int)->SetAsInteger(1);
    small.DebugInspect(*stream);
    const auto bytes = stream->Bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "A (Int): 1\r\n");
}

} // namespace
