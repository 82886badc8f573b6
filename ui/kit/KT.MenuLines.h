#pragma once
// Separator tidying of one menu level, free of the toolkit: no separator at the start, none
// after another and none at the end; hidden items in between count as absent.
#include <functional>
#include <vector>

struct TktMenuLine {
    bool Separator = false;
    bool Visible = true;
    // Reduces the item's own submenu, when it has one.
    std::function<void()> ReduceChildren;
};

// Sets Visible of every separator of Lines.
void ReduceMenuLines(std::vector<TktMenuLine>& Lines);
