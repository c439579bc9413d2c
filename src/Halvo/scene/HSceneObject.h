// The engine's renderable node. Every part of a loaded 3-D object is one, and
// so is every particle system, sprite, camera-facing sprite, volume cloud and
// trail ribbon (they derive from it). A node carries its own geometry, a
// material, an optional texture animation, collision volumes with a bounding
// box over them and its children, three matrices and its child list. It draws
// nothing itself: the renderer reads it through the accessors below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/HMath.h"
#include "Halvo/render/HMeshRecord.h"
#include "Halvo/render/HTextureManager.h"
#include "Halvo/scene/HTransform.h"
#include "Halvo/render/HVertex.h"

class CHGameObject;
class CHTextureAnimation;

class CHSceneObject {
 public:
  explicit CHSceneObject(const std::string& name);
  // Copies the vertices into both vertex arrays and the indices.
  CHSceneObject(const std::string& name, const std::vector<Vertex48>& vertices, const std::vector<uint16_t>& indices);
  // Deletes the texture animation; the children are not destroyed (their
  // owning game object destroys the whole tree).
  virtual ~CHSceneObject();
  CHSceneObject(const CHSceneObject&) = delete;
  CHSceneObject& operator=(const CHSceneObject&) = delete;

  // --- Drawing interface, read by the renderer ---
  virtual const uint16_t* GetIndices() const;
  virtual Vertex48* GetAnimatedVertices();
  // The animated copy while a texture animation is attached, else the base vertices.
  virtual const Vertex48* GetVertices() const;
  virtual uint32_t GetIndexCount() const;
  virtual uint32_t GetVertexCount() const;

  // --- Placement ---
  // world := local × parent; hands the world matrix to the children and the
  // volumes, then recomputes the bounds.
  virtual void SetParentMatrix(const D3DXMATRIX* parent);
  // A copy of this node and its subtree (see HSceneObject.cpp); owned by the caller.
  virtual CHSceneObject* Clone() const;
  // local := the argument; world := local × parent; children and volumes
  // follow; the owner's bounds are recomputed, this node's own are not.
  virtual void SetLocalMatrix(const D3DXMATRIX* local);
  // Runs the texture animation into the animated vertices, then updates the children.
  virtual void Update(float dt);

  const D3DXMATRIX* GetMatrix() const { return &m_WorldMatrix; }

  // Replaces both vertex arrays and the indices; counts follow the sizes.
  void SetGeometry(const std::vector<Vertex48>& vertices, const std::vector<uint16_t>& indices);

  // --- Bounds and volumes ---
  void AddVolume(const CHTransform& volume);
  // Gives a node without volumes one default volume, then makes the bounds
  // the union of the volumes and (after updating them) the children's bounds.
  void UpdateBounds();
  // The first hit in list order among the volumes, then among the children
  // whose collision and visible flags are set; see CHTransform::RayIntersect.
  bool RayHit(const D3DXVECTOR4* origin, const D3DXVECTOR4* direction, D3DXVECTOR4* hitPoint, float* distance,
              D3DXPLANE* hitPlane) const;
  // A direct child of that name (exact match); null when there is none.
  CHSceneObject* FindChild(const std::string& name) const;

  // --- Material and flags ---
  // 0 scene, 1 background, 2 glow; a glowing part makes its owner skip the
  // frustum test.
  void SetRenderKind(int kind);
  // Takes ownership (null allowed), deletes the previous controller and
  // detaches the node from its shared mesh for good.
  void SetTextureAnimation(CHTextureAnimation* animation);
  CHTextureAnimation* GetTextureAnimation() const { return m_pTextureAnimation; }
  void SetVisibleRecursive(bool visible);
  HMeshHandle GetMeshHandle() const { return m_MeshHandle; }
  // Null for an index outside the slot list.
  CHTextureSlot* GetTextureSlot(int index);

  // --- Fields (written directly by the loaders, the game object and the renderer) ---
  std::string m_Name;
  std::vector<Vertex48> m_BaseVertices;
  std::vector<uint16_t> m_Indices;
  // Filled with the base vertices by the constructors and SetGeometry; a
  // clone fills it only once a texture animation or GetAnimatedVertices asks.
  std::vector<Vertex48> m_AnimatedVertices;
  uint32_t m_IndexCount = 0;
  uint32_t m_VertexCount = 0;
  std::vector<CHSceneObject*> m_Children;  // not owned
  CHGameObject* m_pOwner = nullptr;
  uint8_t m_Visible = 1;
  uint8_t m_Collision = 1;
  uint8_t m_Type = 0;  // set: drawn in the additive pass of its render kind
  std::vector<CHTransform> m_Volumes;
  CHTransform m_Bounds{D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f)};
  std::vector<std::string> m_TextureNames;
  std::vector<CHTextureSlot> m_TextureSlots;
  std::string m_EffectName;
  D3DXMATRIX m_LocalMatrix;
  D3DXMATRIX m_ParentMatrix;
  int32_t m_RenderKind = 0;
  D3DXMATRIX m_WorldMatrix;
  std::string m_MeshKey;
  HMeshHandle m_MeshHandle;

 protected:
  // Gives a new copy this object's name, volumes, bounds, placement, flags,
  // effect and textures, a fresh texture animation of the same kind and
  // clones of the children; each kind's Clone adds its own fields.
  void CopyCommonInto(CHSceneObject* copy) const;
  CHTextureAnimation* m_pTextureAnimation = nullptr;  // owned
};
