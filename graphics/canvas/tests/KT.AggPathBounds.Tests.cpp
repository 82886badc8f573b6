#include "graphics/canvas/KT.AggPathBounds.h"

#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_trans_affine.h>

#include <gtest/gtest.h>

TEST(AggPathBounds, TransformedPathsCurvesAndOnePointPaths) {
    agg::path_storage path;
    path.move_to(1, 2);
    path.line_to(5, 2);
    path.curve3(7, 9, 3, 4);
    path.close_polygon();
    const unsigned second = path.start_new_path();
    path.move_to(10, 10);
    agg::trans_affine shift = agg::trans_affine_translation(100, 0);
    agg::conv_transform<agg::path_storage> shifted(path, shift);

    double x1, y1, x2, y2;
    ASSERT_TRUE(PathBoundingRect(shifted, 0, x1, y1, x2, y2));
    EXPECT_EQ(x1, 101);
    EXPECT_EQ(y1, 2);
    EXPECT_EQ(x2, 107) << "control points count";
    EXPECT_EQ(y2, 9);

    ASSERT_TRUE(PathBoundingRect(shifted, second, x1, y1, x2, y2)) << "one move-to: an empty rectangle";
    EXPECT_EQ(x1, 110);
    EXPECT_EQ(x2, 110);
    EXPECT_EQ(y1, y2);

    agg::path_storage empty;
    EXPECT_FALSE(PathBoundingRect(empty, 0, x1, y1, x2, y2));
}
