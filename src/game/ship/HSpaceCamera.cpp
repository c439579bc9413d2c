/*
 * Drives the player's ship as a camera. Load resets the level counters, reads the weapon state and
 * builds the sky, ship model, shield bubbles, force fields, star field and weapon system. Update
 * then runs each part in a fixed order with the frame delta, which is zeroed while g_GameSpeed is
 * 0, and reads the "space_camera", "joystick", "keyboard" and "bonus_active" mailboxes. Steering
 * sets pitch and yaw, the model trails them, and the renderer gets a shaken view. Shields drain
 * energy, and enemy contacts and shots are tested against shield and hull, with the results posted
 * to the interface and effect mailboxes.
 */
#include "game/ship/HSpaceCamera.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/input/HInput.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HEnemy.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"
#include "game/ship/HShipLinks.h"
#include "game/ship/HWeaponState.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

// The 24 gun mount names on the hull. Load hides each mount and logs any name the hull lacks.
const char* const g_ShipMountNames[HSHIP_MOUNT_COUNT] = {
    "pl_l",  "pl_r",  "bl_l",  "bl_r",  "l_l",  "l_r",  "rl_l",  "rl_r",  "crl_l",  "crl_r",  "p_l",  "p_r",
    "pl_l2", "pl_r2", "bl_l2", "bl_r2", "l_l2", "l_r2", "rl_l2", "rl_r2", "crl_l2", "crl_r2", "p_l2", "p_r2"};

namespace {

// Corner markers that Load only checks for on the hull.
const char* const kMarkerNames[4] = {"lu", "ru", "ld", "rd"};
// Entry i is the bubble of shield level i+1, which SelectShield picks by level.
const char* const kBubbleFiles[3] = {"kest_shield.adf", "kest_shield2.adf", "kest_shield3.adf"};
const char* const kFieldFiles[3] = {"kest_field1.adf", "kest_field2.adf", "kest_field3.adf"};
// Looping sound of each force field, at the same index as kFieldFiles.
const char* const kFieldSounds[3] = {"fighter_pole.wav", "destroyer_pole.wav", "flagship_pole.wav"};

constexpr float kFieldTime = 20.0f;     // seconds a force field runs
// Fade speeds passed to StartFade; a negative sign fades out.
constexpr float kShieldFadeRate = 400.0f;
constexpr float kFieldFadeRate = 100.0f;
constexpr float kKeyTurn = 0.075f;      // radians per frame of a held arrow key
constexpr float kStickTurn = 0.0075f;   // radians per frame per unit of steering delta
// The steering delta of a full joystick deflection: the stick turns the view
// as fast as a held arrow key, never faster.
constexpr float kMaxSteerDelta = kKeyTurn / kStickTurn;
// An enemy closer than this counts as touching the ship; TestContacts compares it squared.
constexpr float kContactRange = 5.0f;

// Posts a command whose argument is formatted into a fixed buffer; only the
// command strings themselves are allocated.
void PostFormatted(const char* mailbox, const char* command, int frames, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Arguments longer than 191 characters are cut off by vsnprintf. Does nothing without a command
// manager.
void PostFormatted(const char* mailbox, const char* command, int frames, const char* format, ...) {
  if (!g_CommandManager) return;
  char argument[192];
  va_list args;
  va_start(args, format);
  std::vsnprintf(argument, sizeof(argument), format, args);
  va_end(args);
  g_CommandManager->Post(mailbox, command, argument, frames);
}

void PostText(const char* mailbox, const char* command, const char* argument) {
  if (g_CommandManager) g_CommandManager->Post(mailbox, command, argument, 0);
}

// Reads up to `count` comma-separated decimal numbers of `text` into out.
// False when the text holds fewer fields or a field is not a number.
bool ParseNumbers(const std::string& text, float* out, int count) {
  // For "0.5, -1,2,3" with count 4 this gives 0.5, -1, 2, 3. For "1,2" the third field is empty,
  // so it returns false. Text after the last field is not checked.
  const char* p = text.c_str();
  for (int i = 0; i < count; ++i) {
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(p, &end);
    // A missing number, an overflow or a non-finite value such as "inf" rejects the whole text.
    if (end == p || errno == ERANGE || !std::isfinite(value)) return false;
    out[i] = value;
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    if (i + 1 < count) {
      if (*p != ',') return false;
      ++p;
    }
  }
  return true;
}

// One small integer written as text ("0", "1", "2"); -1 for anything else.
int ParseSmallIndex(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Trailing characters, negatives and values above 1000 give -1: "2" gives 2, "2x" gives -1.
  if (end == text.c_str() || *end != '\0' || value < 0 || value > 1000) return -1;
  return static_cast<int>(value);
}

// The rotation of the view and of the model: pitch about y, then yaw about z.
D3DXMATRIX ViewRotation(float pitch, float yaw) {
  static const D3DXVECTOR3 kAxisY(0.0f, 1.0f, 0.0f);
  static const D3DXVECTOR3 kAxisZ(0.0f, 0.0f, 1.0f);
  D3DXMATRIX p, y, m;
  // Both angles are negated. The product applies pitch first, then yaw, since D3DX transforms row
  // vectors by the matrix.
  D3DXMatrixRotationAxis(&p, &kAxisY, -pitch);
  D3DXMatrixRotationAxis(&y, &kAxisZ, -yaw);
  D3DXMatrixMultiply(&m, &p, &y);
  return m;
}

// Moves `lagged` towards `target` by the share rate x s of the gap, landing
// on the target rather than passing it.
float Trail(float lagged, float target, float rate, float s) {
  // With gap 1, rate 4 and s 0.1 the step is 0.4. With s 0.3 the step of 1.2 would overshoot, so
  // the target itself is returned.
  const float gap = target - lagged;
  const float step = gap * s * rate;
  if (std::fabs(step) >= std::fabs(gap)) return target;
  return lagged + step;
}

// HRand scaled by HRAND_MAX into a 0..1 value.
float Random01() { return static_cast<float>(HRand()) / static_cast<float>(HRAND_MAX); }

}  // namespace

// The texture fade of a named part, or null when the object, the part or a CHTextureMove animation
// is missing; the dynamic_cast rejects other animation kinds.
CHTextureMove* FadeOfPart(CHGameObject* object, const char* part) {
  if (!object) return nullptr;
  CHSceneObject* node = object->GetPart(part);
  if (!node) return nullptr;
  return dynamic_cast<CHTextureMove*>(node->GetTextureAnimation());
}

CHSpaceCamera::CHSpaceCamera(int levelIndex) : CHCamera("spacecamera"), m_LevelIndex(levelIndex) {
  // m_Matrix stays identity until PlaceCamera stores the view rotation.
  D3DXMatrixIdentity(&m_Matrix);
}

// The weapon system and sky go first, and the model the weapon system was built on goes last.
CHSpaceCamera::~CHSpaceCamera() {
  m_Weapons.reset();
  m_Sky.reset();
  for (CHGameObject*& bubble : m_Bubbles) {
    delete bubble;
    bubble = nullptr;
  }
  for (CHGameObject*& field : m_Fields) {
    delete field;
    field = nullptr;
  }
  m_Stars.reset();
  delete m_Model;
  m_Model = nullptr;
}

HRESULT CHSpaceCamera::Init() {
  // Load sets m_Loaded before anything can fail, so a later Init returns S_OK even after a partial
  // load.
  if (m_Loaded) return S_OK;
  return Load(false);
}

// Returns a new object owned by the caller. On a failed or empty load it logs, deletes any partial
// object and returns null.
CHGameObject* CHSpaceCamera::LoadObject(const char* file) {
  CHLoader loader;
  CHGameObject* object = nullptr;
  if (FAILED(loader.LoadDefinition(file, &object, false)) || !object) {
    HLog("ship: %s could not be loaded\n", file);
    delete object;
    return nullptr;
  }
  return object;
}

HRESULT CHSpaceCamera::Load(bool /*flag*/) {
  m_Loaded = true;
  // Resets.
  m_SmokeOn = 0;
  m_SmokeTimer = 0.0f;
  g_LevelClock = 0.0f;
  // Clears every level statistic, including counters 12 and 13 that TestEnemyShots raises.
  for (int32_t& counter : g_LevelStats) counter = 0;
  m_Dead = 0;
  m_DeathTimer = 0.0f;

  // Weapons from the level's save file or a new game's.
  LoadWeaponState(m_LevelIndex);
  // Energy starts full; UpdateEnergy keeps it within 0..1.
  g_ShipEnergy = 1.0f;
  // ReadJoystick drops the first joystick batch after a load.
  m_IgnoreJoystickOnce = 1;

  // Camera.
  m_Eye = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_Fov = 1.3659099f;
  m_SceneNear = 0.5f;
  m_SceneFar = 900.0f;
  m_BackgroundNear = 10.0f;
  m_BackgroundFar = 1200.0f;

  // Sky.
  if (const HRESULT hr = LoadSky(); FAILED(hr)) return hr;
  // Reached only if the sky loaded. Activating also posts joystick_enabled "1" to the input
  // mailbox.
  SetActive(true);

  // The guns' muzzle lights start switched off.
  if (g_Graphics)
    for (DWORD light = 1; light <= 7; ++light) g_Graphics->DisableLight(light);

  // Without audio the sounds stay null, and every play or stop checks for null first.
  if (g_Audio) {
    m_ShieldSound = g_Audio->GetSound("permfield.wav", 0, 0);
    for (int i = 0; i < 3; ++i) m_FieldSounds[i] = g_Audio->GetSound(kFieldSounds[i], 0, 0);
  }

  // The ship model, its gun mounts hidden until a gun shows its own.
  m_Model = LoadObject("kestravon.adf");
  if (m_Model) {
    m_Model->SetPositionXYZ(0.0f, 0.0f, -6.0f);
    m_Model->SetVisible(true);
    // Gathers every missing part name into one log line, for example " base" when only the base
    // part is absent.
    std::string missing;
    CHSceneObject* hull = m_Model->GetPart("kestravon");
    if (!hull) missing = " kestravon";
    for (const char* name : g_ShipMountNames) {
      // Without the hull no mount is searched or listed; the hull's own absence is logged once
      // instead.
      CHSceneObject* mount = hull ? hull->FindChild(name) : nullptr;
      if (mount) {
        mount->SetVisibleRecursive(false);
      } else if (hull) {
        missing += ' ';
        missing += name;
      }
    }
    for (const char* name : kMarkerNames)
      if (hull && !hull->FindChild(name)) {
        missing += ' ';
        missing += name;
      }
    if (!m_Model->GetPart("base")) missing += " base";
    if (!missing.empty()) HLog("ship: kestravon.adf lacks the parts:%s\n", missing.c_str());
  }

  // Shield bubbles and force fields start invisible.
  for (int i = 0; i < 3; ++i) {
    // Bubble i and field i may each be null when their file fails to load.
    m_Bubbles[i] = LoadObject(kBubbleFiles[i]);
    if (m_Bubbles[i]) {
      m_Bubbles[i]->SetPositionXYZ(0.0f, 0.0f, -4.0f);
      m_Bubbles[i]->SetScale(0.13f);
      // Bubbles stay visible but fully transparent, at fade value 0 out of a maximum of 255.
      if (CHTextureMove* fade = FadeOfPart(m_Bubbles[i], "shield")) {
        fade->SetFadeMax(255.0f);
        fade->SetFadeValue(0.0f);
      }
    }
    m_Fields[i] = LoadObject(kFieldFiles[i]);
    if (m_Fields[i]) {
      m_Fields[i]->SetPositionXYZ(0.0f, 0.0f, -4.0f);
      m_Fields[i]->SetScale(0.13f);
      // Fields start hidden as well; UpdateShieldBubble hides them again once they fade out after
      // ending.
      m_Fields[i]->SetVisible(false);
      m_FieldFade[i] = FadeOfPart(m_Fields[i], "field");
      if (m_FieldFade[i]) {
        m_FieldFade[i]->SetFadeMax(255.0f);
        m_FieldFade[i]->SetFadeValue(0.0f);
      }
    }
  }
  // Shield kind k selects bubble k+1; SelectShield clamps the level to 1..3.
  SelectShield(g_WeaponState[HWS_SHIELD_KIND] + 1);

  // Shake 1 runs from the start, with its amplitude's zero at the end of the
  // sine's first turn; shake 2 has no direction yet.
  m_ShakeTimer[0] = 0.0f;
  m_ShakeDir[0] = m_Up;
  m_ShakeTimer[1] = 0.0f;
  // Shake 2's timer also starts at 0, but its zero direction keeps its offset zero until a hit
  // gives it a direction.
  m_ShakeDir[1] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

  // Starting aim point from the initial view; UpdateAimingPoint recomputes it each frame from the
  // renderer's camera.
  m_AimPoint = m_LookAt * 0.65f - m_Up * 0.3f;
  {
    // Without graphics the target falls back to m_LookAt, and PostTargetPos posts 0,0.
    D3DXVECTOR3 target = g_Graphics ? *g_Graphics->GetCameraTarget() : m_LookAt;
    PostTargetPos(m_AimPoint + target * 5.0f + m_Up * 0.3f);
  }

  // Star field.
  if (const HRESULT hr = LoadStars(); FAILED(hr)) return hr;

  // Weapon system; its result is not examined.
  LoadWeapons();

  // Steer clamps the pitch to these limits every frame.
  SetViewLimits();
  return S_OK;
}

HRESULT CHSpaceCamera::LoadSky() {
  // A factory result replaces any earlier sky; without a factory m_Sky is left as it was.
  if (g_ShipSkyFactory) m_Sky.reset(g_ShipSkyFactory(m_LevelIndex));
  if (m_Sky) {
    const HRESULT hr = m_Sky->Init();
    if (FAILED(hr)) {
      HLog("DXError if %s on line %d\n%s\n%s\n", "HSpaceCamera", __LINE__, "E_FAIL", "the sky could not be loaded");
      return hr;
    }
    // m_Eye is still the origin here, so the sky is placed at (0,0,0).
    m_Sky->SetPosition(m_Eye);
  }
  return S_OK;
}

HRESULT CHSpaceCamera::LoadStars() {
  // The box, edge fade, speed and count must be set before Init. The count comes from the sky, or
  // 100 without one.
  if (g_ShipStarsFactory) m_Stars.reset(g_ShipStarsFactory("stone.adf", false, 0.1f, 0.3f));
  if (m_Stars) {
    m_Stars->SetBox(D3DXVECTOR3(-100.0f, -100.0f, -100.0f), D3DXVECTOR3(100.0f, 100.0f, 100.0f));
    m_Stars->SetEdgeFade(80.0f);
    // This speed holds only until the first Update, which copies the sky's StarSpeed when a sky
    // exists.
    m_Stars->SetSpeed(8.0f);
    m_Stars->SetParticleCount(m_Sky ? m_Sky->StarCount() : 100);
    const HRESULT hr = m_Stars->Init();
    if (FAILED(hr)) {
      HLog("DXError if %s on line %d\n%s\n%s\n", "HSpaceCamera", __LINE__, "E_FAIL",
           "the star field could not be loaded");
      return hr;
    }
    // The drift runs along -x, the same way Update scrolls the sky layers.
    m_Stars->SetDrift(true, D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
  }
  return S_OK;
}

void CHSpaceCamera::LoadWeapons() {
  // The weapon system is given the model pointer even when it is null.
  if (g_ShipWeaponsFactory) m_Weapons.reset(g_ShipWeaponsFactory(m_Model));
  if (m_Weapons) m_Weapons->Load();
}

void CHSpaceCamera::SetActive(bool active) {
  CHCamera::SetActive(active);
  // Mirrors the camera's activity to the input mailbox as joystick_enabled "1" or "0".
  if (g_CommandManager) g_CommandManager->Post("input", "joystick_enabled", active ? "1" : "0", 1);
}

void CHSpaceCamera::SelectShield(int level) {
  // Levels are clamped, so 0 becomes 1 and 5 becomes 3. The bubble and its fade may still be null.
  m_ShieldLevel = std::clamp(level, 1, 3);
  m_CurrentShield = m_Bubbles[m_ShieldLevel - 1];
  m_ShieldFade = FadeOfPart(m_CurrentShield, "shield");
}

void CHSpaceCamera::SetViewLimits() {
  // The globals hold degrees (45 down, -10 up). The members hold the same limits in radians:
  // 0.7853982 is 45 degrees and 0.01745329 is the degrees-to-radians factor.
  g_PitchLimitLow = 45.0f;
  g_PitchLimitHigh = -10.0f;
  m_PitchLimitLow = 0.7853982f;
  m_PitchLimitHigh = g_PitchLimitHigh * 0.01745329f;
  // Each sector edge is the backward axis turned about y by a pitch limit, then moved 3 down on z.
  const D3DXVECTOR3 back(-1.0f, 0.0f, 0.0f);
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, 0.7853982f);
  D3DXVec3TransformCoord(&g_SectorEdge1, &back, &turn);
  g_SectorEdge1.z -= 3.0f;
  D3DXMatrixRotationY(&turn, m_PitchLimitHigh);
  D3DXVec3TransformCoord(&g_SectorEdge2, &back, &turn);
  g_SectorEdge2.z -= 3.0f;
}

HRESULT CHSpaceCamera::Update(float dt) {
  // The base energy rate is reset each frame before UpdateEnergy subtracts the shield drain, so
  // the drain never piles up.
  g_EnergyRate = 0.1f;
  g_LevelClock += dt;
  m_ShimmerClock += dt;
  // The ship steps in real time and stands still only while the game is paused.
  m_TimeFactor = g_GameSpeed == 0.0f ? 0.0f : 1.0f;
  // Every part steps with s: a 0.016 frame gives s 0.016, or 0 while paused. The two clocks above
  // use dt instead.
  const float s = g_FrameDelta * m_TimeFactor;

  // The order matters. Commands and steering come before shakes and trailing, PlaceCamera hands
  // the view to the renderer, and only then do the weapons update.
  UpdateForceFields(s);
  ReadShipCommands();
  UpdateSparks(s);

  Steer(s);
  UpdateShakes(s);
  TrailModel(s);
  PlaceCamera();
  if (m_Weapons) m_Weapons->Update(s);

  HRESULT result = S_OK;
  if (m_Sky) {
    // Both layers scroll along -x by their speed times s: speed 2 with s 0.5 moves a layer by -1.
    const D3DXVECTOR3 d1(-m_Sky->FirstScrollSpeed() * s, 0.0f, 0.0f);
    const D3DXVECTOR3 d2(-m_Sky->SecondScrollSpeed() * s, 0.0f, 0.0f);
    m_Sky->DriftLayers(&d1, &d2, s, true);
    result = m_Sky->Update(s);
    // A failed sky update returns before this frame's aim point, death, shields, energy, contacts
    // and stars.
    if (FAILED(result)) {
      HLog("DXError if %s on line %d\n%s\n%s\n", "HSpaceCamera", __LINE__, "E_FAIL", "the sky update failed");
      return result;
    }
  }
  UpdateAimingPoint();

  UpdateDeath(s);
  if (m_Model) m_Model->Update(s);

  // The shield key, bubble and energy run after the model update. A shield dropped for empty
  // energy is therefore posted in the same frame.
  ReadHits();
  ReadBonuses();
  ReadShieldKey();
  UpdateShieldBubble(s);
  UpdateEnergy(s);
  PostFeed();
  TestContacts();
  TestEnemyShots();

  if (m_Stars) {
    // The star speed follows the sky every frame.
    if (m_Sky) m_Stars->SetSpeed(m_Sky->StarSpeed());
    m_Stars->Update(s);
  }
  return result;
}

// --- Force fields ---

void CHSpaceCamera::UpdateForceFields(float s) {
  static const char* const kFeed[3] = {"field0", "field1", "field2"};
  for (int i = 0; i < 3; ++i) {
    if (!m_FieldOn[i]) continue;
    // A running field counts up in s. The interface gets (20 - t) x 0.05 as the share left, for
    // example 1 at the start and 0.5 after 10.
    m_FieldTimer[i] += s;
    PostFormatted("game_interface", kFeed[i], 0, "%f", (kFieldTime - m_FieldTimer[i]) * 0.05f);
    // Past 20 the field fades out and its sound stops; UpdateShieldBubble hides it once the fade
    // ends.
    if (m_FieldTimer[i] > kFieldTime) {
      m_FieldOn[i] = 0;
      if (m_FieldFade[i]) m_FieldFade[i]->StartFade(true, -kFieldFadeRate);
      if (m_FieldSounds[i]) m_FieldSounds[i]->Stop();
    }
  }
}

void CHSpaceCamera::StartForceField(int index) {
  // Restarting a field that is already on only resets its timer; its fade and sound carry on.
  if (!m_FieldOn[index]) {
    if (m_Fields[index]) m_Fields[index]->SetVisible(true);
    if (m_FieldFade[index]) {
      m_FieldFade[index]->SetFadeValue(0.0f);
      m_FieldFade[index]->SetFadeMax(255.0f);
      m_FieldFade[index]->StartFade(true, kFieldFadeRate);
    }
    m_FieldOn[index] = 1;
    if (m_FieldSounds[index]) {
      m_FieldSounds[index]->Rewind();
      m_FieldSounds[index]->Play(0, DSBPLAY_LOOPING);
    }
  }
  // One field at a time: any other running field ends in the next frame.
  for (int i = 0; i < 3; ++i) m_FieldTimer[i] = i == index ? 0.0f : kFieldTime;
}

// --- Commands of "space_camera" ---

void CHSpaceCamera::ReadShipCommands() {
  if (!g_CommandManager) return;
  const CHCommandList* mailbox = g_CommandManager->GetMailbox("space_camera");
  if (!mailbox) return;
  for (const CHCommand& command : *mailbox) {
    // Asks the sky to recompute its sun light.
    if (command.command == "update_sun_light") {
      if (m_Sky) m_Sky->UpdateSunLight();
    } else if (command.command == "kest_dead") {
      // Only the first kest_dead counts. It posts one explosion at the model, or at (0,0,-6), and
      // lets UpdateDeath take over.
      if (!m_Dead) {
        m_Dead = 1;
        const D3DXVECTOR3 p = m_Model ? m_Model->GetPosition() : D3DXVECTOR3(0.0f, 0.0f, -6.0f);
        PostFormatted("f_exp", "pos", 0, "5,%f,%f,%f,%f,%f,%f,1,1", p.x, p.y, p.z, 0.0f, 0.0f, 1.0f);
      }
    } else if (command.command == "start_smoke") {
      m_SmokeOn = 1;
    } else if (command.command == "stop_smoke") {
      m_SmokeOn = 0;
    } else if (command.command == "damage") {
      // Damage restarts shake 1 along the current up vector and posts a hit of 50.
      m_ShakeTimer[0] = 0.0f;
      m_ShakeDir[0] = m_Up;
      PostText("game_interface", "enemy_hit", "50");
    } else if (command.command == "first_frame") {
      // Clears the turn rates and drops the next joystick batch, so that batch's axes are not
      // applied.
      m_IgnoreJoystickOnce = 1;
      m_YawRate = 0.0f;
      m_PitchRate = 0.0f;
      if (m_Weapons) m_Weapons->Refresh();
    }
  }
}

// Reads the same mailbox again. Each hit restarts shake 2 in a random direction, up or sideways.
void CHSpaceCamera::ReadHits() {
  if (!g_CommandManager) return;
  const CHCommandList* mailbox = g_CommandManager->GetMailbox("space_camera");
  if (!mailbox) return;
  for (const CHCommand& command : *mailbox)
    if (command.command == "hit") {
      m_ShakeTimer[1] = 0.0f;
      m_ShakeDir[1] = (HRand() & 1) ? m_Up : ViewSide();
    }
}

// --- Damage sparks and death ---

void CHSpaceCamera::UpdateSparks(float s) {
  // While smoking, the accumulated timer is compared with a fresh random value in 0..0.5 each
  // frame. At timer 0.3 a spark fires with a chance of 0.6.
  if (!m_SmokeOn) return;
  m_SmokeTimer += s;
  const float r = Random01() * 0.5f;
  if (r >= m_SmokeTimer) return;
  m_SmokeTimer = 0.0f;
  // A random direction in the cube, normalised; a zero vector falls back to +z.
  D3DXVECTOR3 n(Random01() * 2.0f - 1.0f, Random01() * 2.0f - 1.0f, Random01() * 2.0f - 1.0f);
  if (D3DXVec3LengthSq(&n) > 0.0f)
    D3DXVec3Normalize(&n, &n);
  else
    n = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
  const D3DXVECTOR3 base = m_Model ? m_Model->GetPosition() : D3DXVECTOR3(0.0f, 0.0f, -6.0f);
  // The spark sits 2 units from the model along n and is posted 2 higher on z, facing outward.
  const D3DXVECTOR3 p = base + n * 2.0f;
  PostFormatted("set_vfx", "laser3", 0, "%f,%f,%f,%f,%f,%f", p.x, p.y, p.z + 2.0f, n.x, n.y, n.z);
}

void CHSpaceCamera::UpdateDeath(float s) {
  if (!m_Dead) return;
  // An explosion follows every 1.0 of s; while paused s is 0, so none follow.
  m_DeathTimer += s;
  if (m_DeathTimer >= 1.0f) {
    m_DeathTimer = 0.0f;
    const D3DXVECTOR3 p = m_Model ? m_Model->GetPosition() : D3DXVECTOR3(0.0f, 0.0f, -6.0f);
    PostFormatted("f_exp", "pos", 0, "1,%f,%f,%f,0,0,0,1,1", p.x, p.y, p.z);
  }
  // The wreck tumbles and sinks, its shield with it.
  for (CHGameObject* object : {m_Model, m_CurrentShield}) {
    if (!object) continue;
    // Each frame adds s to all three angles and lowers z by s, so a second of play adds 1 radian
    // and 1 unit.
    object->AddAngles(s, s, s);
    object->SetPosition(object->GetPosition() - D3DXVECTOR3(0.0f, 0.0f, s));
  }
}

// --- Steering and view ---

void CHSpaceCamera::ReadJoystick(float inv, float half) {
  const CHCommandList* mailbox = g_CommandManager ? g_CommandManager->GetMailbox("joystick") : nullptr;
  // The skip flag is spent by the first frame that reads this mailbox, whether that frame brought
  // commands or not.
  if (!mailbox || mailbox->empty()) {
    m_IgnoreJoystickOnce = 0;
    return;
  }
  if (m_IgnoreJoystickOnce) {
    m_IgnoreJoystickOnce = 0;
    return;
  }
  // With control off, the rates keep their last values.
  if (!g_ControlEnabled) return;
  // A target range above 200 halves the stick's turn rate: k is -8 instead of -16.
  const float k = g_TargetRange > 200.0f ? -8.0f : -16.0f;
  for (const CHCommand& command : *mailbox) {
    if (command.command != "move") continue;
    float f[4];
    // A malformed move is logged once per camera and skipped. The last well-formed move of the
    // batch sets the rates.
    if (!ParseNumbers(command.argument, f, 4)) {
      if (!m_LoggedBadMove) HLog("ship: joystick move \"%s\" ignored\n", command.argument.c_str());
      m_LoggedBadMove = true;
      continue;
    }
    float x = f[0], y = f[1], u = f[2], v = f[3];
    // A joystick posts its axes twice, as -1..1 and raw (-1000..1000); the
    // mouse posts the cursor offset and its pixel deltas, which steer as
    // they come. The stick's axes are held to -1..1 and its raw axes become
    // a deflection of at most the largest delta, so a full deflection turns
    // the view as fast as a held arrow key. Which device posted the move is
    // the input reader's to say: mouse numbers can look like a stick's.
    if (g_JoystickSteers) {
      // With kMaxSteerDelta 10, a stick x of 0.5 gives u 5. In simple controls with half at 1,
      // that is a yaw of 5 x -0.0075 = -0.0375 per frame.
      x = std::clamp(x, -1.0f, 1.0f);
      y = std::clamp(y, -1.0f, 1.0f);
      u = x * kMaxSteerDelta;
      v = y * kMaxSteerDelta;
    }
    // Rates feed Steer's time-scaled turn; in simple controls u and v turn the view directly
    // instead.
    m_YawRate = x * k;
    m_PitchRate = y * inv * k;
    if (g_Settings.SimpleControls) {
      m_JoyYaw = u * half * -kStickTurn;
      m_JoyPitch = v * half * inv * -kStickTurn;
    }
  }
}

void CHSpaceCamera::Steer(float s) {
  // inv is -1 unless Invert is set, and it flips pitch for keys and stick alike.
  const float inv = g_Settings.Invert ? 1.0f : -1.0f;
  const float half = g_TargetRange > 200.0f ? 0.5f : 1.0f;
  // The deltas are zeroed each frame, so in simple controls a frame without a move does not turn.
  m_JoyYaw = 0.0f;
  m_JoyPitch = 0.0f;
  ReadJoystick(inv, half);
  float dYaw = m_JoyYaw, dPitch = m_JoyPitch;

  if (const CHCommandList* keys = g_CommandManager ? g_CommandManager->GetMailbox("keyboard") : nullptr) {
    for (const CHCommand& command : *keys) {
      uint8_t* held = nullptr;
      if (command.command == "up")
        held = &m_UpHeld;
      else if (command.command == "down")
        held = &m_DownHeld;
      else if (command.command == "left")
        held = &m_LeftHeld;
      else if (command.command == "right")
        held = &m_RightHeld;
      // Only "1" marks a key held; anything else releases it. The flags persist across frames.
      if (held) *held = command.argument == "1" ? 1 : 0;
    }
  }
  // A held key overrides the stick on its axis. Down wins over up, and right wins over left.
  if (m_UpHeld) dPitch = half * inv * -kKeyTurn;
  if (m_DownHeld) dPitch = half * inv * kKeyTurn;
  if (m_LeftHeld) dYaw = half * kKeyTurn;
  if (m_RightHeld) dYaw = half * -kKeyTurn;

  // Simple controls add the per-frame deltas without s. Otherwise the rate is scaled by s and one
  // ninth: rate -16 with s 0.1 adds about -0.178.
  if (g_Settings.SimpleControls) {
    m_Yaw += dYaw;
    m_Pitch += dPitch;
  } else {
    m_Yaw += s * m_YawRate * 0.11111111f;
    m_Pitch += s * m_PitchRate * 0.11111111f;
  }
  // With SetViewLimits' values, pitch stays between about -0.785 and 0.175 radians.
  if (m_Pitch > -m_PitchLimitHigh) m_Pitch = -m_PitchLimitHigh;
  if (m_Pitch < -m_PitchLimitLow) m_Pitch = -m_PitchLimitLow;
}

void CHSpaceCamera::UpdateShakes(float s) {
  // The offset is rebuilt each frame. While both shakes run, shake 2's offset replaces shake 1's.
  m_ShakeOffset = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  if (m_ShakeTimer[0] >= 0.0f) {
    m_ShakeTimer[0] += s;
    const float t = m_ShakeTimer[0];
    // Shake 1 lasts 0.2: its amplitude 2 x (0.05 - 0.25t) falls from 0.1 to 0, at 60 radians per
    // unit of t. A timer of -1 marks the shake idle.
    if (t > 0.2f)
      m_ShakeTimer[0] = -1.0f;
    else
      m_ShakeOffset = m_ShakeDir[0] * (2.0f * std::sin(60.0f * t) * (0.05f - 0.25f * t));
  }
  if (m_ShakeTimer[1] >= 0.0f) {
    m_ShakeTimer[1] += s;
    const float t = m_ShakeTimer[1];
    // Shake 2 lasts 1.0, with amplitude 0.05 x (1 - t) at 30 radians per unit of t.
    if (t > 1.0f)
      m_ShakeTimer[1] = -1.0f;
    else
      m_ShakeOffset = m_ShakeDir[1] * (std::sin(30.0f * t) * (0.05f - 0.05f * t));
  }
}

void CHSpaceCamera::TrailModel(float s) {
  // Pitch trails at rate 4 and yaw at 6, so the hull lags behind the view and then catches up.
  m_LaggedPitch = Trail(m_LaggedPitch, m_Pitch, 4.0f, s);
  m_LaggedYaw = Trail(m_LaggedYaw, m_Yaw, 6.0f, s);
}

void CHSpaceCamera::PlaceCamera() {
  // Base eye 9 along +x, looking down -x with up +z, all turned by the current pitch and yaw.
  const D3DXMATRIX m = ViewRotation(m_Pitch, m_Yaw);
  const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f), lookAt(-1.0f, 0.0f, 0.0f), eye(9.0f, 0.0f, 0.0f);
  D3DXVec3TransformCoord(&m_Up, &up, &m);
  D3DXVec3TransformCoord(&m_LookAt, &lookAt, &m);
  D3DXVec3TransformCoord(&m_Eye, &eye, &m);

  // The hull and shield turn by the lagged angles. The base takes only the lagged yaw.
  const D3DXMATRIX lagged = ViewRotation(m_LaggedPitch, m_LaggedYaw);
  if (m_Model) {
    if (CHSceneObject* hull = m_Model->GetPart("kestravon")) hull->SetLocalMatrix(&lagged);
    if (CHSceneObject* base = m_Model->GetPart("base")) {
      static const D3DXVECTOR3 kAxisZ(0.0f, 0.0f, 1.0f);
      D3DXMATRIX yaw;
      D3DXMatrixRotationAxis(&yaw, &kAxisZ, -m_LaggedYaw);
      base->SetLocalMatrix(&yaw);
    }
  }
  if (m_CurrentShield)
    if (CHSceneObject* shield = m_CurrentShield->GetPart("shield")) shield->SetLocalMatrix(&lagged);
  // m_Matrix holds the view rotation without lag or shake.
  m_Matrix = m;

  // The renderer sees the shaken view; the stored view stays put.
  m_Eye += m_ShakeOffset;
  m_LookAt += m_ShakeOffset;
  if (m_Active && g_Graphics) g_Graphics->SetCamera(this, true);
  // Removing the offset after SetCamera keeps it from building up in m_Eye and m_LookAt.
  m_Eye -= m_ShakeOffset;
  m_LookAt -= m_ShakeOffset;
}

D3DXVECTOR3 CHSpaceCamera::ViewSide() const {
  D3DXVECTOR3 view, up, side;
  // Side axis as view cross up. It uses the renderer's shaken camera when graphics exist,
  // otherwise the stored view.
  if (g_Graphics) {
    view = *g_Graphics->GetViewDirection();
    up = *g_Graphics->GetCameraUp();
  } else {
    view = m_LookAt - m_Eye;
    up = m_Up;
    if (D3DXVec3LengthSq(&view) > 0.0f) D3DXVec3Normalize(&view, &view);
  }
  D3DXVec3Cross(&side, &view, &up);
  return side;
}

void CHSpaceCamera::PostTargetPos(const D3DXVECTOR3& point) {
  D3DXVECTOR3 screen(0.0f, 0.0f, 0.0f);
  // Without graphics the screen point stays 0,0 and is still posted.
  if (g_Graphics) g_Graphics->ProjectToScreen(&screen, &point);
  PostFormatted("game_interface", "target_pos", 0, "%f,%f", screen.x, screen.y);
}

void CHSpaceCamera::UpdateAimingPoint() {
  if (!g_Graphics) return;
  const D3DXVECTOR3 eye = *g_Graphics->GetCameraPosition();
  const D3DXVECTOR3 view = *g_Graphics->GetViewDirection();
  const D3DXVECTOR3 up = *g_Graphics->GetCameraUp();
  D3DXVECTOR3 side;
  D3DXVec3Cross(&side, &view, &up);
  // The aim point sits 10 ahead of the renderer's eye, 5 down and 5 along the side axis.
  m_AimPoint = eye + view * 10.0f - up * 5.0f + side * 5.0f;
  PostTargetPos(m_AimPoint + *g_Graphics->GetCameraTarget() * 5.0f + m_Up * 0.3f);
}

// --- Shields and energy ---

void CHSpaceCamera::ReadBonuses() {
  if (!g_CommandManager) return;
  const CHCommandList* mailbox = g_CommandManager->GetMailbox("bonus_active");
  if (!mailbox) return;
  for (const CHCommand& command : *mailbox) {
    if (command.command == "forceup") {
      ShieldUpgrade();
    } else if (command.command == "repair") {
      Repair();
    } else if (command.command == "field") {
      // The index must be 0, 1 or 2; anything else is logged once and ignored.
      const int index = ParseSmallIndex(command.argument);
      if (index >= 0 && index < 3) {
        StartForceField(index);
      } else {
        if (!m_LoggedBadField) HLog("ship: force field \"%s\" ignored\n", command.argument.c_str());
        m_LoggedBadField = true;
      }
    }
  }
}

void CHSpaceCamera::Repair() {
  // The display keeps the ship's life gauge: a negative hit of the whole
  // gauge fills it (the display keeps it at most full), and the display then
  // also calls off the damage sparks and the alarm. A wreck stays a wreck.
  if (m_Dead) return;
  PostText("game_interface", "enemy_hit", "-100");
  PostText("game_interface", "small_message", "life_up");
}

void CHSpaceCamera::ShieldUpgrade() {
  // kind is clamped to 0..HMAX_SHIELD_KIND; at the top kind an upgrade does nothing.
  int kind = std::clamp(g_WeaponState[HWS_SHIELD_KIND], 0, HMAX_SHIELD_KIND);
  if (kind == HMAX_SHIELD_KIND) return;
  int32_t& level = g_WeaponState[HWS_SHIELD_LEVEL0 + kind];
  level += 1;
  // Reaching HMAX_SHIELD_LEVEL caps the level, moves on to the next kind at level 1 and posts
  // new_shield_upgr.
  if (level >= HMAX_SHIELD_LEVEL) {
    level = HMAX_SHIELD_LEVEL;
    kind += 1;
    g_WeaponState[HWS_SHIELD_KIND] = kind;
    PostText("game_interface", "small_message", "new_shield_upgr");
    g_WeaponState[HWS_SHIELD_LEVEL0 + kind] = 1;
  }
  // The bubble follows the kind: kind 0 uses bubble 1.
  SelectShield(kind + 1);
  // With shields up the interface is told again: "off" at the top kind or level 4, otherwise the
  // new level and kind.
  if (m_ShieldsOn) {
    if (kind == HMAX_SHIELD_KIND || g_WeaponState[HWS_SHIELD_LEVEL0 + kind] == 4)
      PostText("game_interface", "shields", "off");
    else
      PostShieldsOn();
  }
}

void CHSpaceCamera::PostShieldsOn() {
  const int kind = std::clamp(g_WeaponState[HWS_SHIELD_KIND], 0, HMAX_SHIELD_KIND);
  // Posts "on,level,kind", for example "on,2,0" for kind 0 at level 2.
  PostFormatted("game_interface", "shields", 0, "on,%d,%d", g_WeaponState[HWS_SHIELD_LEVEL0 + kind], kind);
}

void CHSpaceCamera::ReadShieldKey() {
  if (!g_CommandManager) return;
  const CHCommandList* keys = g_CommandManager->GetMailbox("keyboard");
  if (!keys) return;
  for (const CHCommand& command : *keys) {
    // Only presses toggle, and two presses in one batch cancel out.
    if (command.command != "shields" || command.argument != "1") continue;
    if (!g_ControlEnabled || g_GamePaused) continue;
    if (m_ShieldsOn)
      DropShield();
    else
      RaiseShield();
  }
}

void CHSpaceCamera::RaiseShield() {
  if (m_ShieldSound) {
    m_ShieldSound->Rewind();
    m_ShieldSound->Play(0, DSBPLAY_LOOPING);
  }
  if (m_ShieldFade) m_ShieldFade->StartFade(true, kShieldFadeRate);
  m_ShieldsOn = 1;
  PostShieldsOn();
}

void CHSpaceCamera::DropShield() {
  m_ShieldsOn = 0;
  if (m_ShieldSound) m_ShieldSound->Stop();
  if (m_ShieldFade) m_ShieldFade->StartFade(true, -kShieldFadeRate);
  PostText("game_interface", "shields", "off");
}

void CHSpaceCamera::UpdateShieldBubble(float s) {
  // While up and not fading, the bubble shimmers between 195 and 255, at 20 radians per unit of
  // the shimmer clock.
  if (m_ShieldsOn && m_ShieldFade && !m_ShieldFade->m_Fading)
    m_ShieldFade->SetFadeValue(225.0f + 30.0f * std::sin(20.0f * m_ShimmerClock));
  if (m_CurrentShield) m_CurrentShield->Update(s);
  for (int i = 0; i < 3; ++i) {
    CHGameObject* field = m_Fields[i];
    if (!field || !field->IsVisible()) continue;
    // A field that has faded out after its end is drawn no more.
    const CHTextureMove* fade = m_FieldFade[i];
    // A field that has ended and faded to alpha 0 is hidden and no longer updated.
    if (!m_FieldOn[i] && fade && !fade->m_Fading && fade->m_Alpha <= 0.0f) {
      field->SetVisible(false);
      continue;
    }
    field->Update(s);
  }
}

void CHSpaceCamera::UpdateEnergy(float s) {
  // The drain is 0.025 plus 0.01 per difficulty step above 1. At difficulty 3 this takes 0.045 off
  // the rate.
  if (m_ShieldsOn) g_EnergyRate -= 0.025f + 0.01f * static_cast<float>(g_Difficulty - 1);
  g_ShipEnergy = std::clamp(g_ShipEnergy + g_EnergyRate * s, 0.0f, 1.0f);
  // Energy is clamped to 0..1; a raised shield drops when it reaches exactly 0.
  if (m_ShieldsOn && g_ShipEnergy == 0.0f) DropShield();
}

void CHSpaceCamera::PostFeed() {
  PostFormatted("game_interface", "energy", 0, "%f", g_ShipEnergy);
  const D3DXVECTOR3 p = m_Model ? m_Model->GetPosition() : D3DXVECTOR3(0.0f, 0.0f, -6.0f);
  D3DXVECTOR3 screen(0.0f, 0.0f, 0.0f);
  if (g_Graphics) g_Graphics->ProjectToScreen(&screen, &p);
  // Screen coordinates are cut to whole pixels.
  PostFormatted("game_interface", "player_pos", 0, "%d,%d", static_cast<int>(screen.x), static_cast<int>(screen.y));
}

// --- Contacts and hazards ---

void CHSpaceCamera::TestContacts() {
  if (!m_Model) return;
  const D3DXVECTOR3 p = m_Model->GetPosition();
  // By index: a destroyed enemy's death may touch the list.
  for (size_t i = 0; i < g_Enemies.size(); ++i) {
    CHEnemy* enemy = g_Enemies[i];
    if (!enemy || !enemy->IsVisible()) continue;
    const D3DXVECTOR3 v = enemy->GetPosition() - p;
    // Skips enemies beyond 5 units, or exactly on the ship, where no direction can be normalised.
    if (D3DXVec3LengthSq(&v) > kContactRange * kContactRange || D3DXVec3LengthSq(&v) == 0.0f) continue;
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &v);
    const D3DXVECTOR4 origin(p.x, p.y, p.z, 1.0f), direction(n.x, n.y, n.z, 1.0f);
    D3DXVECTOR4 hit;
    D3DXPLANE plane;
    float distance = kContactRange;
    // The ray from the ship toward the enemy must hit its geometry within the contact range.
    if (!enemy->RayHit(origin, direction, &hit, &distance, nullptr, &plane, false)) continue;
    // Only fighters that are not destroyed and not already touched count; m_Contact keeps one
    // fighter from counting twice.
    if (enemy->Kind() != HENEMY_FIGHTER || enemy->m_Destroyed || enemy->m_Contact) continue;
    enemy->m_Contact = 1;
    enemy->Destroy(v, n, 0.1f);
    // With shields up the contact destroys the fighter without a hit to the ship.
    if (!m_ShieldsOn) PostText("game_interface", "enemy_hit", "25");
  }
}

void CHSpaceCamera::StartRandomShake(int which) {
  m_ShakeTimer[which] = 0.0f;
  m_ShakeDir[which] = (HRand() & 1) ? m_Up : ViewSide();
}

void CHSpaceCamera::TestEnemyShots() {
  if (!g_CommandManager) return;
  static const char* const kVfx[3] = {"shield1", "shield2", "shield3"};
  for (const CHEnemyShot& shot : g_CommandManager->GetEnemyShots()) {
    const D3DXVECTOR4 d(shot.end.x - shot.start.x, shot.end.y - shot.start.y, shot.end.z - shot.start.z, 1.0f);
    const float length = D3DXVec4Length(&d);
    // Zero-length or non-finite shots are skipped.
    if (!(length > 0.0f) || !std::isfinite(length)) continue;
    const D3DXVECTOR4 direction = d * (1.0f / length);
    const D3DXVECTOR4 origin(shot.start.x, shot.start.y, shot.start.z, 1.0f);
    // Both distances start at the shot length, so only a hit within the shot counts, and the
    // nearer of shield and hull takes it.
    float shieldDistance = length, hullDistance = length;
    D3DXVECTOR4 a, b;
    D3DXPLANE plane;
    const bool shieldHit = m_ShieldsOn && m_CurrentShield &&
                           m_CurrentShield->RayHit(origin, direction, &a, &shieldDistance, nullptr, &plane, false);
    const bool hullHit = m_Model && m_Model->RayHit(origin, direction, &b, &hullDistance, nullptr, &plane, false);
    char mailbox[24];
    std::snprintf(mailbox, sizeof(mailbox), "cease_fire%d", shot.replyChannel);
    char number[16];
    std::snprintf(number, sizeof(number), "%d", shot.number);
    // A tie goes to the shield branch. When neither is hit both distances equal the length, and
    // the shot is skipped.
    if (shieldDistance <= hullDistance) {
      if (!shieldHit) continue;
      // The shooter's "cease_fire<channel>" mailbox gets the shot number and the hit point scaled
      // by 0.65.
      PostFormatted(mailbox, number, 0, "%f,%f,%f", a.x * 0.65f, a.y * 0.65f, a.z * 0.65f);
      PostFormatted("set_vfx", kVfx[m_ShieldLevel - 1], 0, "%f,%f,%f,%f,%f,%f", a.x, a.y, a.z, -direction.x,
                    -direction.y, -direction.z);
      // A shield block raises counters 12 and 13; a hull hit raises only 12.
      g_LevelStats[12] += 1;
      g_LevelStats[13] += 1;
    } else if (hullHit) {
      // A hull hit shakes the view, posts the shot's damage and shows a laser2 effect facing back
      // along the shot.
      StartRandomShake(0);
      PostFormatted("game_interface", "enemy_hit", 0, "%f", shot.damage);
      PostFormatted(mailbox, number, 0, "%f,%f,%f", b.x * 0.65f, b.y * 0.65f, b.z * 0.65f);
      PostFormatted("set_vfx", "laser2", 0, "%f,%f,%f,%f,%f,%f", b.x, b.y, b.z, -direction.x, -direction.y,
                    -direction.z);
      g_LevelStats[12] += 1;
    }
  }
}
