// Replays the fuzz corpus and the hostile shapes through the round-trip property.
#include "richtext/fuzz/KT.RTFFuzzCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(RTFFuzzReplay, CorpusAndFindingsHold) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CR_RTF_FUZZ_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        std::string why;
        EXPECT_TRUE(RTFRoundTripHolds(FuzzBytesAsText(bytes.data(), bytes.size()), &why))
            << entry.path() << "\n"
            << why;
        ++count;
    }
    EXPECT_GT(count, 0u);
}

TEST(RTFFuzzReplay, AMegabyteOfOpeningBraces) {
    EXPECT_TRUE(RTFRoundTripHolds(std::u16string(1 << 20, u'{')));
}

TEST(RTFFuzzReplay, ALongParagraphOfEscapes) {
    std::u16string rtf = u"{\\rtf1 ";
    for (int i = 0; i < 200000; ++i)
        rtf += u"\\u" + std::u16string(i % 2 ? u"233" : u"-21504") + u"?";
    EXPECT_TRUE(RTFRoundTripHolds(rtf + u"}"));
}

} // namespace
