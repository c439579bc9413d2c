/*
 * Keeps the installed music system, falling back to a built-in null one while none is set.
 */
#include "platform/HMusicSystem.h"

namespace {
CHNullMusicSystem g_DefaultMusicSystem;
IMusicSystem* g_MusicSystem = nullptr;
}  // namespace

IMusicSystem& MusicSystem() { return g_MusicSystem ? *g_MusicSystem : g_DefaultMusicSystem; }
void SetMusicSystem(IMusicSystem* musicSystem) { g_MusicSystem = musicSystem; }
