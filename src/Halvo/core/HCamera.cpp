#include "Halvo/core/HCamera.h"

CHCamera::CHCamera(const std::string& name)
    : CHObject(name),
      m_Eye(0.0f, 0.0f, 0.0f),
      m_LookAt(1.0f, 0.0f, 0.0f),
      m_Up(0.0f, 0.0f, 1.0f),
      m_Fov(1.5707964f),
      m_SceneNear(0.1f),
      m_SceneFar(300.0f),
      m_BackgroundNear(0.1f),
      m_BackgroundFar(300.0f),
      m_Flag(false),
      m_Active(false),
      m_Value(0.0f) {
  // The subclass writes the real transform; until then the matrix holds the
  // identity rather than an undefined value.
  D3DXMatrixIdentity(&m_Matrix);
}

CHCamera::~CHCamera() = default;

void CHCamera::SetActive(bool active) { m_Active = active; }
