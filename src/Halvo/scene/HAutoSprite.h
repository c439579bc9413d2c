// A scene object drawing a textured band between two points, turned about the
// line between them so that its face is toward the camera (beams, streaks,
// exhausts). The band is rebuilt in world space in every update and drawn
// with an identity world matrix. Game code moves the two points and writes
// the half-width at run time.
#pragma once
#include "platform/HMath.h"
#include "Halvo/scene/HSceneObject.h"

class CHAutoSprite : public CHSceneObject {
 public:
  // Named "autosprite". Until the first update the corners lie on the two
  // points, so nothing is visible.
  CHAutoSprite(const D3DXVECTOR3* start, const D3DXVECTOR3* end, float halfWidth);

  // Moves both points; volume 0 becomes the axis-aligned box the placed
  // points span, the bounds follow it and the owner's bounds are recomputed.
  void SetPoints(const D3DXVECTOR3* start, const D3DXVECTOR3* end);
  // The same for the game's shots, by value or by coordinates.
  void SetEndPoints(const D3DXVECTOR3& start, const D3DXVECTOR3& end) { SetPoints(&start, &end); }
  void SetEndPoints(float x1, float y1, float z1, float x2, float y2, float z2) {
    const D3DXVECTOR3 start(x1, y1, z1), end(x2, y2, z2);
    SetPoints(&start, &end);
  }

  // The band as built by the last update, always.
  const Vertex48* GetVertices() const override;
  void Update(float dt) override;
  CHSceneObject* Clone() const override;

  D3DXVECTOR3 m_Start;
  D3DXVECTOR3 m_End;
  float m_HalfWidth;
};
