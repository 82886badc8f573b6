#include "base/core/KT.LogList.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

const std::string Stars(45, '*');

std::string U8(std::u16string_view S) {
    return KTStr::ToUTF8(S);
}

// The running numbers of the headers in the text, in order.
std::vector<int> HeaderNumbers(const std::string& Text) {
    std::vector<int> numbers;
    for (size_t pos = Text.find(Stars + "["); pos != std::string::npos; pos = Text.find(Stars + "[", pos + 1))
        numbers.push_back(std::stoi(Text.substr(pos + Stars.size() + 1)));
    return numbers;
}

TEST(LogList, TextListsLogsNewestFirstWithHeaders) {
    TktLogList list(5);
    list.AddListFromString(u"first\r\nsecond");
    list.TakeList({u"third", u"", u"fourth  "});
    EXPECT_EQ(U8(list.GetText()),
              Stars + "[2]\r\nthird\r\n\r\nfourth  \r\n\r\n" + Stars + "[1]\r\nfirst\r\nsecond");
}

TEST(LogList, KeepsTheNewestMaxCountLogs) {
    TktLogList list(5);
    for (int i = 1; i <= 7; ++i)
        list.AddListFromString(u"line");
    EXPECT_EQ(HeaderNumbers(U8(list.GetText())), (std::vector<int>{7, 6, 5, 4, 3}));
}

TEST(LogList, EmptyListsAndNoRoomGiveEmptyText) {
    EXPECT_EQ(TktLogList(5).GetText(), u"");
    for (int capacity : {0, -3}) {
        TktLogList list(capacity);
        list.AddListFromString(u"dropped");
        EXPECT_EQ(list.GetText(), u"") << capacity;
    }
    TktLogList blanks(5);
    blanks.AddListFromString(u"");
    EXPECT_EQ(U8(blanks.GetText()), Stars + "[1]");
}

TEST(LogList, ThreadsAddWhileAnotherReads) {
    TktLogList list(5);
    constexpr int Writers = 4;
    constexpr int LogsEach = 200;
    std::vector<std::thread> threads;
    for (int w = 0; w < Writers; ++w)
        threads.emplace_back([&list] {
            for (int i = 0; i < LogsEach; ++i)
                list.AddListFromString(u"a\nb");
        });
    for (int i = 0; i < 50; ++i) {
        const std::vector<int> numbers = HeaderNumbers(U8(list.GetText()));
        EXPECT_LE(numbers.size(), 5u);
        EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend()));
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(HeaderNumbers(U8(list.GetText())), (std::vector<int>{800, 799, 798, 797, 796}));
}

TEST(LogList, TheProcessHasOneListWithRoomForFive) {
    TktLogList& global = GlobalLogList();
    EXPECT_EQ(&global, &GlobalLogList());
    for (int i = 0; i < 6; ++i)
        global.AddListFromString(u"from the helper");
    const std::vector<int> numbers = HeaderNumbers(U8(global.GetText()));
    ASSERT_EQ(numbers.size(), 5u);
    EXPECT_EQ(numbers.front() - numbers.back(), 4);
}

} // namespace
