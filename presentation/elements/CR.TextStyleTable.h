#pragma once
// The template text styles: numbered styles (101 first song style, 600 message alerts) whose
// defaults are style sections "Text_Style_<n>" of an element. Every style but 0 has parent 0.
#include <cstdint>
#include <string>

inline constexpr int32_t TextStyleCount = 23;
// The row of Style in the table (0 to 22); -1 for a number the table does not hold.
int32_t TextStyleIndex(int32_t Style);
// The style of a row; 0 outside the table.
int32_t TextStyleAt(int32_t Index);
// 0 for style 0 and for numbers the table does not hold.
int32_t TextStyleParent(int32_t Style);
std::u16string TextStyleSectionName(int32_t Style);
