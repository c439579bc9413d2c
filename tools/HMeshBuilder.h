// Mesh files (.a3d) from code. A model is a list of named parts; each part has
// geometry made of simple primitives (boxes, cylinders, cones, tapered wings,
// flat quads) in its own space, optional collision volumes, and child parts.
// Every face is wound so the device's default culling keeps its outside and
// carries its outward normal, so the models light correctly.
//
//   HMeshModel ship;
//   HMeshPart& hull = ship.AddPart("hull").Box({0, 0, 0}, {1, 0.5f, 3}, 0xFF8090A0);
//   hull.AddChild("engine").Cylinder({0, 0, -3}, {0, 0, -1}, 0.4f, 1.0f, 12, 0xFF505050);
//   BuildMeshFile(ship, &bytes, &error);
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"
#include "platform/HMath.h"
#include "Halvo/render/HVertex.h"

struct HMeshVolume {
  D3DXVECTOR3 centre;
  D3DXVECTOR3 halfExtents;
};

class HMeshPart {
 public:
  explicit HMeshPart(std::string name) : m_Name(std::move(name)) {}

  // A child part; the reference stays valid while more children are added.
  HMeshPart& AddChild(const std::string& name);

  // Primitives, appended to this part's geometry. Colours are 0xAARRGGBB.
  // An axis-aligned box.
  HMeshPart& Box(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfExtents, uint32_t colour);
  // A capped cylinder from `base` along `axis` (any length; it is normalised)
  // with smooth side normals.
  HMeshPart& Cylinder(const D3DXVECTOR3& base, const D3DXVECTOR3& axis, float radius, float length, int segments,
                      uint32_t colour);
  // A cone with its base disc at `base` and its tip `length` along `axis`.
  HMeshPart& Cone(const D3DXVECTOR3& base, const D3DXVECTOR3& axis, float radius, float length, int segments,
                  uint32_t colour);
  // A tapered slab in the x-z plane: the root edge centred on `root` with
  // chord rootChord along z, the tip `span` along x (negative for a left
  // wing), its chord tipChord and its centre moved `sweep` along z.
  HMeshPart& Wing(const D3DXVECTOR3& root, float span, float rootChord, float tipChord, float sweep, float thickness,
                  uint32_t colour);
  // A flat quad facing -z (towards a camera on the -z side), textured 0..1.
  HMeshPart& Quad(const D3DXVECTOR3& centre, float halfWidth, float halfHeight, uint32_t colour);
  // A collision volume; a part without any gets a box around its vertices
  // when the game loads it.
  HMeshPart& Volume(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfExtents);
  // A volume around everything this part's geometry holds so far.
  HMeshPart& VolumeAroundGeometry();

  // A face from corners in order around its edge (3 or 4), wound to face
  // along `outward`, with that normal and texture coordinates `uv` per corner.
  void AddFace(const std::vector<D3DXVECTOR3>& corners, const D3DXVECTOR3& outward, uint32_t colour,
               const std::vector<D3DXVECTOR2>& uv);

  std::string m_Name;
  std::vector<Vertex48> m_Vertices;
  std::vector<uint16_t> m_Indices;
  std::vector<HMeshVolume> m_Volumes;
  std::deque<HMeshPart> m_Children;
  uint32_t m_Specular = 0xFF404040;  // specular colour of the vertices made from now on
};

class HMeshModel {
 public:
  // A top-level part; the reference stays valid while more parts are added.
  HMeshPart& AddPart(const std::string& name);

  std::deque<HMeshPart> m_Parts;
  bool m_WriteHeader = false;  // writes the optional (skipped) header block
};

// The bytes of the model's mesh file. False with *error set when the file
// could not be read back as written: a name of 260 bytes or more or holding
// a NUL, more than 65,536 vertices in a part, an index outside its part's
// vertices or an index count not divisible by three, or a coordinate that is
// not a finite number.
bool BuildMeshFile(const HMeshModel& model, std::vector<uint8_t>* bytes, std::string* error);

// The models of the default data set.
HMeshModel MakeTestShip();
HMeshModel MakeCubeModel();
HMeshModel MakeQuadModel();

// Adds "objects/testship.a3d", "objects/cube.a3d" and "objects/quad.a3d".
bool GenerateMeshes(CHDataBuild& build, std::string* error);
