// The tests of the show model run with the resource kinds start-up installs, and with the pinned
// test fonts: slides measure the texts they write.
#include "base/test/KT.ServiceScope.h"
#include "presentation/elements/CR.ShowResourceKinds.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/show/tests/CR.TextDrawWidth.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class TShowServices : public testing::Environment {
public:
    void SetUp() override {
        UseTestFonts();
        FKinds.emplace(NewShowResourceKinds());
    }
    void TearDown() override { FKinds.reset(); }

private:
    std::optional<TServiceScope<TktShowResourceKinds>> FKinds;
};
[[maybe_unused]] testing::Environment* const ShowServices =
    testing::AddGlobalTestEnvironment(new TShowServices);

} // namespace
