/*
 * Declares enumerations together with their value names and looks values up by XML text.
 * KT_OOX_SIMPLE_TYPE makes an enum and its type information from a single list; on the first
 * lookup TktOOXSimpleType reads those names back and builds a hash table for that type. Both the
 * spelling and the position of a name are therefore data: the spelling is compared with the file's
 * text, and the position becomes the value.
 */
#pragma once
// Enumerations of attribute values whose value names are the XML texts, and TktOOXSimpleType,
// which turns such a text into its value. A value named undefined stands for "not given" and
// never matches text.
#include "base/core/KT.TypInfo.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// The list is expanded twice, once as the enum and once for its names, so the two stay in step.
// Table turns a name's position back into a value, so an entry must not be given a number of its
// own. In ST_TLCommandType call is 0, evt 1, verb 2 and undefined 3. The uint8_t base leaves room
// for 256 values.
#define KT_OOX_SIMPLE_TYPE(Type, ...)                                                                        \
    enum class Type : uint8_t { __VA_ARGS__ };                                                               \
    KT_ENUM_INFO("KT.OfficeOpenXML.SimpleTypes", Type, __VA_ARGS__)

// clang-format off
KT_OOX_SIMPLE_TYPE(ST_Direction, horz, vert)
KT_OOX_SIMPLE_TYPE(ST_IterateType, el, lt, wd)
KT_OOX_SIMPLE_TYPE(ST_PlaceholderSize, full, half, quarter)
KT_OOX_SIMPLE_TYPE(ST_PlaceholderType, body, chart, clipArt, ctrTitle, dgm, dt, ftr, hdr, media, obj, pic, sldImg,
                   sldNum, subTitle, tbl, title)
KT_OOX_SIMPLE_TYPE(ST_SlideLayoutType, blank, chart, chartAndTx, clipArtAndTx, clipArtAndVertTx, cust, dgm, fourObj,
                   mediaAndTx, obj, objAndTwoObj, objAndTx, objOnly, objOverTx, objTx, picTx, secHead, tbl, title,
                   titleOnly, twoColTx, twoObj, twoObjAndObj, twoObjAndTx, twoObjOverTx, twoTxTwoObj, tx,
                   txAndChart, txAndClipArt, txAndMedia, txAndObj, txAndTwoObj, txOverObj, vertTitleAndTx,
                   vertTitleAndTxOverChart, vertTx)
KT_OOX_SIMPLE_TYPE(ST_TLAnimateBehaviorCalcMode, discrete, fmla, lin, undefined)
KT_OOX_SIMPLE_TYPE(ST_TLAnimateBehaviorValueType, clr, num, str, undefined)
KT_OOX_SIMPLE_TYPE(ST_TLAnimateEffectTransition, undefined, in, none, out)
KT_OOX_SIMPLE_TYPE(ST_TLCommandType, call, evt, verb, undefined)
KT_OOX_SIMPLE_TYPE(ST_TLNextActionType, undefined, none, seek)
KT_OOX_SIMPLE_TYPE(ST_TLParaBuildType, allAtOnce, cust, p, whole)
KT_OOX_SIMPLE_TYPE(ST_TLPreviousActionType, undefined, none, skipTimed)
KT_OOX_SIMPLE_TYPE(ST_TLTriggerEvent, begin, end, onBegin, onClick, onDblClick, onEnd, onMouseOut, onMouseOver,
                   onNext, onPrev, onStopAudio, undefined)
KT_OOX_SIMPLE_TYPE(ST_TLTriggerRuntimeNode, all, first, last)
KT_OOX_SIMPLE_TYPE(ST_TransitionSpeed, fast, med, slow)
KT_OOX_SIMPLE_TYPE(ST_SlideTransition, blinds, checker, circle, dissolve, comb, cover, cut, diamond, fade, newsflash,
                   plus, pull, push, random, randomBar, split, strips, wedge, wheel, wipe, zoom)
KT_OOX_SIMPLE_TYPE(ST_BlackWhiteMode, auto_, black, blackGray, blackWhite, clr, gray, grayWhite, hidden, invGray,
                   ltGray, white)
KT_OOX_SIMPLE_TYPE(ST_ClrAppMethod, span, cycle, repeat)
KT_OOX_SIMPLE_TYPE(ST_HueDir, ccw, cw)
KT_OOX_SIMPLE_TYPE(ST_ChildOrderType, b, t)
KT_OOX_SIMPLE_TYPE(ST_PtType, node, asst, doc, pres, parTrans, sibTrans)
KT_OOX_SIMPLE_TYPE(ST_CompoundLine, dbl, sng, thickThin, thinThick, tri)
KT_OOX_SIMPLE_TYPE(ST_FontCollectionIndex, major, minor, none)
KT_OOX_SIMPLE_TYPE(ST_LineCap, flat, rnd, sq)
KT_OOX_SIMPLE_TYPE(ST_LineEndLength, lg, med, sm)
KT_OOX_SIMPLE_TYPE(ST_LineEndType, arrow, diamond, none, oval, stealth, triangle)
KT_OOX_SIMPLE_TYPE(ST_LineEndWidth, lg, med, sm)
KT_OOX_SIMPLE_TYPE(ST_OnOffStyleType, def, off, on)
KT_OOX_SIMPLE_TYPE(ST_PathShadeType, undefined, circle, rect, shape)
KT_OOX_SIMPLE_TYPE(ST_PenAlignment, ctr, in)
KT_OOX_SIMPLE_TYPE(ST_PresetLineDashVal, dash, dashDot, dot, lgDash, lgDashDot, lgDashDotDot, solid, sysDash,
                   sysDashDot, sysDashDotDot, sysDot)
KT_OOX_SIMPLE_TYPE(ST_RectAlignment, undefined, b, bl, br, ctr, l, r, t, tl, tr)
// The preset text warps this format version knows (textDeflateInflate and
// textDeflateInflateDeflate are not among them: they read as textNoShape).
KT_OOX_SIMPLE_TYPE(ST_TextShapeType, textArchDown, textArchDownPour, textArchUp, textArchUpPour, textButton,
                   textButtonPour, textCanDown, textCanUp, textCascadeDown, textCascadeUp, textChevron,
                   textChevronInverted, textCircle, textCirclePour, textCurveDown, textCurveUp, textDeflate,
                   textDeflateBottom, textDeflateTop,
                   textDoubleWave1, textFadeDown, textFadeLeft, textFadeRight, textFadeUp, textInflate,
                   textInflateBottom, textInflateTop, textNoShape, textPlain, textRingInside, textRingOutside,
                   textSlantDown, textSlantUp, textStop, textTriangle, textTriangleInverted, textWave1, textWave2,
                   textWave4)
KT_OOX_SIMPLE_TYPE(ST_TextTabAlignType, undefined, ctr, dec, l, r)
KT_OOX_SIMPLE_TYPE(ST_TileFlipMode, none, x, xy, y)
// clang-format on

// Text to value for one of the enumerations above. The table is built once, on first use, from
// the value names (a trailing "_" that keeps a name clear of a C++ keyword is dropped).
template <class T>
class TktOOXSimpleType {
public:
    // Matches the whole text exactly, with case: "lt" is found in ST_IterateType, "LT" is not. On
    // false Value is left untouched, so a caller may set its fallback beforehand.
    static bool TryGetValueFromStr(std::u16string_view ValueStr, T& Value) {
        const auto& table = Table();
        // The map is keyed by std::u16string and its find takes that type, so the view has to be
        // copied into a string first.
        const auto found = table.find(std::u16string(ValueStr));
        if (found == table.end())
            return false;
        Value = found->second;
        return true;
    }
    // The value of the text, or Default when the text names none.
    static T ValueOr(std::u16string_view ValueStr, T Default) {
        // For ST_TransitionSpeed with Default fast, the text "med" gives med, while "quick" gives
        // fast. The text "undefined" gives Default too, as it is not in the table.
        T value = Default;
        return TryGetValueFromStr(ValueStr, value) ? value : Default;
    }

private:
    static const std::unordered_map<std::u16string, T>& Table() {
        // A static local of a template member, so each enumeration has its own table. The language
        // runs the initialisation once even when threads arrive together, and the const table is
        // only read afterwards.
        static const std::unordered_map<std::u16string, T> table = [] {
            std::unordered_map<std::u16string, T> built;
            const auto& names = TypeInfo<T>()->EnumNames;
            // The index counts skipped names as well, which keeps it equal to the enum value: in
            // ST_TLNextActionType undefined is 0 and left out, yet none still gets 1 and seek 2.
            for (size_t i = 0; i < names.size(); ++i) {
                std::u16string name = names[i];
                // Leaving it out keeps a file that literally says "undefined" from passing as a
                // given value.
                if (name == u"undefined")
                    continue;
                // Removes a single underscore, so auto_ of ST_BlackWhiteMode is found as "auto". A
                // new value whose name is a C++ keyword can be added in the same way.
                if (!name.empty() && name.back() == u'_')
                    name.pop_back();
                // emplace keeps an existing key, so if two names came to the same text, such as x
                // and x_, the earlier one would win.
                built.emplace(std::move(name), static_cast<T>(i));
            }
            return built;
        }();
        return table;
    }
};
