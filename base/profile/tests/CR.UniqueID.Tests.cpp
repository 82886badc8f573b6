#include "base/profile/CR.UniqueID.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

namespace {

constexpr char16_t SampleGUID[] = u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

TEST(CRUniqueID, NewIdsRoundTripThroughTheirText) {
    const TcrUId id = TcrUId::New();
    const TcrUIdStr text = id;
    ASSERT_EQ(text.size(), 38u);
    EXPECT_EQ(text.substr(0, 2), u"1-");
    EXPECT_EQ(TcrUId(text), id);
    EXPECT_NE(TcrUId::New(), id);
}

TEST(CRUniqueID, TextFormsAreCheckedStrictly) {
    struct TCase {
        std::u16string Text;
        bool Valid;
        TUidOrigin Origin;
    };
    const std::u16string guid = SampleGUID;
    const TCase cases[] = {
        {u"1-" + guid, true, TUidOrigin::Windows},
        {u"2-" + guid, true, TUidOrigin::Mac},
        {u"1-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", true, TUidOrigin::Windows},
        {u"3-" + guid, false, {}},
        {u"1-{" + guid.substr(0, 34) + u"}", false, {}},
        {u"1-" + guid.substr(0, 35), false, {}},
        {u"1-" + guid + u"0", false, {}},
        {u"1+" + guid, false, {}},
        {u"1-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1FG", false, {}},
        {u"1-0F1E2D3C+4B5A-6978-8796-A5B4C3D2E1F0", false, {}},
        {u"", false, {}},
    };
    for (const TCase& c : cases) {
        TcrUId id;
        ASSERT_EQ(TcrUId::TryFromString(c.Text, id), c.Valid) << KTStr::ToUTF8(c.Text);
        if (c.Valid) {
            EXPECT_EQ(id.FOrigin, c.Origin);
            EXPECT_EQ(id.FGUID.D1, 0x0F1E2D3Cu);
            EXPECT_EQ(id.FGUID.D4[7], 0xF0);
            EXPECT_EQ(id.ToString().substr(2), guid); // upper case when written
        }
    }
}

TEST(CRUniqueID, ConversionFromBadTextRaises) {
    try {
        TcrUId id(u"abc");
        ADD_FAILURE() << "no exception";
    } catch (const EConversionException& e) {
        EXPECT_EQ(e.Message(), u"Invalid TcrUId conversion from String: \"abc\"");
    }
}

} // namespace
