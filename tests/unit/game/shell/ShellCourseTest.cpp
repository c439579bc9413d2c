// Courses through the game shell, frame by frame, on the real game frame:
// the intro, the menus, a level build, play, the pause and the way back.
#include <gtest/gtest.h>

#include "Halvo/audio/HMusic.h"
#include "Halvo/core/HCamera.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/interface/HWindow.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/render/HTextureManager.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/hud/HGameHud.h"
#include "game/mission/HBonuses.h"
#include "game/shell/HCredits.h"
#include "game/ship/HSpaceCamera.h"
#include "game/shell/HScreenLayout.h"
#include "game/shell/HSplash.h"
#include "platform/null/HNullDevice.h"
#include "unit/game/shell/GameHarness.h"

namespace {

using shelltest::GameHarness;
using shelltest::HarnessOptions;

std::string SplashPicture(CHGameInterface* manager) {
  CHWindow* splash = FindScreenElement(manager->Splash(), "splash");
  return splash && !splash->m_TextureNames.empty() ? splash->m_TextureNames[0] : std::string();
}

// Brings a started game through the intro into the menus and then onto the
// loading screen of level index 0, until the level is built.
void StartLevel(GameHarness& h) {
  ASSERT_TRUE(h.FinishIntro());
  h.Post("change_interface", "loading", "10,20");
  ASSERT_TRUE(h.RunUntil([&] { return h.Game().LevelLoaded(); }));
}

// Then from the loading screen into play.
void StartPlay(GameHarness& h) {
  StartLevel(h);
  h.Frame();
  h.Post("change_game_mode", "start_game");
  ASSERT_TRUE(h.RunUntil([&] { return h.Manager()->Playing(); }));
}

TEST(ShellCourseTest, StartOpensWithTheLogoAndEndsInTheMenuWithSoundBack) {
  GameHarness h;
  ASSERT_EQ(h.Start(), S_OK);
  CHGameInterface* m = h.Manager();
  EXPECT_EQ(m->IntroStateValue(), CHGameInterface::kIntroLogo);
  EXPECT_EQ(SplashPicture(m), "logo.jpg");
  // The menu is beneath the intro from the start, with its music; effects are silent.
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kMainMenu));
  EXPECT_EQ(g_Music2->Current(), CHGameInterface::kMenuTrack);
  EXPECT_EQ(g_Settings.SoundVolume, 0.0f);
  EXPECT_TRUE(m->Fade()->IsFadingOut());

  // Without any input each picture advances 4 s after it is revealed.
  ASSERT_TRUE(h.RunUntil([&] { return m->IntroStateValue() == CHGameInterface::kIntroPublisher; }, 600));
  ASSERT_TRUE(h.RunUntil([&] { return SplashPicture(m) == "publisher.tga"; }, 100));
  ASSERT_TRUE(h.RunUntil([&] { return m->IntroStateValue() == CHGameInterface::kIntroStory; }, 600));
  ASSERT_TRUE(h.RunUntil([&] { return SplashPicture(m) == "story.tga"; }, 100));
  CHTextBox* text = m->Splash()->Text();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->m_Visible);
  // The story types out.
  h.Run(30);
  EXPECT_GT(text->m_Text.size(), 0u);
  EXPECT_LT(text->m_Text.size(), g_StringTable["story"].size());
  ASSERT_TRUE(h.RunUntil([&] { return !m->Splash()->IsTyping(); }, 3000));
  // The prompt blinks 10 s after the text has finished, not before.
  h.Run(9 * 60);
  EXPECT_FALSE(m->Splash()->m_Blinking);
  h.Run(2 * 60);
  EXPECT_TRUE(m->Splash()->m_Blinking);

  h.Post("keyboard", "fire", "1");
  h.Frame();
  EXPECT_EQ(m->IntroStateValue(), CHGameInterface::kIntroLeaving);
  ASSERT_TRUE(h.RunUntil([&] { return m->IntroStateValue() == CHGameInterface::kIntroDone; }, 100));
  EXPECT_FLOAT_EQ(g_Settings.SoundVolume, 0.8f);
  ASSERT_TRUE(h.SettleFade());
  EXPECT_TRUE(m->Screen(CHGameInterface::kMainMenu)->m_Visible);
}

TEST(ShellCourseTest, WithoutTheLooseLogoThePublisherComesFirst) {
  HarnessOptions options;
  options.logo = false;
  GameHarness h(options);
  ASSERT_EQ(h.Start(), S_OK);
  EXPECT_EQ(h.Manager()->IntroStateValue(), CHGameInterface::kIntroPublisher);
  EXPECT_EQ(SplashPicture(h.Manager()), "publisher.tga");
}

TEST(ShellCourseTest, InputSkipsOnlyInTheFirstSecondOfAPicture) {
  struct Case {
    double keyAt;      // seconds after the picture was revealed
    bool skipsAtOnce;  // the picture advances in the frame of the key
  };
  for (const Case& c : {Case{0.5, true}, Case{0.95, true}, Case{1.5, false}, Case{3.5, false}}) {
    SCOPED_TRACE(c.keyAt);
    GameHarness h;
    ASSERT_EQ(h.Start(), S_OK);
    CHGameInterface* m = h.Manager();
    // A key while the first picture fades in is not seen.
    h.Post("keyboard", "fire", "1");
    h.Frame();
    EXPECT_EQ(m->IntroStateValue(), CHGameInterface::kIntroLogo);
    ASSERT_TRUE(h.SettleFade());
    const float revealed = m->IntroTimer();
    h.RunUntil([&] { return m->IntroTimer() - revealed >= c.keyAt - 1.0 / 120.0; });
    h.Post("keyboard", "fire", "1");
    h.Frame();
    EXPECT_EQ(m->IntroStateValue() == CHGameInterface::kIntroPublisher, c.skipsAtOnce);
    if (!c.skipsAtOnce) {
      // It still advances on its own after 4 s.
      EXPECT_TRUE(h.RunUntil([&] { return m->IntroStateValue() == CHGameInterface::kIntroPublisher; }, 300));
    }
  }
}

TEST(ShellCourseTest, ExitGameLeavesThroughTheFadeAndWritesThePlayersVolume) {
  GameHarness h;
  ASSERT_EQ(h.Start(), S_OK);
  ASSERT_TRUE(h.FinishIntro());
  h.Post("change_game_mode", "exit_game");
  HRESULT last = S_OK;
  for (int i = 0; i < 100 && SUCCEEDED(last); ++i) last = h.Frame();
  EXPECT_TRUE(FAILED(last));
  std::string settings = testutil::ReadFile("Halvo.cfg");
  EXPECT_NE(settings.find("SoundVolume 0.80"), std::string::npos) << settings;
}

TEST(ShellCourseTest, NewGameBuildsTheLevelAndPlayBegins) {
  GameHarness h;
  ASSERT_EQ(h.Start(), S_OK);
  CHGameInterface* m = h.Manager();
  ASSERT_TRUE(h.FinishIntro());
  g_LevelIndex = 0;
  h.Post("change_interface", "loading", "10,20");
  h.Frame();
  // The level track starts with the request, before the fade.
  EXPECT_TRUE(g_Music2->Current() == "first_flight.mp3" || g_Music2->Pending() == "first_flight.mp3");
  ASSERT_TRUE(h.RunUntil([&] { return m->CurrentScreen() == m->Screen(CHGameInterface::kLoading); }));
  CHScreen* loading = m->Screen(CHGameInterface::kLoading);
  EXPECT_EQ(g_Settings.SoundVolume, 0.0f);
  EXPECT_EQ(loading->m_MouseX, 10);
  EXPECT_EQ(loading->m_MouseY, 20);
  ASSERT_TRUE(h.RunUntil([&] { return h.Game().LevelLoaded(); }));
  EXPECT_EQ(g_LevelExists, 1);
  EXPECT_NE(h.Game().SpaceCamera(), nullptr);
  EXPECT_NE(h.Game().Mission(), nullptr);
  // The sound-event player, the ship and the mission.
  EXPECT_EQ(h.Game().LoopEntities().size(), 3u);
  // The volume after the build is what it was before it: muted by the loading screen.
  EXPECT_EQ(g_Settings.SoundVolume, 0.0f);

  h.Post("change_game_mode", "start_game");
  ASSERT_TRUE(h.RunUntil([&] { return m->Playing(); }));
  EXPECT_TRUE(m->GameOn());
  EXPECT_TRUE(m->InGame());
  // The start fade's screen switch has an empty name: the display is drawn
  // by its update, its screen stays the current one.
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kHud));
  EXPECT_EQ(g_ControlEnabled, 1);
  EXPECT_FLOAT_EQ(g_Settings.SoundVolume, 0.8f);
}

TEST(ShellCourseTest, GameLoadedReachesTheManagerInTheNextFrame) {
  GameHarness h;
  int waiting = 0;
  g_ScreenHooks.setLoadingWaiting = [&](CHScreen*) { ++waiting; };
  ASSERT_EQ(h.Start(), S_OK);
  ASSERT_TRUE(h.FinishIntro());
  h.Post("change_interface", "loading", "10,20");
  ASSERT_TRUE(h.RunUntil([&] { return h.Game().LevelLoaded(); }));
  // Built after the manager's update of that frame: not seen yet.
  EXPECT_EQ(waiting, 0);
  g_ControlEnabled = 1;
  h.Frame();
  EXPECT_EQ(waiting, 1);
  EXPECT_EQ(g_ControlEnabled, 0);
  EXPECT_EQ(g_FrameDelta, 0.0f);
  h.Frame();
  EXPECT_EQ(waiting, 1);
}

TEST(ShellCourseTest, EscPausesAndResumesAndTwoInOneFrameCancel) {
  GameHarness h;
  ASSERT_EQ(h.Start(), S_OK);
  StartPlay(h);
  CHGameInterface* m = h.Manager();

  h.Tap(shelltest::kKeyEsc);
  EXPECT_FALSE(m->InGame());
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kSure));
  EXPECT_EQ(g_GameSpeed, 0.0f);
  EXPECT_EQ(g_GamePaused, 1);
  EXPECT_EQ(g_ControlEnabled, 0);
  // The pause screen holds the speed at 0 whatever raised it.
  g_GameSpeed = 0.5f;
  h.Frame();
  EXPECT_EQ(g_GameSpeed, 0.0f);

  h.Tap(shelltest::kKeyEsc);
  EXPECT_TRUE(m->InGame());
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kHud));
  EXPECT_EQ(g_GameSpeed, 1.0f);
  EXPECT_EQ(g_GamePaused, 0);
  EXPECT_EQ(g_ControlEnabled, 1);

  h.Post("keyboard", "esc", "0");
  h.Post("keyboard", "esc", "0");
  h.Frame();
  EXPECT_TRUE(m->InGame());
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kHud));
  EXPECT_EQ(g_GameSpeed, 1.0f);
}

TEST(ShellCourseTest, OptionsDuringThePauseOpenAtOnceAndReturnToThePause) {
  GameHarness h;
  ASSERT_EQ(h.Start(), S_OK);
  StartPlay(h);
  CHGameInterface* m = h.Manager();
  h.Tap(shelltest::kKeyEsc);
  ASSERT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kSure));

  h.Post("change_interface", "options", "5,6");
  h.Frame();
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kOptions));
  EXPECT_FALSE(m->Fade()->m_Visible);
  EXPECT_EQ(m->CurrentScreenName(), "sure");

  h.Post("return_interface", "back", "7,8");
  h.Frame();
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kSure));
  EXPECT_FALSE(m->Fade()->m_Visible);
  EXPECT_EQ(m->CurrentScreen()->m_MouseX, 7);
}

TEST(ShellCourseTest, EndingAGameTearsTheLevelDownAndShowsTheMenu) {
  GameHarness h;
  ASSERT_EQ(h.Start(), S_OK);
  StartPlay(h);
  CHGameInterface* m = h.Manager();
  h.Post("change_game_mode", "end_game");
  ASSERT_TRUE(h.RunUntil([&] { return !h.Game().LevelLoaded(); }));
  EXPECT_FALSE(m->GameOn());
  EXPECT_FALSE(m->InGame());
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kMainMenu));
  EXPECT_EQ(h.Game().LoopEntities().size(), 1u);
  EXPECT_EQ(h.Game().ExplosionManager(), nullptr);
  EXPECT_EQ(g_ControlEnabled, 0);
  ASSERT_TRUE(h.SettleFade());
  EXPECT_TRUE(m->Screen(CHGameInterface::kMainMenu)->m_Visible);
}

TEST(ShellCourseTest, TheRepairBonusRestoresTheLifeAndSaysSo) {
  GameHarness h;
  ASSERT_EQ(h.Start(), S_OK);
  StartPlay(h);
  CHGameInterface* m = h.Manager();
  auto* hud = dynamic_cast<CHGameHud*>(m->Screen(CHGameInterface::kHud));
  auto* ship = dynamic_cast<CHSpaceCamera*>(h.Game().SpaceCamera());
  ASSERT_NE(hud, nullptr);
  ASSERT_NE(ship, nullptr);
  h.Post("game_interface", "enemy_hit", "900");
  h.Run(3);
  ASSERT_LT(hud->m_Life, 25.0f);
  ASSERT_GT(hud->m_Life, 0.0f);
  EXPECT_TRUE(ship->m_SmokeOn) << "a damaged ship throws sparks";

  // A repair carrier is collected: its pick-up posts as the bonuses send them.
  CHBonuses::PostPickUp(HBONUS_REPAIR);
  h.Run(3);
  EXPECT_EQ(hud->m_Life, 100.0f);
  CHWindow* bar = FindScreenElement(hud, "player_life");
  ASSERT_NE(bar, nullptr);
  EXPECT_FLOAT_EQ(bar->m_Width, 112.0f) << "the life bar follows";
  auto* message = dynamic_cast<CHTextBox*>(FindScreenElement(hud, "small_message"));
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->m_Visible);
  const std::string text = g_StringTable.count("life_up") ? g_StringTable.at("life_up") : std::string();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(message->GetText().rfind(text, 0), 0u) << message->GetText();
  EXPECT_FALSE(ship->m_SmokeOn) << "the repaired ship stops sparking";
}

TEST(ShellCourseTest, TheRecordTableOpensOnlyWhenAGameHasEnded) {
  // A table whose only row has a negative score: any final score beats it,
  // but the start of the program is no game end.
  HarnessOptions options;
  options.prepare = [] {
    std::vector<uint8_t> file = {2, 0, 0, 0, 3, 0, 0, 0, 'N', 'e', 'g', 0xFB, 0xFF, 0xFF, 0xFF};
    CHArchive::Scramble(file);
    testutil::WriteFile("Halvo/records.dat", std::string(file.begin(), file.end()));
  };
  GameHarness h(options);
  ASSERT_EQ(h.Start(), S_OK);
  CHGameInterface* m = h.Manager();
  auto* credits = dynamic_cast<CHCredits*>(m->Screen(CHGameInterface::kCredits));
  ASSERT_NE(credits, nullptr);
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kMainMenu));
  ASSERT_TRUE(h.FinishIntro());
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kMainMenu));
  ASSERT_EQ(credits->Records().size(), 1u);
  EXPECT_EQ(credits->GetEditRow(), -1);

  // A game that ends with a score above the last row enters the table.
  StartPlay(h);
  h.Post("game_interface", "score", "3");
  h.Frame();
  h.Post("change_game_mode", "end_game");
  ASSERT_TRUE(h.RunUntil([&] { return !h.Game().LevelLoaded(); }));
  EXPECT_EQ(m->CurrentScreen(), credits);
  ASSERT_EQ(credits->Records().size(), 2u);
  EXPECT_EQ(credits->Records()[0].score, 30);
  EXPECT_EQ(credits->GetEditRow(), 0);
}

TEST(ShellCourseTest, BuildAndTeardownResetEveryGlobalALevelSets) {
  GameHarness h;
  ASSERT_EQ(h.Start(), S_OK);
  ASSERT_TRUE(h.FinishIntro());
  auto dirty = [] {
    g_GameSpeed = 0.25f;  // a time bonus was running
    g_Settings.MotionBlur = 0.6f;
    g_Graphics->SetCompositeColor(10, 20, 30);
    g_Graphics->m_ZoomTarget = 400.0f;
    g_LightningTarget = 7;
    g_Enemies.push_back(nullptr);
  };
  auto expectClean = [] {
    EXPECT_EQ(g_GameSpeed, 1.0f);
    EXPECT_EQ(g_Settings.MotionBlur, 0.0f);
    EXPECT_EQ(g_Graphics->m_CompositeColor[0], 255);
    EXPECT_EQ(g_Graphics->m_CompositeColor[1], 255);
    EXPECT_EQ(g_Graphics->m_CompositeColor[2], 255);
    EXPECT_EQ(g_Graphics->m_ZoomTarget, 200.0f);
    EXPECT_EQ(g_Graphics->m_ZoomValue, 200.0f);
    EXPECT_EQ(g_LightningTarget, 0);
    EXPECT_TRUE(g_Enemies.empty());
  };
  for (const char* request : {"in_game2", "in_game"}) {
    SCOPED_TRACE(request);
    dirty();
    h.Post("change_game_mode", request, request == std::string("in_game2") ? "1" : "0");
    h.Frame();
    expectClean();
  }
  EXPECT_FALSE(h.Game().LevelLoaded());
  // A teardown request without a level does nothing.
  g_GameSpeed = 0.5f;
  h.Post("change_game_mode", "in_game", "0");
  h.Frame();
  EXPECT_EQ(g_GameSpeed, 0.5f);
  g_GameSpeed = 1.0f;
}

// Level parts that log their life and their updates.
struct LevelLog {
  std::vector<std::string> events;
};

class FakePart : public CHCamera {
 public:
  FakePart(LevelLog* log, std::string name) : CHCamera(name), m_Log(log), m_Tag(std::move(name)) {
    m_Log->events.push_back("new " + m_Tag);
  }
  ~FakePart() override { m_Log->events.push_back("delete " + m_Tag); }
  HRESULT Init() override {
    m_Log->events.push_back("load " + m_Tag);
    return S_OK;
  }
  HRESULT Update(float) override {
    m_Log->events.push_back(m_Tag);
    if (onUpdate) onUpdate();
    return S_OK;
  }
  std::function<void()> onUpdate;

 private:
  LevelLog* m_Log;
  std::string m_Tag;
};

TEST(ShellCourseTest, ANewLevelReplacesThePreviousOne) {
  LevelLog log;
  GameHarness h;
  g_LevelFactories.spaceCamera = [&] { return new FakePart(&log, "ship"); };
  g_LevelFactories.arcadeMission = [&](int index) { return new FakePart(&log, "mission" + std::to_string(index)); };
  g_LevelFactories.explosionManager = [&] { return new FakePart(&log, "explosions"); };
  g_LevelFactories.vfxManager = [&] { return new FakePart(&log, "vfx"); };
  ASSERT_EQ(h.Start(), S_OK);
  ASSERT_TRUE(h.FinishIntro());
  g_LevelIndex = 3;
  h.Post("change_game_mode", "in_game2", "1");
  h.Post("change_game_mode", "in_game", "0");  // only the first request of a frame is carried out
  h.Frame();
  ASSERT_TRUE(h.Game().LevelLoaded());
  std::vector<std::string> built(log.events.begin(), log.events.end());
  EXPECT_EQ(built, (std::vector<std::string>{"new mission3", "load mission3", "new ship", "load ship", "new explosions",
                                             "load explosions", "new vfx", "load vfx"}));
  log.events.clear();
  g_LevelIndex = 4;
  h.Post("change_game_mode", "in_game2", "1");
  h.Frame();
  // The old ship and mission go before the new ones come; so do the managers.
  std::vector<std::string> order;
  for (const std::string& e : log.events)
    if (e.rfind("new", 0) == 0 || e.rfind("delete", 0) == 0) order.push_back(e);
  EXPECT_EQ(order, (std::vector<std::string>{"delete ship", "delete mission3", "new mission4", "new ship",
                                             "delete explosions", "new explosions", "delete vfx", "new vfx"}));
  ASSERT_EQ(h.Game().LoopEntities().size(), 3u);
  EXPECT_EQ(h.Game().LoopEntities()[1], h.Game().SpaceCamera());
  EXPECT_EQ(h.Game().LoopEntities()[2], h.Game().Mission());
}

TEST(ShellCourseTest, TheFrameRunsItsPartsInOneFixedOrder) {
  LevelLog log;
  GameHarness h;
  std::vector<FakePart*> parts;
  auto make = [&](const std::string& name) {
    auto* part = new FakePart(&log, name);
    parts.push_back(part);
    return part;
  };
  g_LevelFactories.spaceCamera = [&] { return make("ship"); };
  g_LevelFactories.arcadeMission = [&](int) { return make("mission"); };
  g_LevelFactories.explosionManager = [&] { return make("explosions"); };
  g_LevelFactories.vfxManager = [&] { return make("vfx"); };
  // The main menu stands for the screens.
  g_ScreenFactories["main_menu"] = [&] {
    struct Menu : CHLayoutScreen {
      explicit Menu(LevelLog* l) : CHLayoutScreen("main_menu", "main.int"), log(l) {}
      HRESULT Update(float dt) override {
        log->events.push_back("screens");
        return CHLayoutScreen::Update(dt);
      }
      LevelLog* log;
    };
    return static_cast<CHScreen*>(new Menu(&log));
  };
  ASSERT_EQ(h.Start(), S_OK);
  ASSERT_TRUE(h.FinishIntro());
  h.Post("change_game_mode", "in_game2", "1");
  h.Frame();
  ASSERT_EQ(parts.size(), 4u);

  auto* device = static_cast<CHNullDevice*>(g_Graphics->m_pDevice);
  std::vector<int> presentsAtVfx, presentsAtShip;
  bool shipSawKey = false, shipSawProbe = true;
  parts[0]->onUpdate = [&] {
    presentsAtShip.push_back(device->m_Presents);
    const CHCommandList* keys = g_CommandManager->GetMailbox("keyboard");
    shipSawKey = keys && !keys->empty();
    const CHCommandList* probe = g_CommandManager->GetMailbox("probe");
    shipSawProbe = probe && !probe->empty();
  };
  parts[3]->onUpdate = [&] {
    presentsAtVfx.push_back(device->m_Presents);
    g_CommandManager->Post("probe", "seen", "", 0);
  };
  log.events.clear();
  h.Input().SetKey(shelltest::kKeyEsc, true);
  h.Frame();
  EXPECT_EQ(log.events, (std::vector<std::string>{"ship", "mission", "screens", "explosions", "vfx"}));
  // Input comes before the live objects.
  EXPECT_TRUE(shipSawKey);
  h.Input().SetKey(shelltest::kKeyEsc, false);
  h.Frame();
  // The drawing comes after the effect managers, and the commands of a
  // frame age at its end.
  ASSERT_EQ(presentsAtShip.size(), 2u);
  ASSERT_EQ(presentsAtVfx.size(), 2u);
  EXPECT_EQ(presentsAtVfx[0], presentsAtShip[0]);
  EXPECT_EQ(presentsAtShip[1], presentsAtVfx[0] + 1);
  EXPECT_FALSE(shipSawProbe);
}

TEST(ShellCourseTest, EveryLevelIndexHasItsTrackAndTwentyKeepsTheMusic) {
  GameHarness h;
  ASSERT_EQ(h.Start(), S_OK);
  ASSERT_TRUE(h.FinishIntro());
  const char* tracks[] = {"first_flight.mp3", "battle_of_samurai.mp3", "Breakfast_on_the_lunar_glade.mp3",
                          "it_is_difficult_to_think_in_space_suit.mp3", "Revolt_on_the_spaceship.mp3"};
  for (int index = 0; index <= 20; ++index) {
    SCOPED_TRACE(index);
    g_LevelIndex = index;
    g_Music2->Play("marker.mp3", true);
    h.Post("change_interface", "loading", "0,0");
    h.Frame();
    const std::string expected = index < 20 ? tracks[(index % 10) / 2] : "marker.mp3";
    EXPECT_TRUE(g_Music2->Current() == expected || g_Music2->Pending() == expected)
        << g_Music2->Current() << " / " << g_Music2->Pending();
  }
}

TEST(ShellCourseTest, ResultsAndLoadingMuteWithoutLosingThePlayersVolume) {
  GameHarness h;
  ASSERT_EQ(h.Start(), S_OK);
  ASSERT_TRUE(h.FinishIntro());
  CHGameInterface* m = h.Manager();
  ASSERT_FLOAT_EQ(g_Settings.SoundVolume, 0.8f);

  m->ShowScreen("results", "0,0");
  EXPECT_EQ(g_Settings.SoundVolume, 0.0f);
  EXPECT_FLOAT_EQ(m->SavedSoundVolume(), 0.8f);
  // Loading after the results: already muted, the saved volume stays.
  m->ShowScreen("loading", "0,0");
  EXPECT_FLOAT_EQ(m->SavedSoundVolume(), 0.8f);
  // The record table after the last level used to record the muted 0 here.
  m->ShowScreen("credits", "0,0");
  EXPECT_FLOAT_EQ(m->SavedSoundVolume(), 0.8f);
  m->ShowScreen("main_menu", "0,0");
  EXPECT_FLOAT_EQ(g_Settings.SoundVolume, 0.8f);

  // Screens that only record the volume take the player's new setting.
  g_Settings.SoundVolume = 0.3f;
  m->ShowScreen("options", "0,0");
  EXPECT_FLOAT_EQ(m->SavedSoundVolume(), 0.3f);
  EXPECT_FLOAT_EQ(g_Settings.SoundVolume, 0.3f);
}

TEST(ShellCourseTest, ScreensRedrawTheirTexturesAfterTheCacheIsEmptiedByABuild) {
  GameHarness h;
  ASSERT_EQ(h.Start(), S_OK);
  h.Run(3);
  CHTextureManager* textures = g_Graphics->m_pTextureManager;
  CHWindow* fade = FindScreenElement(h.Manager()->Fade(), "fade");
  ASSERT_NE(fade, nullptr);
  ASSERT_TRUE(textures->Find("fade_black.tga").IsSet());
  h.Post("change_game_mode", "in_game2", "1");
  h.Frame();
  // The build emptied the cache after this frame's drawing; the next
  // drawing of the persistent screens loads their textures again.
  EXPECT_FALSE(textures->Find("fade_black.tga").IsSet());
  h.Post("change_game_mode", "in_game", "0");
  h.Frame();
  h.Frame();
  EXPECT_TRUE(textures->Find(SplashPicture(h.Manager())).IsSet());
}

TEST(ShellCourseTest, TheFinalPictureReturnsToTheMenusAndTearsTheLevelDown) {
  GameHarness h;
  ASSERT_EQ(h.Start(), S_OK);
  StartPlay(h);
  CHGameInterface* m = h.Manager();
  g_LevelIndex = 20;
  h.Post("change_interface", "results", "0,0");
  ASSERT_TRUE(h.RunUntil([&] { return m->CurrentScreen() == m->Screen(CHGameInterface::kResults); }));
  h.Post("change_interface", "final", "0,0");
  ASSERT_TRUE(h.RunUntil([&] { return m->IntroStateValue() == CHGameInterface::kIntroFinal; }));
  EXPECT_EQ(SplashPicture(m), "final.tga");
  ASSERT_TRUE(h.SettleFade());
  h.Post("keyboard", "fire", "1");
  h.Frame();
  EXPECT_EQ(m->IntroStateValue(), CHGameInterface::kIntroDone);
  EXPECT_FALSE(h.Game().LevelLoaded());
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kMainMenu));
  EXPECT_FLOAT_EQ(g_Settings.SoundVolume, 0.8f);

  // The next screen switch shows the screen asked for, not the main menu again.
  h.Post("change_interface", "authors", "0,0");
  ASSERT_TRUE(h.RunUntil([&] { return m->CurrentScreen() == m->Screen(CHGameInterface::kAuthors); }));
  h.Run(60);
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kAuthors));
}

TEST(ShellCourseTest, LensFlareOnlyWithItsSettingAndEverySwitchTellsTheShip) {
  for (bool lens : {false, true}) {
    SCOPED_TRACE(lens);
    HarnessOptions options;
    options.settings += lens ? "Lens 1\n" : "Lens 0\n";
    GameHarness h(options);
    ASSERT_EQ(h.Start(), S_OK);
    CHGameInterface* m = h.Manager();
    EXPECT_EQ(m->Screen(CHGameInterface::kLensFlare) != nullptr, lens);
    ASSERT_TRUE(h.FinishIntro());
    h.Frame();
    EXPECT_EQ(g_CommandManager->GetMailbox("space_camera")->size(), 0u);
    m->ShowScreen("authors", "3,4");
    const CHCommandList* ship = g_CommandManager->GetMailbox("space_camera");
    ASSERT_EQ(ship->size(), 1u);
    EXPECT_EQ(ship->front().command, "first_frame");
    EXPECT_EQ(ship->front().frames, 1);
    // A name no screen has switches nothing and tells nobody.
    m->ShowScreen("", "0,0");
    EXPECT_EQ(ship->size(), 1u);
    EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kAuthors));
  }
}

TEST(ShellCourseTest, WithoutLayoutsPicturesAndTextsTheCourseStillRuns) {
  HarnessOptions options;
  options.data = false;
  options.logo = false;
  GameHarness h(options);
  testutil::LogCapture log;
  ASSERT_EQ(h.Start(), S_OK);
  CHGameInterface* m = h.Manager();
  ASSERT_TRUE(h.FinishIntro());
  EXPECT_TRUE(log.Contains("no element \"fade\""));
  EXPECT_TRUE(log.Contains("main.int: layout has no elements"));
  EXPECT_FLOAT_EQ(g_Settings.SoundVolume, 0.8f);

  // An unknown screen: every screen hidden, one line, nothing else.
  h.Post("change_interface", "nowhere", "1,2");
  h.Run(30);
  EXPECT_TRUE(log.Contains("no screen named \"nowhere\""));
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kMainMenu));
  EXPECT_FALSE(m->Screen(CHGameInterface::kMainMenu)->m_Visible);

  // A whole game on empty screens.
  StartPlay(h);
  h.Tap(shelltest::kKeyEsc);
  EXPECT_EQ(m->CurrentScreen(), m->Screen(CHGameInterface::kSure));
  h.Post("change_game_mode", "end_game");
  ASSERT_TRUE(h.RunUntil([&] { return !h.Game().LevelLoaded(); }));
  h.Post("change_game_mode", "exit_game");
  HRESULT last = S_OK;
  for (int i = 0; i < 100 && SUCCEEDED(last); ++i) last = h.Frame();
  EXPECT_TRUE(FAILED(last));
}

}  // namespace
