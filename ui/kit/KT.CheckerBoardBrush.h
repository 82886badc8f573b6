#pragma once
// The dark checkerboard brush that lists and thumbnails fill their backgrounds with: one shared
// brush, made again only when a different square size is asked for.
#include <QBrush>

#include <cstdint>

// Brush becomes a copy of the shared checkerboard brush of Size x Size pixels (two squares of
// each colour); a Size below 2 has no squares to draw and gives no brush (Qt::NoBrush).
void AssignCheckerBoard(QBrush& Brush, int32_t Size);
