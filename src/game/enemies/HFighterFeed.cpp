// The fighter's feed of the heads-up display: its target marker with name,
// life, shield and lead point, its answer to the rocket launcher's lock ray,
// its handle when the targeting system locks it, and an edge indicator when
// it is in range but off the screen.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HSceneObject.h"
#include "game/enemies/HFighter.h"
#include "game/hud/HScreenRect.h"
#include "game/shell/HGameState.h"

namespace {

// Index into g_WeaponState for the targeting system's level. TargetFeed counts level 1 as a lock
// only near the screen centre, level 2 as a lock anywhere on the screen, and any other level as no
// lock.
constexpr int kTargetingLevel = 12;

// Integer percent of a value of its maximum; 0 when there is no maximum.
int Percent(float value, float maximum) { return maximum <= 0.0f ? 0 : Pixel(100.0f * value / maximum); }

}  // namespace

void CHFighter::TargetFeed() {
  if (!g_Graphics) return;
  const float w = static_cast<float>(g_Settings.ScreenWidth);
  const float h = static_cast<float>(g_Settings.ScreenHeight);
  const D3DXVECTOR2 centre = ScreenPoint(m_Position);
  const float cx = centre.x, cy = centre.y;
  const D3DXVECTOR3 away = -m_AimVector;
  // The vector from the aim point toward the fighter is tested against the camera target vector. A
  // dot product of exactly zero still counts as in front.
  const bool inFront = D3DXVec3Dot(&away, g_Graphics->GetCameraTarget()) >= 0.0f;
  const bool onScreen = cx >= 0.0f && cx < w && cy >= 0.0f && cy < h;
  // With a g_TargetRange of 100, a fighter farther than 120 from the aim point posts nothing at
  // all this frame.
  const float range = 1.2f * g_TargetRange;
  if (m_AimDistance > range) return;

  char text[512];
  if (!(inFront && onScreen)) {
    // Only types 8, 10 and 11, when closer than 40, set the indicator's last field. The third
    // field is 1 in front and 0 behind.
    const bool near = (m_TypeIndex == 8 || m_TypeIndex == 10 || m_TypeIndex == 11) && m_AimDistance < 40.0f;
    std::snprintf(text, sizeof(text), inFront ? "%f,%f,1,%d" : "%f,%f,0,%d", cx, cy, near ? 1 : 0);
    g_CommandManager->Post("game_interface", "f_i", text, 0);
    return;
  }

  // Marker: half the projected size of the hull's box, centred on it.
  CHScreenRect extent{cx, cy, cx, cy};
  // Without a hull the extent is the centre point itself, so MarkerRect works from a box of zero
  // size.
  if (m_Hull) extent = ProjectedExtent(m_Hull->m_Bounds);
  const CHScreenRect mark = MarkerRect(extent);
  auto name = g_StringTable.find(m_ModelName);
  // A model name missing from the string table gives an empty label, but the numbers still follow
  // it.
  const std::string label = name == g_StringTable.end() ? std::string() : name->second;
  char numbers[128];
  // The fields after the label are the life percent, the shield percent, a constant 1, and then
  // the marker's four edges in whole pixels. A type with no shield shows 0 through Percent.
  std::snprintf(numbers, sizeof(numbers), ",%d,%d,1,%d,%d,%d,%d", Percent(m_Life, m_MaxLife),
                Percent(m_Shield, m_MaxShield), Pixel(mark.left), Pixel(mark.top), Pixel(mark.right),
                Pixel(mark.bottom));
  const std::string info = label + numbers;

  D3DXVECTOR2 lead = centre;
  // The lead point moves the fighter ahead along its flight by its speed times eye distance over
  // g_TargetDistance. For example, speed 15, eye distance 200 and target distance 400 give 7.5
  // units ahead. Outside the range (0, 1000) the lead point is the centre.
  if (g_TargetDistance > 0.0f && g_TargetDistance < 1000.0f) {
    const D3DXVECTOR3 fromEye = *g_Graphics->GetCameraPosition() - m_Position;
    lead = ScreenPoint(m_Position + m_FlightDir * (m_Speed * (D3DXVec3Length(&fromEye) / g_TargetDistance)));
  }
  std::snprintf(text, sizeof(text), "%f,%f,%f,%f,", lead.x, lead.y, cx, cy);
  const std::string marker = text + info;
  g_CommandManager->Post("game_interface", "target_fighter3", marker, 0);

  if (const CHCommandList* rays = g_CommandManager->GetMailbox("fighter_target2")) {
    bool answered = false;
    // Each ray line carries the origin xyz, the direction xyz and a maximum distance, and lines
    // with fewer than seven fields are skipped. The first visible colliding part a ray hits
    // answers once, with the same marker text, and no later ray is tested.
    for (const CHCommand& ray : *rays) {
      if (answered || !m_Active) break;
      std::vector<std::string> f;
      SplitString(ray.command, f);
      if (f.size() < 7) continue;
      float v[7];
      for (int i = 0; i < 7; ++i) v[i] = static_cast<float>(std::atof(f[static_cast<size_t>(i)].c_str()));
      const D3DXVECTOR4 origin(v[0], v[1], v[2], 1.0f);
      const D3DXVECTOR4 direction(v[3], v[4], v[5], 1.0f);
      for (const auto& entry : GetParts()) {
        CHSceneObject* part = entry.second;
        if (!part->m_Collision || !part->m_Visible) continue;
        D3DXVECTOR4 hit;
        float distance = v[6];
        D3DXPLANE plane;
        if (!part->RayHit(&origin, &direction, &hit, &distance, &plane)) continue;
        g_CommandManager->Post("game_interface", "target_fighter2", marker, 1);
        answered = true;
        break;
      }
    }
  }

  const CHCommandList* targeting = g_CommandManager->GetMailbox("fighter_targeting");
  if (!targeting || targeting->empty()) return;
  const int level = g_WeaponState[kTargetingLevel];
  const float hw = static_cast<float>(g_Settings.ScreenWidth / 2);
  const float hh = static_cast<float>(g_Settings.ScreenHeight / 2);
  // Level 1 locks only inside a 200-pixel square around the screen centre. Level 2 locks wherever
  // the fighter is drawn.
  const bool locked =
      (level == 1 && cx >= hw - 100.0f && cx < hw + 100.0f && cy >= hh - 100.0f && cy < hh + 100.0f) || level == 2;
  if (locked) g_CommandManager->Post("game_interface", "target_info", std::to_string(Handle()), 0);
}
