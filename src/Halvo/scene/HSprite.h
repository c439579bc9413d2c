// A scene object showing one textured rectangle that always faces the camera,
// centred on a fixed point of its 3-D object. Every placement turns the
// rectangle toward the viewer and writes it into the animated vertex array in
// world space; the renderer draws that array with an identity world matrix.
// A sprite that was not placed since its last update re-faces itself from
// its plain translation in the next update.
#pragma once
#include <cstdint>

#include "platform/HMath.h"
#include "Halvo/scene/HSceneObject.h"

class CHSprite : public CHSceneObject {
 public:
  // Named "sprite". With `randomRotation` the rectangle is turned by a random
  // angle of 0 to 3.13 radians about the viewing axis (one HRand() draw),
  // otherwise by a half turn.
  CHSprite(float halfWidth, float halfHeight, const D3DXVECTOR3* position, bool randomRotation);

  // New half sizes for the corners and the collision box; the placed
  // rectangle follows at the next placement.
  void SetSize(float halfWidth, float halfHeight);

  // The placed rectangle, always.
  const Vertex48* GetVertices() const override;
  // Faces the camera at the placed position, scaled by the owner's scale.
  void SetParentMatrix(const D3DXMATRIX* parent) override;
  // local := translation × matrix, then faces the camera without the owner's scale.
  void SetLocalMatrix(const D3DXMATRIX* matrix) override;
  void Update(float dt) override;
  CHSceneObject* Clone() const override;

  float m_HalfWidth;
  float m_HalfHeight;
  uint8_t m_Positioned = 0;
  D3DXVECTOR3 m_Position;
  D3DXMATRIX m_Translation;
  D3DXMATRIX m_Spin;
  uint8_t m_RandomRotation;

 private:
  // The larger half size (the half-height when equal) as a cube around the centre.
  void SetBoxVolume();
  // Turns the rectangle toward the camera at the placed position (scaled by
  // `scale` for a placement by the owner) into the animated vertices, places
  // the volumes and recomputes the bounds.
  void Face(float scale, bool withOwnerScale);
};
