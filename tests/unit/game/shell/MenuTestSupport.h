// Shared set-up of the menu screen tests: a private working folder holding
// the game's real menu layouts, a command manager of the test's own, a
// string table and game-state globals restored afterwards, and helpers that
// script mouse clicks and read the posted requests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/interface/HWindow.h"
#include "Halvo/render/HGraphics.h"
#include "game/shell/HGameState.h"
#include "game/shell/HMenuScreen.h"
#include "support/NullGraphicsFixture.h"

namespace menutest {

class MenuFixture : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    m_SavedCommands = g_CommandManager;
    g_CommandManager = &m_Commands;
    m_SavedStrings = g_StringTable;
    g_StringTable.clear();
    g_LevelIndex = 0;
    g_CarriedScore = 0;
    g_LevelExists = 1;
    g_Difficulty = 0;
    g_RandomPicture = 7;
    g_LevelsReached = 2;
    for (int32_t& s : g_LevelStats) s = 0;
  }
  void TearDown() override {
    if (g_Graphics) g_Graphics->ClearInterfaceEntries();
    g_StringTable = m_SavedStrings;
    g_CommandManager = m_SavedCommands;
    Fixture::TearDown();
  }

  // Copies a layout of the data set into the working folder.
  static void UseLayout(const std::string& file) {
    testutil::WriteFile("Halvo/interface/1024x768/" + file,
                        testutil::ReadFile(HALVO_SOURCE_DIR "/data/Halvo/interface/1024x768/" + file));
  }
  // Loads a screen from its real layout and shows it.
  template <class Screen>
  void Open(Screen& screen, const std::string& layout) {
    UseLayout(layout);
    ASSERT_EQ(screen.Init(), S_OK);
    ASSERT_FALSE(screen.m_Controls.empty()) << layout;
    screen.SetVisible(true);
  }

  // A left click on an element in this frame, as the element itself posts it.
  void Click(const std::string& element) { m_Commands.Post("window", "mouse_up", element, 0); }
  // Points the mouse at (x, y) for the next update.
  void MoveMouse(int x, int y) { m_Commands.Post("mouse", "move", std::to_string(x) + "," + std::to_string(y), 0); }
  // Runs one frame of a screen: its update, then the ageing of the commands.
  template <class Screen>
  void Frame(Screen& screen, float dt = 0.016f) {
    EXPECT_EQ(screen.Update(dt), S_OK);
    m_Commands.Update();
  }

  // The entries of a mailbox as "command|argument".
  std::vector<std::string> Posted(const std::string& mailbox) const {
    std::vector<std::string> out;
    if (const CHCommandList* box = m_Commands.GetMailbox(mailbox))
      for (const CHCommand& c : *box) out.push_back(c.command + "|" + c.argument);
    return out;
  }

  static std::string Texture(const CHScreen& screen, const std::string& element) {
    CHWindow* w = FindElement(&screen, element);
    return w && !w->m_TextureNames.empty() ? w->m_TextureNames[0] : std::string("<none>");
  }
  static bool Visible(const CHScreen& screen, const std::string& element) {
    CHWindow* w = FindElement(&screen, element);
    return w && w->m_Visible;
  }
  // The text a text box shows ("#" turned into line feeds).
  static std::string Text(const CHScreen& screen, const std::string& element) {
    auto* box = dynamic_cast<CHTextBox*>(FindElement(&screen, element));
    return box ? box->GetText() : std::string("<none>");
  }

  CHCommandManager m_Commands;
  CHCommandManager* m_SavedCommands = nullptr;
  std::unordered_map<std::string, std::string> m_SavedStrings;
};

}  // namespace menutest
