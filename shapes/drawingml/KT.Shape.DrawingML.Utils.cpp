/*
 * Stateless helpers for the DrawingML code: unit and angle conversion, number and formula text,
 * copying of node trees, questions about pen-edit paths and the splitting of a cubic curve. Code
 * that walks nodes recursively shares the depth limit kept here. The number functions use the
 * charconv routines, so their results do not depend on the locale.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"

#include "base/core/KT.Utf8.h"
#include "base/types/KT.TypeEx.h"

#include <charconv>
#include <cmath>
#include <vector>

// Computed in double and narrowed once at the end, to keep float rounding out of the intermediate
// steps. 19050 EMU gives 2 pixels.
float EMUToPixels(float X) {
    return static_cast<float>(static_cast<double>(X) * 96.0 / 914400.0);
}

float PixelsToEMU(float X) {
    return static_cast<float>(static_cast<double>(X) * 914400.0 / 96.0);
}

// Angles come in 60000ths of a degree, and the second factor is pi / 180: 10800000 is 180 degrees,
// or about 3.14159.
double DrawingMLAngleToRadians(double X) {
    return X / 60000.0 * 0.017453292519943295;
}

double RadiansToDrawingMLAngle(double X) {
    return X * 57.29577951308232 * 60000.0;
}

// Value is written on success only, so a caller's default survives a false result. Spaces are not
// accepted, and neither is text of 64 characters or more.
bool TryParseDrawingMLNumber(std::u16string_view Text, double& Value) {
    // Only the characters of a plain decimal number, so from_chars never meets "inf", "nan" or hex.
    char buf[64];
    if (Text.empty() || Text.size() >= sizeof buf)
        return false;
    size_t n = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i];
        // A sign may stand first or directly after the exponent letter, so "-1e-5" passes, while
        // "1-5" and "+-5" are rejected.
        const bool sign = (c == u'-' || c == u'+') && (i == 0 || Text[i - 1] == u'e' || Text[i - 1] == u'E');
        if (!sign && !(c >= u'0' && c <= u'9') && c != u'.' && c != u'e' && c != u'E')
            return false;
        if (c == u'+' && i == 0)
            continue; // from_chars takes no leading plus
        buf[n++] = static_cast<char>(c);
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(buf, buf + n, v, std::chars_format::general);
    // The character test lets "1.2.3" through, but from_chars stops at the second point and the
    // end check rejects it. "1e999" fails as out of range.
    if (ec != std::errc() || end != buf + n || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

std::u16string DrawingMLNumberText(double Value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, Value);
    return ec == std::errc() ? KTStr::FromUTF8(std::string(buf, end)) : u"0";
}

std::vector<std::u16string> SplitDrawingMLFormula(std::u16string_view Formula) {
    std::vector<std::u16string> pieces(1);
    for (const char16_t c : CollapseSpaces(Formula))
        if (c == u' ')
            pieces.emplace_back();
        else
            pieces.back() += c;
    return pieces;
}

// Reduces each run of spaces to a single one, at the ends too, so "a   b" becomes "a b". Tabs and
// line breaks are kept.
std::u16string CollapseSpaces(std::u16string_view Text) {
    std::u16string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i)
        if (!(Text[i] == u' ' && i > 0 && Text[i - 1] == u' '))
            out += Text[i];
    return out;
}

// A depth equal to the limit still passes. Recursive walkers call this on entry, so a document
// nested too deeply raises an exception instead of exhausting the stack.
void CheckDrawingMLDepth(int32_t Depth) {
    if (Depth > MaxDrawingMLDepth)
        throw TraceRaise(EktDrawingMLException(u"DrawingML nested too deeply"));
}

namespace {

// Copies elements and attributes by local name, without their prefixes; text and comments are left
// behind.
void CopyTree(const IXMLNodePtr& Target, const IXMLNodePtr& Source, bool CopyNamespaceDecls, int32_t Depth) {
    CheckDrawingMLDepth(Depth);
    const std::u16string local = Source->LocalName();
    // An element named "xml" gets no copy of its own: its attributes and children go straight into
    // Target, which removes the wrapper root of a document.
    const IXMLNodePtr dest = local == u"xml" ? Target : Target->AddChild(local);
    for (const auto& attr : Source->AttributeNodes()) {
        // One read of the qualified name gives the prefix and the local name.
        const std::u16string name = attr->NodeName();
        const size_t colon = name.find(u':');
        // Matches "xmlns" itself and names such as "xmlns:a", where the colon stands at index 5.
        // Declarations are handled apart because cutting their prefix would turn "xmlns:a" into an
        // attribute "a".
        if (name == u"xmlns" || (colon == 5 && name.starts_with(u"xmlns"))) {
            if (CopyNamespaceDecls)
                dest->SetAttribute(name, attr->Text());
            continue;
        }
        dest->SetAttribute(colon == std::u16string::npos ? name : name.substr(colon + 1), attr->Text());
    }
    for (const auto& child : Source->ChildNodes())
        if (child->NodeType() == TNodeType::ntElement)
            CopyTree(dest, child, CopyNamespaceDecls, Depth + 1);
}

// The same six names that the render parser takes as commands. The lists are separate, so a new
// command has to be added to both.
bool IsPathCommandName(std::u16string_view Name) {
    return Name == u"arcTo" || Name == u"cubicBezTo" || Name == u"quadBezTo" || Name == u"moveTo" ||
           Name == u"lnTo" || Name == u"close";
}

} // namespace

void CopyXMLNodeTree(const IXMLNodePtr& Target, const IXMLNodePtr& Source, bool CopyNamespaceDecls) {
    CopyTree(Target, Source, CopyNamespaceDecls, 0);
}

void CopyXMLNode(const IXMLNodePtr& Target, const IXMLNodePtr& Source) {
    CopyXMLNodeTree(Target, Source, false);
}

// An attribute missing in Source leaves the one in Target as it was. Without WithExtent, Target
// keeps its own "w" and "h".
void CopyPathAttributes(const IXMLNodePtr& Source, const IXMLNodePtr& Target, bool WithExtent) {
    for (const std::u16string_view name : {u"fill", u"stroke", u"w", u"h", u"penEdit"}) {
        if (!WithExtent && (name == u"w" || name == u"h"))
            continue;
        if (Source->HasAttribute(name))
            Target->SetAttribute(name, Source->GetAttribute(name));
    }
}

// Climbs from Node, itself included, to the nearest "path", so it can be asked about a point or a
// command. Text that is no boolean raises here, whereas IsLastPenEditCommand takes it as false.
bool IsPenEditPath(const IXMLNodePtr& Node) {
    IXMLNodePtr node = Node;
    while (node && node->LocalName() != u"path")
        node = node->ParentNode();
    if (!node || !node->HasAttribute(u"penEdit"))
        return false;
    bool value = false;
    const std::u16string text = node->GetAttribute(u"penEdit");
    if (!KTType::TryStrToBool(text, value))
        throw TraceRaise(EConvertError(u"Could not convert variant of type (String) into type (Boolean)"));
    return value;
}

// Searches from the end, so children after the last command that are not commands themselves do
// not hide it. Answers null for a path without commands.
IXMLNodePtr LastPathCommandNode(const IXMLNodePtr& PathNode) {
    const IXMLNodes children = PathNode->ChildNodes();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsPathCommandName((*it)->LocalName()))
            return *it;
    return nullptr;
}

bool IsLastPenEditCommand(const IXMLNodePtr& Node) {
    const IXMLNodePtr parent = Node->ParentNode();
    if (!parent || !parent->HasAttribute(u"penEdit"))
        return false;
    bool value = false;
    if (!KTType::TryStrToBool(parent->GetAttribute(u"penEdit"), value) || !value)
        return false;
    const IXMLNodePtr last = LastPathCommandNode(parent);
    return last && last->IsSameNode(*Node);
}

// Samples the curve at 10000 values of t, takes the one nearest to Target and divides the curve
// there by repeated interpolation. A segment does not hold its start: First begins at P0, and
// Second begins at First.P3.
void SplitCubicAtNearestPoint(TPointF P0, TktCubicSegment Curve, TPointF Target, TktCubicSegment& First,
                              TktCubicSegment& Second) {
    const auto coeffs = [](double p0, double c1, double c2, double p3, float& a, float& b, float& c) {
        c = static_cast<float>(3.0 * (c1 - p0));
        b = static_cast<float>(3.0 * (c2 - c1) - c);
        a = static_cast<float>(p3 - p0 - c - b);
    };
    float ax, bx, cx, ay, by, cy;
    coeffs(P0.X, Curve.C1.X, Curve.C2.X, Curve.P3.X, ax, bx, cx);
    coeffs(P0.Y, Curve.C1.Y, Curve.C2.Y, Curve.P3.Y, ay, by, cy);
    constexpr int32_t samples = 10000;
    std::vector<TPointF> points(samples);
    int32_t best = 0;
    double bestDist = 0;
    for (int32_t i = 0; i < samples; ++i) {
        const float t = static_cast<float>(i * 0.0001);
        const float t2 = t * t;
        const float t3 = t2 * t;
        points[i] = {ax * t3 + bx * t2 + cx * t + P0.X, ay * t3 + by * t2 + cy * t + P0.Y};
        const double dx = points[i].X - Target.X, dy = points[i].Y - Target.Y;
        const double dist = dx * dx + dy * dy;
        // Squared distances order the points just as distances would, without a root. The strict
        // comparison keeps the smallest t when several points are equally near.
        if (i == 0 || dist < bestDist) {
            best = i;
            bestDist = dist;
        }
    }
    // Moves the split off both ends of the sampled range, so t lies between 0.0001 and 0.9998 and
    // neither part shrinks to nothing.
    best = best == 0 ? 1 : (best == samples - 1 ? samples - 2 : best);
    const float t = static_cast<float>(best * 0.0001);
    const auto lerp = [t](TPointF a, TPointF b) {
        return TPointF{(b.X - a.X) * t + a.X, (b.Y - a.Y) * t + a.Y};
    };
    // With P0 (0,0), C1 (0,10), C2 (10,10), P3 (10,0) and t = 0.5 this gives p01 (0,5), p12 (5,10)
    // and p23 (10,5), then p012 (2.5,7.5) and p123 (7.5,7.5), and the split point p0123 (5,7.5).
    const TPointF p01 = lerp(P0, Curve.C1), p12 = lerp(Curve.C1, Curve.C2), p23 = lerp(Curve.C2, Curve.P3);
    const TPointF p012 = lerp(p01, p12), p123 = lerp(p12, p23);
    const TPointF p0123 = lerp(p012, p123);
    // Both parts share p0123, and together they retrace the original curve, so splitting does not
    // change the outline beyond float rounding.
    First = {p01, p012, p0123};
    Second = {p123, p23, Curve.P3};
}
