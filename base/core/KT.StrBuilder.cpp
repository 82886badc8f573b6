#include "base/core/KT.StrBuilder.h"

#include "base/core/KT.Exceptions.h"

#include <algorithm>
#include <limits>

// --- TStrBuilder ---

void TStrBuilder::Reserve(int32_t Count) {
    const int64_t Needed = int64_t(Length()) + Count;
    if (Needed > std::numeric_limits<int32_t>::max())
        throw TraceRaise(EOutOfMemory());
    if (Needed <= Capacity())
        return;
    int64_t NewCapacity = Capacity();
    while (NewCapacity < Needed)
        NewCapacity += NewCapacity <= 8 ? 4 : NewCapacity <= 64 ? 16 : NewCapacity / 2;
    SetCapacity(static_cast<int32_t>(std::min<int64_t>(NewCapacity, std::numeric_limits<int32_t>::max())));
}

void TStrBuilder::Add(char16_t C) {
    Reserve(1);
    FLength = Length();
    FData[static_cast<size_t>(FLength++)] = C;
}

void TStrBuilder::Add(std::u16string_view S) {
    if (S.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw TraceRaise(EOutOfMemory());
    Add(S.data(), 0, static_cast<int32_t>(S.size()));
}

void TStrBuilder::Add(const char16_t* Buf, int32_t Offset, int32_t Count) {
    if (Count <= 0)
        return;
    Reserve(Count);
    FLength = Length();
    std::copy_n(Buf + Offset, Count, FData.begin() + FLength);
    FLength += Count;
}

void TStrBuilder::SetCapacity(int32_t NewCapacity) {
    if (NewCapacity < 0)
        RaiseInvalidArgument(u"TStrBuilder.SetCapacity", u"NewCapacity", u"negative capacity");
    FLength = std::min(Length(), NewCapacity);
    FData.resize(static_cast<size_t>(NewCapacity));
}

std::u16string TStrBuilder::ToString() const {
    return FData.substr(0, static_cast<size_t>(Length()));
}

std::u16string TStrBuilder::ToString(int32_t Start, int32_t Count) const {
    const int32_t From = std::clamp(Start, 0, Length());
    const int32_t Taken = std::clamp(Count, 0, Length() - From);
    return FData.substr(static_cast<size_t>(From), static_cast<size_t>(Taken));
}

// --- TStrTokenizer ---

void TStrTokenizer::Init(std::u16string_view Text, const TCharSet& Separators, char16_t Qualifier,
                         const TCharSet& Omissions, TStrTokenizerOptionSet Options) {
    FSeparators = Separators;
    FQualifier = Qualifier;
    FOmissions = Omissions;
    FOptions = Options;
    FText = Text;
    FCurrent = 0;
    FEnd = Text.size();
    FTokenStart = 0;
    FTokenCount = 0;
    FToken.Clear();
    // Dropped or unquoted characters make a token differ from its slice of the text.
    FUseBuilder = Qualifier != u'\0' || !Omissions.IsEmpty();
    FMode = TMode::mNormal;
}

void TStrTokenizer::Append(char16_t C) {
    if (FUseBuilder)
        FToken.Add(C);
    else
        ++FTokenCount;
}

bool TStrTokenizer::StepNormal(char16_t C) {
    if (IsSeparator(C)) {
        if (!KeepBlanks()) {
            FTokenStart = FCurrent;
            return false;
        }
        if (AtEnd())
            FMode = TMode::mTrailingBlank;
        return true;
    }
    if (IsQualifier(C)) {
        FMode = TMode::mQualToken;
        return false;
    }
    if (FOmissions.Contains(C))
        return false;
    FMode = TMode::mToken;
    FTokenStart = FCurrent - 1;
    Append(C);
    return false;
}

bool TStrTokenizer::StepToken(char16_t C) {
    if (IsSeparator(C)) {
        FMode = KeepBlanks() && AtEnd() ? TMode::mTrailingBlank : TMode::mNormal;
        return true;
    }
    if (!FOmissions.Contains(C))
        Append(C);
    return false;
}

bool TStrTokenizer::StepQualToken(char16_t C) {
    if (!IsQualifier(C)) {
        Append(C);
        return false;
    }
    const bool Escaped =
        !FOptions.Contains(TStrTokenizerOption::NoQualEscape) && !AtEnd() && FText[FCurrent] == FQualifier;
    if (Escaped) {
        Append(C);
        ++FCurrent;
        return false;
    }
    CloseQualToken();
    if (HasToken() || KeepBlanks())
        return true;
    // An empty quoted token that is not kept: go on with the next token, not end the text.
    FTokenStart = FCurrent;
    return false;
}

void TStrTokenizer::CloseQualToken() {
    if (!AtEnd() && IsSeparator(FText[FCurrent])) {
        ++FCurrent;
        FMode = KeepBlanks() && AtEnd() ? TMode::mTrailingBlank : TMode::mNormal;
    } else {
        FMode = AtEnd() ? TMode::mEOF : TMode::mNormal;
    }
}

bool TStrTokenizer::Next() {
    FTokenStart = FCurrent;
    FTokenCount = 0;
    FToken.Clear();
    if (FMode == TMode::mTrailingBlank) {
        FMode = TMode::mEOF;
        return true;
    }
    if (FMode == TMode::mEOF)
        return false;
    while (!AtEnd()) {
        const char16_t C = FText[FCurrent++];
        bool Complete = false;
        switch (FMode) {
        case TMode::mNormal:
            Complete = StepNormal(C);
            break;
        case TMode::mToken:
            Complete = StepToken(C);
            break;
        case TMode::mQualToken:
            Complete = StepQualToken(C);
            break;
        case TMode::mTrailingBlank:
        case TMode::mEOF:
            break;
        }
        if (Complete)
            return true;
    }
    const bool WasNormal = FMode == TMode::mNormal;
    FMode = TMode::mEOF;
    return !WasNormal && (HasToken() || KeepBlanks());
}

std::u16string TStrTokenizer::Token() const {
    if (FToken.Length() > 0)
        return FToken.ToString();
    return std::u16string(FText.substr(FTokenStart, FTokenCount));
}

std::vector<std::u16string> TStrTokenizer::Exec(std::u16string_view Text, const TCharSet& Separators,
                                                char16_t Qualifier, const TCharSet& Omissions,
                                                TStrTokenizerOptionSet Options) {
    TStrTokenizer Tokenizer;
    Tokenizer.Init(Text, Separators, Qualifier, Omissions, Options);
    std::vector<std::u16string> Tokens;
    Tokens.reserve(4);
    while (Tokenizer.Next())
        Tokens.push_back(Tokenizer.Token());
    return Tokens;
}

// --- splitting and CSV ---

std::vector<std::u16string> SplitByChars(std::u16string_view Text, const TCharSet& Separators,
                                         bool DropBlanks) {
    const TStrTokenizerOptionSet Options =
        DropBlanks ? TStrTokenizerOptionSet() : TStrTokenizerOptionSet(TStrTokenizerOption::KeepBlanks);
    return TStrTokenizer::Exec(Text, Separators, u'\0', TCharSet(), Options);
}

std::vector<std::u16string> SplitCSV(std::u16string_view Line) {
    return TStrTokenizer::Exec(Line, TCharSet(u','), u'"', TCharSet(), TStrTokenizerOption::KeepBlanks);
}

namespace {

bool NeedsCSVQuotes(std::u16string_view Field) {
    return Field.find_first_of(u",\"") != std::u16string_view::npos;
}

void AddCSVField(TStrBuilder& Line, std::u16string_view Field) {
    if (!NeedsCSVQuotes(Field)) {
        Line.Add(Field);
        return;
    }
    Line.Add(u'"');
    for (char16_t C : Field) {
        if (C == u'"')
            Line.Add(u'"');
        Line.Add(C);
    }
    Line.Add(u'"');
}

} // namespace

std::u16string JoinCSV(const std::vector<std::u16string>& Fields) {
    // A lone empty field is written quoted, or the line would read back as no field at all.
    if (Fields.size() == 1 && Fields[0].empty())
        return u"\"\"";
    TStrBuilder Line;
    for (size_t I = 0; I < Fields.size(); ++I) {
        if (I > 0)
            Line.Add(u',');
        AddCSVField(Line, Fields[I]);
    }
    return Line.ToString();
}
