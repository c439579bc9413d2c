/*
 * Keeps an object's named top-level parts in insertion order, with a name index beside them, owns
 * them, and places them all under one world matrix. Parts arrive from loaders through AddPart or
 * AddSceneObject, or as clones through AdoptPartClone and the cloning constructor. Each top-level
 * insertion goes through StorePart, which keeps m_Parts and m_PartIndex in step and destroys any
 * part it replaces. Each setter changes one field, marks the object dirty and calls UpdateMatrix
 * at once; that call rebuilds the world matrix, hands it to every top-level part and refits the
 * bounds. Update runs the parts and registers the object with the renderer, and RayHit tests the
 * parts' volumes and their children.
 */
#include "Halvo/scene/HGameObject.h"

#include "Halvo/render/HGraphics.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/scene/HSceneMath.h"
#include "platform/HLog.h"
#include "Halvo/scene/HSceneObject.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// One turn back when beyond a full turn either way; once only.
float WrapOnce(float angle) {
  // Removes only one turn, e.g. 20 becomes 13.717; a later AddAngles call may bring it further.
  if (angle > kTwoPi) return angle - kTwoPi;
  if (angle < -kTwoPi) return angle + kTwoPi;
  return angle;
}

}  // namespace

CHGameObject::CHGameObject(const std::string& name) : CHObject(), m_ObjectName(name) { D3DXMatrixIdentity(&m_World); }

// Clones are stored under their own m_Name, not the source's key, so of two clones sharing a name
// only the later one survives.
CHGameObject::CHGameObject(CHGameObject* source, bool deleteSource) : CHObject() {
  D3DXMatrixIdentity(&m_World);
  if (source) {
    m_ObjectName = source->m_ObjectName;
    for (const auto& entry : source->m_Parts) {
      CHSceneObject* clone = entry.second->Clone();
      clone->m_pOwner = this;
      StorePart(clone->m_Name, clone);
    }
  }
  // With no source or no parts, UpdateBounds returns early and m_Bounds keeps its default.
  UpdateBounds();
  // The source is deleted only after the loop has finished reading its parts.
  if (deleteSource && source) delete source;
}

CHGameObject::~CHGameObject() {
  // DestroyPart recurses into children, so each subtree is freed once through its top-level part.
  for (auto& entry : m_Parts) DestroyPart(entry.second);
  m_Parts.clear();
  m_PartIndex.clear();
}

void CHGameObject::DestroyPart(CHSceneObject* part) {
  if (!part) return;
  part->m_BaseVertices.clear();
  part->m_Indices.clear();
  part->m_Volumes.clear();
  // Children are destroyed depth-first, before the parent they hang from.
  for (CHSceneObject* child : part->m_Children) DestroyPart(child);
  part->m_Children.clear();
  delete part;
}

// Keeps the rule that m_PartIndex maps each name to its position in m_Parts; a replacement keeps
// its slot, so the insertion order stays the same.
void CHGameObject::StorePart(const std::string& name, CHSceneObject* part) {
  auto found = m_PartIndex.find(name);
  if (found == m_PartIndex.end()) {
    m_PartIndex.emplace(name, m_Parts.size());
    m_Parts.emplace_back(name, part);
    return;
  }
  // The part it replaces is destroyed rather than leaked.
  CHSceneObject*& slot = m_Parts[found->second].second;
  // Storing the same pointer again leaves it alive instead of deleting the part that was just
  // stored.
  if (slot != part) DestroyPart(slot);
  slot = part;
}

CHSceneObject* CHGameObject::GetPart(const std::string& name) const {
  auto found = m_PartIndex.find(name);
  // Lookup uses the exact name; nothing is lowered here.
  return found == m_PartIndex.end() ? nullptr : m_Parts[found->second].second;
}

HRESULT CHGameObject::Update(float dt) {
  for (auto& entry : m_Parts) entry.second->Update(dt);
  // Registration happens on every Update, whatever m_Visible holds.
  if (g_Graphics) g_Graphics->AddGameObject(this);
  return S_OK;
}

CHSceneObject* CHGameObject::AddPart(const std::string& name, std::vector<CHSceneObject*>* parentChildren,
                                     const std::vector<Vertex48>& vertices, const std::vector<uint16_t>& indices,
                                     const std::vector<CHTransform>* volumes) {
  CHSceneObject* part = new CHSceneObject(name, vertices, indices);
  if (volumes) {
    part->m_Volumes = *volumes;
    part->UpdateBounds();
  } else {
    // One volume around the part's vertices (a point at the origin without any).
    D3DXVECTOR3 lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
    if (!part->m_BaseVertices.empty()) {
      const Vertex48& first = part->m_BaseVertices[0];
      lo = hi = D3DXVECTOR3(first.x, first.y, first.z);
      for (const Vertex48& v : part->m_BaseVertices) {
        D3DXVECTOR3 p(v.x, v.y, v.z);
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
      }
    }
    // Vertices at (0,0,0) and (2,4,6) give lo (0,0,0) and hi (2,4,6), so half is (1,2,3) and the
    // centre is (1,2,3).
    D3DXVECTOR4 half((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f, 1.0f);
    D3DXVECTOR4 centre(lo.x + half.x, lo.y + half.y, lo.z + half.z, 1.0f);
    part->AddVolume(CHTransform(centre, half));
  }
  // A child part goes only into its parent's list, not into m_Parts or the index, so GetPart
  // cannot find it and it is destroyed through its parent.
  if (parentChildren)
    parentChildren->push_back(part);
  else
    StorePart(name, part);
  if (!m_Parts.empty()) UpdateBounds();
  return part;
}

void CHGameObject::AddSceneObject(CHSceneObject* object) {
  if (!object) return;
  std::string name = object->m_Name;
  while (m_PartIndex.count(name)) name += "_";
  object->m_Name = name;
  StorePart(name, object);
  object->m_pOwner = this;
  // The part starts from the current world matrix, so an object that is already placed needs no
  // further UpdateMatrix.
  object->SetParentMatrix(&m_World);
  UpdateBounds();
}

HRESULT CHGameObject::AddPartFromDefinition(const std::string& file, const std::string& partName,
                                            const std::string& newName) {
  // Checked before loading, so a taken name costs no file read; AdoptPartClone checks again.
  if (m_PartIndex.count(newName)) return E_FAIL;
  CHLoader loader;
  CHGameObject* definition = nullptr;
  HRESULT hr = loader.LoadDefinition(file, &definition, false);
  if (FAILED(hr) || !definition) {
    delete definition;
    // A success code with no object is turned into E_FAIL before it is reported.
    if (SUCCEEDED(hr)) hr = E_FAIL;
    return HREPORT("HGameObject", hr);
  }
  hr = AdoptPartClone(*definition, partName, newName);
  // The loaded definition is only a source for the clone and is deleted on both paths.
  delete definition;
  return hr;
}

HRESULT CHGameObject::AdoptPartClone(const CHGameObject& source, const std::string& partName,
                                     const std::string& newName) {
  if (m_PartIndex.count(newName)) return E_FAIL;
  CHSceneObject* part = source.GetPart(partName);
  if (!part) {
    HLog("part %s not found in %s\n", partName.c_str(), source.m_ObjectName.c_str());
    return E_FAIL;
  }
  CHSceneObject* clone = part->Clone();
  // The clone is stored under newName; its own m_Name is not changed here.
  StorePart(newName, clone);
  UpdateBounds();
  clone->m_pOwner = this;
  return S_OK;
}

void CHGameObject::UpdateBounds() {
  if (m_Parts.empty()) return;
  const CHSceneObject* first = m_Parts.front().second;
  // Starts from the first part's first volume, or from its bounds when it has no volume, then
  // merges every part's bounds, the first part's included.
  m_Bounds = first->m_Volumes.empty() ? first->m_Bounds : first->m_Volumes.front();
  for (const auto& entry : m_Parts) m_Bounds.Merge(entry.second->m_Bounds);
}

void CHGameObject::UpdateMatrix() {
  if (!m_Dirty) return;
  D3DXMATRIX s, r, t, sr;
  D3DXMatrixScaling(&s, m_Scale.x, m_Scale.y, m_Scale.z);
  D3DXMatrixRotationYawPitchRoll(&r, m_Yaw, m_Pitch, m_Roll);
  D3DXMatrixTranslation(&t, m_Position.x, m_Position.y, m_Position.z);
  // With D3DX row vectors, this product scales a point first, then turns it, then moves it.
  HMultiply(&sr, s, r);
  HMultiply(&m_World, sr, t);
  // Only top-level parts receive the new world here; children are not visited.
  for (auto& entry : m_Parts) entry.second->SetParentMatrix(&m_World);
  UpdateBounds();
  m_Dirty = false;
}

// Each setter rebuilds at once, so three setters in a row cost three rebuilds.
void CHGameObject::SetPosition(const D3DXVECTOR3& position) {
  m_Position = position;
  m_Dirty = true;
  UpdateMatrix();
}

void CHGameObject::SetPositionXYZ(float x, float y, float z) { SetPosition(D3DXVECTOR3(x, y, z)); }

void CHGameObject::SetScale(float s) {
  m_Scale = D3DXVECTOR3(s, s, s);
  m_Dirty = true;
  UpdateMatrix();
}

void CHGameObject::SetRoll(float roll) {
  m_Roll = roll;
  m_Dirty = true;
  UpdateMatrix();
}

void CHGameObject::AddAngles(float dRoll, float dYaw, float dPitch) {
  // All three angles are updated before the single rebuild, so the order of the additions does not
  // matter.
  m_Pitch = WrapOnce(m_Pitch + dPitch);
  m_Yaw = WrapOnce(m_Yaw + dYaw);
  m_Roll = WrapOnce(m_Roll + dRoll);
  m_Dirty = true;
  UpdateMatrix();
}

void CHGameObject::SetWorldMatrix(const D3DXMATRIX& m) {
  m_World = m;
  D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  // The position is read back as the image of the origin. The angles and scale are not taken from
  // m, so a later setter rebuilds from them and replaces m.
  D3DXVec3TransformCoord(&m_Position, &origin, &m_World);
  for (auto& entry : m_Parts) entry.second->SetParentMatrix(&m_World);
  UpdateBounds();
}

void CHGameObject::SetPartsLocalMatrix(const D3DXMATRIX& m) {
  // Every top-level part gets the same local matrix.
  for (auto& entry : m_Parts) entry.second->SetLocalMatrix(&m);
}

void CHGameObject::SetPartTransform(CHSceneObject* part, float sx, float sy, float sz, float a, float tx, float ty,
                                    float tz, const D3DXMATRIX& parent) {
  if (!part) return;
  D3DXMATRIX rx, s, t, m;
  D3DXMatrixRotationX(&rx, a);
  D3DXMatrixScaling(&s, sx, sy, sz);
  D3DXMatrixTranslation(&t, tx, ty, tz);
  // In row-vector order, a point is rotated about x, then scaled, then translated, then carried by
  // parent.
  D3DXMatrixMultiply(&m, &rx, &s);
  D3DXMatrixMultiply(&m, &m, &t);
  D3DXMatrixMultiply(&m, &m, &parent);
  part->SetLocalMatrix(&m);
}

bool CHGameObject::RayHit(const D3DXVECTOR4& origin, const D3DXVECTOR4& direction, D3DXVECTOR4* hitPoint,
                          float* distance, CHSceneObject** hitPart, D3DXPLANE* hitPlane, bool boundsOnly) {
  // An inactive object is never hit, even when boundsOnly is set.
  if (!m_Active) return false;
  if (boundsOnly) return m_Bounds.RayIntersect(origin, direction, hitPoint, distance, hitPlane);
  for (auto& entry : m_Parts) {
    CHSceneObject* part = entry.second;
    // A hidden or non-colliding part is skipped together with all of its children.
    if (!part->m_Collision || !part->m_Visible) continue;
    for (const CHTransform& volume : part->m_Volumes)
      if (volume.RayIntersect(origin, direction, hitPoint, distance, hitPlane)) {
        if (hitPart) *hitPart = part;
        return true;
      }
    for (CHSceneObject* child : part->m_Children) {
      if (!child->m_Collision || !child->m_Visible) continue;
      if (child->RayHit(&origin, &direction, hitPoint, distance, hitPlane)) {
        // A hit on a child reports the top-level part that holds it, not the child.
        if (hitPart) *hitPart = part;
        return true;
      }
    }
  }
  return false;
}
