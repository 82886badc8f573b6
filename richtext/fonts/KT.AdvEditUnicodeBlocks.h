#pragma once
// The Unicode block table that font fallback is keyed by: the 262 blocks of Unicode 8.0 in
// code-point order, named as Blocks.txt spells them. A block's position is its block index; the
// fallback template and the options store faces by those names, so the table never grows.
#include <cstdint>
#include <string_view>

struct TUnicodeBlock {
    std::u16string_view Name;
    char32_t First = 0;
    char32_t Last = 0;
};

inline constexpr int32_t UnicodeBlockCount = 262;

// The table, UnicodeBlockCount rows.
const TUnicodeBlock* UnicodeBlocks();
const TUnicodeBlock& UnicodeBlock(int32_t Index);

// The block holding a code point; -1 when it lies between blocks or outside Unicode.
int32_t UnicodeBlockOfCodePoint(int32_t CodePoint);
// The block of a text's first code point (a surrogate pair decoded); -1 for an empty text and for
// a lone surrogate.
int32_t UnicodeBlockOfText(std::u16string_view Text);
// The block with this name, letter case ignored; -1 when there is none. The name index behind it
// is built once, on first use.
int32_t UnicodeBlockOfName(std::u16string_view Name);
