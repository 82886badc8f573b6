#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"
#include "base/debug/KT.DebugText.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Describes itself through a callback, so each test shapes its own properties.
class TProbe : public IInspectable {
public:
    explicit TProbe(std::function<void(IInspectWriter&)> Props) : FProps(std::move(Props)) {}
    void InspectProps(IInspectWriter& Writer) const override { FProps(Writer); }

private:
    std::function<void(IInspectWriter&)> FProps;
};

class TPlain : public IInterface {};

struct TOpaque {
    int32_t X = 0;
};

// Runs Body on a writer over a string writer and answers the text.
std::u16string Written(const std::function<void(IInspectWriter&)>& Body) {
    const auto text = NewStringWriter();
    const auto writer = TDebugInspectWriter::New(text, TStreamCloseMode::Layer);
    Body(*writer);
    return text->GetText();
}

TEST(DebugText, ObjectLayouts) {
    struct TCase {
        const char* Name;
        std::function<void(IInspectWriter&)> Body;
        std::u16string Expected;
    };
    const auto inner = std::make_shared<TProbe>([](IInspectWriter& w) { w.Prop(u"v", 2); });
    const TProbe empty([](IInspectWriter&) {});
    const TCase cases[] = {
        {"flat", [](IInspectWriter& w) { w.BeginObject(u"").Prop(u"a", 1).Prop(u"b", u"x").EndObject(); },
         u"{\r\n\ta: 1,\r\n\tb: \"x\"\r\n}"},
        {"empty at top", [](IInspectWriter& w) { w.BeginObject(u"").EndObject(); }, u"{\r\n}"},
        {"empty nested", [&](IInspectWriter& w) { w.BeginObject(u"").Prop(u"o", &empty).EndObject(); },
         u"{\r\n\to: {\r\n}\r\n}"},
        {"property opens the nested object",
         [&](IInspectWriter& w) {
             w.BeginObject(u"").Prop(u"n").Value(inner);
             w.Prop(u"k", true).EndObject();
         },
         u"{\r\n\tn: {\r\n\t\tv: 2\r\n\t},\r\n\tk: true\r\n}"},
        {"named list",
         [](IInspectWriter& w) {
             w.BeginObject(u"").BeginList(u"l").Value(int64_t{7}).Value(false).EndList().EndObject();
         },
         u"{\r\n\tl: [\r\n\t\t7,\r\n\t\tfalse\r\n\t]\r\n}"},
        {"top-level items have no separators", [](IInspectWriter& w) { w.Value(1).Value(u"s"); }, u"1\"s\""},
        {"quotes doubled", [](IInspectWriter& w) { w.Value(u"say \"hi\""); }, u"\"say \"\"hi\"\"\""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Written(c.Body), c.Expected) << c.Name;
}

TEST(DebugText, ValuesOfAnyType) {
    const TBeginNewLine kind = TBeginNewLine::Outdent;
    const std::u16string text = u"q\"";
    const int64_t big = -5000000000;
    const TOpaque opaque;
    const std::shared_ptr<IInterface> nilIntf;
    EXPECT_EQ(Written([&](IInspectWriter& w) {
                  w.BeginList(u"");
                  w.Prop(u"e").Value(kind);
                  w.Prop(u"s").Value(text);
                  w.Prop(u"i").Value(big);
                  w.Prop(u"n").Value(nilIntf);
                  w.EndList();
              }),
              u"[\r\n\te: Outdent,\r\n\ts: \"q\"\"\",\r\n\ti: -5000000000,\r\n\tn: nil\r\n]");
    const std::u16string err = Written([&](IInspectWriter& w) { w.Prop(u"o").Value(opaque); });
    EXPECT_EQ(err.rfind(u"o: <ERROR: unsupported type: ", 0), 0u) << KTStr::ToUTF8(err);
    EXPECT_EQ(err.back(), u'>');
}

TEST(DebugText, ObjectsWithoutInspectionGiveTheirClassName) {
    const TPlain plain;
    const std::u16string text = Written([&](IInspectWriter& w) { w.Value(&plain); });
    EXPECT_NE(text.find(u"TPlain>"), std::u16string::npos) << KTStr::ToUTF8(text);
    EXPECT_EQ(text.front(), u'<');
}

TEST(DebugText, InspectObjectOfStringsWritesAList) {
    const std::vector<std::u16string> strings{u"a", u"b"};
    EXPECT_EQ(Written([&](IInspectWriter& w) { EXPECT_TRUE(InspectObject(w, strings)); }),
              u"[\r\n\t\"a\",\r\n\t\"b\"\r\n]");
}

TEST(DebugText, InspectToTextNeverRaises) {
    EXPECT_EQ(InspectToText(static_cast<const IInterface*>(nullptr)), u"nil");
    const TPlain plain;
    EXPECT_EQ(InspectToText(&plain), u"FAILURE: inspect to text failed");
    const auto ok = std::make_shared<TProbe>([](IInspectWriter& w) { w.Prop(u"a", 1.5); });
    EXPECT_EQ(InspectToText(ok).substr(0, 8), u"{\r\n\ta: 1");
    const TProbe failing([](IInspectWriter& w) {
        w.Prop(u"a", 1);
        RaiseKTErrorCtxMsg(u"TProbe", u"broken");
    });
    EXPECT_EQ(InspectToText(&failing), u"{\r\n\ta: 1ERROR (EKTException):\r\n\tTProbe: broken\r\n\t");
}

TEST(DebugText, CloseModeDecidesWhetherTheTextWriterCloses) {
    for (const TStreamCloseMode mode : {TStreamCloseMode::Recursive, TStreamCloseMode::Layer}) {
        const auto text = NewStringWriter();
        const auto writer = KT::MakeShared<TDebugInspectWriter>(text, mode);
        writer->Value(1);
        writer->Close();
        EXPECT_EQ(text->Closed(), mode == TStreamCloseMode::Recursive);
        EXPECT_EQ(text->GetText(), u"1");
    }
}

} // namespace
