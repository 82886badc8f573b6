/*
 * Decides in one pass which separators of a level show, ignoring the visibility they came with.
 */
#include "ui/kit/KT.MenuLines.h"

void ReduceMenuLines(std::vector<TktMenuLine>& Lines) {
    bool previousSeparator = true; // the start counts as one
    TktMenuLine* lastChange = nullptr;
    for (auto& line : Lines) {
        if (line.Separator) {
            line.Visible = !previousSeparator;
            if (!previousSeparator)
                lastChange = &line;
            previousSeparator = true;
            continue;
        }
        if (!line.Visible)
            continue;
        if (line.ReduceChildren)
            line.ReduceChildren();
        lastChange = &line;
        previousSeparator = false;
    }
    // For A, -, - the second separator is already hidden, so hiding the first leaves A last.
    if (previousSeparator && lastChange && lastChange->Separator)
        lastChange->Visible = false; // the first of the trailing run
}
