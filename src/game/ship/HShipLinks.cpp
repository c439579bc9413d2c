/*
 * The three factory slots, empty until an adapter assigns them.
 */
#include "game/ship/HShipLinks.h"

std::function<CHShipSky*(int)> g_ShipSkyFactory;
std::function<CHShipStars*(const std::string&, bool, float, float)> g_ShipStarsFactory;
std::function<CHShipWeapons*(CHGameObject*)> g_ShipWeaponsFactory;
