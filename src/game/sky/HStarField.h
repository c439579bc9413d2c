// Pieces of rock drifting around the player's ship, so that motion shows even
// where nothing else is near: copies of one mesh part scattered in a box that
// stays centred on the camera; a piece that leaves the box on one side comes
// back on the other. Every frame all pieces move by one step, along a fixed
// drift or against the view direction. The player's ship owns one field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Halvo/core/HObject.h"
#include "platform/HMath.h"

class CHGameObject;
class CHSceneObject;

struct CHStarPiece {
  CHSceneObject* m_Object = nullptr;  // a copy of the definition's part "stone"; owned
  D3DXMATRIX m_Orientation;           // rotation × uniform scale, fixed at load
  D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};  // world position
};

class CHStarField : public CHObject {
 public:
  // The most pieces one field places; a larger count is cut to it. The
  // shipped skies ask for a few hundred.
  static constexpr int32_t kMaxPieces = 2000;

  // A field of pieces of the definition `definitionName`, scaled between
  // minScale and maxScale; nothing is read until Init.
  CHStarField(const std::string& definitionName, float minScale, float maxScale);
  // The same; the flag is kept and has no effect on the field.
  CHStarField(const std::string& definitionName, bool flag, float minScale, float maxScale);
  ~CHStarField() override;
  CHStarField(const CHStarField&) = delete;
  CHStarField& operator=(const CHStarField&) = delete;

  // Loads the definition and makes m_Count pieces in the box; the loader's
  // failure, or E_FAIL for a definition without a part "stone".
  HRESULT Init() override;
  // The same as Init.
  HRESULT Load() { return Init(); }
  // Moves and wraps every piece and hands it to the renderer; always S_OK.
  HRESULT Update(float dt) override;

  void SetDrift(bool on, const D3DXVECTOR3* direction);
  void SetSpeed(float speed) { m_Speed = speed; }

  const std::vector<CHStarPiece>& Pieces() const { return m_Pieces; }

  CHGameObject* m_Definition = nullptr;  // owned
  int32_t m_Count = 100;                 // the particle count
  D3DXVECTOR3 m_BoxMin{-50.0f, -50.0f, -50.0f};  // relative to the camera eye
  D3DXVECTOR3 m_BoxMax{50.0f, 50.0f, 50.0f};
  std::vector<CHStarPiece> m_Pieces;
  float m_Speed = 1.0f;  // the streak speed factor
  std::string m_DefinitionName;
  float m_MinScale = 0.1f;
  float m_MaxScale = 0.3f;
  bool m_DriftOn = false;
  D3DXVECTOR3 m_Drift{0.0f, 0.0f, 0.0f};
  bool m_Flag = false;
  // The edge fade distance the ship sets; the pieces are opaque rocks and
  // are drawn whole wherever they are in the box.
  float m_EdgeFade = 0.0f;
};
