// The power-ups of a level. Every destroyed fighter reports its position in
// the "bonus" mailbox; this object decides by chance and by the mission's
// bonus table whether a bonus drops there and of which kind, and puts a small
// spinning carrier at that point. The player collects a carrier by shooting
// it: its effect is posted to the part that owns the state (the ship, the
// weapon system, the heads-up display), and the two time bonuses drive the
// game speed for ten seconds. Carriers not collected within fifteen seconds
// vanish in a warp flash.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HObject.h"
#include "game/enemies/HEnemy.h"

// The bonus codes of the mission files.
enum HBonusType : int32_t {
  HBONUS_TIMEDOWN = 0,
  HBONUS_TIMEUP = 1,
  HBONUS_REPAIR = 2,
  HBONUS_FIELD1 = 3,
  HBONUS_FIELD2 = 4,
  HBONUS_FIELD3 = 5,
  HBONUS_LASER1 = 6,
  HBONUS_LASER2 = 7,
  HBONUS_ROCKET1 = 8,
  HBONUS_ROCKET2 = 9,
  HBONUS_RATE = 10,
  HBONUS_LIFEUP = 11,
  HBONUS_LIFEDOWN = 12,
  HBONUS_TARGETING = 13,
  HBONUS_FORCEUP = 14,
  HBONUS_PLASMA = 15,
  HBONUS_LIGHTNING = 16,
  HBONUS_ROCKET1UP = 17,
  HBONUS_ROCKET2UP = 18,
};
constexpr int HBONUS_TYPES = 19;

// A live carrier's object: a clone of its type's model, known to the enemy
// registry like every other target.
class CHBonusCarrierObject : public CHEnemy {
 public:
  explicit CHBonusCarrierObject(const CHGameObject& model);
};

struct CHBonusCarrier {
  std::unique_ptr<CHBonusCarrierObject> carrier;
  float age = 0.0f;
  int32_t type = 0;
};

struct CHBonusEffect {
  float timeLeft = 10.0f;
  int32_t type = 0;
};

class CHBonuses : public CHObject {
 public:
  // Seconds a carrier lives, the age from which it may be collected, the
  // pause after a hit before the next collection, and an effect's run.
  static constexpr float kLifetime = 15.0f;
  static constexpr float kCollectAge = 1.0f;
  static constexpr float kCoolDown = 2.0f;
  static constexpr float kEffectSeconds = 10.0f;

  CHBonuses();
  ~CHBonuses() override;

  // Loads the carrier models; returns the first failure (those loaded before stay).
  HRESULT Load();
  HRESULT Init() override { return Load(); }
  // One frame: drop requests, carriers, effect timers. dt is the mission's
  // frame time; ages and effect timers run on the raw frame time.
  HRESULT Update(float dt) override;

  // The mission's bonus settings: the drop chance (at most 1) and one
  // table entry per bonus line, in the order the mission hands them over.
  void SetChance(float chance) { m_Chance = chance; }
  void AddTableEntry(int32_t type, float weight, int32_t limit);

  // True when a player's shot of this frame hits the carrier; the hit is
  // then answered, scored, counted and the cool-down restarts.
  bool TestCarrierHit(CHBonusCarrier& carrier);

  // The posts of a collected carrier of the type, to the ship, the weapon
  // system and the heads-up display.
  static void PostPickUp(int32_t type);

  // The label key of a type's target frame (empty for types without one).
  static const char* LabelKey(int32_t type);
  // The carrier model file of a type, or null for types without one.
  static const char* ModelFile(int32_t type);

  // --- State (tests read it) ---
  std::vector<CHBonusCarrier> m_Carriers;
  std::array<std::unique_ptr<CHGameObject>, HBONUS_TYPES> m_Models;
  std::vector<CHBonusEffect> m_Effects;
  std::vector<int32_t> m_Types;
  std::vector<float> m_Weights;
  std::vector<int32_t> m_Limits;
  std::vector<int32_t> m_Taken;
  float m_Chance = 0.0f;
  float m_CoolDown = 0.0f;

 private:
  void Drop(const std::string& argument);
  // The weighted choice over the table: the index of the entry, or -1.
  int ChooseEntry() const;
  bool Cancelled(int32_t type) const;
  void Collect(const CHBonusCarrier& carrier);
  void Marker(const CHBonusCarrier& carrier) const;
  void UpdateEffects();
};
