/*
 * Maps style numbers to rows by linear search and back by bounds-checked indexing, and builds
 * section names from the number.
 */
#include "presentation/elements/CR.TextStyleTable.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// A style's position is its row, so 201 is row 5; inserting a number shifts the rows after it.
constexpr std::array<int32_t, TextStyleCount> Styles = {0,   100, 101, 102, 103, 201, 202, 203,
                                                        300, 301, 302, 303, 304, 305, 306, 307,
                                                        308, 309, 400, 401, 402, 500, 600};

} // namespace

int32_t TextStyleIndex(int32_t Style) {
    const auto it = std::find(Styles.begin(), Styles.end(), Style);
    return it == Styles.end() ? -1 : static_cast<int32_t>(it - Styles.begin());
}

int32_t TextStyleAt(int32_t Index) {
    return Index >= 0 && Index < TextStyleCount ? Styles[static_cast<size_t>(Index)] : 0;
}

int32_t TextStyleParent(int32_t Style) {
    return TextStyleIndex(Style) > 0 ? 0 : -1;
}

std::u16string TextStyleSectionName(int32_t Style) {
    // Decimal digits are ASCII, so widening char by char is exact.
    const std::string digits = std::to_string(Style);
    return u"Text_Style_" + std::u16string(digits.begin(), digits.end());
}
