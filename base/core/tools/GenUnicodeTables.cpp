// Build-time generator of KT.UnicodeTables.inc: the simple case-folding table and the
// character-class table of the Basic Multilingual Plane, taken from ICU so that the run-time
// library needs no ICU for them.
//
// Usage: GenUnicodeTables <output-path>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int BlockSize = 256;
constexpr int BlockCount = 256;

using TFoldBlock = std::array<uint16_t, BlockSize>;
using TClassBlock = std::array<uint8_t, BlockSize>;

// General categories in alphabetical order of their two-letter codes: the class numbers.
const char* const CategoryCodes[] = {"Cc", "Cf", "Cn", "Co", "Cs", "Ll", "Lm", "Lo", "Lt", "Lu",
                                     "Mc", "Me", "Mn", "Nd", "Nl", "No", "Pc", "Pd", "Pe", "Pf",
                                     "Pi", "Po", "Ps", "Sc", "Sk", "Sm", "So", "Zl", "Zp", "Zs"};
constexpr uint8_t HighSurrogateClass = 30;
constexpr uint8_t WhitespaceControlClass = 31;

uint16_t SimpleFold(UChar32 C) {
    const UChar32 Folded = u_foldCase(C, U_FOLD_CASE_DEFAULT);
    // A BMP character whose simple fold leaves the BMP keeps itself (none do in current Unicode).
    return Folded > 0xFFFF ? static_cast<uint16_t>(C) : static_cast<uint16_t>(Folded);
}

int CategoryClass(UChar32 C) {
    const auto Category = static_cast<int32_t>(u_charType(C));
    const char* Code = u_getPropertyValueName(UCHAR_GENERAL_CATEGORY, Category, U_SHORT_PROPERTY_NAME);
    for (size_t I = 0; Code != nullptr && I < std::size(CategoryCodes); ++I)
        if (std::string(Code) == CategoryCodes[I])
            return static_cast<int>(I);
    return -1;
}

bool CharClass(UChar32 C, uint8_t& Class) {
    if ((C >= 0x09 && C <= 0x0D) || C == 0x85) {
        Class = WhitespaceControlClass;
        return true;
    }
    if (C >= 0xD800 && C <= 0xDBFF) {
        Class = HighSurrogateClass;
        return true;
    }
    const int Category = CategoryClass(C);
    if (Category < 0)
        return false;
    Class = static_cast<uint8_t>(Category);
    return true;
}

void WriteRow(std::ostream& Out, const uint16_t* Values, int Count) {
    char Buf[16];
    for (int I = 0; I < Count; I += 16) {
        Out << "   ";
        for (int J = I; J < std::min(Count, I + 16); ++J) {
            std::snprintf(Buf, sizeof Buf, " 0x%04X,", Values[J]);
            Out << Buf;
        }
        Out << '\n';
    }
}

void WriteBytes(std::ostream& Out, const uint8_t* Values, int Count) {
    for (int I = 0; I < Count; I += 16) {
        Out << "   ";
        for (int J = I; J < std::min(Count, I + 16); ++J)
            Out << ' ' << static_cast<int>(Values[J]) << ',';
        Out << '\n';
    }
}

// Folding: index by high byte, 0 for a block that folds onto itself, else 1 + its block number.
void WriteFoldTable(std::ostream& Out) {
    std::array<uint8_t, BlockCount> Index{};
    std::vector<TFoldBlock> Blocks;
    for (int High = 0; High < BlockCount; ++High) {
        TFoldBlock Block;
        bool Changes = false;
        for (int Low = 0; Low < BlockSize; ++Low) {
            const UChar32 C = High * BlockSize + Low;
            Block[Low] = SimpleFold(C);
            Changes = Changes || Block[Low] != C;
        }
        if (!Changes)
            continue;
        Blocks.push_back(Block);
        Index[High] = static_cast<uint8_t>(Blocks.size());
    }
    Out << "const uint8_t FoldIndex[256] = {\n";
    WriteBytes(Out, Index.data(), BlockCount);
    Out << "};\n\nconst uint16_t FoldBlocks[" << Blocks.size() << "][256] = {\n";
    for (const TFoldBlock& Block : Blocks) {
        Out << "  {\n";
        WriteRow(Out, Block.data(), BlockSize);
        Out << "  },\n";
    }
    Out << "};\n\n";
}

// Classes: index by high byte into a list of distinct blocks.
bool WriteClassTable(std::ostream& Out) {
    std::array<uint8_t, BlockCount> Index{};
    std::vector<TClassBlock> Blocks;
    for (int High = 0; High < BlockCount; ++High) {
        TClassBlock Block;
        for (int Low = 0; Low < BlockSize; ++Low)
            if (!CharClass(High * BlockSize + Low, Block[Low])) {
                std::cerr << "GenUnicodeTables: unknown general category of U+" << std::hex
                          << High * BlockSize + Low << '\n';
                return false;
            }
        auto Found = std::find(Blocks.begin(), Blocks.end(), Block);
        if (Found == Blocks.end())
            Found = Blocks.insert(Blocks.end(), Block);
        Index[High] = static_cast<uint8_t>(Found - Blocks.begin());
    }
    Out << "const uint8_t ClassIndex[256] = {\n";
    WriteBytes(Out, Index.data(), BlockCount);
    Out << "};\n\nconst uint8_t ClassBlocks[" << Blocks.size() << "][256] = {\n";
    for (const TClassBlock& Block : Blocks) {
        Out << "  {\n";
        WriteBytes(Out, Block.data(), BlockSize);
        Out << "  },\n";
    }
    Out << "};\n";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: GenUnicodeTables <output-path>\n";
        return 2;
    }
    const std::string Path = argv[1];
    const std::string TempPath = Path + ".tmp";
    {
        std::ofstream Out(TempPath, std::ios::trunc);
        Out << "// Generated by GenUnicodeTables from ICU " << U_ICU_VERSION << " (Unicode "
            << U_UNICODE_VERSION << "). Do not edit.\n"
            << "// Included by KT.Str.cpp after the declarations of KT.Str.h, which give the arrays\n"
            << "// external linkage.\n\nnamespace KTStrDetail {\n\n";
        WriteFoldTable(Out);
        if (!WriteClassTable(Out))
            return 1;
        Out << "\n} // namespace KTStrDetail\n";
        if (!Out.flush()) {
            std::cerr << "GenUnicodeTables: cannot write " << TempPath << '\n';
            return 1;
        }
    }
    if (std::rename(TempPath.c_str(), Path.c_str()) != 0) {
        std::cerr << "GenUnicodeTables: cannot rename to " << Path << '\n';
        return 1;
    }
    return 0;
}
