#include "data/core/KT.DataBlob.h"

#include <gtest/gtest.h>

TEST(DataBlob, EmptyBlobHasNoDataAndEqualsAnAbsentBlob) {
    const uint8_t bytes[] = {1, 2};
    for (const auto& blob : {NewBytesBlob(bytes, 0), NewBytesBlob(nullptr, 5), NewBytesBlob(bytes, -1)}) {
        EXPECT_EQ(blob->GetSize(), 0);
        EXPECT_EQ(blob->GetData(), nullptr);
        EXPECT_TRUE(blob->GetIsEmpty());
        EXPECT_TRUE(blob->GetBytes().empty());
        EXPECT_TRUE(blob->Equals(nullptr));
        EXPECT_TRUE(blob->Equals(NewBytesBlob(nullptr, 0)));
    }
}

TEST(DataBlob, CopiesItsSourceAndSharesItsBytes) {
    uint8_t bytes[] = {'a', 'b', 'c'};
    const auto blob = NewBytesBlob(bytes, 3);
    bytes[0] = 'x';
    EXPECT_EQ(blob->GetBytes(), (TBytes{'a', 'b', 'c'}));
    EXPECT_EQ(blob->GetData(), blob->GetBytes().data());
    EXPECT_EQ(&blob->GetBytes(), &blob->GetBytes());
}

TEST(DataBlob, EqualsComparesSizeAndBytes) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    const uint8_t abcd[] = {'a', 'b', 'c', 'd'};
    const uint8_t abx[] = {'a', 'b', 'x'};
    const auto blob = NewBytesBlob(abc, 3);
    EXPECT_TRUE(blob->Equals(NewBytesBlob(abc, 3)));
    EXPECT_FALSE(blob->Equals(NewBytesBlob(abcd, 4)));
    EXPECT_FALSE(NewBytesBlob(abcd, 4)->Equals(blob));
    EXPECT_FALSE(blob->Equals(NewBytesBlob(abx, 3)));
    EXPECT_FALSE(blob->Equals(nullptr));
}
