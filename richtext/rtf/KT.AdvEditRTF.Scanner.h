#pragma once
// The token scanner of the RTF reader: a hand-written scanner (a backtracking regular expression
// overflows the stack on long escape runs). Tokens, found left to right: "{", runs of \'hh
// escapes, control symbols, control words with an optional signed number and one optional
// space, "}", a backslash followed by line ends, and runs of line ends (ignored). Everything
// between tokens is plain text.
#include <cstdint>
#include <optional>
#include <string_view>

enum class TRTFTokenKind : uint8_t { Open, Close, HexRun, Symbol, Word, ParEnd, LineEnds, End };

struct TRTFToken {
    TRTFTokenKind Kind = TRTFTokenKind::End;
    size_t Start = 0; // 0-based position in the input
    size_t Length = 0;
    std::u16string_view Name;   // word letters, the symbol, or the hex run
    std::u16string_view Number; // the word's number text, empty when bare
};

class TRTFScanner {
public:
    explicit TRTFScanner(std::u16string_view Input) : FInput(Input) {}
    // The next token at or after From; End when there is none.
    TRTFToken Next(size_t From) const;
    // The input characters read so far: reading an input once stays linear in its length.
    size_t Reads() const { return FReads; }

private:
    char16_t Char(size_t At) const {
        ++FReads;
        return FInput[At];
    }
    bool TokenAt(size_t At, TRTFToken& Token) const;
    size_t HexRunLength(size_t At) const;

    std::u16string_view FInput;
    mutable size_t FReads = 0;
};

// The word's number as a 64-bit value; empty when there is none or it does not fit.
std::optional<int64_t> RTFNumber(std::u16string_view Number);
