// The values behind every style lookup when no slide, element, theme or presentation sets one.
#include "presentation/elements/CR.TextStyleTable.h"
#include "presentation/show/CR.Presentation.h"

#include <initializer_list>

namespace {

using FT = TktFieldType;

struct TDefault {
    const char16_t* Key;
    FT Type;
    TVariant Value;
};

TktPropertySet& SectionOf(TktPropertySet& Set, const std::u16string& Name) {
    return *Set.Field(Name, true, FT::PropSet)->GetPropSet();
}

void Put(TktPropertySet& Set, const std::u16string& Section, std::initializer_list<TDefault> Values) {
    TktPropertySet& section = SectionOf(Set, Section);
    for (const TDefault& value : Values)
        section.SetPropertyValue(value.Key, value.Type, value.Value);
}

// The same value under several keys.
void PutEach(TktPropertySet& Set, const std::u16string& Section, std::initializer_list<const char16_t*> Keys,
             FT Type, const TVariant& Value) {
    TktPropertySet& section = SectionOf(Set, Section);
    for (const char16_t* key : Keys)
        section.SetPropertyValue(key, Type, Value);
}

constexpr double Rel(double Pixels) {
    return Pixels / 1024; // an output pixel on a 1024-pixel-wide output
}

void PutElementSections(TktPropertySet& S) {
    Put(S, u"Element",
        {{u"Hidden", FT::Boolean, false},
         {u"Opacity", FT::Byte, 100},
         {u"ConstrainDims", FT::Boolean, false},
         {u"Static", FT::Boolean, false}});
    Put(S, u"Border",
        {{u"Style", FT::Byte, 0},
         {u"Color", FT::Int, 0},
         {u"Size", FT::Int, 4},
         {u"Join", FT::Byte, 0},
         {u"Position", FT::Byte, 0},
         {u"Opacity", FT::Byte, 100}});
    Put(S, u"Shadow",
        {{u"Enabled", FT::Boolean, false},
         {u"Color", FT::Int, 0},
         {u"Radius", FT::Int, 5},
         {u"Angle", FT::Int, 315},
         {u"Offset", FT::Int, 10},
         {u"Opacity", FT::Byte, 90}});
    Put(S, u"Reflection",
        {{u"Enabled", FT::Boolean, false},
         {u"Distance", FT::Int, 0},
         {u"Size", FT::Int, 75},
         {u"Opacity", FT::Byte, 50}});
    for (const char16_t* layer : {u"Background", u"Foreground"})
        Put(S, layer,
            {{u"AspectRatio", FT::Byte, 0},
             {u"Movie", FT::Boolean, false},
             {u"Opacity", FT::Byte, 100},
             {u"Volume", FT::Int, 100},
             {u"Mute", FT::Boolean, false}});
}

void PutSlideSections(TktPropertySet& S) {
    for (const char16_t* section :
         {u"TransitionIn", u"TransitionInBlack", u"TransitionInLogo", u"TransitionInClear"})
        Put(S, section,
            {{u"UID", FT::Str, std::u16string(u"ktDXBlend")},
             {u"Duration", FT::Int, 500},
             {u"Ramp", FT::Byte, 2},
             {u"LockBackground", FT::Boolean, false}});
    Put(S, u"SlideAdvance", {{u"Action", FT::Byte, 0}, {u"Delay", FT::Int, 0}});
}

void PutTextSections(TktPropertySet& S) {
    PutEach(S, u"Text_Margins", {u"Left", u"Top", u"Right", u"Bottom"}, FT::Numeric, 0.01);
    Put(S, u"Text_Format",
        {{u"Auto_Size", FT::Byte, 1},
         {u"Normalize_Text", FT::Boolean, true},
         {u"Word_Wrapping", FT::Boolean, true},
         {u"Capitalize_All", FT::Boolean, false},
         {u"Capitalize_First", FT::Boolean, false},
         {u"Capitalize_Proper", FT::Boolean, true},
         {u"ScrollSpeed", FT::Int, 50}});
    Put(S, u"Text_Format_Scripture", {{u"Capitalize_Proper", FT::Boolean, false}});
    Put(S, u"Text_Layout", {{u"Vertical_Alignment", FT::Byte, 1}, {u"Reference_Alignment", FT::Byte, 0}});
    Put(S, u"Text_Layout_Presentation", {{u"Vertical_Alignment", FT::Byte, 0}});
    Put(S, u"Song_Copyright_Attributes", {{u"Visible", FT::Boolean, true}});
    Put(S, u"Text_Format_Copyright", {{u"Word_Wrapping", FT::Boolean, false}});
    for (const char16_t* section : {u"Text_Format_FoldBack_NextItem", u"Text_Format_FoldBack_Clock",
                                    u"Text_Format_FoldBack_SI", u"Text_Format_Nursery_Alert"})
        PutEach(S, section, {u"Normalize_Text", u"Word_Wrapping"}, FT::Boolean, false);
    PutEach(S, u"Text_Margins_FoldBack_Clock", {u"Top", u"Bottom"}, FT::Numeric, 0.0);
    PutEach(S, u"Text_Margins_FoldBack_SI", {u"Top", u"Bottom"}, FT::Numeric, 0.0);
    Put(S, u"Text_Format_Nursery_Alert", {{u"Auto_Size", FT::Byte, 0}});
    PutEach(S, u"Text_Format_Nursery_Alert", {u"Capitalize_All", u"Capitalize_First", u"Capitalize_Proper"},
            FT::Boolean, false);
    PutEach(S, u"Text_Margins_Nursery_Alert", {u"Top"}, FT::Numeric, 0.0);
    PutEach(S, u"Text_Format_Message_Alert", {u"Capitalize_All", u"Capitalize_First", u"Capitalize_Proper"},
            FT::Boolean, false);
    PutEach(S, u"Text_Margins_FoldBack_Target", {u"Top", u"Bottom", u"Left", u"Right"}, FT::Numeric, 0.0);
}

void PutPresentationGroup(TktPropertySet& S) {
    TktPropertySet& p = SectionOf(S, u"P");
    Put(p, u"Text_Attributes",
        {{u"Maximum_Size_Limit", FT::Numeric, 0.08},
         {u"Minimum_Size_Limit", FT::Numeric, 0.07},
         {u"Proper_Words", FT::Str,
          std::u16string(u"CHRIST,FATHER,GOD,HE,HIS,HIM,HIMSELF,\"HOLY GHOST\",I,JEHOVAH,JESUS,LORD,SAVIOR,"
                         u"SPIRIT,YOU,YOUR")}});
    Put(p, u"Scripture_Attributes",
        {{u"One_Verse_Per_Slide", FT::Boolean, false},
         {u"Abbr_Book_Names", FT::Boolean, false},
         {u"Show_Reference", FT::Boolean, true},
         {u"Reference_Location", FT::Byte, 1},
         {u"Show_Complete_Passage", FT::Boolean, false},
         {u"Only_Show_Reference", FT::Boolean, false},
         {u"Enable_Scripture_Flow", FT::Boolean, true}});
    Put(p, u"FoldBack_Attributes", {{u"Clock_Location", FT::Byte, 1}, {u"SI_Location", FT::Byte, 0}});
    Put(p, u"Nursery_Attributes",
        {{u"Location", FT::Byte, 1}, {u"Auto_Remove", FT::Boolean, true}, {u"Delay", FT::Int, 60000}});
    Put(p, u"Message_Attributes",
        {{u"Location", FT::Byte, 2},
         {u"EnableMessageUse", FT::Boolean, true},
         {u"ScrollSpeed", FT::Int, 50}});
}

void SetFontDefaults(TktPropertySet& Section) {
    for (const TDefault& value : std::initializer_list<TDefault>{
             {u"Font_Name", FT::Str, std::u16string(u"Tahoma")},
             {u"Font_Bold", FT::Boolean, true},
             {u"Font_Italic", FT::Boolean, false},
             {u"Font_Color", FT::Int, 16777215},
             {u"Font_Underline", FT::Boolean, false},
             {u"Font_Superscript", FT::Boolean, false},
             {u"Font_Subscript", FT::Boolean, false},
             {u"Font_Size", FT::Numeric, 0.09},
             {u"Font_Opacity", FT::Int, 100},
             {u"Shadow_Enabled", FT::Boolean, true},
             {u"Shadow_Angle", FT::Int, 315},
             {u"Shadow_Color", FT::Int, 0},
             {u"Shadow_Offset", FT::Numeric, Rel(10)},
             {u"Shadow_Blur", FT::Numeric, Rel(5)},
             {u"Shadow_Opacity", FT::Int, 90},
             {u"Outline_Enabled", FT::Boolean, true},
             {u"Outline_Color", FT::Int, 0},
             {u"Outline_Join", FT::Byte, 0},
             {u"Outline_Position", FT::Byte, 0},
             {u"Outline_Size", FT::Numeric, Rel(4)},
             {u"Outline_Opacity", FT::Int, 100},
             {u"Hidden", FT::Boolean, false},
         })
        Section.SetPropertyValue(value.Key, value.Type, value.Value);
}

// The small print of styles 400 to 500: smaller shadow and outline, aligned as given.
void PutSmallPrint(TktPropertySet& S, int32_t Style, double FontSize, int32_t Alignment) {
    Put(S, TextStyleSectionName(Style),
        {{u"Font_Size", FT::Numeric, FontSize},
         {u"Shadow_Offset", FT::Numeric, Rel(3)},
         {u"Shadow_Blur", FT::Numeric, Rel(2)},
         {u"Outline_Size", FT::Numeric, Rel(2)},
         {u"Text_Alignment", FT::Byte, Alignment}});
}

void PutTextStyles(TktPropertySet& S) {
    TktPropertySet& base = SectionOf(S, TextStyleSectionName(0));
    SetFontDefaults(base);
    Put(S, TextStyleSectionName(0),
        {{u"Text_Alignment", FT::Byte, 1},
         {u"Indent_Level", FT::Int, 0},
         {u"Bullet_Type", FT::Byte, 0},
         {u"Bullet_Text", FT::Str, std::u16string(u"\u25CF")}});
    Put(S, TextStyleSectionName(100), {{u"Indent_Level", FT::Int, -1}});
    SectionOf(S, TextStyleSectionName(101));
    Put(S, TextStyleSectionName(102),
        {{u"Font_Relative_Size", FT::Numeric, 1.0},
         {u"Hidden", FT::Boolean, true},
         {u"Font_Underline", FT::Boolean, true},
         {u"Text_Alignment", FT::Byte, 1},
         {u"Indent_Level", FT::Int, -1}});
    PutSmallPrint(S, 103, 0.04, 0);
    Put(S, TextStyleSectionName(201), {{u"Text_Alignment", FT::Byte, 2}});
    Put(S, TextStyleSectionName(202),
        {{u"Font_Relative_Size", FT::Numeric, 2.0 / 3.0},
         {u"Text_Alignment", FT::Byte, 2},
         {u"Font_Size", FT::Numeric, 0.06},
         {u"Left_Margin", FT::Numeric, 0.06},
         {u"Right_Margin", FT::Numeric, 0.06},
         {u"Top_Margin", FT::Numeric, 0.0},
         {u"Bottom_Margin", FT::Numeric, 0.0},
         {u"Indent_Level", FT::Int, -1}});
    Put(S, TextStyleSectionName(203),
        {{u"Font_Relative_Size", FT::Numeric, 1.0}, {u"Font_Superscript", FT::Boolean, true}});
    Put(S, TextStyleSectionName(300), {{u"Indent_Level", FT::Int, -1}});
    for (int32_t style = 302; style <= 309; ++style)
        Put(S, TextStyleSectionName(style),
            {{u"Text_Alignment", FT::Byte, 0},
             {u"Indent_Level", FT::Int, style - 302},
             {u"Bullet_Type", FT::Byte, 1}});
    PutSmallPrint(S, 400, 0.09, 0);
    PutSmallPrint(S, 401, 0.09, 1);
    PutSmallPrint(S, 402, 0.09, 1);
    PutSmallPrint(S, 500, 0.09, 2);
}

} // namespace

void TktPresentationDefaults::InstallStyles() {
    TktPropertySet& styles = Styles();
    styles.Clear();
    PutElementSections(styles);
    PutSlideSections(styles);
    PutTextSections(styles);
    PutPresentationGroup(styles);
    PutTextStyles(styles);
}

void TktPresentationDefaults::RemoveStyles() {
    Styles().Clear();
}
