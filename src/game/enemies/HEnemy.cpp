#include "game/enemies/HEnemy.h"

#include <algorithm>
#include <cmath>

#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"

CHEnemy::CHEnemy(const std::string& name, int32_t kind) : CHGameObject(name), m_Kind(kind) {
  m_Handle = g_EnemyRegistry.Add(this);
}

CHEnemy::~CHEnemy() {
  g_EnemyRegistry.Remove(m_Handle);
  // A deleted enemy never stays in the released list or in the lightning hold.
  g_Enemies.erase(std::remove(g_Enemies.begin(), g_Enemies.end(), this), g_Enemies.end());
  if (g_LightningTarget == m_Handle) g_LightningTarget = 0;
}

D3DXMATRIX CHEnemy::PartsTurn() const {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  return identity;
}

D3DXVECTOR3 CHEnemy::FacingZ() const {
  const D3DXVECTOR3 z(0.0f, 0.0f, 1.0f);
  const D3DXMATRIX turn = PartsTurn();
  D3DXVECTOR3 local, world;
  D3DXVec3TransformNormal(&local, &z, &turn);
  D3DXVec3TransformNormal(&world, &local, &m_World);
  const float length = D3DXVec3Length(&world);
  return length > 1e-12f && std::isfinite(length) ? world / length : z;
}

D3DXVECTOR4 ShotRayDirection(const D3DXVECTOR3& direction) {
  D3DXVECTOR3 unit(0.0f, 0.0f, 0.0f);
  if (D3DXVec3LengthSq(&direction) > 0.0f) D3DXVec3Normalize(&unit, &direction);
  return D3DXVECTOR4(unit.x, unit.y, unit.z, 0.0f);
}
