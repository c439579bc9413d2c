// Every enemy gets an integer handle when it is made; commands and globals
// name enemies by that handle, never by pointer. A lookup of a handle whose
// enemy is gone returns nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CHEnemy;

class CHEnemyRegistry {
 public:
  // Registers an enemy and returns its new handle (never 0, never reused).
  int32_t Add(CHEnemy* enemy);
  void Remove(int32_t handle);
  // The live enemy of that handle, or null.
  CHEnemy* Find(int32_t handle) const;
  // Finds a handle written in a command text ("%u"); null for anything else.
  CHEnemy* Find(const char* text) const;
  size_t Count() const { return m_Enemies.size(); }

 private:
  int32_t m_Next = 1;
  std::unordered_map<int32_t, CHEnemy*> m_Enemies;
};

extern CHEnemyRegistry g_EnemyRegistry;

// The released enemies of the running level, in release order; read by the
// ship, the fighters and the destroyers. Emptied, never deleted through, by
// the shell at level start and teardown; the mission owns the enemies.
extern std::vector<CHEnemy*> g_Enemies;
