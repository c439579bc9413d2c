// The engine's global objects are created and destroyed here, in one explicit
// order, rather than by static initialisers spread over the source files.
#pragma once

// Builds the global objects in their designed order: the settings defaults,
// the command manager, the renderer, the audio device and the two music
// players. Safe to call again after DestroyEngineGlobals.
void CreateEngineGlobals();
// Destroys them in the reverse order.
void DestroyEngineGlobals();
