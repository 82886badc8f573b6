#include "data/core/KT.DataDDL.h"

#include "base/core/KT.CharSet.h"
#include "base/core/KT.Str.h"

#include <utility>

namespace {

bool SameName(std::u16string_view A, std::u16string_view B) {
    return KTStr::Same(A, B, TStrFold::Unicode);
}

bool StartsPair(std::u16string_view Text, size_t Index, char16_t First, char16_t Second) {
    return Text[Index] == First && Index + 1 < Text.size() && Text[Index + 1] == Second;
}

// The index of the line break that ends a line comment, or the end of the text.
size_t SkipLineComment(std::u16string_view Text, size_t From) {
    const size_t end = Text.find_first_of(u"\r\n", From);
    return end == std::u16string_view::npos ? Text.size() : end;
}

// The index after the closing pair, or the end of the text when the comment is not closed.
size_t SkipBlockComment(std::u16string_view Text, size_t From) {
    const size_t end = Text.find(u"*/", From);
    return end == std::u16string_view::npos ? Text.size() : end + 2;
}

// Copies the quoted run that opens at Index, closing character included; with Doubling a doubled
// Close stands for one character and does not close the run. Answers the index after the run.
size_t CopyQuoted(std::u16string_view Text, size_t Index, char16_t Close, bool Doubling,
                  std::u16string& Out) {
    Out += Text[Index++];
    while (Index < Text.size()) {
        const char16_t c = Text[Index++];
        Out += c;
        if (c != Close)
            continue;
        if (!Doubling || Index >= Text.size() || Text[Index] != Close)
            return Index;
        Out += Text[Index++];
    }
    return Index;
}

} // namespace

void TDDLField::Init(std::u16string_view AName, TFieldKind AKind, std::u16string_view ANativeType) {
    Name = AName;
    Kind = AKind;
    NativeType = ANativeType;
}

void TDDLStatement::Init(TDDLKind AKind, std::u16string_view AName, std::u16string_view ADef,
                         std::vector<TDDLField> AFields) {
    Kind = AKind;
    Name = AName;
    Def = ADef;
    Fields = std::move(AFields);
}

bool TDDLStatement::HasField(std::u16string_view AName) const {
    for (const TDDLField& field : Fields)
        if (SameName(field.Name, AName))
            return true;
    return false;
}

bool operator==(const TDDLStatement& A, const TDDLStatement& B) {
    return A.Kind == B.Kind && SameName(A.Name, B.Name) && SameSQL(A.Def, B.Def);
}

bool TDbDDL::FindEntity(std::u16string_view Name, TDDLStatement& Stmt) const {
    for (const TDDLStatement& statement : Statements)
        if (statement.Kind == TDDLKind::Entity && SameName(statement.Name, Name)) {
            Stmt = statement;
            return true;
        }
    Stmt = {};
    return false;
}

bool operator==(const TDbDDL& A, const TDbDDL& B) {
    if (A.Statements.size() != B.Statements.size())
        return false;
    std::vector<bool> used(B.Statements.size(), false);
    for (const TDDLStatement& statement : A.Statements) {
        size_t partner = 0;
        while (partner < used.size() && (used[partner] || !(B.Statements[partner] == statement)))
            ++partner;
        if (partner == used.size())
            return false;
        used[partner] = true;
    }
    return true;
}

bool SameSQL(std::u16string_view Left, std::u16string_view Right) {
    return Left == Right || NormalizeSQL(Left) == NormalizeSQL(Right);
}

std::u16string NormalizeSQL(std::u16string_view Text) {
    const TCharSet& whiteSpace = CharSetWhitespace();
    std::u16string out;
    out.reserve(Text.size());
    bool pendingBlank = false;
    size_t index = 0;
    while (index < Text.size()) {
        const char16_t c = Text[index];
        if (whiteSpace.Contains(c)) {
            pendingBlank = true;
            ++index;
            continue;
        }
        if (StartsPair(Text, index, u'-', u'-') || StartsPair(Text, index, u'/', u'*')) {
            index = c == u'-' ? SkipLineComment(Text, index + 2) : SkipBlockComment(Text, index + 2);
            pendingBlank = true;
            continue;
        }
        if (pendingBlank && !out.empty())
            out += u' ';
        pendingBlank = false;
        if (c == u'"' || c == u'\'')
            index = CopyQuoted(Text, index, c, true, out);
        else if (c == u'[')
            index = CopyQuoted(Text, index, u']', false, out);
        else {
            // The case fold stands for lower case: they differ only for a few letters outside
            // the ASCII range (final sigma, micro sign, long s, Cherokee).
            out += FoldUnicodeChar(c);
            ++index;
        }
    }
    return out;
}
