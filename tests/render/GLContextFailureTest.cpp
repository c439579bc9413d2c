// The game on a display whose OpenGL stops below 3.3: it says it cannot
// start its graphics and ends with a failure status, without a crash.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestUtil.h"

namespace {

namespace fs = std::filesystem;

TEST(GLContextFailure, GameReportsCantInitGraphicsAndFails) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (./test runs one)";
  testutil::TempDir dir;
  fs::copy(HALVO_BUILD_DIR "/run/Halvo", "Halvo", fs::copy_options::recursive);
  // Mesa then offers no 3.3 core context.
  std::string command = "MESA_GL_VERSION_OVERRIDE=3.0 ALSOFT_DRIVERS=null XDG_RUNTIME_DIR='" + dir.Path().string() +
                        "' timeout 60 '" HALVO_BUILD_DIR "/torvik' > log.txt 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  int code = WEXITSTATUS(status);
  std::string log = testutil::ReadFile("log.txt");
  EXPECT_NE(code, 0) << log;
  EXPECT_NE(code, 124) << "the game hung";
  EXPECT_NE(log.find("Can't init graphics\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
}

}  // namespace
