/*
 * Holds the shared factory and hook tables that RegisterGameParts fills.
 */
#include "game/shell/HFactories.h"

HLevelFactories g_LevelFactories;
std::map<std::string, std::function<CHScreen*()>> g_ScreenFactories;
HScreenHooks g_ScreenHooks;
