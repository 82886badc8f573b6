#pragma once
// The bounding rectangle of a (transformed) AGG vertex source: the show controller measures
// shapes with it.
#include <agg_basics.h>

// Every drawing vertex of path PathID (move-to, line-to and curve points) widens the rectangle;
// false for a path without one.
template <class TVertexSource>
bool PathBoundingRect(TVertexSource& Path, unsigned PathID, double& X1, double& Y1, double& X2, double& Y2) {
    X1 = 1;
    Y1 = 1;
    X2 = 0;
    Y2 = 0;
    Path.rewind(PathID);
    bool first = true;
    double x = 0, y = 0;
    unsigned command;
    while (!agg::is_stop(command = Path.vertex(&x, &y))) {
        if (!agg::is_vertex(command))
            continue;
        if (first) {
            X1 = X2 = x;
            Y1 = Y2 = y;
            first = false;
            continue;
        }
        X1 = x < X1 ? x : X1;
        Y1 = y < Y1 ? y : Y1;
        X2 = x > X2 ? x : X2;
        Y2 = y > Y2 ? y : Y2;
    }
    return X1 <= X2 && Y1 <= Y2;
}
