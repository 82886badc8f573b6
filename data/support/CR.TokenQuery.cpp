#include "data/support/CR.TokenQuery.h"

#include "base/profile/CR.TokenPath.h"

#include <algorithm>
#include <vector>

namespace {

// More tokenised paths than this make one pattern per kind instead of one per path.
constexpr size_t MaxPathPatterns = 16;

TQueryExpr KindCondition(const TQueryExpr& Field, TcrResource Kind) {
    return Field.Like(LikePattern()->Value(ResourceTokenPrefix(Kind))->AnyText());
}

} // namespace

TPropFilter NewTokenPathFilter(std::u16string_view Path) {
    return [expanded = ExpandTokenPath(Path)](const TPropValue& Value) {
        return ExpandTokenPath(Value.GetAsString()) == expanded;
    };
}

TQueryExpr TokenPathCondition(const TQueryExpr& Field, std::u16string_view Path) {
    TcrResource kind = TcrResource::None;
    std::u16string rest;
    if (!TryStripResourceToken(Path, kind, rest))
        return Field == TQueryExpr(std::u16string(Path));
    bool endsWithDelimiter = false;
    const std::vector<std::u16string> parts = SplitPathSegments(rest, endsWithDelimiter);
    std::shared_ptr<ILikePattern> pattern = LikePattern()->Value(ResourceTokenPrefix(kind));
    for (const std::u16string& part : parts)
        pattern = pattern->AnyText()->Value(part);
    if (endsWithDelimiter || parts.empty())
        pattern = pattern->AnyText();
    return Field.Like(pattern);
}

TQueryExpr TokenPathsCondition(const TQueryExpr& Field, std::span<const std::u16string> Paths) {
    std::vector<std::u16string> plain;
    std::vector<std::u16string> tokenised;
    std::vector<TcrResource> kinds;
    for (const std::u16string& path : Paths) {
        TcrResource kind = TcrResource::None;
        std::u16string rest;
        if (TryStripResourceToken(path, kind, rest)) {
            tokenised.push_back(path);
            kinds.push_back(kind);
        } else {
            plain.push_back(path);
        }
    }
    TQueryExpr condition;
    if (!plain.empty())
        condition = condition || In(Field, TQueryExprs(plain));
    if (tokenised.size() > MaxPathPatterns) {
        std::vector<TcrResource> seen;
        for (TcrResource kind : kinds) {
            if (std::find(seen.begin(), seen.end(), kind) != seen.end())
                continue;
            seen.push_back(kind);
            condition = condition || KindCondition(Field, kind);
        }
    } else {
        for (const std::u16string& path : tokenised)
            condition = condition || TokenPathCondition(Field, path);
    }
    return condition;
}

bool ListHasTokenPath(const std::shared_ptr<IDataObjList>& Rows, std::u16string_view FieldName,
                      std::u16string_view Path) {
    return Rows && Rows->IndexOf(FieldName, NewTokenPathFilter(Path)) >= 0;
}
