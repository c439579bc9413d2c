/*
 * Builds a camera-facing textured quad that sits at a fixed translation inside its owner. The
 * constructor writes four base corners, one cube volume, the translation and a fixed spin about
 * the quad's own z axis. Either placement call computes a world position and runs Face, which
 * writes the corners in world space into the animated vertices and sets an identity world matrix.
 * A placement copies the base vertices wholesale, so texture-animation output written before it is
 * replaced. Update re-places from the translation alone when no placement came since the last
 * update, then applies the texture animation and updates children.
 */
#include "Halvo/scene/HSprite.h"

#include <algorithm>

#include "Halvo/scene/HGameObject.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HRandom.h"
#include "Halvo/scene/HTextureAnimation.h"

namespace {

// Rows 0 to 2 are the camera's right, up and forward axes in world space.
D3DXMATRIX CameraWorld() {
  D3DXMATRIX m;
  // Without graphics the camera has no orientation, and identity keeps the quad in its local x/y
  // plane.
  if (g_Graphics) return g_Graphics->m_InverseView;
  D3DXMatrixIdentity(&m);
  return m;
}

// Corner positions (in half sizes) and texture coordinates.
constexpr float kCorner[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
constexpr float kUv[4][2] = {{1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};

}  // namespace

CHSprite::CHSprite(float halfWidth, float halfHeight, const D3DXVECTOR3* position, bool randomRotation)
    : CHSceneObject("sprite"),
      m_HalfWidth(halfWidth),
      m_HalfHeight(halfHeight),
      m_Position(*position),
      m_RandomRotation(randomRotation ? 1 : 0) {
  std::vector<Vertex48> corners(4);
  for (int i = 0; i < 4; ++i) {
    Vertex48& v = corners[static_cast<size_t>(i)];
    v.x = kCorner[i][0] * halfWidth;
    v.y = kCorner[i][1] * halfHeight;
    v.z = 0.0f;
    v.nx = 0.0f;
    v.ny = 0.0f;
    v.nz = 1.0f;
    v.diffuse = 0xFFFFFFFFu;
    v.specular = 0xFFFFFFFFu;
    v.u = kUv[i][0];
    v.v = kUv[i][1];
    v.u2 = 1.0f;
    v.v2 = 0.0f;
  }
  // Two triangles, 0-2-1 and 0-3-2, cover the quad through its shared diagonal 0-2.
  SetGeometry(corners, {0, 2, 1, 0, 3, 2});
  // SetBoxVolume writes slot 0, so the slot must exist first.
  m_Volumes.emplace_back();
  SetBoxVolume();
  // The translation is kept apart so that SetLocalMatrix can put it in front of any later local
  // matrix.
  D3DXMatrixTranslation(&m_Translation, position->x, position->y, position->z);
  m_LocalMatrix = m_Translation;
  // A random turn keeps sprites of one definition from all looking alike.
  const float angle = randomRotation ? static_cast<float>(HRand() % 314) * 0.01f : 3.1415927f;
  D3DXMatrixRotationZ(&m_Spin, angle);
}

void CHSprite::SetBoxVolume() {
  // For example, half sizes 3 and 1 give r = 3, a 6-unit cube that holds the quad in any spin.
  const float r = m_HalfWidth > m_HalfHeight ? m_HalfWidth : m_HalfHeight;
  m_Volumes[0].Set(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), D3DXVECTOR4(r, r, r, 1.0f));
  m_Bounds = m_Volumes[0];
}

void CHSprite::SetSize(float halfWidth, float halfHeight) {
  m_HalfWidth = halfWidth;
  m_HalfHeight = halfHeight;
  // The bound stops short when the geometry holds fewer than four vertices.
  for (size_t i = 0; i < 4 && i < m_BaseVertices.size(); ++i) {
    m_BaseVertices[i].x = kCorner[i][0] * halfWidth;
    m_BaseVertices[i].y = kCorner[i][1] * halfHeight;
  }
  if (m_Volumes.empty()) m_Volumes.emplace_back();
  SetBoxVolume();
  // The owner's bounds depend on this volume, which just changed.
  if (m_pOwner) m_pOwner->UpdateBounds();
}

const Vertex48* CHSprite::GetVertices() const { return m_AnimatedVertices.data(); }

void CHSprite::Face(float scale, bool withOwnerScale) {
  D3DXMATRIX w;
  // Only the translation row of this product is used for the corners.
  D3DXMatrixMultiply(&w, &m_LocalMatrix, &m_ParentMatrix);
  // The camera's orientation at the placed position; the placement's own
  // rotation and scale are not used.
  D3DXMATRIX b = CameraWorld();
  b._41 = w._41;
  b._42 = w._42;
  b._43 = w._43;
  b._44 = w._44;
  D3DXMATRIX f;
  // The spin turns the quad about its own z first, then the camera rows map local x, y and z to
  // camera right, up and forward.
  D3DXMatrixMultiply(&f, &m_Spin, &b);
  if (withOwnerScale) {
    D3DXMATRIX s;
    D3DXMatrixScaling(&s, scale, scale, scale);
    // The uniform scale goes before the spin. For example, scale 2 with half width 1 puts corners
    // 2 units along the camera's right axis.
    D3DXMatrixMultiply(&f, &s, &f);
  }
  const size_t count = std::min(m_BaseVertices.size(), m_AnimatedVertices.size());
  for (size_t i = 0; i < count; ++i) {
    const Vertex48& base = m_BaseVertices[i];
    Vertex48& placed = m_AnimatedVertices[i];
    // This copies every field, then replaces only the position.
    placed = base;
    D3DXVECTOR4 r;
    const D3DXVECTOR3 p(base.x, base.y, base.z);
    D3DXVec3Transform(&r, &p, &f);
    placed.x = r.x;
    placed.y = r.y;
    placed.z = r.z;
  }
  // Owner placements give the volumes the scaled, camera-facing matrix; local placements give them
  // the plain world placement.
  for (CHTransform& volume : m_Volumes) volume.SetParentMatrix(withOwnerScale ? f : w);
  UpdateBounds();
  // This tells the next Update that a placement already happened this frame.
  m_Positioned = 1;
  // The corners are already in world space.
  D3DXMatrixIdentity(&m_WorldMatrix);
}

void CHSprite::SetParentMatrix(const D3DXMATRIX* parent) {
  m_ParentMatrix = *parent;
  // Only the x scale of the owner is used, as a uniform scale. Without an owner the scale is 1.
  Face(m_pOwner ? m_pOwner->m_Scale.x : 1.0f, true);
}

void CHSprite::SetLocalMatrix(const D3DXMATRIX* matrix) {
  // With D3DX row vectors, a point is translated first and then transformed by `matrix`.
  D3DXMatrixMultiply(&m_LocalMatrix, &m_Translation, matrix);
  Face(1.0f, false);
}

void CHSprite::Update(float dt) {
  // The quad is re-placed from its translation alone, keeping the last stored parent matrix.
  if (!m_Positioned) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    SetLocalMatrix(&identity);
  }
  m_Positioned = 0;
  if (m_pTextureAnimation) {
    m_pTextureAnimation->Update(dt);
    // The count is bounded by the vertex count and by both arrays, so a short array is never
    // overrun.
    const size_t count =
        std::min({static_cast<size_t>(m_VertexCount), m_BaseVertices.size(), m_AnimatedVertices.size()});
    m_pTextureAnimation->ApplyVertex48(m_BaseVertices.data(), m_AnimatedVertices.data(), static_cast<int>(count));
  }
  for (CHSceneObject* child : m_Children) child->Update(dt);
}

CHSceneObject* CHSprite::Clone() const {
  // The copy is rebuilt from the stored sizes and position. With random rotation it draws a new
  // angle of its own.
  auto* copy = new CHSprite(m_HalfWidth, m_HalfHeight, &m_Position, m_RandomRotation != 0);
  CopyCommonInto(copy);
  return copy;
}
