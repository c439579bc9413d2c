/*
 * Plays one pooled visual effect of a kind fixed at construction, driven by a table with one row
 * per kind. Init loads the flash and, as the kind needs, the sparks, the fire or the rays. Start
 * places and restarts all of them, takes a light and adds the sound event. Update advances the
 * flash clock and lets go of the light when it finishes. IsRunning reports when the pool may reuse
 * the effect. An invalid or failed kind stays unloaded, and Start and Update then do nothing.
 */
#include "game/effects/HVFX.h"

#include "Halvo/core/HCommandManager.h"
#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "platform/HRandom.h"

namespace {

// One row of load and start data per kind. Init reads the files and ray count, and Start reads the
// lengths, speeds, range and sound.
struct KindData {
  const char* name;
  const char* flash;
  const char* other;     // sparks or fire definition, or null
  int rays;
  const char* ray1;      // picked for odd random numbers
  const char* ray2;      // picked for even ones (null: always ray1)
  float rayLength;
  float sparkSpeed;
  float lightRange;
  const char* sound;     // null: none
};

// Rows are indexed directly by HVFXKind, so their order must follow the enum.
constexpr KindData kKinds[HVFX_KINDS] = {
    {"laser", "laser_exp3.adf", "iskry.adf", 0, nullptr, nullptr, 0.0f, 30.0f, 20.0f, "enemy_beam_exp"},
    {"plasma", "laser_exp3_blue.adf", nullptr, 20, "light3_blue.adf", nullptr, 20.0f, 0.0f, 20.0f, "enemy_beam_exp"},
    {"lightning", "laser_exp4_blue.adf", nullptr, 10, "light4_blue.adf", "light4_blue2.adf", 5.0f, 0.0f, 20.0f,
     "enemy_beam_exp"},
    {"rocket", "exp5.adf", "fire6.adf", 0, nullptr, nullptr, 0.0f, 0.0f, 30.0f, "enemy_rocket_exp"},
    {"rocket2", "exp5_blue.adf", "fire6_blue.adf", 0, nullptr, nullptr, 0.0f, 0.0f, 30.0f, "enemy_rocket_exp"},
    {"fighter", "laser_exp4_blue_fighter_appear.adf", nullptr, 10, "light4_blue_fighter_appear.adf",
     "light4_blue2_fighter_appear.adf", 50.0f, 0.0f, 20.0f, "enemy_beam_exp"},
    {"destr", "laser_exp4_blue_fighter_appear.adf", nullptr, 20, "light4_blue_fighter_appear.adf",
     "light4_blue2_fighter_appear.adf", 100.0f, 0.0f, 20.0f, "enemy_beam_exp"},
    {"shield1", "laser_exp3_sh1.adf", nullptr, 20, "light3_sh1.adf", nullptr, 10.0f, 0.0f, 20.0f, "enemy_beam_exp"},
    {"shield2", "laser_exp3_sh2.adf", nullptr, 20, "light3_sh2.adf", nullptr, 10.0f, 0.0f, 20.0f, "enemy_beam_exp"},
    {"shield3", "laser_exp3_sh3.adf", nullptr, 20, "light3_sh3.adf", nullptr, 10.0f, 0.0f, 20.0f, "enemy_beam_exp"},
    {"player", "laser_exp4_blue_player.adf", nullptr, 10, "light4_blue_player.adf", "light4_blue2_player.adf", 5.0f,
     0.0f, 20.0f, "enemy_beam_exp"},
    {"laser2", "laser_exp3_player.adf", "iskry_player.adf", 0, nullptr, nullptr, 0.0f, 30.0f, 20.0f,
     "enemy_beam_exp"},
    {"laser3", "laser_exp3_player_2.adf", "iskry_player_2.adf", 0, nullptr, nullptr, 0.0f, 15.0f, 20.0f, nullptr},
};

// Every public entry checks the kind with this before indexing kKinds.
bool ValidKind(int kind) { return kind >= 0 && kind < HVFX_KINDS; }

}  // namespace

CHVFX::CHVFX(int kind, CHDefinitionCache* definitions) : CHObject(), m_Definitions(definitions), m_Kind(kind) {
  for (D3DXVECTOR3& s : m_RaySpread) s = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

CHVFX::~CHVFX() { Unload(); }

// Clears m_Loaded first, so an Init that fails part way leaves an effect that Start, Update and
// IsRunning all treat as idle.
void CHVFX::Unload() {
  m_Loaded = false;
  delete m_Flash;
  m_Flash = nullptr;
  // Detaches the clock so it never points into the deleted flash.
  m_FlashClock.Attach(nullptr);
  delete m_Fire;
  m_Fire = nullptr;
  m_FireFade = nullptr;
  delete m_Sparks;
  m_Sparks = nullptr;
  m_Emitter = nullptr;
  for (int i = 0; i < kMaxRays; ++i) {
    delete m_Rays[i];
    m_Rays[i] = nullptr;
    m_RayParts[i] = nullptr;
    m_RayFades[i] = nullptr;
  }
  m_RayCount = 0;
}

const char* CHVFX::KindName(int kind) { return ValidKind(kind) ? kKinds[kind].name : ""; }

// A linear search over the table, returning the first exact match.
int CHVFX::KindOf(const std::string& name) {
  for (int k = 0; k < HVFX_KINDS; ++k)
    if (name == kKinds[k].name) return k;
  return -1;
}

bool CHVFX::SparkKind() const { return m_Kind == HVFX_LASER || m_Kind == HVFX_LASER2 || m_Kind == HVFX_LASER3; }
bool CHVFX::RocketKind() const { return m_Kind == HVFX_ROCKET || m_Kind == HVFX_ROCKET2; }

HRESULT CHVFX::LoadDefinition(const std::string& file, CHGameObject** out) {
  return CHDefinitionCache::MakeFrom(m_Definitions, file, out);
}

HRESULT CHVFX::Init() {
  m_Light.Release();
  Unload();
  // An invalid kind returns success but stays unloaded.
  if (!ValidKind(m_Kind)) return S_OK;
  const KindData& k = kKinds[m_Kind];
  // Laser3 gets a tinted light, and every other kind white.
  m_LightColour = m_Kind == HVFX_LASER3 ? D3DXCOLOR(132.0f / 255.0f, 222.0f / 255.0f, 1.0f, 1.0f)
                                        : D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
  HRESULT hr = S_OK;
  if (SparkKind()) {
    if (FAILED(hr = LoadDefinition(k.other, &m_Sparks))) return hr;
    m_Emitter = FindEmitter(m_Sparks, "particles", k.other);
    if (!m_Emitter) return E_FAIL;
    // A freshly loaded emitter is reset and limited to zero so it waits for Start.
    m_Emitter->Reset();
    m_Emitter->SetEmitLimit(0);
    m_Sparks->SetVisible(false);
  }
  if (RocketKind()) {
    if (FAILED(hr = LoadDefinition(k.other, &m_Fire))) return hr;
    m_Fire->SetVisible(false);
    m_FireFade = FindMovingTexture(m_Fire, "surf", k.other);
    if (!m_FireFade) return E_FAIL;
  }
  if (FAILED(hr = LoadDefinition(k.flash, &m_Flash))) return hr;
  m_Flash->SetVisible(false);
  m_FlashClock.Attach(FindFrameAnimation(m_Flash, "sprite0", k.flash));
  if (!m_FlashClock.Attached()) return E_FAIL;
  // Ray count is capped at kMaxRays. For kinds with two files each ray picks one independently, so
  // lightning's ten rays mix both.
  for (int i = 0; i < k.rays && i < kMaxRays; ++i) {
    const char* file = k.ray1;
    if (k.ray2 && HRand() % 2 == 0) file = k.ray2;
    if (FAILED(hr = LoadDefinition(file, &m_Rays[i]))) return hr;
    m_RayParts[i] = dynamic_cast<CHAutoSprite*>(m_Rays[i]->GetPart("autosprite0"));
    m_RayFades[i] = FindMovingTexture(m_Rays[i], "autosprite0", file);
    if (!m_RayParts[i] || !m_RayFades[i]) return E_FAIL;
    // Counts each ray only after it loaded fully, so Start and Update never touch a half-loaded
    // ray.
    m_RayCount = i + 1;
  }
  // Set only after every part loaded. Any failure above returns with the effect unloaded.
  m_Loaded = true;
  return S_OK;
}

void CHVFX::Start(const D3DXVECTOR3& position, const D3DXVECTOR3& direction) {
  if (!ValidKind(m_Kind) || !m_Loaded) return;
  const KindData& k = kKinds[m_Kind];
  if (RocketKind()) {
    m_Fire->SetVisible(true);
    m_Fire->SetPosition(position);
    // The fire restarts at scale 0.1 and grows from there in Update.
    m_Fire->SetScale(0.1f);
  }
  m_Flash->SetVisible(true);
  m_Flash->SetPosition(position);
  if (RocketKind()) {
    m_FireFade->SetFadeMax(255.0f);
    m_FireFade->SetFadeValue(255.0f);
    m_FireFade->StartFade(true, -200.0f);
  }
  m_FlashClock.Restart();
  if (SparkKind()) {
    m_Sparks->SetVisible(true);
    m_Sparks->SetPosition(position);
    // Sparks fly along the direction at the kind's speed (30, or 15 for laser3). The third
    // argument is 10, 15 or 20.
    RestartEmitter(m_Emitter, direction * k.sparkSpeed, 5 * (2 + HRand() % 3));
  }
  for (int i = 0; i < m_RayCount; ++i) {
    // Maps a random value of 0 to -1 and 32767 to 1 on each axis.
    const float x = static_cast<float>(HRand()) * 2.0f / 32767.0f - 1.0f;
    const float y = static_cast<float>(HRand()) * 2.0f / 32767.0f - 1.0f;
    const float z = static_cast<float>(HRand()) * 2.0f / 32767.0f - 1.0f;
    m_RaySpread[i] = D3DXVECTOR3(x, y, z);
    m_RayFades[i]->SetFadeValue(255.0f);
    m_RayFades[i]->StartFade(true, -(955.0f + static_cast<float>(HRand() % 100)));
    // The ray ends at the kind's length times the spread, e.g. up to 20 units per axis for plasma.
    const D3DXVECTOR3 end = position + k.rayLength * m_RaySpread[i];
    m_RayParts[i]->SetPoints(&position, &end);
  }
  // Laser3 has no sound, so it adds no event.
  if (k.sound && g_CommandManager) g_CommandManager->AddSoundEvent(k.sound, position, 1);
  // Rockets take a 30-unit light, every other kind 20.
  m_Light.Take(position, m_LightColour, k.lightRange);
}

HRESULT CHVFX::Update(float dt) {
  if (!ValidKind(m_Kind) || !m_Loaded) return S_OK;
  if (SparkKind()) {
    // The light is let go as soon as the flash finishes.
    if (m_FlashClock.Finished()) {
      m_Flash->SetVisible(false);
      m_Light.Release();
    } else {
      m_FlashClock.Advance(dt);
      m_Flash->Update(dt);
    }
    // Sparks in flight live out their lives after the flash is gone.
    m_Sparks->Update(dt);
    return S_OK;
  }
  if (RocketKind()) {
    // Once the flash finishes, a rocket's fire stops growing and updating.
    if (m_FlashClock.Finished()) return S_OK;
    // Grows 0.5 per second from 0.1, so after one second the scale is 0.6.
    const float s = m_Fire->m_Scale.x + 0.5f * dt;
    m_Fire->m_Scale = D3DXVECTOR3(s, s, s);
    const D3DXVECTOR3 at = m_Fire->GetPosition();
    // The fire's face turns toward the ship at the origin.
    const D3DXVECTOR3 v = SafeNormalize(-at);
    D3DXMATRIX scaling, translation, world;
    D3DXMatrixScaling(&scaling, s, s, s);
    D3DXMatrixTranslation(&translation, at.x, at.y, at.z);
    const D3DXMATRIX rotation = RotationOntoDirection(v);
    // The world matrix is scale, then rotation, then translation, so the fire turns about its own
    // centre.
    D3DXMatrixMultiply(&world, &scaling, &rotation);
    D3DXMatrixMultiply(&world, &world, &translation);
    m_Fire->SetWorldMatrix(world);
    if (m_FireFade->m_Alpha == 0.0f) {
      m_Fire->SetVisible(false);
      m_Light.Release();
    } else if (m_Light.Held()) {
      // Light strength follows the fire's alpha over 64: at 255 the colour is about four times
      // stronger, and at 32 half.
      const float f = m_FireFade->m_Alpha / 64.0f;
      m_Light.Set(at, D3DXCOLOR(m_LightColour.r * f, m_LightColour.g * f, m_LightColour.b * f, 1.0f), 30.0f);
    }
    m_Fire->Update(dt);
    m_FlashClock.Advance(dt);
    m_Flash->Update(dt);
    return S_OK;
  }
  // Ray kinds.
  if (m_FlashClock.Finished()) {
    m_Flash->SetVisible(false);
    m_Light.Release();
    return S_OK;
  }
  m_FlashClock.Advance(dt);
  m_Flash->Update(dt);
  for (int i = 0; i < m_RayCount; ++i) m_Rays[i]->Update(dt);
  return S_OK;
}

bool CHVFX::IsRunning() const {
  if (!ValidKind(m_Kind) || !m_Loaded) return false;
  if (!m_FlashClock.Finished()) return true;
  // Spark kinds stay busy after the flash while particles live, the emitter is unlimited or it
  // still has particles to emit.
  if (SparkKind()) return m_Emitter->m_LiveCount > 0 || m_Emitter->m_Unlimited || m_Emitter->m_EmitCount > 0;
  return false;
}
