/*
 * Draws a band between two points that turns about their line to face the camera. The constructor
 * lays four base vertices with both corners at each point, so nothing shows yet. It sets two
 * triangles over them and a box volume. Each Update moves the points into world space through the
 * local and parent matrices and widens the band by the half-width. It does this across both the
 * band and the line of sight. The corners are written into the animated copy, which GetVertices
 * returns and which is drawn with an identity world matrix. SetPoints moves the points and
 * refreshes volume 0 and the bounds.
 */
#include "Halvo/scene/HAutoSprite.h"

#include <algorithm>
#include <cmath>

#include "Halvo/scene/HGameObject.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HTextureAnimation.h"

namespace {

// Without graphics the eye is the origin, so the sight line runs from the origin to the start
// point.
D3DXVECTOR3 CameraEye() { return g_Graphics ? g_Graphics->m_CameraEye : D3DXVECTOR3(0.0f, 0.0f, 0.0f); }

D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR4 r;
  // The input is taken as w = 1, so translation applies; the w of the result is dropped.
  D3DXVec3Transform(&r, &v, &m);
  return D3DXVECTOR3(r.x, r.y, r.z);
}

// The axis-aligned box two points span.
CHTransform SpanBox(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 centre = (a + b) * 0.5f;
  return CHTransform(D3DXVECTOR4(centre.x, centre.y, centre.z, 1.0f),
                     D3DXVECTOR4(std::fabs(a.x - b.x) * 0.5f, std::fabs(a.y - b.y) * 0.5f,
                                 std::fabs(a.z - b.z) * 0.5f, 1.0f));
}

}  // namespace

CHAutoSprite::CHAutoSprite(const D3DXVECTOR3* start, const D3DXVECTOR3* end, float halfWidth)
    : CHSceneObject("autosprite"), m_Start(*start), m_End(*end), m_HalfWidth(halfWidth) {
  static const float kUv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  std::vector<Vertex48> corners(4);
  for (int i = 0; i < 4; ++i) {
    Vertex48& v = corners[static_cast<size_t>(i)];
    // Vertices 0 and 2 lie on the start point and 1 and 3 on the end point, so each triangle has
    // zero area until Update spreads them.
    const D3DXVECTOR3& p = (i == 0 || i == 2) ? m_Start : m_End;
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    // Opaque white unless a texture animation writes the colours.
    v.nx = 0.0f;
    v.ny = 0.0f;
    v.nz = 1.0f;
    v.diffuse = 0xFFFFFFFFu;
    v.specular = 0xFFFFFFFFu;
    v.u = kUv[i][0];
    v.v = kUv[i][1];
    v.u2 = 0.0f;
    v.v2 = 0.0f;
  }
  SetGeometry(corners, {0, 1, 2, 0, 2, 3});
  // This first volume spans the points exactly as given; SetPoints later rebuilds it through the
  // local and parent matrices.
  m_Volumes.push_back(SpanBox(m_Start, m_End));
}

void CHAutoSprite::SetPoints(const D3DXVECTOR3* start, const D3DXVECTOR3* end) {
  m_Start = *start;
  m_End = *end;
  D3DXMATRIX w;
  // Local first, then parent: a point is placed by its own matrix, then by its parent's.
  D3DXMatrixMultiply(&w, &m_LocalMatrix, &m_ParentMatrix);
  if (m_Volumes.empty()) m_Volumes.emplace_back();
  m_Volumes[0] = SpanBox(Transform(m_Start, w), Transform(m_End, w));
  m_Bounds = m_Volumes[0];
  // Volume 0 changed, so the owner's bounds that enclose it must be recomputed.
  if (m_pOwner) m_pOwner->UpdateBounds();
}

const Vertex48* CHAutoSprite::GetVertices() const { return m_AnimatedVertices.data(); }

void CHAutoSprite::Update(float dt) {
  D3DXMATRIX w;
  D3DXMatrixMultiply(&w, &m_LocalMatrix, &m_ParentMatrix);
  const D3DXVECTOR3 s = Transform(m_Start, w);
  const D3DXVECTOR3 e = Transform(m_End, w);
  // Across the band: at right angles to the band and to the line of sight
  // at its start. Zero when the points meet or the eye is on their line.
  const D3DXVECTOR3 along = e - s;
  const D3DXVECTOR3 sight = s - CameraEye();
  D3DXVECTOR3 across;
  D3DXVec3Cross(&across, &sight, &along);
  D3DXVec3Normalize(&across, &across);
  const D3DXVECTOR3 side = across * m_HalfWidth;
  const D3DXVECTOR3 corners[4] = {s - side, s + side, e + side, e - side};
  // Writes at most four vertices, and never past the end of either vertex array.
  const size_t count = std::min<size_t>({4, m_BaseVertices.size(), m_AnimatedVertices.size()});
  for (size_t i = 0; i < count; ++i) {
    Vertex48& v = m_AnimatedVertices[i];
    // Colour, normal and texture coordinates come from the base vertex; only the position is
    // replaced. Corners 0 and 1 sit at the start point, 2 and 3 at the end, so u runs across the
    // band and v along it.
    v = m_BaseVertices[i];
    v.x = corners[i].x;
    v.y = corners[i].y;
    v.z = corners[i].z;
  }
  // The corners are already in world space, so no further transform may be applied when drawing.
  D3DXMatrixIdentity(&m_WorldMatrix);
  CHSceneObject::Update(dt);
}

CHSceneObject* CHAutoSprite::Clone() const {
  // The copy is built from the current points and half-width; CopyCommonInto then copies the state
  // shared by all scene objects.
  auto* copy = new CHAutoSprite(&m_Start, &m_End, m_HalfWidth);
  CopyCommonInto(copy);
  return copy;
}
