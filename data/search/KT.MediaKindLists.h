#pragma once
// The parenthesised lists of media-kind numbers that collection rules ("media_types") and the media
// collection form store, such as "(1,2,5)"; the empty set is the empty text. The numbers are the
// stored indexes of TMediaKind (0 None to 5 Audio).
#include "data/models/CR.PresentationDefs.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Pieces that are no integer or store no media kind are skipped; brackets are optional.
TMediaKindSet ParseMediaKindSet(std::u16string_view Text);
// Ascending indexes: "(1,2)"; the empty set gives "".
std::u16string MediaKindSetToText(TMediaKindSet Kinds);
// The stored media-kind indexes in the order of the text, duplicates kept.
std::vector<int32_t> ParseMediaKindList(std::u16string_view Text);
