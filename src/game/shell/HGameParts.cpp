// The one place where the game's real parts are wired into the shell.
#include "game/shell/HFactories.h"

void RegisterGameParts() {}
