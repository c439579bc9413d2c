// Entry of the unit tests: every test runs against the null backends with the
// engine's global objects built in their usual order.
#include <gtest/gtest.h>

#include "Halvo/core/HGlobals.h"
#include "platform/null/HNullDevice.h"

namespace {
class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InstallNullGraphicsBackend();
    CreateEngineGlobals();
  }
  void TearDown() override { DestroyEngineGlobals(); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
  return RUN_ALL_TESTS();
}
