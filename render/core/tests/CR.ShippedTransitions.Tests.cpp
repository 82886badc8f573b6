// The shipped transitions: written into the source folder unless already there with the same
// text, and each one a source the catalogue compiles.
#include "render/core/CR.ShippedTransitions.h"

#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestTempFolder.h"
#include "render/core/CR.PresentationsTransition.h"
#include "render/core/KT.EffectFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string Read(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ShippedTransitions, BlendAndTheWipeAreShippedAndEachTranslatesWithItsDescription) {
    bool blend = false;
    for (const auto& shipped : ShippedTransitions()) {
        SCOPED_TRACE(KTStr::ToUTF8(shipped.FileName));
        blend = blend || shipped.FileName == u"ktDXBlend.hlsl";
        const auto data =
            TktPresentationsTransition::CreatePropertySetFromFXSource(std::string(shipped.Source));
        ASSERT_NE(data, nullptr);
        std::u16string error;
        EXPECT_NE(CompileEffectSource(std::string(shipped.Source), error), nullptr) << KTStr::ToUTF8(error);
    }
    EXPECT_TRUE(blend);
    EXPECT_GE(ShippedTransitions().size(), 2u);
}

TEST(ShippedTransitions, WritesMissingOrChangedSourcesAndLeavesAnIdenticalOneUntouched) {
    TTestTempFolder tree;
    ASSERT_TRUE(tree.Valid());
    const std::u16string folder = tree.At16("Transitions/hlsl");
    const auto count = static_cast<int32_t>(ShippedTransitions().size());

    // First start: the folder is made and every source written.
    EXPECT_EQ(ShipTransitionSources(folder), count);
    const std::string blend = tree.At("Transitions/hlsl/ktDXBlend.hlsl");
    ASSERT_TRUE(std::filesystem::exists(blend));
    for (const auto& shipped : ShippedTransitions()) {
        if (shipped.FileName == u"ktDXBlend.hlsl")
            EXPECT_EQ(Read(blend), shipped.Source);
    }

    // Next start: nothing written, so the sources keep their time and no database is rebuilt.
    const auto time = std::filesystem::last_write_time(blend) - std::chrono::hours(1);
    std::filesystem::last_write_time(blend, time);
    EXPECT_EQ(ShipTransitionSources(folder), 0);
    EXPECT_EQ(std::filesystem::last_write_time(blend), time);

    // A damaged or deleted source is written again; an own source beside them stays.
    std::ofstream(blend, std::ios::trunc) << "float4 broken";
    std::filesystem::remove(tree.At("Transitions/hlsl/ktBandWipe.hlsl"));
    std::ofstream(tree.At("Transitions/hlsl/mine.hlsl")) << "mine";
    EXPECT_EQ(ShipTransitionSources(folder + u"/"), 2);
    EXPECT_NE(Read(blend), "float4 broken");
    EXPECT_EQ(Read(tree.At("Transitions/hlsl/mine.hlsl")), "mine");
}

TEST(ShippedTransitions, ARelativeOrEmptyFolderGetsNothing) {
    const auto before = std::filesystem::current_path();
    EXPECT_EQ(ShipTransitionSources(u""), 0);
    EXPECT_EQ(ShipTransitionSources(u"Transitions/hlsl"), 0);
    EXPECT_FALSE(std::filesystem::exists(before / "Transitions"));
}

} // namespace
