/*
 * Turns parser notices into lines of text that a test can compare, and follows the nesting of
 * begin and end notices on a stack. Overrides that take arguments write their own lines to the
 * same log, so its order is the order of the calls. Build runs a whole parse over parts zipped in
 * memory and returns the filled recorder.
 */
#pragma once
// A callback for parser tests that records every notice by name (with a few arguments) and
// checks that begin and end notices pair.
#include "base/core/KT.Utf8.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.Intf.h"
#include "powerpoint/test/KT.PptxFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace KTOOXRecorder {

using KTStr::ToUTF8;
using namespace KTPptxFixture;

// Records every notice by name (with a few arguments) and checks that begin and end notices pair.
class TRecorder : public IktOOXParsePresentationCallback {
public:
    std::vector<std::string> Log;
    // Names of the notices begun but not yet ended, innermost last, without their "Begin".
    std::vector<std::string> Open;
    // Stays false after the first end notice that does not match.
    bool Balanced = true;
    // Has to be set before the parse; Build makes its own recorder and leaves it false.
    bool SkipSlides = false;

    void Noticed(std::string_view Name) override {
        const std::string name(Name);
        Log.push_back(name);
        if (name.ends_with("Begin")) {
            // "SldIdBegin" loses 5 characters and "SldIdEnd" loses 3, so both give "SldId" and can
            // be compared.
            Open.push_back(name.substr(0, name.size() - 5));
        } else if (name.ends_with("End") && name != "Tn") {
            const std::string base = name.substr(0, name.size() - 3);
            if (Open.empty() || Open.back() != base)
                Balanced = false;
            else
                Open.pop_back();
        }
    }
    void ParseError(TOOXNode Node, const std::exception& E) override {
        Log.push_back("ParseError " + ToUTF8(Node->LocalName()) + ": " + E.what());
    }
    void SldIdBegin(int64_t Id, TOOXText SlidePart, TOOXText LayoutPart, TOOXText, bool Hidden,
                    bool& Continue) override {
        // Goes through Noticed so that the slide takes part in the pairing; the arguments follow
        // as a second entry.
        Noticed("SldIdBegin");
        Log.push_back(std::to_string(Id) + " " + ToUTF8(SlidePart) + " " + ToUTF8(LayoutPart) +
                      (Hidden ? " hidden" : " shown"));
        Continue = !SkipSlides;
    }
    void Text(TOOXText Text) override { Log.push_back("Text " + ToUTF8(Text)); }
    void TransitionDuration(int32_t Duration) override {
        Log.push_back("TransitionDuration " + std::to_string(Duration));
    }
    void SlideSize(const TktOOXSize& Size) override {
        Log.push_back("SlideSize " + std::to_string(Size.cx) + "x" + std::to_string(Size.cy));
    }
    void Tag(TOOXText Name, TOOXText Val) override {
        Log.push_back("Tag " + ToUTF8(Name) + "=" + ToUTF8(Val));
    }

    bool Has(const std::string& Entry) const { return std::find(Log.begin(), Log.end(), Entry) != Log.end(); }
    size_t Count(const std::string& Entry) const { return std::count(Log.begin(), Log.end(), Entry); }
    // The entries from First on that Keep accepts.
    std::vector<std::string> Filtered(const std::vector<std::string>& Keep) const {
        std::vector<std::string> out;
        for (const std::string& entry : Log)
            for (const std::string& prefix : Keep)
                if (entry.rfind(prefix, 0) == 0) {
                    out.push_back(entry);
                    // Keeps an entry from being added twice when several prefixes fit it.
                    break;
                }
        return out;
    }
};

inline std::shared_ptr<TRecorder> Build(const TParts& Parts) {
    TktOOXPackage package(Zip(Parts), u"deck.pptx");
    auto recorder = std::make_shared<TRecorder>();
    package.BuildPresentation(recorder);
    EXPECT_TRUE(recorder->Balanced);
    // Balanced misses a begin that is never ended; such a notice is still on the stack here.
    EXPECT_TRUE(recorder->Open.empty());
    return recorder;
}

} // namespace KTOOXRecorder
