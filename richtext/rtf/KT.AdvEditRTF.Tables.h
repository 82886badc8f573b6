#pragma once
// Shared pieces of the RTF dialect: the font and colour tables, charset to code page, text
// escaping, comma text and the dialect's number forms.
#include "richtext/model/KT.AdvEditAttributes.Text.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TaeRTFFontTable {
public:
    explicit TaeRTFFontTable(std::u16string_view InitDefFontName);
    void SetCurrentFontName(std::u16string_view FontName) { FontNames[CurrentIndex] = FontName; }
    void SetCurrentFontCharset(int32_t Charset) { FontCharsets[CurrentIndex] = Charset; }
    void SetCurrentFontIndex(int32_t Index) { CurrentIndex = Index; }
    std::u16string GetCurrentFontName() const;
    void ResetFontIndex(int32_t Index);
    std::u16string GetFontName(int32_t Index) const;
    int32_t GetFontCharset(int32_t Index) const;
    bool HasFont(int32_t Index) const { return FontNames.count(Index) != 0; }

    std::u16string DefaultFontName;
    int32_t DefaultCharset = 0;
    int32_t CurrentIndex = 0;
    std::map<int32_t, std::u16string> FontNames;
    std::map<int32_t, int32_t> FontCharsets;
};

class TaeRTFColorTable {
public:
    explicit TaeRTFColorTable(TColor InitDefaultColor) : Colors{InitDefaultColor} {}
    void AddColor() { Colors.push_back(0); }
    void SetLastColorR(int32_t R) { SetLastByte(0, R); }
    void SetLastColorG(int32_t G) { SetLastByte(1, G); }
    void SetLastColorB(int32_t B) { SetLastByte(2, B); }
    // Entry 0 for an index outside the table.
    TColor GetColor(int32_t Index) const;
    // The first equal entry; appended when missing.
    int32_t GetColorIndex(TColor Color);
    int32_t ColorCount() const { return static_cast<int32_t>(Colors.size()); }

    std::vector<TColor> Colors;

private:
    void SetLastByte(int Byte, int32_t Value);
};

int32_t CharsetToCodePage(int32_t Charset, int32_t DefaultCodePage);
// "\" "{" "}" escaped, then RTFEscapeNonAscii.
std::u16string RTFEscapeText(std::u16string_view Text);
// Code units outside U+0020..U+007E as "\uN?" with N the signed 16-bit value.
std::u16string RTFEscapeNonAscii(std::u16string_view Text);
// Items separated by "," ; an item holding a character up to U+0020, a comma or a double quote is
// quoted, inner quotes doubled.
std::u16string ToCommaText(const std::set<std::u16string>& Words);
// Items separated by commas or characters up to U+0020; quotes group, doubled quotes stand for one.
std::vector<std::u16string> FromCommaText(std::u16string_view Text);
// A finite decimal number ("." separator, optional exponent); no inf, nan or hex forms.
std::optional<double> ParseDecimal(std::u16string_view Text);
// 15 significant digits: fixed from 0.00001 up to 15 integer digits, else scientific with "E".
std::u16string FormatGeneral(double Value);
