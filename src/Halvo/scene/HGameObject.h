// A loaded 3-D object: a named set of mesh parts (scene objects) that move
// together under one world matrix built from a position, three angles and a
// scale. Loaders build one per file; the game derives its fighters and
// destroyers from it. Each frame the object updates its parts and hands itself
// to the renderer; it also answers ray queries against its parts' volumes.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/HMath.h"
#include "Halvo/core/HObject.h"
#include "Halvo/scene/HTransform.h"
#include "Halvo/render/HVertex.h"

class CHSceneObject;

class CHGameObject : public CHObject {
 public:
  // An empty object named `name`, placed at the origin with identity world.
  explicit CHGameObject(const std::string& name);
  // A copy made of clones of the source's parts, with default placement;
  // deletes the source when asked to.
  CHGameObject(CHGameObject* source, bool deleteSource);
  // Destroys every part and all their children.
  ~CHGameObject() override;
  CHGameObject(const CHGameObject&) = delete;
  CHGameObject& operator=(const CHGameObject&) = delete;

  // Updates every top-level part, then registers the object for drawing.
  HRESULT Update(float dt) override;
  virtual void SetVisible(bool visible) { m_Visible = visible; }
  bool IsVisible() const { return m_Visible; }

  // A new part from loaded geometry: it takes the loaded volumes, or one
  // volume around its vertices when there are none; it is appended to
  // `parentChildren` when given, else stored as a top-level part (a part of
  // the same name is destroyed).
  CHSceneObject* AddPart(const std::string& name, std::vector<CHSceneObject*>* parentChildren,
                         const std::vector<Vertex48>& vertices, const std::vector<uint16_t>& indices,
                         const std::vector<CHTransform>* volumes);
  // Adopts a built scene object as a top-level part, appending "_" to its
  // name until the name is free.
  void AddSceneObject(CHSceneObject* object);
  // Loads a definition and adopts a clone of its part `partName` as `newName`.
  HRESULT AddPartFromDefinition(const std::string& file, const std::string& partName, const std::string& newName);
  // Adopts a clone of `source`'s top-level part `partName` as `newName`:
  // E_FAIL (object unchanged) when the name is taken or the source lacks the part.
  HRESULT AdoptPartClone(const CHGameObject& source, const std::string& partName, const std::string& newName);
  // A top-level part, or null.
  CHSceneObject* GetPart(const std::string& name) const;

  // The axis-aligned hull of the top-level parts' boxes.
  void UpdateBounds();
  // Rebuilds world (scale × rotation × translation) when a field changed.
  void UpdateMatrix();

  void SetPosition(const D3DXVECTOR3& position);
  void SetPositionXYZ(float x, float y, float z);
  void SetScale(float s);
  void SetRoll(float roll);
  // Adds the angles and brings each back by one turn when beyond ±2π.
  void AddAngles(float dRoll, float dYaw, float dPitch);
  const D3DXVECTOR3& GetPosition() const { return m_Position; }
  float GetRoll() const { return m_Roll; }
  const CHTransform& GetBounds() const { return m_Bounds; }
  const D3DXMATRIX& GetWorldMatrix() const { return m_World; }
  // Places the object by a ready matrix; the angles and scale are kept.
  void SetWorldMatrix(const D3DXMATRIX& m);
  void SetPartsLocalMatrix(const D3DXMATRIX& m);
  // part local := rotation about x by a × scaling × translation × parent.
  static void SetPartTransform(CHSceneObject* part, float sx, float sy, float sz, float a, float tx, float ty, float tz,
                               const D3DXMATRIX& parent);

  // The first hit, in part order, of the ray with the parts' volumes (or
  // with the bounds only); `distance` is the search range and is lowered.
  bool RayHit(const D3DXVECTOR4& origin, const D3DXVECTOR4& direction, D3DXVECTOR4* hitPoint, float* distance,
              CHSceneObject** hitPart, D3DXPLANE* hitPlane, bool boundsOnly);

  bool GetAlwaysDraw() const { return m_AlwaysDraw; }
  void SetAlwaysDraw(bool alwaysDraw) { m_AlwaysDraw = alwaysDraw; }
  // Top-level parts in insertion order (the order every walk uses).
  const std::vector<std::pair<std::string, CHSceneObject*>>& GetParts() const { return m_Parts; }

  // Destroys a part and its whole subtree.
  static void DestroyPart(CHSceneObject* part);

  std::string m_ObjectName;
  CHTransform m_Bounds;
  D3DXMATRIX m_World;
  float m_Pitch = 0.0f;
  float m_Yaw = 0.0f;
  float m_Roll = 0.0f;
  D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};
  bool m_Active = true;
  bool m_Dirty = false;
  bool m_Visible = true;
  D3DXVECTOR3 m_Scale{1.0f, 1.0f, 1.0f};
  bool m_AlwaysDraw = false;

 private:
  // Stores a part under its name; an earlier part of that name is destroyed.
  void StorePart(const std::string& name, CHSceneObject* part);

  std::vector<std::pair<std::string, CHSceneObject*>> m_Parts;
  std::unordered_map<std::string, size_t> m_PartIndex;
};
