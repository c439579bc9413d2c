// Where a released destroyer starts: a random spot around its group's
// position, moved so that its course passes the player at a set distance
// and inside the view sector, drawn again until it keeps clear of the other
// destroyers of its wave (at most 50 tries; the last one stands).
#include <algorithm>
#include <cmath>

#include "Halvo/core/HUtil.h"
#include "Halvo/scene/HSceneObject.h"
#include "game/enemies/HDestroyer.h"
#include "game/mission/HArcadeMission.h"
#include "platform/HRandom.h"

namespace {

const D3DXVECTOR3 kPlayer(0.0f, 0.0f, -3.0f);

float RandomFraction() { return static_cast<float>(HRand()) / 32767.0f; }

// The depth interval [min z, max z] of the destroyer's hull in the world.
void DepthInterval(const CHDestroyer* d, float* lo, float* hi) {
  if (d->m_Hull) {
    *lo = d->m_Hull->m_Bounds.m_WorldMin.z;
    *hi = d->m_Hull->m_Bounds.m_WorldMax.z;
  } else {
    *lo = d->GetBounds().m_WorldMin.z;
    *hi = d->GetBounds().m_WorldMax.z;
  }
}

// An end of one interval strictly inside the other.
bool Overlap(float lo1, float hi1, float lo2, float hi2) {
  auto inside = [](float v, float lo, float hi) { return v > lo && v < hi; };
  return inside(lo1, lo2, hi2) || inside(hi1, lo2, hi2) || inside(lo2, lo1, hi1) || inside(hi2, lo1, hi1);
}

}  // namespace

D3DXVECTOR3* CHArcadeMission::SpawnPoint(D3DXVECTOR3* result, const D3DXVECTOR3& p, const D3DXVECTOR3& dir,
                                         CHDestroyer* d) {
  const D3DXVECTOR3 b = p + 400.0f * dir;
  D3DXVECTOR3 pc;
  ClosestPointOnLine(&pc, &p, &b, &kPlayer);
  const D3DXVECTOR3 run = pc - p;
  const float l = D3DXVec3Length(&run);
  const float r = std::sqrt(pc.x * pc.x + pc.y * pc.y);
  // A course straight down the z axis gives no side to pass on: take +y.
  D3DXVECTOR3 u = r > 1e-5f ? D3DXVECTOR3(pc.x / r, pc.y / r, 0.0f) : D3DXVECTOR3(0.0f, 1.0f, 0.0f);

  float m = 0.0f;
  if (d->m_Hull) {
    const CHTransform& box = d->m_Hull->m_Bounds;
    m = std::max(box.m_WorldMax.x - box.m_WorldMin.x, box.m_WorldMax.y - box.m_WorldMin.y) * 0.5f;
  }
  float pass = std::max(r, m);
  if (pass >= 150.0f) pass = 150.0f;
  const float s = pass + 50.0f * RandomFraction() - 25.0f;

  D3DXVECTOR3 q(s * u.x, s * u.y, p.z);
  d->SetPosition(q);
  float lo = 0.0f, hi = 0.0f;
  DepthInterval(d, &lo, &hi);
  D3DXVECTOR3 e1, e2;
  (void)IsInsideSector(&q, &e1, &e2);
  if (hi > e1.z)
    q.z -= hi - e1.z;
  else if (lo < e2.z)
    q.z += e2.z - lo;
  *result = q - l * dir;
  return result;
}

void CHArcadeMission::PlaceDestroyer(CHEnemyGroup& group, CHDestroyer* d) {
  const CHMissionWave& wave = m_Waves[static_cast<size_t>(m_WaveIndex)];
  for (int tries = 1;; ++tries) {
    const float oz = group.m_Spread.z * (2.0f * RandomFraction() - 1.0f);
    const float oy = group.m_Spread.y * (2.0f * RandomFraction() - 1.0f);
    const float ox = group.m_Spread.x * (2.0f * RandomFraction() - 1.0f);
    d->SetPosition(group.m_Position + D3DXVECTOR3(ox, oy, oz));
    D3DXVECTOR3 start;
    SpawnPoint(&start, d->GetPosition(), group.m_Direction, d);
    d->SetPosition(start);

    float lo = 0.0f, hi = 0.0f;
    DepthInterval(d, &lo, &hi);
    bool collided = false;
    for (const CHEnemyGroup& other : wave.m_DestroyerGroups)
      for (const auto& enemy : other.m_Enemies) {
        const auto* o = static_cast<const CHDestroyer*>(enemy.get());
        if (o == d || o->m_Done || !o->IsVisible()) continue;
        float olo = 0.0f, ohi = 0.0f;
        DepthInterval(o, &olo, &ohi);
        if (o->GetBounds().Intersects(d->GetBounds()) || Overlap(olo, ohi, lo, hi)) collided = true;
      }
    if (!collided || tries >= kPlacementTries) return;
  }
}
