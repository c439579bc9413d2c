// The real game, played from outside as a player plays it: its own X server,
// OpenAL Soft's null output, real key and mouse events, and screenshots that
// tell which screen is up. The course runs from the intro through a level to
// the options and out; the rough course presses, holds and spams input at
// the awkward moments and still finds a screen that answers every time.
#include <gtest/gtest.h>

#include <optional>

#include "e2e/GameDriver.h"
#include "support/TestUtil.h"

namespace {

namespace fs = std::filesystem;
using namespace gamedriver;
using std::chrono::seconds;

const char* const kGame = HALVO_BUILD_DIR "/torvik";
const char* const kData = HALVO_BUILD_DIR "/run/Halvo";

// The game runs at 1024 x 768 with the mouse sensitivity at its lowest, so
// one pixel of relative motion moves the game's own cursor by one pixel.
const char* const kSettings = "ScreenWidth 1024\nScreenHeight 768\nMouse 0.00\nSoundVolume 0.50\n";

// Colour classes of the data set's screens: the warm titles and the green
// bars and slider segments.
bool Warm(const uint8_t* p) { return p[0] > 200 && p[1] > 150 && p[0] - p[2] > 60; }
bool Green(const uint8_t* p) { return p[1] > 140 && p[1] - p[0] > 50 && p[1] - p[2] > 30; }
bool Bright(const uint8_t* p) { return (p[0] * 3 + p[1] * 6 + p[2]) / 10 > 150; }
// The pale blue of the loading screen's "Loading..." line and its two bars.
bool Cool(const uint8_t* p) { return p[2] > 140 && p[2] - p[0] > 40; }

double Share(const Image& image, Rect r, bool (*test)(const uint8_t*)) {
  r = image.Clip(r);
  if (r.w <= 0 || r.h <= 0) return 0.0;
  size_t n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x)
      n += test(&image.rgb[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3]);
  return static_cast<double>(n) / (static_cast<double>(r.w) * r.h);
}

// Where the screens of the 1024 x 768 layouts put their titles, bars and
// buttons.
const Rect kMainTitle{350, 70, 330, 40};
const Rect kDifficultyTitle{360, 180, 305, 32};
const Rect kLoadingTitle{340, 580, 345, 36};
// Shown only while the level builds: the "Loading..." line and the bars
// above and below the picture.
const Rect kLoadingMarks[3] = {{440, 640, 140, 32}, {60, 40, 904, 12}, {60, 716, 904, 12}};
const Rect kPauseTitle{390, 240, 245, 36};
const Rect kOptionsTitle{440, 130, 145, 40};
const Rect kEnergyBar{36, 690, 110, 8};
const Rect kScore{445, 15, 135, 35};
// Between the guns and the crosshair, where the shots fly.
const Rect kShotLane{430, 390, 170, 230};
Rect SoundSegment(int i) { return {540 + 36 * (i - 1), 226, 30, 28}; }

enum class Screen { kUnknown, kDark, kMainMenu, kDifficulty, kLoading, kLoadingReady, kLevel, kPause, kOptions };

const char* Name(Screen s) {
  switch (s) {
    case Screen::kDark: return "dark";
    case Screen::kMainMenu: return "main menu";
    case Screen::kDifficulty: return "difficulty";
    case Screen::kLoading: return "loading";
    case Screen::kLoadingReady: return "ready to launch";
    case Screen::kLevel: return "level";
    case Screen::kPause: return "pause";
    case Screen::kOptions: return "options";
    default: return "unknown";
  }
}

// A set of screens a wait accepts: every screen that may follow the one it
// left, since a fast build can pass a screen between two pictures.
using Screens = std::vector<Screen>;

bool Among(Screen s, const Screens& screens) { return std::find(screens.begin(), screens.end(), s) != screens.end(); }

std::string Names(const Screens& screens) {
  std::string names;
  for (size_t i = 0; i < screens.size(); ++i)
    names += std::string(i == 0 ? "" : i + 1 == screens.size() ? " or " : ", ") + Name(screens[i]);
  return names;
}

// Which screen the picture shows, fully drawn (not halfway through a fade).
Screen Classify(const Image& image) {
  if (image.Empty()) return Screen::kUnknown;
  if (image.LitShare(image.Whole(), 12) < 0.05) return Screen::kDark;
  const bool level = Share(image, kEnergyBar, Green) > 0.5 && Share(image, kScore, Warm) > 0.04;
  if (level) return Screen::kLevel;
  if (Share(image, kPauseTitle, Warm) > 0.06) return Screen::kPause;
  if (Share(image, kMainTitle, Warm) > 0.06 && image.LitShare({384, 590, 256, 44}) > 0.5) return Screen::kMainMenu;
  if (Share(image, kDifficultyTitle, Warm) > 0.06) return Screen::kDifficulty;
  if (Share(image, kOptionsTitle, Warm) > 0.06) return Screen::kOptions;
  // The built level's prompt and its marks blink, and go once a key
  // launches: the loading screen is told by what only the build shows.
  if (Share(image, kLoadingTitle, Warm) > 0.06) {
    for (const Rect& mark : kLoadingMarks)
      if (Share(image, mark, Cool) > 0.04) return Screen::kLoading;
    return Screen::kLoadingReady;
  }
  return Screen::kUnknown;
}

class GameCourse : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"xdotool", "Xvfb", "xwd", "xwdtopnm", "xlogo"})
      if (!HaveProgram(program)) GTEST_SKIP() << "needs " << program << " (./test installs it)";
    ASSERT_TRUE(fs::exists(kGame)) << kGame;
    ASSERT_TRUE(m_Display.Start(m_Screen));
    // This process talks to the private server (xdotool and xwd inherit
    // it) until TearDown gives the display back to the tests after this one.
    if (const char* display = std::getenv("DISPLAY")) m_SavedDisplay = display;
    m_DisplaySet = true;
    setenv("DISPLAY", m_Display.Name().c_str(), 1);

    fs::copy(kData, "Halvo", fs::copy_options::recursive);
    testutil::WriteFile("Halvo.cfg", m_Settings);
    // Its own lock folder, the null sound output, and the leak check off (see
    // GameProcessTest: the game's code is leak-checked in process).
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + m_Dir.Path().string(), "ALSOFT_DRIVERS=null",
                                          "ASAN_OPTIONS=detect_leaks=0", "DISPLAY=" + m_Display.Name()};
    // The window shows within a second or two. A start that shows none in
    // half a minute is described (is the game alive, and where do its
    // threads stand) and tried once more, so that the course itself is
    // tested and the stuck start is on record in the output.
    for (int attempt = 0; attempt < 2 && m_Window.empty(); ++attempt) {
      if (attempt > 0) {
        DescribeStuckStart();
        m_Game.Stop();
      }
      ASSERT_TRUE(m_Game.Start(kGame, env));
      const auto until = Clock::now() + seconds(30);
      while (m_Window.empty() && Clock::now() < until && m_Game.Running()) {
        m_Window = Capture("xdotool search --name '^Torvik Ascent$' 2>/dev/null | head -n 1");
        if (!m_Window.empty()) m_Window = m_Window.substr(0, m_Window.find('\n'));
        if (m_Window.empty()) std::this_thread::sleep_for(milliseconds(100));
      }
    }
    if (m_Window.empty()) DescribeStuckStart();
    ASSERT_FALSE(m_Window.empty()) << "no window titled Torvik Ascent";
    Focus();
  }

  // What a game that showed no window was doing: whether it still runs,
  // the stacks of its threads (where gdb is at hand) and the windows the
  // display holds.
  void DescribeStuckStart() {
    const bool running = m_Game.Running();
    std::printf("the game showed no window in 30 s; it %s (pid %d)\n",
                running ? "still runs" : ("ended with status " + std::to_string(m_Game.Status())).c_str(),
                static_cast<int>(m_Game.Pid()));
    if (running && HaveProgram("gdb"))
      std::printf("%s\n", Capture("timeout 60 gdb -p " + std::to_string(m_Game.Pid()) +
                                   " -batch -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)' | head -n 200")
                               .c_str());
    std::printf("windows on %s: %s\n", m_Display.Name().c_str(),
                Capture("xdotool search --name '.' getwindowname %@ 2>&1 | head -n 20").c_str());
    std::fflush(stdout);
  }

  void TearDown() override {
    if (HasFailure() && !m_Last.Empty()) {
      const std::string path = std::string(HALVO_BUILD_DIR) + "/e2e-failure-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ppm";
      SavePpm(m_Last, path);
      std::printf("last screenshot: %s\n", path.c_str());
    }
    if (!m_DisplaySet) return;
    if (m_SavedDisplay)
      setenv("DISPLAY", m_SavedDisplay->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

  // The screen as the game drew it: its picture at 1024 x 768, wherever and
  // at whatever scale it lies on the screen.
  Image InPicture(const Image& screen) const {
    if (screen.Empty() || (m_Picture.x == 0 && m_Picture.y == 0 && m_Picture.w == 1024 && m_Picture.h == 768 &&
                           screen.width == 1024 && screen.height == 768))
      return screen;
    return Resample(screen, m_Picture, 1024, 768);
  }
  Image Shot() const { return InPicture(Screenshot()); }
  // Waits for a picture as the game drew it (see WaitForPicture).
  Waited WaitFor(const std::function<bool(const Image&)>& test, milliseconds timeout,
                 const std::function<void()>& each = {}, milliseconds period = milliseconds(150)) {
    Waited w = WaitForPicture(m_Game, [&](const Image& screen) { return test(InPicture(screen)); }, timeout, each,
                              period);
    w.image = InPicture(w.image);
    return w;
  }

  void Focus() { gamedriver::Run({"xdotool", "windowfocus", "--sync", m_Window}); }
  void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    gamedriver::Run(args);
  }
  void Key(const std::string& key) { Xdotool({"key", key}); }
  void KeyDown(const std::string& key) { Xdotool({"keydown", key}); }
  void KeyUp(const std::string& key) { Xdotool({"keyup", key}); }
  void MoveBy(int dx, int dy) { Xdotool({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)}); }
  static void Pause(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

  // Which screens end a walk of the cursor: a click meant for one screen is
  // not sent once the game has moved on (a fast build passes the loading
  // screen within one walk, and a stray click launches the level).
  using StopWhen = std::function<bool(Screen)>;
  static StopWhen While(Screen screen) {
    return [screen](Screen now) { return now != screen; };
  }
  static StopWhen OnceAny(Screens screens) {
    return [screens = std::move(screens)](Screen now) { return Among(now, screens); };
  }

  enum class Walk { kArrived, kNotSeen, kScreenGone };

  // The game draws its own cursor from relative motion only: a long move up
  // and left parks it in the corner, from where it goes to the point. A slow
  // frame (a loaded machine, the sanitizer build) may take both moves at
  // once, and a frame posts its clicks before its motion: so the cursor is
  // seen arriving on the screen before anything is clicked there. Every
  // picture of the walk is also checked against the stop condition.
  Walk PointAt(int x, int y, const StopWhen& stop = {}) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      MoveBy(-3000, -3000);
      Pause(250);
      const Image before = Shot();
      if (stop && stop(Classify(before))) return Walk::kScreenGone;
      MoveBy(x, y);
      const Rect tip{x + 1, y + 1, 12, 16};
      bool gone = false;
      const bool arrived = WaitFor(
                               [&](const Image& image) {
                                 gone = stop && stop(Classify(image));
                                 return gone || Changed(before, image, tip, 30) > 0.1;
                               },
                               seconds(3))
                               .ok;
      if (gone) return Walk::kScreenGone;
      if (arrived) {
        Pause(50);
        return Walk::kArrived;
      }
    }
    return Walk::kNotSeen;
  }

  // Clicks at the point (also where the cursor was not seen arriving) unless
  // the stop condition met the screen first; says whether it clicked.
  bool ClickAt(int x, int y, const StopWhen& stop = {}) {
    if (PointAt(x, y, stop) == Walk::kScreenGone) return false;
    Xdotool({"click", "1"});
    return true;
  }

  // Waits for one of the screens; fails the test with the screens seen on
  // the way.
  ::testing::AssertionResult WaitScreen(const Screens& wanted, seconds timeout,
                                        const std::function<void()>& each = {}) {
    Screen seen = Screen::kUnknown;
    std::string trail;
    Waited w = WaitFor(
        [&](const Image& image) {
          const Screen now = Classify(image);
          if (trail.empty() || now != seen) trail += std::string(trail.empty() ? "" : ", ") + Name(now);
          seen = now;
          return Among(now, wanted);
        },
        timeout, each);
    m_Last = w.image;
    if (w.ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited for the " << Names(wanted) << " screen, saw " << trail
                                         << (m_Game.Running() ? "" : " (the game has ended)");
  }

  // Acts on the screen that is up (a click, a key) and waits for one of the
  // screens that may follow it. The act is repeated only while the first
  // screen still shows after a while, whole and answering (the game ignores
  // input during a fade).
  ::testing::AssertionResult ActTo(const std::function<void()>& act, Screen from, const Screens& to,
                                   seconds timeout) {
    act();
    auto retry = Clock::now() + seconds(4);
    return WaitScreen(to, timeout, [&] {
      if (Clock::now() < retry || Classify(Shot()) != from) return;
      act();
      retry = Clock::now() + seconds(4);
    });
  }
  // A button of the first screen; the click is not sent once that screen
  // has gone.
  ::testing::AssertionResult ClickTo(int x, int y, Screen from, const Screens& to, seconds timeout = seconds(30)) {
    return ActTo([&] { ClickAt(x, y, While(from)); }, from, to, timeout);
  }
  ::testing::AssertionResult KeyTo(const std::string& key, Screen from, const Screens& to,
                                   seconds timeout = seconds(30)) {
    return ActTo([&] { Key(key); }, from, to, timeout);
  }

  // Esc toggles between the level and the pause screen: pressed until the
  // wanted one of the two stays up, seen twice in a row (a slow frame may
  // merge quick taps, or see them late).
  ::testing::AssertionResult EscTo(Screen wanted) {
    Screen seen = Screen::kUnknown;
    Screen before = Screen::kUnknown;
    for (int attempt = 0; attempt < 8; ++attempt) {
      Pause(1000);
      m_Last = Shot();
      seen = Classify(m_Last);
      if (seen == wanted && before == wanted) return ::testing::AssertionSuccess();
      before = seen;
      if (seen != wanted && (seen == Screen::kLevel || seen == Screen::kPause)) {
        Key("Escape");
        before = Screen::kUnknown;
      }
    }
    return ::testing::AssertionFailure() << "Esc did not bring the " << Name(wanted) << " screen, saw " << Name(seen);
  }

  // The most of the shot lane lit in a few pictures.
  double ShotLaneLight(int pictures) {
    double most = 0.0;
    for (int i = 0; i < pictures; ++i) {
      m_Last = Shot();
      most = std::max(most, Share(m_Last, kShotLane, Bright));
      Pause(80);
    }
    return most;
  }

  // Holds a fire control until shots light the lane (or the time is up);
  // returns the light seen.
  double FireUntilShotsShow(const std::function<void()>& press, const std::function<void()>& release,
                            double baseline, seconds timeout) {
    press();
    double most = 0.0;
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until && most < baseline + 0.02) most = std::max(most, ShotLaneLight(1));
    release();
    return most;
  }

  int SoundSegments(const Image& image) {
    int n = 0;
    for (int i = 1; i <= 6; ++i) n += Share(image, SoundSegment(i), Green) > 0.5;
    return n;
  }

  // The X screen and the settings the game starts with, and where its
  // 1024 x 768 picture lies on that screen.
  std::string m_Screen = "1024x768x24";
  std::string m_Settings = kSettings;
  Rect m_Picture{0, 0, 1024, 768};

  PrivateDisplay m_Display;
  std::optional<std::string> m_SavedDisplay;
  bool m_DisplaySet = false;
  testutil::TempDir m_Dir;
  GameProcess m_Game;
  std::string m_Window;
  Image m_Last;
};

TEST_F(GameCourse, IntroMenusLevelPauseOptionsAndExit) {
  // Keys skip the intro into the main menu.
  ASSERT_TRUE(WaitScreen({Screen::kMainMenu}, seconds(40), [&] { Key("space"); }));
  // The menu is told apart before its fade-in ends: the picture whose light
  // is measured is the one the fade leaves.
  double lit = 0.0;
  m_Last = WaitFor([&](const Image& image) { return (lit = image.LitShare(image.Whole())) > 0.3; }, seconds(5)).image;
  EXPECT_GT(lit, 0.3) << "the main menu is drawn";

  ASSERT_TRUE(ClickTo(512, 283, Screen::kMainMenu, {Screen::kDifficulty}));
  // The level builds behind the loading screen, which then asks for a key. A
  // fast build shows the plain loading screen for less than the time
  // between two pictures.
  ASSERT_TRUE(ClickTo(512, 268, Screen::kDifficulty, {Screen::kLoading, Screen::kLoadingReady}));
  ASSERT_TRUE(WaitScreen({Screen::kLoadingReady}, seconds(60)));
  ASSERT_TRUE(KeyTo("Return", Screen::kLoadingReady, {Screen::kLevel}));

  // The view turns with relative mouse motion: the sky moves across the
  // upper part of the screen far more than it drifts by itself.
  const Rect sky{0, 60, 1024, 300};
  Image before = Shot();
  Pause(400);
  const double drift = Changed(before, Shot(), sky);
  before = Shot();
  for (int i = 0; i < 4; ++i) {
    MoveBy(60, 0);
    Pause(60);
  }
  double turned = 0.0;
  m_Last = WaitFor([&](const Image& image) { return (turned = Changed(before, image, sky)) > drift + 0.05; },
                   seconds(5))
               .image;
  EXPECT_GT(turned, drift + 0.05) << "turning changed " << turned << " of the sky, drifting " << drift;
  for (int i = 0; i < 4; ++i) {
    MoveBy(-60, 0);
    Pause(60);
  }

  // The lasers, held on the keyboard and on the mouse: shots light the lane
  // between the guns and the crosshair.
  Pause(400);
  const double dark = ShotLaneLight(5);
  Key("1");
  const double keyShots = FireUntilShotsShow([&] { KeyDown("space"); }, [&] { KeyUp("space"); }, dark, seconds(30));
  EXPECT_GT(keyShots, dark + 0.02) << "no shots seen while Space was held";
  Pause(800);
  const double mouseShots =
      FireUntilShotsShow([&] { Xdotool({"mousedown", "1"}); }, [&] { Xdotool({"mouseup", "1"}); }, dark, seconds(30));
  EXPECT_GT(mouseShots, dark + 0.02) << "no shots seen while the left button was held";
  // Every other gun kind the ship carries (a key of a kind it lacks is
  // ignored): each fires for a moment, and the level plays on.
  for (const char* group : {"2", "3", "4", "5", "6"}) {
    Key(group);
    KeyDown("space");
    Pause(400);
    KeyUp("space");
  }
  ASSERT_TRUE(WaitScreen({Screen::kLevel}, seconds(30)));
  std::printf("sky changed by turning %.3f, by drifting %.3f; shot lane lit %.3f idle, %.3f keys, %.3f mouse\n", turned,
              drift, dark, keyShots, mouseShots);

  // Esc pauses; "yes" leaves the game for the main menu.
  Key("Escape");
  ASSERT_TRUE(WaitScreen({Screen::kPause}, seconds(30)));
  ASSERT_TRUE(ClickTo(512, 486, Screen::kPause, {Screen::kMainMenu}));

  // Options: the sound slider one step down.
  ASSERT_TRUE(ClickTo(512, 414, Screen::kMainMenu, {Screen::kOptions}));
  // Counted once the screen's fade-in has ended: a segment halfway faded
  // in is not green enough yet.
  int segments = 0;
  m_Last = WaitFor([&](const Image& image) { return (segments = SoundSegments(image)) == 3; }, seconds(5)).image;
  EXPECT_EQ(segments, 3);
  bool moved = false;
  for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
    // Clicked again only while the slider shows it did not move.
    if (attempt > 0 && SoundSegments(m_Last) != 3) break;
    ClickAt(512, 240);
    Waited w = WaitFor([&](const Image& image) { return SoundSegments(image) == 2; }, seconds(4));
    m_Last = w.image;
    moved = w.ok;
  }
  ASSERT_TRUE(moved) << "the sound slider did not move";
  ASSERT_TRUE(ClickTo(512, 612, Screen::kOptions, {Screen::kMainMenu}));

  // Exit: the game ends cleanly and has written the moved slider.
  ClickAt(512, 612);
  const auto until = Clock::now() + seconds(30);
  while (m_Game.Running() && Clock::now() < until) {
    if (Classify(Shot()) == Screen::kMainMenu) {
      Pause(3000);
      if (!m_Game.Running()) break;
      ClickAt(512, 612);
    }
    Pause(200);
  }
  EXPECT_EQ(m_Game.WaitExit(seconds(1)), 0);
  const std::string settings = testutil::ReadFile("Halvo.cfg");
  EXPECT_NE(settings.find("SoundVolume 0.33\n"), std::string::npos) << settings;
}


// Input at awkward moments: keys held through screen changes, clicks during
// fades, Esc again and again, the window losing the focus in a level. The
// game always comes to a screen that answers, and leaving writes the
// settings.
TEST_F(GameCourse, RoughInputAlwaysLeavesAScreenThatAnswers) {
  // A steering key held from the intro through the menus into the level;
  // keys skip the intro.
  KeyDown("Up");
  ASSERT_TRUE(WaitScreen({Screen::kMainMenu}, seconds(40), [&] {
    Key("Return");
    Key("space");
  }));

  // "New game", then clicks all through the fades, where the difficulty
  // screen will show "Novice", until the loading screen is up. A fast build
  // may be ready before a click's cursor walk ends, and that click launches
  // the level.
  ClickAt(512, 283);
  int wiggle = 1;
  const Screens loaded = {Screen::kLoading, Screen::kLoadingReady, Screen::kLevel};
  ASSERT_TRUE(WaitScreen(loaded, seconds(30), [&] {
    ClickAt(512, 268 + wiggle, OnceAny(loaded));
    wiggle = -wiggle;
  }));

  // Esc again and again while the level loads, through the launch and the
  // fade into the level: the game ends up in the level or paused over it.
  ASSERT_TRUE(WaitFor(
                  [&](const Image& image) {
                    const Screen s = Classify(image);
                    return s == Screen::kLevel || s == Screen::kPause;
                  },
                  seconds(60), [&] { Key("Escape"); }, milliseconds(250))
                  .ok)
      << "neither the level nor the pause screen came up";
  KeyUp("Up");
  // It answers: Esc toggles between the level and the pause screen.
  ASSERT_TRUE(EscTo(Screen::kLevel));
  Key("Escape");
  ASSERT_TRUE(WaitScreen({Screen::kPause}, seconds(30)));
  Key("Escape");
  ASSERT_TRUE(WaitScreen({Screen::kLevel}, seconds(30)));

  // The focus goes to another program's window while both fire controls are
  // held, and they are let go there. When the focus comes back, the guns are
  // quiet, and the level answers.
  Pause(500);
  const double dark = ShotLaneLight(5);
  Key("1");
  const double shots = FireUntilShotsShow([&] { KeyDown("space"); Xdotool({"mousedown", "1"}); }, [] {}, dark,
                                          seconds(30));
  EXPECT_GT(shots, dark + 0.02) << "no shots seen while fire was held";
  {
    GameProcess other;
    ASSERT_TRUE(other.Start(Capture("command -v xlogo | tr -d '\\n'"), {"DISPLAY=" + m_Display.Name()}));
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
      window = Capture("xdotool search --name '^xlogo$' 2>/dev/null | head -n 1");
      if (window.empty()) Pause(100);
    }
    ASSERT_FALSE(window.empty()) << "no second window";
    window = window.substr(0, window.find('\n'));
    gamedriver::Run({"xdotool", "windowfocus", "--sync", window});
    KeyUp("space");
    Xdotool({"mouseup", "1"});
    Pause(1000);
    kill(other.Pid(), SIGTERM);
    other.WaitExit(seconds(5));
  }
  Focus();
  Pause(1000);
  const double after = ShotLaneLight(8);
  EXPECT_LT(after, dark + 0.02) << "the guns kept firing after the controls were let go elsewhere";
  Key("Escape");
  ASSERT_TRUE(WaitScreen({Screen::kPause}, seconds(30)));

  // Esc many times in a row, then the pause screen once more.
  Xdotool({"key", "--delay", "40", "Escape", "Escape", "Escape", "Escape", "Escape", "Escape", "Escape"});
  ASSERT_TRUE(EscTo(Screen::kPause));

  // "Yes", with clicks all through the fade back to the main menu, in the
  // corner where no button of either screen sits.
  ClickAt(512, 486);
  auto retry = Clock::now() + seconds(4);
  ASSERT_TRUE(WaitScreen({Screen::kMainMenu}, seconds(30), [&] {
    if (Clock::now() > retry && Classify(Shot()) == Screen::kPause) {
      ClickAt(512, 486, While(Screen::kPause));
      retry = Clock::now() + seconds(4);
      return;
    }
    MoveBy(-3000, -3000);
    MoveBy(40, 700);
    Xdotool({"click", "1"});
  }));

  // Esc leaves from the main menu; more Esc and clicks through the last
  // fade change nothing: the game ends cleanly and writes its settings.
  Key("Escape");
  const auto until = Clock::now() + seconds(30);
  while (m_Game.Running() && Clock::now() < until) {
    Xdotool({"click", "1"});
    Key("Escape");
    Pause(100);
  }
  EXPECT_EQ(m_Game.WaitExit(seconds(1)), 0);
  const std::string settings = testutil::ReadFile("Halvo.cfg");
  EXPECT_NE(settings.find("MusicVolume "), std::string::npos) << "settings not written:\n" << settings;
  EXPECT_NE(settings.find("SoundVolume 0.50\n"), std::string::npos) << settings;
}

// Full screen on a display that cannot switch to 1024 x 768 (this Xvfb
// screen has the one mode 1280 x 1024): the window covers the screen, and
// the picture, scaled by 1.25 to 1280 x 960, lies between black bars of 32
// rows at the top and the bottom.
class GameFullScreen : public GameCourse {
 protected:
  GameFullScreen() {
    m_Screen = "1280x1024x24";
    m_Settings += "FullScreen 1\n";
    m_Picture = {0, 32, 1280, 960};
  }

  // Where a point or an area of the 1024 x 768 picture is on the screen.
  int ScreenX(int x) const { return m_Picture.x + x * m_Picture.w / 1024; }
  int ScreenY(int y) const { return m_Picture.y + y * m_Picture.h / 768; }
  Rect OnScreen(Rect r) const {
    return {ScreenX(r.x), ScreenY(r.y), ScreenX(r.x + r.w) - ScreenX(r.x), ScreenY(r.y + r.h) - ScreenY(r.y)};
  }
};

// The box around the pixels of a colour class; empty when there are none.
Rect Box(const Image& image, bool (*test)(const uint8_t*)) {
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (test(&image.rgb[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + x) * 3])) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  return x1 < 0 ? Rect{0, 0, 0, 0} : Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::string Text(Rect r) {
  return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y);
}

TEST_F(GameFullScreen, IntroIsWholeAndCentredAndTheMenuAnswersClicksWhereItsButtonsAreDrawn) {
  const Rect bars[2] = {{0, 0, 1280, 32}, {0, 992, 1280, 32}};
  // The picture's outermost rows and columns, where only its star field is.
  const Rect edges[4] = {{0, 32, 1280, 8}, {0, 984, 1280, 8}, {0, 32, 8, 960}, {1272, 32, 8, 960}};
  auto barsDark = [&](const Image& screen) {
    for (const Rect& bar : bars)
      if (screen.LitShare(bar, 4) > 0.0) return false;
    return true;
  };

  // The first intro picture fills the scaled area to all its edges, between
  // black bars.
  Waited first = WaitForPicture(
      m_Game,
      [&](const Image& screen) {
        if (screen.LitShare(m_Picture, 12) < 0.05) return false;
        for (const Rect& edge : edges)
          if (screen.LitShare(edge, 4) < 0.002) return false;
        return true;
      },
      seconds(40));
  m_Last = first.image;
  ASSERT_TRUE(first.ok) << "no intro picture reached the edges of the screen's 1280 x 960 middle";
  EXPECT_TRUE(barsDark(first.image)) << "the bars above and below the picture are not black";

  // The game's title picture: its title is whole, centred, and where the
  // 1024 x 768 picture has it (x 69 to 954, y 500 to 576), scaled by 1.25.
  const Rect title{69, 500, 886, 77};
  Rect seen{0, 0, 0, 0};
  Waited titled = WaitForPicture(
      m_Game,
      [&](const Image& screen) {
        seen = Box(screen, Warm);
        const Rect want = OnScreen(title);
        return std::abs(seen.x - want.x) <= 4 && std::abs(seen.y - want.y) <= 4 &&
               std::abs(seen.x + seen.w - want.x - want.w) <= 4 && std::abs(seen.y + seen.h - want.y - want.h) <= 4;
      },
      seconds(40));
  m_Last = titled.image;
  ASSERT_TRUE(titled.ok) << "the title showed at " << Text(seen) << ", not at " << Text(OnScreen(title));
  EXPECT_TRUE(barsDark(titled.image)) << "the bars above and below the picture are not black";
  EXPECT_LE(std::abs(seen.x + seen.x + seen.w - 1280), 4) << "the title is not centred: " << Text(seen);

  // Keys skip the rest of the intro.
  ASSERT_TRUE(WaitScreen({Screen::kMainMenu}, seconds(40), [&] { Key("space"); }));
  const Image menu = Screenshot();
  EXPECT_TRUE(barsDark(menu));

  // "New game" (384, 260, 256 x 44 in the layout) is drawn at its scaled
  // place on the screen. The game's cursor, moved there, is drawn on it, and
  // a click there opens the difficulty screen.
  const Rect button = OnScreen({384, 260, 256, 44});
  EXPECT_GT(menu.LitShare(button), 0.5) << "no button at " << Text(button);
  ASSERT_EQ(PointAt(512, 283), Walk::kArrived) << "the cursor was not seen arriving";
  const Rect tip{ScreenX(512) + 1, ScreenY(283) + 1, 14, 18};
  EXPECT_GT(Changed(menu, Screenshot(), tip, 30), 0.1) << "the cursor is not drawn at " << Text(tip);
  ASSERT_TRUE(ClickTo(512, 283, Screen::kMainMenu, {Screen::kDifficulty}));
  EXPECT_TRUE(barsDark(Screenshot()));
}

}  // namespace
