#pragma once
// The Unicode line-break class table the program carries: 20 header bytes (block size 256,
// block shift 8, highest code point $E01EF, offset of the block index, offset of the class
// bytes), a 16-bit block index and shared class bytes, all little-endian. The class of c is
// ClassBytes[Index[c >> 8] + (c & 255)]; class numbers are those of TaeLineBreakClass.
#include <cstdint>

enum class TaeLineBreakClass : uint8_t {
    XX,
    BK,
    CR,
    LF,
    CM,
    NL,
    SG,
    WJ,
    ZW,
    GL,
    SP,
    B2,
    BA,
    BB,
    HY,
    CB,
    CL,
    EX,
    IN,
    NS,
    OP,
    QU,
    IS,
    NU,
    PO,
    PR,
    SY,
    AI,
    AL,
    H2,
    H3,
    ID,
    JL,
    JV,
    JT,
    SA
};

// Published by LoadLineBreakData, which runs once at start-up; the data lives as long as the
// process.
extern const uint8_t* UnicodeLineBreakData;
extern const uint16_t* UnicodeLineBreakIndex;
extern const uint8_t* UnicodeLineBreakClasses;

// Publishes the three pointers; idempotent.
void LoadLineBreakData();
// The class of C; XX above the highest code point covered.
TaeLineBreakClass LineBreakClassOf(uint32_t C);
