// The program's entry sequence, independent of the backends the caller
// installed, so tests can run it headless.
#pragma once
#include <string>

// Runs the whole program: the single-instance check, the archive scan, the
// string table, the game's initialisation, the frame loop and the shutdown.
// lockFolder: where the single-instance lock lives (empty: the default).
// Returns the process exit status: 0 normally (also for a second instance),
// non-zero when the game could not start.
int GameMain(const std::string& lockFolder = std::string());
