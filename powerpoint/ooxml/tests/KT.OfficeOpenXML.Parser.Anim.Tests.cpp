/*
 * Runs fragments of slide timing markup through the whole presentation parser and compares the
 * callbacks they cause, as strings, with an expected list. TimingNotices wraps a fragment in a
 * p:timing element on a one-slide deck, builds the presentation with a TAnimRecorder and returns
 * its log. The cases sit in one table, so a new rule needs only a fragment and its notices in
 * order.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Pres.h"

#include "base/core/KT.Utf8.h"
#include "powerpoint/test/KT.PptxFixture.h"

#include <gtest/gtest.h>

using namespace KTPptxFixture;

namespace {

class TAnimRecorder : public IktOOXParsePresentationCallback {
public:
    std::vector<std::string> Log;
    bool InTiming = false;
    // Master, layout and slide notices also arrive here during the build, so names are kept only
    // between TimingBegin and TimingEnd. The overrides below that write to Log directly do not
    // check this flag.
    void Noticed(std::string_view Name) override {
        if (InTiming)
            Log.emplace_back(Name);
    }
    void TimingBegin(bool&) override { InTiming = true; }
    void TimingEnd() override { InTiming = false; }
    // An absent interval arrives as -1: tmPct val="10%" logs "Iterate 1 -1 10000", and tmAbs
    // val="250" logs "Iterate 0 250 -1".
    void Iterate(ST_IterateType, bool Backwards, int64_t TmAbs, int64_t TmPct) override {
        Log.push_back("Iterate " + std::to_string(Backwards) + " " + std::to_string(TmAbs) + " " +
                      std::to_string(TmPct));
    }
    void FltVal(float Val) override { Log.push_back("FltVal " + std::to_string(Val)); }
    void CondBegin(TOOXText Delay, ST_TLTriggerEvent Evt, bool&) override {
        Log.push_back("Cond " + KTStr::ToUTF8(Delay) + " " + std::to_string(static_cast<int>(Evt)));
    }
    void CondEnd() override {}
    void ParseError(TOOXNode Node, const std::exception& E) override {
        Log.push_back("ParseError " + KTStr::ToUTF8(Node->LocalName()) + ": " + E.what());
    }
};

// An empty result means that the fragment caused no logged notice, since TimingBegin and TimingEnd
// only switch the flag.
std::vector<std::string> TimingNotices(const std::string& Timing) {
    TktOOXPackage package(Zip(Deck({Slide("", "", "<p:timing>" + Timing + "</p:timing>")})), u"x");
    auto r = std::make_shared<TAnimRecorder>();
    package.BuildPresentation(r);
    return r->Log;
}

} // namespace

TEST(OOXAnimParser, ReportsTimingTreesElementByElement) {
    // Several cases pair a dropped element with a reported one. The unknown rtn value "nowhere"
    // sends nothing while "all" sends Rtn, and a bldP without spid becomes an error but BldLstEnd
    // still follows.
    struct TCase {
        std::string Timing;
        std::vector<std::string> Notices;
    } cases[] = {
        {"<p:tnLst><p:par><p:cTn id=\"1\"><p:stCondLst><p:cond delay=\"500\" evt=\"onClick\"/></p:stCondLst>"
         "</p:cTn></p:par></p:tnLst>",
         {"TnLstBegin", "ParBegin", "CTnBegin", "StCondLstBegin", "Cond 500 3", "StCondLstEnd", "CTnEnd",
          "ParEnd", "TnLstEnd"}},
        {"<p:tnLst><p:cTn/><p:animRot/></p:tnLst>", {"TnLstBegin", "AnimRotBegin", "AnimRotEnd", "TnLstEnd"}},
        {"<p:iterate backwards=\"1\"><p:tmPct val=\"10%\"/></p:iterate>", {"Iterate 1 -1 10000"}},
        {"<p:iterate><p:tmPct val=\"10000\"/></p:iterate>", {"Iterate 0 -1 10000"}},
        {"<p:iterate><p:tmAbs val=\"250\"/></p:iterate>", {"Iterate 0 250 -1"}},
        {"<p:tavLst><p:tav><p:val><p:fltVal val=\"0.5\"/></p:val></p:tav></p:tavLst>",
         {"TavLstBegin", "TavBegin", "FltVal 0.500000", "TavEnd", "TavLstEnd"}},
        {"<p:to x=\"1\" y=\"2\"><p:strVal val=\"a\"/></p:to><p:to><p:strVal val=\"a\"/></p:to><p:to/>",
         {"ParseCallback_AnimSetXYTo", "ToBegin", "StrVal", "ToEnd"}},
        {"<p:rtn val=\"nowhere\"/><p:rtn val=\"all\"/>", {"Rtn"}},
        {"<p:excl><p:cTn id=\"3\"/></p:excl>", {"UnknownNodeBegin", "CTnBegin", "CTnEnd", "UnknownNodeEnd"}},
        {"<p:bldLst><p:bldP spid=\"4\" grpId=\"0\" build=\"p\"/><p:bldP grpId=\"0\"/></p:bldLst>",
         {"BldLstBegin", "BldPBegin", "BldPEnd", "ParseError bldP: Invalid node attribute", "BldLstEnd"}},
        {"<p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"2\"/></p:seq><p:tn val=\"x\"/>",
         {"SeqBegin", "CTnBegin", "CTnEnd", "SeqEnd", "ParseError tn: Invalid integer attribute"}},
    };
    for (const TCase& c : cases) {
        // Names the failing fragment, as the cases share one assertion.
        SCOPED_TRACE(c.Timing);
        EXPECT_EQ(TimingNotices(c.Timing), c.Notices);
    }
}
