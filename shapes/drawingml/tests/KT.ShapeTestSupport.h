/*
 * Gives shape tests a fixed set of presets to parse and a plain-text trace to compare. A test
 * holds the catalogue scope while it works with presets, passes the recorder to the code that
 * walks a shape's paths, and then checks the collected text against the expected lines. Since the
 * trace keeps the order of the calls, a swapped or repeated drawing step shows up as a difference.
 * Failure paths go through the exception check instead, which needs both the class and the full
 * message to match.
 */
#pragma once
// What the shape tests share: a tiny preset catalogue, a callback that writes the drawing calls
// as lines, and checks on exception class and message.
#include "base/core/KT.Utf8.h"
#include "base/test/KT.ServiceScope.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PresetGeom.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

// "rect"; "tri" with one adjust value moving its apex and an XY handle; "polar" with an angle
// handle over the full turn.
inline constexpr char TestCatalogueXML[] = R"(<?xml version="1.0" encoding="utf-8"?>
<presetShapeDefinitons>
  <rect>
    <rect l="l" t="t" r="r" b="b" xmlns="http://schemas.openxmlformats.org/drawingml/2006/main"/>
    <pathLst xmlns="http://schemas.openxmlformats.org/drawingml/2006/main">
      <path><moveTo><pt x="l" y="t"/></moveTo><lnTo><pt x="r" y="t"/></lnTo><lnTo><pt x="r" y="b"/></lnTo>
        <lnTo><pt x="l" y="b"/></lnTo><close/></path>
    </pathLst>
  </rect>
  <tri>
    <avLst xmlns="http://schemas.openxmlformats.org/drawingml/2006/main"><gd name="adj" fmla="val 50000"/></avLst>
    <gdLst xmlns="http://schemas.openxmlformats.org/drawingml/2006/main"><gd name="x1" fmla="*/ w adj 100000"/></gdLst>
    <ahLst xmlns="http://schemas.openxmlformats.org/drawingml/2006/main">
      <ahXY gdRefX="adj" minX="0" maxX="100000"><pos x="x1" y="t"/></ahXY>
    </ahLst>
    <pathLst xmlns="http://schemas.openxmlformats.org/drawingml/2006/main">
      <path><moveTo><pt x="l" y="b"/></moveTo><lnTo><pt x="x1" y="t"/></lnTo><lnTo><pt x="r" y="b"/></lnTo><close/></path>
    </pathLst>
  </tri>
  <polar>
    <avLst xmlns="http://schemas.openxmlformats.org/drawingml/2006/main"><gd name="ang" fmla="val 0"/></avLst>
    <gdLst xmlns="http://schemas.openxmlformats.org/drawingml/2006/main">
      <gd name="px" fmla="cos wd2 ang"/><gd name="hx" fmla="+- hc px 0"/>
    </gdLst>
    <ahLst xmlns="http://schemas.openxmlformats.org/drawingml/2006/main">
      <ahPolar gdRefAng="ang" minAng="0" maxAng="21599999"><pos x="hx" y="vc"/></ahPolar>
    </ahLst>
    <pathLst xmlns="http://schemas.openxmlformats.org/drawingml/2006/main">
      <path><moveTo><pt x="l" y="t"/></moveTo><lnTo><pt x="hx" y="vc"/></lnTo></path>
    </pathLst>
  </polar>
</presetShapeDefinitons>
)";

// Installs the tiny catalogue as the process-wide one for a test's lifetime.
class TTestCatalogueScope : public TServiceScope<IktShapeDrawingMLPresetGeoms> {
public:
    // With the default adj of 50000, x1 in "tri" is w * 50000 / 100000, so a shape 200 wide has
    // its apex at x = 100.
    TTestCatalogueScope() : TServiceScope(TktShapeDrawingMLPresetGeoms::CreateFromString(TestCatalogueXML)) {}
};

// Every drawing call as one line of text.
class TRecordingCallback : public IktShapeDrawingMLParserCallback {
public:
    // Grows with each call and is not reset here, so a recorder used for two shapes holds both
    // traces one after the other. A move to (0, 10) and a line to (5.5, 0) leave "M 0 10" and "L
    // 5.5 0", each ended by a line feed.
    std::string Calls;

    void Path_ShapeBegin(const TSizeF& S) override { Add("ShapeBegin", {S.Width, S.Height}); }
    void Path_ShapeEnd() override { Add("ShapeEnd", {}); }
    void Path_PathBegin(const IXMLNodePtr&, const TSizeF& S) override {
        Add("PathBegin", {S.Width, S.Height});
    }
    // The flags become numbers because Add takes floats only: a path that is stroked but not
    // closed ends in "1 0". The fill style is written as its numeric value, so renumbering that
    // enum changes expected traces.
    void Path_PathEnd(const IXMLNodePtr&, TktShapePaintFillStyle Fill, bool Stroke, bool Closed) override {
        Add("PathEnd", {static_cast<float>(Fill), static_cast<float>(Stroke), static_cast<float>(Closed)});
    }
    void Path_ListNew(const IXMLNodePtr&) override { Add("List", {}); }
    void Path_Close(const IXMLNodePtr&) override { Add("Close", {}); }
    void Path_MoveTo(const IXMLNodePtr&, float x, float y) override { Add("M", {x, y}); }
    void Path_LineTo(const IXMLNodePtr&, float x, float y) override { Add("L", {x, y}); }
    // The angles arrive as doubles and need the cast, as a braced list of floats does not accept a
    // narrowing conversion.
    void Path_ArcTo(const IXMLNodePtr&, float wr, float hr, double st, double sw) override {
        Add("A", {wr, hr, static_cast<float>(st), static_cast<float>(sw)});
    }
    void Path_CubicCurveTo(const IXMLNodePtr&, float x1, float y1, float x2, float y2, float x3,
                           float y3) override {
        Add("C", {x1, y1, x2, y2, x3, y3});
    }
    void Path_QuadCurveTo(const IXMLNodePtr&, float x1, float y1, float x2, float y2) override {
        Add("Q", {x1, y1, x2, y2});
    }

private:
    // %g keeps six significant digits, so 33.333332 is written as 33.3333 and small float noise
    // does not break a comparison. Negative zero still prints as "-0" and differs from "0".
    void Add(const char* Name, std::initializer_list<float> Args) {
        Calls += Name;
        for (const float a : Args) {
            char buf[32];
            std::snprintf(buf, sizeof buf, " %g", a);
            Calls += buf;
        }
        Calls += "\n";
    }
};

// Runs Action and checks that it raises E with exactly Message.
template <class E>
void ExpectRaises(const std::function<void()>& Action, const std::u16string& Message) {
    // The handler for E stands before the general one, which would otherwise catch an E derived
    // from std::exception. A class derived from E passes too, as it is caught by reference.
    try {
        Action();
        ADD_FAILURE() << "nothing raised; expected " << KTStr::ToUTF8(Message);
    } catch (const E& e) {
        EXPECT_EQ(KTStr::ToUTF8(e.Message()), KTStr::ToUTF8(Message));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another exception: " << e.what() << "; expected " << KTStr::ToUTF8(Message);
    }
}
