// Keeps the game's part factories (screens, level parts, the ship's sky,
// stars and weapons) as they were: saves them on construction and puts them
// back on destruction, so a test or benchmark that registers the game's real
// parts leaves none of them to the next one in the process.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "game/shell/HFactories.h"
#include "game/ship/HShipLinks.h"

namespace testsupport {

class GamePartsScope {
 public:
  GamePartsScope()
      : m_Screens(g_ScreenFactories),
        m_Level(g_LevelFactories),
        m_Sky(g_ShipSkyFactory),
        m_Stars(g_ShipStarsFactory),
        m_Weapons(g_ShipWeaponsFactory) {}
  GamePartsScope(const GamePartsScope&) = delete;
  GamePartsScope& operator=(const GamePartsScope&) = delete;
  ~GamePartsScope() {
    g_ScreenFactories = m_Screens;
    g_LevelFactories = m_Level;
    g_ShipSkyFactory = m_Sky;
    g_ShipStarsFactory = m_Stars;
    g_ShipWeaponsFactory = m_Weapons;
  }

 private:
  std::map<std::string, std::function<CHScreen*()>> m_Screens;
  HLevelFactories m_Level;
  decltype(g_ShipSkyFactory) m_Sky;
  decltype(g_ShipStarsFactory) m_Stars;
  decltype(g_ShipWeaponsFactory) m_Weapons;
};

}  // namespace testsupport
