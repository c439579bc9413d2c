/*
 * Keeps a map from integer handles to enemy pointers, hands out handles from an increasing
 * counter, and holds the level's released-enemy list.
 */
#include "game/enemies/HEnemyRegistry.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "game/enemies/HEnemy.h"

CHEnemyRegistry g_EnemyRegistry;
std::vector<CHEnemy*> g_Enemies;

int32_t CHEnemyRegistry::Add(CHEnemy* enemy) {
  const int32_t handle = m_Next++;
  // When the counter overflows, it restarts at 1, so 0 and negative numbers are never handed out.
  if (m_Next <= 0) m_Next = 1;
  m_Enemies[handle] = enemy;
  return handle;
}

void CHEnemyRegistry::Remove(int32_t handle) { m_Enemies.erase(handle); }

CHEnemy* CHEnemyRegistry::Find(int32_t handle) const {
  auto it = m_Enemies.find(handle);
  return it == m_Enemies.end() ? nullptr : it->second;
}

CHEnemy* CHEnemyRegistry::Find(const char* text) const {
  if (!text) return nullptr;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // Unlike a whole-string parse, trailing text is accepted: "12 abc" finds handle 12. Zero and
  // negative numbers give null.
  if (end == text || errno != 0 || value <= 0 || value > INT32_MAX) return nullptr;
  return Find(static_cast<int32_t>(value));
}
