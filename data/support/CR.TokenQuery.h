#pragma once
// Finding library rows by a stored file path in any of the forms it may have been written in:
// the kind's current or old token in any letter case, "\" or "/" delimiters, doubled delimiters.
//
// The conditions are LIKE patterns wider than the file they name (any-text stands for the
// delimiters and may also cover other folders). Callers that change or delete the fetched rows
// filter them with NewTokenPathFilter first. Paths reach the SQL text only as escaped literals:
// wildcard characters in them match only themselves.
#include "data/core/KT.DataObj.h"
#include "data/core/KT.QueryBuilder.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

// Accepts a value whose stored text expands to the same canonical text as Path (letter case of
// the path counts). Path is expanded once, here.
TPropFilter NewTokenPathFilter(std::u16string_view Path);

// Field holds Path in any written form; a path without a token: Field equals it exactly.
TQueryExpr TokenPathCondition(const TQueryExpr& Field, std::u16string_view Path);

// Field holds any of Paths; empty for no paths. Past 16 tokenised paths the condition matches
// every file of their kinds, to keep the statement small: such a condition finds rows of files
// that are not among Paths, so callers filter the fetched rows with NewTokenPathFilter before
// changing any.
TQueryExpr TokenPathsCondition(const TQueryExpr& Field, std::span<const std::u16string> Paths);

// Some row of Rows holds Path, in the sense of NewTokenPathFilter, in the field FieldName; false
// for a missing list.
bool ListHasTokenPath(const std::shared_ptr<IDataObjList>& Rows, std::u16string_view FieldName,
                      std::u16string_view Path);
