#include "Halvo/core/HGlobals.h"

#include "Halvo/audio/HAudio.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/audio/HMusic.h"

void CreateEngineGlobals() {
  // The settings block, the string table and the archive records are plain
  // data with their defaults in place before this runs.
  if (!g_CommandManager) g_CommandManager = new CHCommandManager();
  if (!g_Graphics) g_Graphics = new CHGraphics();
  if (!g_Audio) g_Audio = new CHAudio();
  if (!g_Music2) g_Music2 = new CHMusic();
  if (!g_Music1) g_Music1 = new CHMusic();
}

void DestroyEngineGlobals() {
  // Music before the audio device, the renderer before the command manager.
  delete g_Music1;
  g_Music1 = nullptr;
  delete g_Music2;
  g_Music2 = nullptr;
  delete g_Audio;
  g_Audio = nullptr;
  delete g_Graphics;
  g_Graphics = nullptr;
  delete g_CommandManager;
  g_CommandManager = nullptr;
}
