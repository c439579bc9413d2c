// The enemy batteries: one battery object is one shot slot of a weapon mount
// (eight per mount). It owns the models of one shot and one muzzle flash,
// carries the shot through its life, draws it and publishes it to the player's
// ship (hazard records) and guns ("enemy_lasers"). The owning ship decides
// when to fire and where to aim; the battery never aims.
//
// Three kinds share this base: laser bolts (CHEnemyLasers), beams
// (CHEnemyBeamLasers) and rockets (CHEnemyRockets). The kind digit ends the
// name of the mailbox on which hits are reported back ("cease_fire0/1/2").
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Halvo/core/HObject.h"
#include "platform/HMath.h"

class CHGameObject;
class CHTextureAnim;

// Kind digits: the last character of the battery's hit-reply mailbox.
enum HBatteryKind : int32_t {
  HBATTERY_BEAM = 0,
  HBATTERY_LASER = 1,
  HBATTERY_ROCKET = 2,
};

// Ids of all batteries of the program run, of every kind: the next id. Never
// reset, so ids stay unique across levels.
extern int32_t g_BatteryCount;

// The id under which explosion blasts enter the hazard list: no battery has
// it (battery ids count up from 0), so the ship's reply to a blast never cuts
// a battery's shot.
constexpr int32_t HBLAST_SHOT_ID = -1;

class CHEnemyBattery : public CHObject {
 public:
  CHEnemyBattery(const std::string& name, int32_t type, int32_t kindDigit);
  ~CHEnemyBattery() override;

  // Loads the models of the battery's type and takes an id. A failing load
  // leaves the battery without models; such a battery never fires.
  virtual HRESULT Load() = 0;
  HRESULT Init() override { return Load(); }

  // True when the owner may fire this slot now: its models are loaded and no
  // shot of it is on its way.
  bool IsReady() const { return m_Loaded && !m_InFlight; }
  // The owner's firing step: request a shot from the muzzle `start` toward
  // `aim`. The next Update starts it. A slot that is not ready ignores it.
  void Fire(const D3DXVECTOR3& start, const D3DXVECTOR3& aim);
  // Called by the owner after every Update while the shot is in flight; beams
  // keep their start at the moving muzzle.
  virtual void FollowMuzzle(const D3DXVECTOR3& muzzle) {}

  int32_t Id() const { return m_Id; }
  int32_t Type() const { return m_Type; }
  int32_t KindDigit() const { return m_KindDigit; }
  bool IsLoaded() const { return m_Loaded; }

  // --- State (read by tests and the owners) ---
  int32_t m_Type;
  int32_t m_Id = -1;
  bool m_FireRequest = false;
  bool m_InFlight = false;
  bool m_Alive = false;
  D3DXVECTOR3 m_Start{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_Aim{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_Dir{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_HitPoint{0.0f, 0.0f, 0.0f};
  std::unique_ptr<CHGameObject> m_Flash;
  CHTextureAnim* m_FlashAnim = nullptr;  // inside m_Flash

 protected:
  // The kind's own preparation of its models for a shot just requested.
  virtual void PrepareShot() = 0;

  // Takes the next program-wide id.
  void TakeId();
  // Loads a definition into `out`, hidden; logs and returns the failure.
  HRESULT LoadModel(const std::string& file, std::unique_ptr<CHGameObject>& out);
  // Loads the muzzle flash: its "sprite0" animation plays once.
  HRESULT LoadFlash(const std::string& file);
  // Reads this battery's hit replies: true when one names its id; the last
  // one's point goes to *point (a reply with fewer than three numbers leaves
  // the point as it is).
  bool ReadHitReplies(D3DXVECTOR3* point) const;
  // Posts the shot text read by the player's guns.
  void PostShotText(const D3DXVECTOR3& first, const D3DXVECTOR3& second, float damage) const;
  // Shows the flash at `at` and plays its animation from the start.
  void ShowFlash(const D3DXVECTOR3& at);
  // Updates a visible flash and hides it once its animation has played.
  HRESULT UpdateFlash(float dt);

  int32_t m_KindDigit;
  bool m_Loaded = false;
};

// The texture animation of a model's part as a frame sequence, or null.
CHTextureAnim* FindFrameAnimation(CHGameObject* object, const std::string& part);
// Places a model at a point (its matrix is rebuilt).
void PlaceModel(CHGameObject* object, const D3DXVECTOR3& at);
