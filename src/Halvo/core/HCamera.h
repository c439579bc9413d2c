// The engine's camera: a named object with the view and projection
// parameters the renderer reads when the camera is set. The player's ship
// camera derives from it and writes the matrix, the eye and the look-at point.
#pragma once
#include <string>

#include "platform/HMath.h"
#include "Halvo/core/HObject.h"

class CHCamera : public CHObject {
 public:
  // Looks from the origin along +x with z up, a quarter-turn field of view
  // and near and far planes at 0.1 and 300 for scene and background.
  explicit CHCamera(const std::string& name);
  ~CHCamera() override;

  // Stores the flag; subclasses that override it call this one first.
  virtual void SetActive(bool active);

  D3DXMATRIX m_Matrix;    // the camera's own transform, written by the subclass
  D3DXVECTOR3 m_Eye;      // viewer position
  D3DXVECTOR3 m_LookAt;   // point looked at
  D3DXVECTOR3 m_Up;       // up direction; the engine's up axis is z
  float m_Fov;            // field of view in radians
  float m_SceneNear;      // clipping distances of the scene projection
  float m_SceneFar;
  float m_BackgroundNear;  // clipping distances of the background projection
  float m_BackgroundFar;
  bool m_Flag;            // kept for the subclass
  bool m_Active;          // set by SetActive
  float m_Value;          // kept for the subclass
};
