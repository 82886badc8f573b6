#pragma once
// The growable string builder, the tokenizer that splits text at the characters of a set (with
// optional quoting and dropped characters), and the splitting and CSV routines built on them.
#include "base/core/KT.CharSet.h"
#include "base/core/KT.TypInfo.h"
#include "base/core/KT.Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Assembles text without repeated reallocation. A default-constructed builder is empty.
class TStrBuilder {
public:
    void Add(char16_t C);
    void Add(std::u16string_view S);
    // Count characters of Buf from Offset on.
    void Add(const char16_t* Buf, int32_t Offset, int32_t Count);
    // Length to 0; the capacity is kept.
    void Clear() { FLength = 0; }
    // The used length is cut when above the new capacity.
    void SetCapacity(int32_t NewCapacity);

    int32_t Length() const { return FData.empty() ? 0 : FLength; }
    int32_t Capacity() const { return static_cast<int32_t>(FData.size()); }
    std::u16string ToString() const;
    // Count characters from the 0-based Start, clipped to the used text.
    std::u16string ToString(int32_t Start, int32_t Count) const;

private:
    // Makes room for Count more characters.
    void Reserve(int32_t Count);

    std::u16string FData; // the buffer: its length is the capacity
    int32_t FLength = 0;
};

enum class TStrTokenizerOption : uint8_t { KeepBlanks, NoQualEscape };
KT_ENUM_INFO("KT.StrBuilder", TStrTokenizerOption, KeepBlanks, NoQualEscape)
using TStrTokenizerOptionSet = TFlags<TStrTokenizerOption>;

// Splits text into tokens at separator characters. A token may be quoted with the qualifier
// (#0: none), inside which separators and omissions are kept and a doubled qualifier stands for
// one (unless NoQualEscape). Omitted characters are dropped from unquoted tokens. Empty tokens are
// returned only with KeepBlanks.
//
// The tokenizer reads the text in place: the text passed to Init must outlive the tokenizing.
class TStrTokenizer {
public:
    enum class TMode : uint8_t { mNormal, mToken, mQualToken, mTrailingBlank, mEOF };

    void Init(std::u16string_view Text, const TCharSet& Separators, char16_t Qualifier,
              const TCharSet& Omissions, TStrTokenizerOptionSet Options);
    void Init(std::u16string&& Text, const TCharSet&, char16_t, const TCharSet&,
              TStrTokenizerOptionSet) = delete;
    // Moves to the next token; False at the end of the text.
    bool Next();
    std::u16string Token() const;

    static std::vector<std::u16string> Exec(std::u16string_view Text, const TCharSet& Separators,
                                            char16_t Qualifier, const TCharSet& Omissions,
                                            TStrTokenizerOptionSet Options);

private:
    bool IsSeparator(char16_t C) const { return FSeparators.Contains(C); }
    bool IsQualifier(char16_t C) const { return FQualifier != u'\0' && C == FQualifier; }
    bool AtEnd() const { return FCurrent >= FEnd; }
    bool KeepBlanks() const { return FOptions.Contains(TStrTokenizerOption::KeepBlanks); }
    bool HasToken() const { return FTokenCount > 0 || FToken.Length() > 0; }
    void Append(char16_t C);
    // One step of each mode; True when a token is complete.
    bool StepNormal(char16_t C);
    bool StepToken(char16_t C);
    bool StepQualToken(char16_t C);
    // After a closing qualifier: consumes a following separator and sets the next mode.
    void CloseQualToken();

    TCharSet FSeparators;
    char16_t FQualifier = u'\0';
    TCharSet FOmissions;
    TStrTokenizerOptionSet FOptions;
    std::u16string_view FText;
    size_t FCurrent = 0;
    size_t FEnd = 0;
    size_t FTokenStart = 0;
    size_t FTokenCount = 0;
    TStrBuilder FToken;
    bool FUseBuilder = false;
    TMode FMode = TMode::mEOF;
};
KT_ENUM_INFO("KT.StrBuilder", TStrTokenizer::TMode, mNormal, mToken, mQualToken, mTrailingBlank, mEOF)

// The tokens between separators; empty ones are kept unless DropBlanks.
std::vector<std::u16string> SplitByChars(std::u16string_view Text, const TCharSet& Separators,
                                         bool DropBlanks);
// The fields of one line of comma-separated values.
std::vector<std::u16string> SplitCSV(std::u16string_view Line);
// One line of comma-separated values; fields holding a comma or a double quote are quoted.
std::u16string JoinCSV(const std::vector<std::u16string>& Fields);
