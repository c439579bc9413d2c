#include "Halvo/scene/HSceneObject.h"

#include <algorithm>

#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSceneMath.h"
#include "Halvo/scene/HTextureAnimation.h"

CHSceneObject::CHSceneObject(const std::string& name) : m_Name(name) {
  D3DXMatrixIdentity(&m_LocalMatrix);
  D3DXMatrixIdentity(&m_ParentMatrix);
  D3DXMatrixIdentity(&m_WorldMatrix);
}

CHSceneObject::CHSceneObject(const std::string& name, const std::vector<Vertex48>& vertices,
                             const std::vector<uint16_t>& indices)
    : CHSceneObject(name) {
  SetGeometry(vertices, indices);
}

CHSceneObject::~CHSceneObject() { delete m_pTextureAnimation; }

void CHSceneObject::SetGeometry(const std::vector<Vertex48>& vertices, const std::vector<uint16_t>& indices) {
  m_BaseVertices = vertices;
  m_AnimatedVertices = vertices;
  m_Indices = indices;
  m_VertexCount = static_cast<uint32_t>(vertices.size());
  m_IndexCount = static_cast<uint32_t>(indices.size());
}

// ---------------------------------------------------------------------------
// Drawing interface

const uint16_t* CHSceneObject::GetIndices() const { return m_Indices.data(); }

Vertex48* CHSceneObject::GetAnimatedVertices() {
  if (m_AnimatedVertices.size() < m_BaseVertices.size()) m_AnimatedVertices = m_BaseVertices;
  return m_AnimatedVertices.data();
}

const Vertex48* CHSceneObject::GetVertices() const {
  return m_pTextureAnimation ? m_AnimatedVertices.data() : m_BaseVertices.data();
}

uint32_t CHSceneObject::GetIndexCount() const { return m_IndexCount; }

uint32_t CHSceneObject::GetVertexCount() const { return m_VertexCount; }

CHTextureSlot* CHSceneObject::GetTextureSlot(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_TextureSlots.size()) return nullptr;
  return &m_TextureSlots[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// Placement

void CHSceneObject::SetParentMatrix(const D3DXMATRIX* parent) {
  m_ParentMatrix = *parent;
  HMultiply(&m_WorldMatrix, m_LocalMatrix, m_ParentMatrix);
  for (CHSceneObject* child : m_Children) child->SetParentMatrix(&m_WorldMatrix);
  for (CHTransform& volume : m_Volumes) volume.SetParentMatrix(m_WorldMatrix);
  UpdateBounds();
}

void CHSceneObject::SetLocalMatrix(const D3DXMATRIX* local) {
  m_LocalMatrix = *local;
  HMultiply(&m_WorldMatrix, m_LocalMatrix, m_ParentMatrix);
  for (CHSceneObject* child : m_Children) child->SetParentMatrix(&m_WorldMatrix);
  for (CHTransform& volume : m_Volumes) volume.SetParentMatrix(m_WorldMatrix);
  if (m_pOwner) m_pOwner->UpdateBounds();
}

void CHSceneObject::Update(float dt) {
  if (m_pTextureAnimation) {
    m_pTextureAnimation->Update(dt);
    // The animated copy always has as many entries as the base array (both
    // are set together), so the controller never writes past either.
    const size_t count = std::min<size_t>(
        {static_cast<size_t>(m_VertexCount), m_BaseVertices.size(), m_AnimatedVertices.size()});
    m_pTextureAnimation->ApplyVertex48(m_BaseVertices.data(), m_AnimatedVertices.data(), static_cast<int>(count));
  }
  for (CHSceneObject* child : m_Children) child->Update(dt);
}

// ---------------------------------------------------------------------------
// Bounds and volumes

void CHSceneObject::AddVolume(const CHTransform& volume) {
  m_Volumes.push_back(volume);
  UpdateBounds();
}

void CHSceneObject::UpdateBounds() {
  if (m_Volumes.empty()) {
    m_Volumes.emplace_back(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
  }
  m_Bounds = m_Volumes[0];
  for (const CHTransform& volume : m_Volumes) m_Bounds.Merge(volume);
  for (CHSceneObject* child : m_Children) child->UpdateBounds();
  for (const CHSceneObject* child : m_Children) m_Bounds.Merge(child->m_Bounds);
}

bool CHSceneObject::RayHit(const D3DXVECTOR4* origin, const D3DXVECTOR4* direction, D3DXVECTOR4* hitPoint,
                           float* distance, D3DXPLANE* hitPlane) const {
  for (const CHTransform& volume : m_Volumes) {
    if (volume.RayIntersect(*origin, *direction, hitPoint, distance, hitPlane)) return true;
  }
  for (const CHSceneObject* child : m_Children) {
    if (!child->m_Collision || !child->m_Visible) continue;
    if (child->RayHit(origin, direction, hitPoint, distance, hitPlane)) return true;
  }
  return false;
}

CHSceneObject* CHSceneObject::FindChild(const std::string& name) const {
  for (CHSceneObject* child : m_Children) {
    if (child->m_Name == name) return child;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Material and flags

void CHSceneObject::SetRenderKind(int kind) {
  m_RenderKind = kind;
  if (m_pOwner) m_pOwner->SetAlwaysDraw(kind == 2);
}

void CHSceneObject::SetTextureAnimation(CHTextureAnimation* animation) {
  if (animation != m_pTextureAnimation) delete m_pTextureAnimation;
  m_pTextureAnimation = animation;
  // A clone may not have its working copy yet; the controller writes into it.
  if (animation && m_AnimatedVertices.size() < m_BaseVertices.size()) m_AnimatedVertices = m_BaseVertices;
  m_MeshKey.clear();
  m_MeshHandle = HMeshHandle{};
}

void CHSceneObject::SetVisibleRecursive(bool visible) {
  m_Visible = visible ? 1 : 0;
  for (CHSceneObject* child : m_Children) child->SetVisibleRecursive(visible);
}

// ---------------------------------------------------------------------------
// Copy

// A copy of the node and its subtree that shares the mesh record (or gets a
// fresh texture animation of the same kind). Not copied: the owner, the
// parent and world matrices (identity until placed) and the animated
// vertices' contents.
CHSceneObject* CHSceneObject::Clone() const {
  // The working copy of the vertices is only filled when a texture animation
  // needs it: a level instantiates thousands of clones that draw their
  // shared mesh record and never read it.
  auto* copy = new CHSceneObject(m_Name);
  copy->m_BaseVertices = m_BaseVertices;
  copy->m_Indices = m_Indices;
  copy->m_VertexCount = static_cast<uint32_t>(m_BaseVertices.size());
  copy->m_IndexCount = static_cast<uint32_t>(m_Indices.size());
  copy->m_RenderKind = m_RenderKind;
  CopyCommonInto(copy);
  // A clone that animates its texture draws its own working vertices;
  // every other clone draws the shared mesh record.
  if (!m_pTextureAnimation) {
    copy->m_MeshKey = m_MeshKey;
    copy->m_MeshHandle = m_MeshHandle;
  }
  return copy;
}

void CHSceneObject::CopyCommonInto(CHSceneObject* copy) const {
  copy->m_Name = m_Name;
  copy->m_Volumes = m_Volumes;
  copy->UpdateBounds();
  copy->m_LocalMatrix = m_LocalMatrix;
  copy->m_Bounds = m_Bounds;
  copy->m_Collision = m_Collision;
  copy->m_Visible = m_Visible;
  copy->m_Type = m_Type;
  copy->m_EffectName = m_EffectName;
  copy->m_TextureNames = m_TextureNames;
  copy->m_TextureSlots = m_TextureSlots;
  if (m_pTextureAnimation) {
    copy->SetTextureAnimation(
        CreateTextureAnimation(m_pTextureAnimation->GetKeyword(), m_pTextureAnimation->GetParams()));
  }
  copy->m_Children.reserve(m_Children.size());
  for (const CHSceneObject* child : m_Children) copy->m_Children.push_back(child->Clone());
}
