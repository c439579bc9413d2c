// The renderer's current camera: view and projection matrices, the frustum
// planes used to cull game objects, and projection of points to the screen.
#include "Halvo/core/HApplication.h"
#include "Halvo/audio/HAudio.h"
#include "Halvo/core/HCamera.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HLog.h"
#include "Halvo/core/HSettings.h"

namespace {

// Every message this file reports through HREPORT carries this source name.
constexpr const char* kSource = "HGraphics";

// Plane through p1, p2, p3 with normal (p2 − p1) × (p3 − p1), not normalised.
void MakePlane(D3DXPLANE* plane, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* p3) {
  D3DXVECTOR3 a, b, n;
  D3DXVec3Subtract(&a, p2, p1);
  D3DXVec3Subtract(&b, p3, p1);
  // The order of p2 and p3 decides which side the normal faces, so each frustum call below passes
  // its corners in an order that makes the normal point into the box.
  D3DXVec3Cross(&n, &a, &b);
  plane->a = n.x;
  plane->b = n.y;
  plane->c = n.z;
  // With d taken from p1, every point on the plane gives a dot coordinate of 0, and points on the
  // normal's side give a positive value.
  plane->d = -D3DXVec3Dot(&n, p1);
}

}  // namespace

HRESULT CHGraphics::SetCamera(const CHCamera* camera, bool moveListener) {
  // A null camera is refused before any of the renderer's camera state is touched.
  if (!camera) return E_INVALIDARG;
  m_CameraLookAt = camera->m_LookAt;
  m_CameraEye = camera->m_Eye;
  m_CameraUp = camera->m_Up;
  D3DXVECTOR3 direction;
  D3DXVec3Subtract(&direction, &m_CameraLookAt, &m_CameraEye);
  D3DXVec3Normalize(&m_ViewDirection, &direction);

  // The listener follows the camera at most twice a second.
  m_ListenerTimer += g_FrameDelta;
  // The timer advances and resets whether or not moveListener is set, so a call asking to move the
  // listener only does so when it lands on a tick that reaches 0.5 s.
  if (m_ListenerTimer >= 0.5f) {
    m_ListenerTimer = 0.0f;
    if (moveListener && g_Audio) g_Audio->SetListener(&m_CameraEye, &m_ViewDirection);
  }

  // Without a device the eye, target, up and view direction are already updated, so the getters
  // report the new camera even though no matrix is set.
  if (!m_pDevice) return E_FAIL;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  HRESULT hr = m_pDevice->SetTransform(D3DTS_WORLD, &identity);
  if (FAILED(hr)) return HREPORT(kSource, hr);
  D3DXMatrixLookAtLH(&m_View, &m_CameraEye, &m_CameraLookAt, &m_CameraUp);
  hr = m_pDevice->SetTransform(D3DTS_VIEW, &m_View);
  if (FAILED(hr)) return HREPORT(kSource, hr);
  // The inverse view is kept only for GetInverseView.
  D3DXMatrixInverse(&m_InverseView, nullptr, &m_View);

  // A zoom value of 200 gives a divisor of 1 and leaves the camera's field of view as it is; a
  // value of 400 halves the field of view, which narrows and magnifies the view.
  const float fov = camera->m_Fov / (m_ZoomValue * 0.005f);
  D3DXMatrixPerspectiveFovLH(&m_SceneProjection, fov, m_AspectRatio, camera->m_SceneNear, camera->m_SceneFar);
  D3DXMatrixPerspectiveFovLH(&m_BackgroundProjection, fov, m_AspectRatio, camera->m_BackgroundNear,
                             camera->m_BackgroundFar);
  D3DXMATRIX culling;
  // The culling projection runs from the scene near plane to the background far plane, so a single
  // frustum covers scene and background objects; m_ViewProjection, and therefore ProjectToScreen,
  // is built with this projection.
  D3DXMatrixPerspectiveFovLH(&culling, fov, m_AspectRatio, camera->m_SceneNear, camera->m_BackgroundFar);
  D3DXMatrixMultiply(&m_ViewProjection, &m_View, &culling);

  // The frustum's world corners from the scene near plane to the background far plane.
  D3DXMATRIX inverse;
  D3DXMatrixInverse(&inverse, nullptr, &m_ViewProjection);
  D3DXVECTOR3 c[8];
  for (int i = 0; i < 8; ++i) {
    D3DXVECTOR4 p;
    // Each clip-space corner is taken back to world space, and the division by w undoes the
    // perspective.
    D3DXVec4Transform(&p, &g_ClipCorners[i], &inverse);
    c[i] = D3DXVECTOR3(p.x / p.w, p.y / p.w, p.z / p.w);
  }
  // c[0] to c[3] are the near corners and c[4] to c[7] the far ones, each in the order
  // left-bottom, right-bottom, left-top, right-top.
  MakePlane(&m_Frustum[0], &c[0], &c[1], &c[2]);  // near
  MakePlane(&m_Frustum[1], &c[6], &c[7], &c[5]);  // far
  MakePlane(&m_Frustum[2], &c[2], &c[6], &c[4]);  // left
  MakePlane(&m_Frustum[3], &c[7], &c[3], &c[5]);  // right
  MakePlane(&m_Frustum[4], &c[2], &c[3], &c[6]);  // top
  MakePlane(&m_Frustum[5], &c[1], &c[0], &c[4]);  // bottom
  // hr here is the result of the last successful SetTransform.
  return hr;
}

D3DXVECTOR3* CHGraphics::ProjectToScreen(D3DXVECTOR3* out, const D3DXVECTOR3* point) const {
  D3DXVECTOR4 p;
  D3DXVec3Transform(&p, point, &m_ViewProjection);
  const float w = static_cast<float>(g_Settings.ScreenWidth);
  const float h = static_cast<float>(g_Settings.ScreenHeight);
  // Clip x of −1 maps to pixel 0 and +1 maps to the full width; on a screen 1280 wide, 0.5 maps to
  // (1.5)·640 = 960. Y is flipped, so +1 becomes the top row.
  out->x = (p.x / p.w + 1.0f) * w * 0.5f;
  out->y = (1.0f - p.y / p.w) * h * 0.5f;
  out->z = p.z;
  return out;
}

bool CHGraphics::IsBoxInFrustum(const D3DXVECTOR3* max, const D3DXVECTOR3* min) const {
  // The test is conservative: a box is rejected only when all eight of its corners lie outside a
  // single plane, so some boxes near the frustum's edges pass without being in view.
  for (const D3DXPLANE& plane : m_Frustum) {
    bool anyInside = false;
    for (int corner = 0; corner < 8 && !anyInside; ++corner) {
      // Bits 0, 1 and 2 of the corner number pick max or min for x, y and z, which covers all
      // eight corners.
      D3DXVECTOR3 p((corner & 1) ? max->x : min->x, (corner & 2) ? max->y : min->y, (corner & 4) ? max->z : min->z);
      // A corner lying exactly on the plane (dot coordinate 0) counts as outside.
      if (D3DXPlaneDotCoord(&plane, &p) > 0.0f) anyInside = true;
    }
    if (!anyInside) return false;
  }
  return true;
}
