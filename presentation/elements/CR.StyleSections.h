#pragma once
// Style sections: nested property sets of typed values under a section name. Keys that begin
// with "$", "@" or "!" are bookkeeping ("$revision$", "@changed") and never count when sections
// are compared or tested for emptiness.
#include "base/settings/KT.PropertySet.h"
#include "base/types/KT.Variant.h"

#include <cstdint>
#include <string>
#include <vector>

bool IsBookkeepingKey(const std::u16string& Key);
// The keys of a set, sorted.
std::vector<std::u16string> PropertyKeys(const TktPropertySet& Set);
// Equal style values: numbers by value whatever their width, texts and Booleans exactly; an
// unassigned value equals only another.
bool StyleValuesEqual(const TVariant& A, const TVariant& B);
// The section holds only bookkeeping keys (or is missing).
bool SectionIsEmpty(TktPropertySet& Set, const std::u16string& Section);
// The section holds the same keys with equal values in both sets, bookkeeping ignored; a missing
// section is made empty.
bool SectionsEqual(TktPropertySet& SetA, TktPropertySet& SetB, const std::u16string& Section);

// The process-wide style revision counter (first value 2, above the 1 of an unwritten section),
// shared by slides, elements and painters on any thread.
int64_t NextStyleRevision();
