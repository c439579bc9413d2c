// The string table: every text shown to the player, by key. Filled once at
// start-up from "Halvo\\Halvo.str" by CHLoader::LoadStringTable.
//
// Keys are case-sensitive. A lookup with the index operator adds a missing key
// with the empty text (the interface loader relies on that: a text box with an
// unknown key shows nothing); find() looks up without adding.
#pragma once
#include <string>
#include <unordered_map>

extern std::unordered_map<std::string, std::string> g_StringTable;
