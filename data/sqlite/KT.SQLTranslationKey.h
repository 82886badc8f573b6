#pragma once
// The key of the connection's translation cache: a text that fixes a query's translated SQL and
// the layout of its bindings exactly, so that equal keys always mean equal statements.
//
// Only plain selects have one: fields, one FROM entity and a WHERE made of identifiers, entities,
// fields, qualified names, unary and binary operators (not the exclusive or, which is written
// twice), null tests and scalar positional parameters. For these the text depends on the shape
// alone: every parameter becomes one "?" whatever its value, and the key records each node's kind,
// precedence, operator, names (length-prefixed), entity references by order of first appearance
// with their prefixes, and each parameter's kind, state and copy flag, plus every policy setting
// but the temporary-table sequence. Values are never part of the key and never reach the text:
// the parameters are bound again from the new tree on each use. Anything else (literals, lists,
// named parameters, joins, grouping, ordering, limits, sub-queries, other statements) has no key
// and is translated anew.
#include "data/core/KT.QueryBuilder.h"
#include "data/sqlite/KT.SQLQueryFormatter.h"

#include <string>
#include <vector>

struct TTranslationKey {
    std::u16string Text;
    // The parameter nodes in the order the translation writes their placeholders.
    std::vector<const IParamExpr*> Params;
};

// False when the query has no key. The nodes in Key.Params live as long as Query.
bool BuildTranslationKey(const IDataQuery& Query, const TGenPolicy& Policy, TTranslationKey& Key);
// The bindings the translation of the keyed query writes, read from its parameter nodes now.
std::vector<TParamBinding> KeyBindings(const TTranslationKey& Key);
