// The real game binary under the X server of the test run: it opens its
// window, runs as one instance, and leaves cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TestUtil.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kGame = HALVO_BUILD_DIR "/torvik";
const char* const kData = HALVO_BUILD_DIR "/run/Halvo";

// Runs a fixed command line of the test and returns its standard output.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

// Starts the game with the test's environment, the leak check off: these
// tests look at the process's window and exit status. The game's code is
// leak-checked by the in-process tests; at the exit of a whole game process
// the checker's stop of every thread now and then crashes on the GL
// driver's worker threads, which would turn a clean exit into a failure.
pid_t StartGame() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
  env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(kGame), nullptr};
  if (posix_spawn(&pid, kGame, nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

// Waits for the process to end; -1 when it is still running after the timeout.
int WaitExit(pid_t pid, std::chrono::seconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

// The id of the window of that process with that exact title, or empty
// after the timeout. Other tests may have game windows open on the same display.
std::string WaitWindow(pid_t pid, const std::string& title, std::chrono::seconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    std::string id = Capture("xdotool search --all --pid " + std::to_string(pid) + " --name '^" + title +
                             "$' 2>/dev/null | head -n 1");
    if (!id.empty()) return id.substr(0, id.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

class GameProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (./test runs one)";
    if (Capture("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
    fs::copy(kData, "Halvo", fs::copy_options::recursive);
    // Each run gets its own lock folder, so tests never see another game.
    setenv("XDG_RUNTIME_DIR", m_Dir.Path().c_str(), 1);
    // The game needs a sound device: OpenAL Soft's null output, never a sound card.
    setenv("ALSOFT_DRIVERS", "null", 1);
  }
  testutil::TempDir m_Dir;
};

TEST_F(GameProcessTest, OpensItsWindowWritesDefaultsAndClosesCleanly) {
  ASSERT_FALSE(fs::exists("Halvo.cfg"));
  testutil::WriteFile("Halvo.cfg", "ScreenWidth 1024\nScreenHeight 768\n");
  pid_t game = StartGame();
  ASSERT_GT(game, 0);
  std::string window = WaitWindow(game, "Torvik Ascent", std::chrono::seconds(20));
  ASSERT_FALSE(window.empty()) << "no window titled Torvik Ascent";
  std::string geometry = Capture("xdotool getwindowgeometry " + window);
  EXPECT_NE(geometry.find("1024x768"), std::string::npos) << geometry;

  // A second start while the first runs ends at once, successfully.
  pid_t second = StartGame();
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitExit(second, std::chrono::seconds(20)), 0);

  // A termination request closes the window: the loop ends, exit status 0,
  // and the settings are not written.
  kill(game, SIGTERM);
  EXPECT_EQ(WaitExit(game, std::chrono::seconds(20)), 0);
  EXPECT_EQ(testutil::ReadFile("Halvo.cfg"), "ScreenWidth 1024\nScreenHeight 768\n");
}

TEST_F(GameProcessTest, FirstStartWithoutSettingsWritesThem) {
  pid_t game = StartGame();
  ASSERT_GT(game, 0);
  ASSERT_FALSE(WaitWindow(game, "Torvik Ascent", std::chrono::seconds(20)).empty());
  kill(game, SIGTERM);
  EXPECT_EQ(WaitExit(game, std::chrono::seconds(20)), 0);
  std::string settings = testutil::ReadFile("Halvo.cfg");
  EXPECT_EQ(settings.rfind("ScreenWidth 640\n", 0), 0u) << settings;
}

// The frame draws the intro and the screens (most menus are still plain
// layouts): keys skip through the intro, the game keeps running, and a
// termination request still ends it cleanly.
TEST_F(GameProcessTest, RunsTheIntroIntoTheMenusWithoutCrashing) {
  testutil::WriteFile("Halvo.cfg", "ScreenWidth 1024\nScreenHeight 768\n");
  pid_t game = StartGame();
  ASSERT_GT(game, 0);
  std::string window = WaitWindow(game, "Torvik Ascent", std::chrono::seconds(20));
  ASSERT_FALSE(window.empty()) << "no window titled Torvik Ascent";
  for (int i = 0; i < 8; ++i) {
    Capture("xdotool key --window " + window + " space 2>/dev/null");
    EXPECT_EQ(WaitExit(game, std::chrono::seconds(1)), -1) << "the game ended during the intro";
  }
  kill(game, SIGTERM);
  EXPECT_EQ(WaitExit(game, std::chrono::seconds(20)), 0);
}

TEST_F(GameProcessTest, MissingActionMapFailsWithAMessage) {
  fs::remove_all("Halvo");
  fs::create_directory("Halvo");
  pid_t game = StartGame();
  ASSERT_GT(game, 0);
  EXPECT_NE(WaitExit(game, std::chrono::seconds(20)), 0);
}

}  // namespace
