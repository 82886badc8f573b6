// Random edits from fixed seeds: after every edit, undo gives back the document before it and
// redo the one after it (compared as RTF); undoing everything gives the start and redoing
// everything the end; the caret always rests on a grapheme cluster boundary; nothing raises.
#include "richtext/input/tests/KT.AdvEditUndoProperty.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t EditsPerSeed = 150;
// The undo stack keeps the last hundred entries: undo all stays below that.
constexpr int32_t EditsToUndoAll = 40;
constexpr uint32_t Seeds[] = {1, 2, 3, 5, 8};

TEST(InputManagerUndoProperty, EveryEditUndoesAndRedoesToTheSameDocument) {
    for (uint32_t seed : Seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const TRandomEditReport report = RunRandomEdits(seed, EditsPerSeed, true);
        EXPECT_EQ(report.Failure, "") << report.Log;
    }
}

TEST(InputManagerUndoProperty, UndoAllGivesTheStartAndRedoAllTheEnd) {
    for (uint32_t seed : Seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const TRandomEditReport report = RunRandomEdits(seed, EditsToUndoAll, false);
        EXPECT_EQ(report.Failure, "") << report.Log;
    }
}

} // namespace
