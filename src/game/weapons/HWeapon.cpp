/*
 * Base of the ship's guns. It deletes the objects a gun puts in m_Owned, and its Update runs the
 * shot clock, the trigger and those objects.
 */
#include "game/weapons/HWeapon.h"

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"

CHWeapon::CHWeapon() : CHObject() {}

CHWeapon::~CHWeapon() {
  for (CHObject* object : m_Owned) delete object;
  m_Owned.clear();
}

HRESULT CHWeapon::Update(float dt) {
  // While paused or with controls off, no "fire" key is read, so the trigger keeps its last state.
  const bool paused = g_GameSpeed == 0.0f;
  m_SinceShot += dt;

  const CHCommandList* keys = g_CommandManager ? g_CommandManager->GetMailbox("keyboard") : nullptr;
  if (keys && g_ControlEnabled && !paused) {
    // Every reader sees the whole mailbox; the last "fire" of the frame decides.
    for (const CHCommand& c : *keys) {
      if (c.command != "fire") continue;
      if (c.argument == "1") m_Trigger = true;
      else if (c.argument == "0") m_Trigger = false;
    }
  }

  HRESULT result = S_OK;
  for (CHObject* object : m_Owned) {
    result = object->Update(dt);
    if (FAILED(result)) return HREPORT("HWeapon", result);
  }
  return result;
}
