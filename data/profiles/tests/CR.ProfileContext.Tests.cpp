#include "data/profiles/CR.ProfileContext.h"

#include "base/core/KT.Exceptions.h"

#include <gtest/gtest.h>

TEST(ProfileSource, FetchesOnlyAfterTheVersionMoved) {
    std::shared_ptr<IProfileContextWriter> writer;
    std::shared_ptr<IProfileContextReader> reader;
    NewSyncCell(writer, reader);
    TProfileSource source(reader);
    EXPECT_EQ(source.PollForValue(), nullptr) << "nothing published yet";

    auto first = NewProfileContext(nullptr, nullptr, nullptr);
    auto second = NewProfileContext(nullptr, nullptr, nullptr);
    EXPECT_EQ(writer->SetValue(first), 1);
    EXPECT_EQ(writer->SetValue(second), 2);
    EXPECT_EQ(source.PollForValue(), second) << "two changes between polls give the latest";
    TProfileSource copy = source;
    writer->SetValue(first);
    EXPECT_EQ(source.PollForValue(), first);
    EXPECT_EQ(copy.PollForValue(), first) << "a copy polls on its own";

    auto cleared = NewProfileContext(nullptr, nullptr, nullptr);
    writer->SetValue(cleared);
    ASSERT_NE(source.PollForValue(), nullptr) << "a cleared profile is a context of nils";
    EXPECT_EQ(source.PollForValue()->Data(), nullptr);
}

TEST(ProfileSource, PollingWithoutAReaderRaises) {
    TCellSource<std::shared_ptr<IProfileContext>> source;
    std::shared_ptr<IProfileContext> value;
    try {
        source.Poll(value);
        FAIL();
    } catch (const EKTException& E) {
        EXPECT_EQ(E.Message(), u"TCell<T>.Poll: invalid argument \"set Reader before calling any methods\"");
    }
}
