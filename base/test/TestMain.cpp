// Starts the base library around the tests, as the programs do.
#include "base/types/KT.Base.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    KT::TLibraryScope library;
    return RUN_ALL_TESTS();
}
