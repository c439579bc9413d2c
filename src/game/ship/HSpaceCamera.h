// The player's ship kestravon, object "spacecamera". It is the camera of the
// level and the owner of the ship model, the three shield bubbles, the three
// force fields, the sky, the star field and the weapon system. The ship never
// moves: its model sits near the origin and the eye circles that point as the
// player steers. Nothing calls it during play; it reads its mailboxes
// "space_camera", "bonus_active", "keyboard" and "joystick" and the hazard
// list, and answers with commands of its own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Halvo/core/HCamera.h"
#include "platform/HMath.h"

class CHGameObject;
class CHSceneObject;
class CHSoundBuffer;
class CHTextureMove;
class CHShipSky;
class CHShipStars;
class CHShipWeapons;

// Gun mounts on the model's part "kestravon", in the order the guns use them.
constexpr int HSHIP_MOUNT_COUNT = 24;
extern const char* const g_ShipMountNames[HSHIP_MOUNT_COUNT];

class CHSpaceCamera : public CHCamera {
 public:
  explicit CHSpaceCamera(int levelIndex);
  // Deletes the weapon system, the sky, the bubbles, the force fields, the
  // star field and the model, in this order.
  ~CHSpaceCamera() override;
  CHSpaceCamera(const CHSpaceCamera&) = delete;
  CHSpaceCamera& operator=(const CHSpaceCamera&) = delete;

  // The object's load: runs Load once (a second call does nothing).
  HRESULT Init() override;
  // Builds the level's ship; a failing sky or star field ends it with that
  // error, after the steps before it have taken effect.
  HRESULT Load(bool flag);
  // The steps of the load that make the sky (read from the level's sky file
  // and placed at the eye), the star field (as many rocks as the sky asks
  // for) and the weapon system; each replaces the part it makes, and the
  // first two end with the part's failure.
  HRESULT LoadSky();
  HRESULT LoadStars();
  void LoadWeapons();
  // Stores the flag and tells the input whether the joystick may steer.
  void SetActive(bool active) override;
  // Makes bubble `level` (1..3) the current shield.
  void SelectShield(int level);
  // The pitch limits (-45..+10 degrees) and the sector edges.
  void SetViewLimits();
  // One frame: steering, view, weapons, sky, shields, energy, hits, feed.
  // The result is the sky's update result.
  HRESULT Update(float dt) override;

  // --- State (read by tests and by the adapters of the linked parts) ---
  int32_t m_LevelIndex;
  bool m_Loaded = false;
  float m_TimeFactor = 1.0f;
  std::unique_ptr<CHShipSky> m_Sky;
  std::unique_ptr<CHShipStars> m_Stars;
  std::unique_ptr<CHShipWeapons> m_Weapons;
  float m_YawRate = 0.0f;
  float m_PitchRate = 0.0f;
  float m_ShakeTimer[2] = {0.0f, 0.0f};
  D3DXVECTOR3 m_ShakeDir[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  D3DXVECTOR3 m_ShakeOffset{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_AimPoint{0.0f, 0.0f, 0.0f};
  uint8_t m_FieldOn[3] = {0, 0, 0};
  float m_FieldTimer[3] = {0.0f, 0.0f, 0.0f};
  CHGameObject* m_Fields[3] = {nullptr, nullptr, nullptr};
  CHTextureMove* m_FieldFade[3] = {nullptr, nullptr, nullptr};
  CHTextureMove* m_ShieldFade = nullptr;
  CHGameObject* m_CurrentShield = nullptr;
  CHGameObject* m_Bubbles[3] = {nullptr, nullptr, nullptr};
  uint8_t m_ShieldsOn = 0;
  uint8_t m_IgnoreJoystickOnce = 0;
  CHSoundBuffer* m_ShieldSound = nullptr;
  CHSoundBuffer* m_FieldSounds[3] = {nullptr, nullptr, nullptr};
  float m_PitchLimitLow = 1.0471976f;
  float m_PitchLimitHigh = -0.5235988f;
  float m_Pitch = 0.0f;
  float m_Yaw = 0.0f;
  float m_LaggedYaw = 0.0f;
  float m_LaggedPitch = 0.0f;
  int32_t m_ShieldLevel = 1;
  float m_ShimmerClock = 0.0f;
  CHGameObject* m_Model = nullptr;
  uint8_t m_UpHeld = 0, m_DownHeld = 0, m_LeftHeld = 0, m_RightHeld = 0;
  uint8_t m_Dead = 0;
  float m_DeathTimer = 0.0f;
  uint8_t m_SmokeOn = 0;
  float m_SmokeTimer = 0.0f;

 private:
  void UpdateForceFields(float s);
  void ReadShipCommands();
  void StartForceField(int index);
  void UpdateSparks(float s);
  void Steer(float s);
  void ReadJoystick(float inv, float half);
  void UpdateShakes(float s);
  void TrailModel(float s);
  void PlaceCamera();
  void UpdateAimingPoint();
  void UpdateDeath(float s);
  void ReadHits();
  void ReadBonuses();
  void ShieldUpgrade();
  // "repair": the life gauge back to full, with the pick-up message.
  void Repair();
  void ReadShieldKey();
  void RaiseShield();
  void DropShield();
  void UpdateShieldBubble(float s);
  void UpdateEnergy(float s);
  void PostFeed();
  void TestContacts();
  void TestEnemyShots();
  // Starts a shake with the up vector or (on an even draw) the view's side.
  void StartRandomShake(int which);
  D3DXVECTOR3 ViewSide() const;
  // Posts "shields" with "on,<level>,<kind>" or "off".
  void PostShieldsOn();
  // The target point of the heads-up display's crosshair, projected and posted.
  void PostTargetPos(const D3DXVECTOR3& point);
  CHGameObject* LoadObject(const char* file);

  // This frame's direct turn from the joystick's steering deltas.
  float m_JoyYaw = 0.0f;
  float m_JoyPitch = 0.0f;
  // Malformed commands are logged once per ship.
  bool m_LoggedBadMove = false;
  bool m_LoggedBadField = false;
};

// The fade state of a part's "movingtex" animation, or null.
CHTextureMove* FadeOfPart(CHGameObject* object, const char* part);
