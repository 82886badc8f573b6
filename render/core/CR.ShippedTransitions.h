#pragma once
// The transitions the program ships: their effect sources are compiled into the program, and
// start-up writes them into the transitions folder's source folder before the catalogue compiles
// what it finds there. A source already there with the same text is left alone, so its time stays
// and its database is not rebuilt; a missing one or one of another text is written in whole.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TcrShippedTransition {
    std::u16string_view FileName;
    std::string_view Source; // UTF-8
};

std::vector<TcrShippedTransition> ShippedTransitions();

// Writes every shipped source into SourceFolder (created when missing) unless it holds the same
// text; the count written. An absent or relative folder writes nothing (0): nothing lands in the
// current folder. A file that cannot be written is logged and skipped.
int32_t ShipTransitionSources(const std::u16string& SourceFolder);
