// Shared set-up of the harnesses of the game shell's readers (save files,
// records.dat, the display layout and the menu layouts): the game harnesses'
// set-up (HFuzzGameSetUp), then a 1024 x 768 menu session. Helpers write a
// file the way the game's own writer stores it and run frames of a screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/interface/HScreen.h"
#include "Halvo/interface/HWindow.h"
#include "Halvo/render/HGraphics.h"
#include "fuzz/HFuzzGame.h"
#include "fuzz/HFuzzSupport.h"
#include "game/shell/HFactories.h"
#include "game/shell/HGameState.h"

// The game's settings of a menu session: a fresh settings block at
// 1024 x 768, normal speed, frames of 1/60 s.
inline void HFuzzShellSettings() {
  ResetSettings();
  g_Settings.ScreenWidth = 1024;
  g_Settings.ScreenHeight = 768;
  g_GameSpeed = 1.0f;
  g_FrameDelta = 1.0f / 60.0f;
}

// Runs once per process: the game harnesses' set-up (string table, the
// game's parts, the sound store), then the menu session's settings.
inline void HFuzzShellSetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  HFuzzGameSetUp();
  HFuzzShellSettings();
}

// Writes bytes as a scrambled file of the game's writer (records.dat, save
// files) stores them: the input is the file's content as its reader sees it.
inline void HFuzzWriteScrambled(const std::string& path, const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  CHArchive::Scramble(bytes);
  HFuzzWrite(path, bytes.data(), bytes.size());
}

// One frame of a screen; the renderer's end of frame drops what the screen
// queued for drawing; then the ageing of the commands.
inline void HFuzzFrame(CHScreen* screen) {
  screen->Update(g_FrameDelta * g_GameSpeed);
  g_Graphics->ClearInterfaceEntries();
  if (g_CommandManager) g_CommandManager->Update();
}

// Drops every command still waiting, so one input's posts never reach the next.
inline void HFuzzClearCommands() {
  if (!g_CommandManager) return;
  for (int i = 0; i < 64; ++i) g_CommandManager->Update();
}

// The player's mouse over the screen: for each of the first `limit` controls
// a move to its centre, a press and a release, one frame each.
inline void HFuzzClickControls(CHScreen* screen, size_t limit) {
  std::vector<std::pair<int, int>> points;
  for (size_t i = 0; i < screen->m_Controls.size() && i < limit; ++i) {
    const CHWindow* w = screen->m_Controls[i];
    const float x = w->m_X + w->m_HalfWidth, y = w->m_Y + w->m_HalfHeight;
    // Centres off any sensible screen are clicked at its corner.
    const bool sane = x > -4096.0f && x < 4096.0f && y > -4096.0f && y < 4096.0f;
    points.emplace_back(sane ? static_cast<int>(x) : 0, sane ? static_cast<int>(y) : 0);
  }
  for (const auto& [x, y] : points) {
    const std::string at = std::to_string(x) + "," + std::to_string(y);
    g_CommandManager->Post("mouse", "move", at, 0);
    HFuzzFrame(screen);
    g_CommandManager->Post("mouse", "down", "0," + at, 0);
    HFuzzFrame(screen);
    g_CommandManager->Post("mouse", "up", "0," + at, 0);
    HFuzzFrame(screen);
  }
}
