// A scripted frame harness: the real game application (CHGame) on the null
// backends with the shipped data set, a clock the test moves, scripted
// keyboard and mouse snapshots and commands posted between frames, so a test
// can follow a whole course of the game frame by frame.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/files/HFile.h"
#include "Halvo/files/HLoader.h"
#include "game/shell/HFactories.h"
#include "game/shell/HFade.h"
#include "game/shell/HGame.h"
#include "game/shell/HGameInterface.h"
#include "game/shell/HGameState.h"
#include "platform/HClock.h"
#include "platform/HInputDevice.h"
#include "platform/HWindowSystem.h"
#include "support/TestUtil.h"

namespace shelltest {

namespace fs = std::filesystem;

// The engine's key code of Esc.
constexpr int kKeyEsc = 1;

struct HarnessOptions {
  // Keep the shipped loose logo (the intro then opens with it).
  bool logo = true;
  // The shipped data (archive, music, sounds); without it no layout,
  // picture or text exists.
  bool data = true;
  // The settings file written before the start; empty writes none.
  std::string settings = "ScreenWidth 1024\nScreenHeight 768\nSoundVolume 0.8\n";
  // Called after the data folder is made and before the game starts.
  std::function<void()> prepare;
};

class GameHarness {
 public:
  explicit GameHarness(HarnessOptions options = HarnessOptions()) {
    ResetSettings();
    SetWindowSystem(&m_Windows);
    SetClock(&m_Clock);
    SetInputBackend(&m_Input);
    g_AppActive = 1;
    g_FrameDelta = 0.0f;
    g_GameSpeed = 1.0f;
    g_LevelIndex = 0;
    g_LevelExists = 0;
    g_LevelsReached = 2;
    delete g_CommandManager;
    g_CommandManager = new CHCommandManager();

    // The shipped data set: the archive and the loose files of the run folder.
    const fs::path run = fs::path(HALVO_BUILD_DIR) / "run" / "Halvo";
    fs::create_directories("Halvo/textures");
    if (options.data) {
      fs::create_symlink(run / "halvo.dat", "Halvo/halvo.dat");
      fs::create_directory_symlink(run / "Music", "Halvo/Music");
      fs::create_directory_symlink(run / "Sounds", "Halvo/Sounds");
    } else {
      testutil::WriteFile("Halvo/Halvo.act", "esc;Pause;Esc\nfire;Fire;Space\n");
    }
    if (options.logo) fs::copy_file(run / "textures" / "logo.jpg", "Halvo/textures/logo.jpg");
    if (!options.settings.empty()) testutil::WriteFile("Halvo.cfg", options.settings);
    if (options.prepare) options.prepare();
    CHArchive::Reset();
    CHArchive::Init();
    g_StringTable.clear();
    CHLoader().LoadStringTable();

    m_SavedFactories = g_ScreenFactories;
    m_SavedLevel = g_LevelFactories;
    m_SavedHooks = g_ScreenHooks;
    RegisterGameParts();
  }

  ~GameHarness() {
    m_Game.reset();
    g_ScreenFactories = m_SavedFactories;
    g_LevelFactories = m_SavedLevel;
    g_ScreenHooks = m_SavedHooks;
    CHArchive::Reset();
    SetInputBackend(nullptr);
    SetClock(nullptr);
    SetWindowSystem(nullptr);
    g_AppActive = 1;
    g_GameSpeed = 1.0f;
    ResetSettings();
  }

  // Creates and initialises the game.
  HRESULT Start() {
    m_Game = std::make_unique<CHGame>();
    return m_Game->Init(nullptr, "Torvik Ascent");
  }

  // One frame after dt seconds.
  HRESULT Frame(double dt = 1.0 / 60.0) {
    m_Clock.Advance(dt);
    ++m_Frames;
    return m_Game->Frame();
  }
  // Frames until the predicate holds (checked after each frame); false when
  // it still fails after maxFrames.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 2000, double dt = 1.0 / 60.0) {
    for (int i = 0; i < maxFrames; ++i) {
      if (FAILED(Frame(dt))) return done();
      if (done()) return true;
    }
    return false;
  }
  void Run(int frames, double dt = 1.0 / 60.0) {
    for (int i = 0; i < frames; ++i) Frame(dt);
  }

  // A command for the next frame.
  void Post(const std::string& mailbox, const std::string& command, const std::string& argument = "",
            int frames = 0) {
    g_CommandManager->Post(mailbox, command, argument, frames);
  }
  // Presses and releases a key over two frames.
  void Tap(int key) {
    m_Input.SetKey(key, true);
    Frame();
    m_Input.SetKey(key, false);
    Frame();
  }

  // Runs the intro to its end (state 6) and waits until the fade has cleared.
  bool FinishIntro() {
    return RunUntil([&] {
      if (Manager()->IntroStateValue() != CHGameInterface::kIntroDone) {
        // A key in the skip window of every picture.
        Post("keyboard", "fire", "1");
        return false;
      }
      return !Manager()->Fade()->m_Visible;
    });
  }
  // Waits until no fade runs and the fade screen is hidden.
  bool SettleFade() {
    return RunUntil([&] { return !Manager()->Fade()->IsFading() && !Manager()->Fade()->m_Visible; });
  }

  CHGame& Game() { return *m_Game; }
  CHGameInterface* Manager() { return m_Game->Interface(); }
  CHNullInputBackend& Input() { return m_Input; }
  CHManualClock& Clock() { return m_Clock; }
  int Frames() const { return m_Frames; }

 private:
  testutil::TempDir m_Dir;
  CHNullWindowSystem m_Windows;
  CHManualClock m_Clock;
  CHNullInputBackend m_Input;
  std::unique_ptr<CHGame> m_Game;
  std::map<std::string, std::function<CHScreen*()>> m_SavedFactories;
  HLevelFactories m_SavedLevel;
  HScreenHooks m_SavedHooks;
  int m_Frames = 0;
};

}  // namespace shelltest
