/*
 * Drops, shows and hands out a level's bonuses. Load builds one carrier model per kind in kModels;
 * the mission then fills the weighted table through AddTableEntry and sets the chance. Each Update
 * reads "new" requests from the "bonus" mailbox and rolls whether a bonus drops and which one. It
 * then ages and spins each carrier, marks it on the heads-up display, and collects it when a
 * player shot hits it. A collected bonus posts its commands and leaves an effect record that
 * UpdateEffects counts down. While the time bonuses run, they change game speed, blur and screen
 * colour. m_CoolDown, reset by every hit, spaces collections apart.
 */
#include "game/mission/HBonuses.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HSceneObject.h"
#include "game/enemies/HEnemy.h"
#include "game/hud/HScreenRect.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

namespace {

constexpr int kBonusStat = 16;
// Words of g_WeaponState.
constexpr int kShieldClass = 2;
constexpr int kRocket1Level = 6;
constexpr int kRocket2Level = 7;
constexpr int kLaserLevel = 8;
constexpr int kBeamLevel = 9;
constexpr int kPlasmaLevel = 10;
constexpr int kLightningLevel = 11;
constexpr int kMaxAttempts = 20;

// Scales HRand() by 1/32767; ChooseEntry and Drop compare the result with weights and with
// m_Chance.
float RandomFraction() { return static_cast<float>(HRand()) * (1.0f / 32767.0f); }

// The models in load order, each with its type.
constexpr struct {
  const char* file;
  int32_t type;
} kModels[] = {
    {"bonus_tu.adf", HBONUS_TIMEDOWN},  {"bonus_lg.adf", HBONUS_LASER1},     {"bonus_bg.adf", HBONUS_LASER2},
    {"bonus_r.adf", HBONUS_ROCKET1},    {"bonus_cr.adf", HBONUS_ROCKET2},    {"bonus_pg.adf", HBONUS_PLASMA},
    {"bonus_l.adf", HBONUS_LIGHTNING},  {"bonus_lu.adf", HBONUS_LIFEUP},     {"bonus_su.adf", HBONUS_FORCEUP},
    {"bonus_ru.adf", HBONUS_ROCKET1UP}, {"bonus_cru.adf", HBONUS_ROCKET2UP},
};

// These are string-table keys indexed by bonus type. LabelKey returns "" outside the range, and
// Marker shows no label for an empty key.
constexpr const char* kLabels[HBONUS_TYPES] = {
    "timedown", "timeup", "repair",   "field1",    "field2",  "field3", "laser1", "laser2", "rocket1", "rocket2",
    "rate",     "lifeup", "lifedown", "targeting", "forceup", "",       "",       "",       ""};

}  // namespace

// Each part of the shared model is cloned into the carrier, so carriers can be scaled, moved and
// deleted without touching the model.
CHBonusCarrierObject::CHBonusCarrierObject(const CHGameObject& model) : CHEnemy("bonus", HENEMY_BONUS) {
  for (const auto& part : model.GetParts()) AdoptPartClone(model, part.first, part.first);
  UpdateBounds();
}

CHBonuses::CHBonuses() : CHObject("bonuses") {}

// Carriers, models and effect records go with the object; a time effect that
// is still running applies nothing further.
CHBonuses::~CHBonuses() = default;

// Returns "" for any type outside 0..HBONUS_TYPES-1 instead of reading past kLabels.
const char* CHBonuses::LabelKey(int32_t type) { return type >= 0 && type < HBONUS_TYPES ? kLabels[type] : ""; }

const char* CHBonuses::ModelFile(int32_t type) {
  // The first kModels entry of the type wins; a type with no model gives nullptr.
  for (const auto& m : kModels)
    if (m.type == type) return m.file;
  return nullptr;
}

// On the first model that fails, Load reports and returns, and the later models stay unloaded.
// m_CoolDown starts at zero, so a hit must wait kCoolDown after loading.
HRESULT CHBonuses::Load() {
  m_CoolDown = 0.0f;
  CHLoader loader;
  for (const auto& m : kModels) {
    CHGameObject* model = nullptr;
    const HRESULT hr = loader.LoadDefinition(m.file, &model, true);
    if (FAILED(hr) || !model) {
      delete model;
      return HREPORT("HBonuses", FAILED(hr) ? hr : E_FAIL);
    }
    m_Models[static_cast<size_t>(m.type)].reset(model);
  }
  return S_OK;
}

// The four lists stay the same length and share indices. m_Taken starts at 0 and is raised by
// Collect.
void CHBonuses::AddTableEntry(int32_t type, float weight, int32_t limit) {
  m_Types.push_back(type);
  m_Weights.push_back(weight);
  m_Limits.push_back(limit);
  m_Taken.push_back(0);
}

HRESULT CHBonuses::Update(float dt) {
  // The cooldown runs on g_FrameDelta, not on the capped dt, so it keeps counting while the
  // mission's dt is 0.
  m_CoolDown += g_FrameDelta;

  if (const CHCommandList* requests = g_CommandManager->GetMailbox("bonus")) {
    // Drops append carriers only, never commands: the list stays as it is.
    for (const CHCommand& request : *requests)
      if (request.command == "new") Drop(request.argument);
  }

  // After an erase, i is not advanced, so the carrier that moved into slot i is checked in the
  // same pass.
  for (size_t i = 0; i < m_Carriers.size();) {
    CHBonusCarrier& c = m_Carriers[i];
    // A carrier past kLifetime leaves with a "fighter" effect at its position and is never
    // collected.
    if (c.age > kLifetime) {
      const D3DXVECTOR3& p = c.carrier->GetPosition();
      char text[256];
      std::snprintf(text, sizeof(text), "%f,%f,%f,%f,%f,%f", p.x, p.y, p.z, 0.0f, 0.0f, 0.0f);
      g_CommandManager->Post("set_vfx", "fighter", text, 1);
      m_Carriers.erase(m_Carriers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // A hit counts only after the carrier is kCollectAge old and kCoolDown has passed since the
    // last hit on any carrier.
    if (c.age > kCollectAge && m_CoolDown >= kCoolDown && TestCarrierHit(c)) {
      Collect(c);
      m_Carriers.erase(m_Carriers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // Age stops while the game is paused, but the carrier still spins by dt and is still marked.
    if (!g_GamePaused) c.age += g_FrameDelta;
    c.carrier->SetRoll(c.carrier->GetRoll() + dt);
    (void)c.carrier->Update(dt);
    Marker(c);
    ++i;
  }

  UpdateEffects();
  return S_OK;
}

// One roll r is laid along the running sum of the weights. For example, with weights 0.5 and 0.3,
// r = 0.6 picks entry 1, since 0.5 ≤ 0.6 < 0.8. A roll past the sum, or onto an entry whose taken
// count has reached its limit, is retried up to 20 times. The loop stops early once every entry is
// spent, and returns -1 when nothing was picked.
int CHBonuses::ChooseEntry() const {
  if (m_Types.empty()) return -1;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const float r = RandomFraction();
    float s = 0.0f;
    size_t exhausted = 0;
    for (size_t i = 0; i < m_Types.size(); ++i) {
      const bool spent = m_Taken[i] >= m_Limits[i];
      if (spent) ++exhausted;
      if (s <= r && r < s + m_Weights[i] && !spent) return static_cast<int>(i);
      s += m_Weights[i];
    }
    if (exhausted == m_Types.size()) break;
  }
  return -1;
}

// A drop is skipped when the upgrade it would give is already at level 4 or more, or when the
// shield word already holds 2; any other type always drops.
bool CHBonuses::Cancelled(int32_t type) const {
  switch (type) {
    case HBONUS_LASER1:
      return g_WeaponState[kLaserLevel] >= 4;
    case HBONUS_LASER2:
      return g_WeaponState[kBeamLevel] >= 4;
    case HBONUS_ROCKET1:
      return g_WeaponState[kRocket1Level] >= 4;
    case HBONUS_ROCKET2:
      return g_WeaponState[kRocket2Level] >= 4;
    case HBONUS_FORCEUP:
      return g_WeaponState[kShieldClass] == 2;
    case HBONUS_PLASMA:
      return g_WeaponState[kPlasmaLevel] >= 4;
    case HBONUS_LIGHTNING:
      return g_WeaponState[kLightningLevel] >= 4;
    default:
      return false;
  }
}

// The checks run in this order: the chance roll, which drops only when the fraction is at most
// m_Chance; a point at least 20 units from the origin (squared length 400) and inside the sector;
// a table entry; the cancel check; and a model. The argument's first three comma fields give the
// position, and missing fields count as 0.
void CHBonuses::Drop(const std::string& argument) {
  if (RandomFraction() > m_Chance) return;
  std::vector<std::string> fields;
  SplitString(argument, fields);
  float v[3] = {0.0f, 0.0f, 0.0f};
  for (size_t i = 0; i < 3 && i < fields.size(); ++i) v[i] = static_cast<float>(std::atof(fields[i].c_str()));
  const D3DXVECTOR3 p(v[0], v[1], v[2]);
  if (D3DXVec3LengthSq(&p) < 400.0f) return;
  if (!IsInsideSector(&p, nullptr, nullptr)) return;
  const int entry = ChooseEntry();
  if (entry < 0) return;
  const int32_t type = m_Types[static_cast<size_t>(entry)];
  if (Cancelled(type)) return;
  const CHGameObject* model = type >= 0 && type < HBONUS_TYPES ? m_Models[static_cast<size_t>(type)].get() : nullptr;
  if (!model) {
    HLog("bonuses: no carrier model for bonus type %d; the drop is skipped\n", type);
    return;
  }
  auto carrier = std::make_unique<CHBonusCarrierObject>(*model);
  // The scale is set and the matrix rebuilt before the carrier is shown and placed.
  carrier->m_Scale = D3DXVECTOR3(0.2f, 0.2f, 0.2f);
  carrier->m_Dirty = true;
  carrier->UpdateMatrix();
  carrier->SetVisible(true);
  carrier->m_Active = true;
  carrier->SetPosition(p);
  m_Carriers.push_back(CHBonusCarrier{std::move(carrier), 0.0f, type});
}

// Each player shot is a ray from its head, reaching at most shot.reach, tested against every
// visible colliding part. The first hit resets the cooldown, answers on the shot's own
// "fighter_hit" channel with the hit point, awards score 5 and counts the stat, and the caller
// then collects the carrier.
bool CHBonuses::TestCarrierHit(CHBonusCarrier& c) {
  CHBonusCarrierObject* object = c.carrier.get();
  for (const CHPlayerShot& shot : g_CommandManager->GetPlayerShots()) {
    if (!object->m_Active) break;
    const D3DXVECTOR4 origin(shot.head.x, shot.head.y, shot.head.z, 1.0f);
    const D3DXVECTOR4 direction = ShotRayDirection(shot.direction);
    for (const auto& entry : object->GetParts()) {
      CHSceneObject* part = entry.second;
      if (!part->m_Collision || !part->m_Visible) continue;
      D3DXVECTOR4 hit;
      float distance = shot.reach;
      D3DXPLANE plane;
      if (!part->RayHit(&origin, &direction, &hit, &distance, &plane)) continue;
      m_CoolDown = 0.0f;
      char text[192];
      std::snprintf(text, sizeof(text), "%f,%f,%f", hit.x, hit.y, hit.z);
      g_CommandManager->Post("fighter_hit" + std::to_string(shot.replyChannel), shot.tag, text, 1);
      g_CommandManager->Post("game_interface", "score", "5", 0);
      ++g_LevelStats[kBonusStat];
      return true;
    }
  }
  return false;
}

void CHBonuses::Collect(const CHBonusCarrier& c) {
  // Only the first table entry with this type counts the pick-up toward its limit.
  for (size_t i = 0; i < m_Types.size(); ++i)
    if (m_Types[i] == c.type) {
      ++m_Taken[i];
      break;
    }
  PostPickUp(c.type);
  const D3DXVECTOR3& p = c.carrier->GetPosition();
  char text[256];
  std::snprintf(text, sizeof(text), "1,%f,%f,%f,0,0,0,1,1", p.x, p.y, p.z);
  g_CommandManager->Post("f_exp", "pos", text, 0);
  // The effect record is kept for every type, though UpdateEffects acts only on the two time
  // bonuses.
  m_Effects.push_back(CHBonusEffect{kEffectSeconds, c.type});
}

// Each type is routed to up to two mailboxes: "bonus_active" for the ship, "weapon_upgrade" for
// weapons, and "game_interface" for the display. Life changes reach the display as "enemy_hit"
// with the opposite sign: -20 for lifeup, 20 for lifedown.
void CHBonuses::PostPickUp(int32_t type) {
  auto ship = [](const char* command, const char* argument) {
    g_CommandManager->Post("bonus_active", command, argument, 1);
  };
  auto weapons = [](const char* command) { g_CommandManager->Post("weapon_upgrade", command, "", 1); };
  auto hud = [](const char* command, const char* argument) {
    g_CommandManager->Post("game_interface", command, argument, 0);
  };
  switch (type) {
    case HBONUS_TIMEDOWN:
      hud("small_message", "time_dec");
      break;
    case HBONUS_TIMEUP:
      hud("small_message", "4");
      break;
    case HBONUS_REPAIR:
      ship("repair", "");
      break;
    case HBONUS_FIELD1:
      ship("field", "0");
      break;
    case HBONUS_FIELD2:
      ship("field", "1");
      break;
    case HBONUS_FIELD3:
      ship("field", "2");
      break;
    case HBONUS_LASER1:
      weapons("laser1");
      hud("small_message", "laser_upgr");
      break;
    case HBONUS_LASER2:
      weapons("laser2");
      hud("small_message", "beam_upgr");
      break;
    case HBONUS_ROCKET1:
      weapons("rocket1");
      hud("small_message", "rocket1_upgr");
      break;
    case HBONUS_ROCKET2:
      weapons("rocket2");
      hud("small_message", "rocket2_upgr");
      break;
    case HBONUS_RATE:
      weapons("rate");
      break;
    case HBONUS_LIFEUP:
      ship("lifeup", "");
      hud("enemy_hit", "-20");
      hud("small_message", "life_up");
      break;
    case HBONUS_LIFEDOWN:
      ship("lifedown", "");
      hud("enemy_hit", "20");
      break;
    case HBONUS_TARGETING:
      weapons("targeting");
      break;
    case HBONUS_FORCEUP:
      ship("forceup", "");
      hud("small_message", "shield_upgr");
      break;
    case HBONUS_PLASMA:
      weapons("plasma");
      hud("small_message", "plasma_upgr");
      break;
    case HBONUS_LIGHTNING:
      weapons("lightning");
      hud("small_message", "lightning_upgr");
      break;
    case HBONUS_ROCKET1UP:
      weapons("rocket1up");
      hud("small_message", "rocket1_ammo");
      break;
    case HBONUS_ROCKET2UP:
      weapons("rocket2up");
      hud("small_message", "rocket2_ammo");
      break;
    default:
      break;
  }
}

// Nothing is marked without graphics or beyond g_TargetRange. The sign of s tells whether the
// carrier lies in front of the camera.
void CHBonuses::Marker(const CHBonusCarrier& c) const {
  if (!g_Graphics) return;
  const D3DXVECTOR3& p = c.carrier->GetPosition();
  const float d = D3DXVec3Length(&p);
  if (d > g_TargetRange) return;
  D3DXVECTOR3 unit;
  D3DXVec3Normalize(&unit, &p);
  const float s = D3DXVec3Dot(&unit, g_Graphics->GetCameraTarget());
  const D3DXVECTOR2 screen = ScreenPoint(p);
  const float width = static_cast<float>(g_Settings.ScreenWidth);
  const float height = static_cast<float>(g_Settings.ScreenHeight);
  char text[512];
  // A carrier behind the camera or off the screen gets only an edge arrow, "b_i", with its screen
  // point and 0 when behind or 1 when in front.
  if (!(s >= 0.0f && screen.x >= 0.0f && screen.x < width && screen.y >= 0.0f && screen.y < height)) {
    std::snprintf(text, sizeof(text), s < 0.0f ? "%f,%f,0" : "%f,%f,1", screen.x, screen.y);
    g_CommandManager->Post("game_interface", "b_i", text, 0);
    return;
  }
  // The on-screen marker is the centred half-size of the carrier's projected bounds, rounded by
  // Pixel, and it carries the string-table label when one is found.
  const CHScreenRect mark = MarkerRect(ProjectedExtent(c.carrier->GetBounds()));
  std::string label;
  const std::string key = LabelKey(c.type);
  if (!key.empty())
    if (auto found = g_StringTable.find(key); found != g_StringTable.end()) label = found->second;
  char info[256];
  std::snprintf(info, sizeof(info), "%s,0,0,-1,%d,%d,%d,%d", label.c_str(), Pixel(mark.left), Pixel(mark.top),
                Pixel(mark.right), Pixel(mark.bottom));
  std::snprintf(text, sizeof(text), "%f,%f,%f,%f,%s", screen.x, screen.y, screen.x, screen.y, info);
  g_CommandManager->Post("game_interface", "target_fighter3", text, 0);

  // If any aiming ray in "fighter_target2" hits the carrier, the same text is posted again as
  // "target_fighter2", once only.
  const CHCommandList* rays = g_CommandManager->GetMailbox("fighter_target2");
  if (!rays) return;
  for (const CHCommand& ray : *rays) {
    std::vector<std::string> f;
    SplitString(ray.command, f);
    if (f.size() < 7) continue;
    float v[7];
    for (size_t i = 0; i < 7; ++i) v[i] = static_cast<float>(std::atof(f[i].c_str()));
    const D3DXVECTOR4 origin(v[0], v[1], v[2], 1.0f);
    const D3DXVECTOR4 direction(v[3], v[4], v[5], 1.0f);
    D3DXVECTOR4 hit;
    float distance = v[6];
    CHSceneObject* part = nullptr;
    D3DXPLANE plane;
    if (c.carrier->RayHit(origin, direction, &hit, &distance, &part, &plane, false)) {
      g_CommandManager->Post("game_interface", "target_fighter2", text, 0);
      return;
    }
  }
}

// Expiry is checked before the countdown, so a record lasts one more update after reaching zero.
// On expiry a time bonus clears the blur and, unless the game is paused, restores speed 1.
void CHBonuses::UpdateEffects() {
  for (size_t i = 0; i < m_Effects.size();) {
    CHBonusEffect& e = m_Effects[i];
    const bool timeEffect = e.type == HBONUS_TIMEDOWN || e.type == HBONUS_TIMEUP;
    if (e.timeLeft <= 0.0f) {
      if (timeEffect) {
        g_Settings.MotionBlur = 0.0f;
        if (!g_GamePaused) g_GameSpeed = 1.0f;
      }
      m_Effects.erase(m_Effects.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!g_GamePaused) e.timeLeft -= g_FrameDelta;
    const float t = e.timeLeft;
    constexpr float kRampIn = 8.571428f, kRampOut = 1.4285715f;
    if (e.type == HBONUS_TIMEUP) {
      float f = 1.0f;
      // f rises while t falls from 10, holds at 1, then falls toward 0. For example, t = 9.5 gives
      // f = 0.35, and t = 1 gives f = 0.7. At either bound, 0.7 × (10 − 8.571428) and 0.7 ×
      // 1.4285715 both come to about 1, so there is no jump.
      if (t > kRampIn)
        f = (10.0f - t) * 0.7f;
      else if (t <= kRampOut)
        f = t * 0.7f;
      if (!g_GamePaused) g_GameSpeed = 1.0f + f;
      g_Settings.MotionBlur = f;
      // At f = 1 the green and blue channels drop to 155, tinting the screen red, while the game
      // runs at double speed.
      const float shade = 255.0f - 100.0f * f;
      const uint8_t c = static_cast<uint8_t>(std::clamp(static_cast<int>(shade), 0, 255));
      if (g_Graphics) g_Graphics->SetCompositeColor(255, c, c);
    } else if (e.type == HBONUS_TIMEDOWN) {
      float f = 1.0f;
      if (t > kRampIn)
        f = (10.0f - t) * 0.7f;
      else if (t <= kRampOut)
        f = t * 0.7f;
      // Slow time halves the speed at most (0.5 at f = 1) and leaves blur and colour unchanged.
      if (!g_GamePaused) g_GameSpeed = 1.0f - f * 0.5f;
    }
    ++i;
  }
}
