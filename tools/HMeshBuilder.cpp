/*
 * Builds mesh files from shapes put together in code. Each shape method of HMeshPart breaks its
 * shape into faces through AddFace, which appends vertices and fan-triangulated 16-bit indices to
 * the part and sets each face's winding from a given outward direction. BuildMeshFile then walks
 * the model's parts depth first through WritePart, which checks each part before writing its
 * bytes, so a model that breaks a rule yields no file at all. GenerateMeshes runs the three
 * built-in model factories and adds their files to the build under fixed paths.
 */
#include "tools/HMeshBuilder.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr size_t kNameBytes = 260;
// WritePart rejects a part only above this count, so a part of exactly 65,536 vertices, numbered 0
// to 65535, still passes.
constexpr size_t kMaxVertices = 65536;  // what 16-bit indices can reach

// Stores the message only when the caller gave somewhere to put it, and returns false so callers
// can return its result directly.
bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

// Two unit vectors perpendicular to the unit axis and to each other.
void Basis(const D3DXVECTOR3& axis, D3DXVECTOR3* u, D3DXVECTOR3* w) {
  // The helper is the y axis unless the axis lies within about 26 degrees of it (|y| of 0.9 or
  // more), where the cross product would shrink towards zero; then the x axis is used. Example:
  // axis (0,0,1) gives helper (0,1,0), u = (1,0,0) and w = axis × u = (0,1,0).
  const D3DXVECTOR3 helper = std::fabs(axis.y) < 0.9f ? D3DXVECTOR3(0.0f, 1.0f, 0.0f) : D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  D3DXVECTOR3 c;
  D3DXVec3Cross(&c, &helper, &axis);
  *u = Normalised(c);
  // w is not normalised: for a unit axis, axis and u are perpendicular unit vectors, so their
  // cross product already has length one.
  D3DXVec3Cross(w, &axis, u);
}

D3DXVECTOR3 Add(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3DXVECTOR3 Scale(const D3DXVECTOR3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// Copies the value's bytes in the host's own byte order, so the file's byte order follows the
// machine that builds it.
void PutInt(std::vector<uint8_t>& out, int32_t value) {
  uint8_t b[4];
  std::memcpy(b, &value, 4);
  out.insert(out.end(), b, b + 4);
}

void PutFloat(std::vector<uint8_t>& out, float value) {
  uint8_t b[4];
  std::memcpy(b, &value, 4);
  out.insert(out.end(), b, b + 4);
}

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Writes one part and then, recursively, its children, so the parts follow each other depth first
// and each record ends with its child count and then the children's full records. All checks on a
// part run before any of its bytes are written; a child's failure leaves partial bytes in out,
// which BuildMeshFile then throws away.
bool WritePart(const HMeshPart& part, std::vector<uint8_t>& out, std::string* error) {
  // The name goes into a fixed 260-byte field padded with zeros, so at most 259 bytes fit and at
  // least one zero always ends it; an embedded NUL would cut the name short when read back.
  if (part.m_Name.size() >= kNameBytes || part.m_Name.find('\0') != std::string::npos)
    return Fail(error, "part name \"" + part.m_Name + "\" cannot be stored");
  if (part.m_Vertices.size() > kMaxVertices) return Fail(error, "part \"" + part.m_Name + "\" has too many vertices");
  if (part.m_Indices.size() % 3 != 0)
    return Fail(error, "part \"" + part.m_Name + "\" has an index count not divisible by three");
  // Checked against this part's own vertex count, because each part's indices count from 0 at its
  // own first vertex.
  for (uint16_t index : part.m_Indices)
    if (index >= part.m_Vertices.size()) return Fail(error, "part \"" + part.m_Name + "\" has an index out of range");
  // Every float that reaches the file is checked here; the colour words are integers and need no
  // check.
  for (const Vertex48& v : part.m_Vertices) {
    const float values[10] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v, v.u2, v.v2};
    for (float f : values)
      if (!std::isfinite(f)) return Fail(error, "part \"" + part.m_Name + "\" has a coordinate that is no number");
  }
  for (const HMeshVolume& volume : part.m_Volumes)
    if (!Finite(volume.centre) || !Finite(volume.halfExtents))
      return Fail(error, "part \"" + part.m_Name + "\" has a volume that is no number");

  PutInt(out, 0);  // node word
  char name[kNameBytes] = {};
  // Copies only the name's bytes; the zero-initialised array supplies the padding behind them.
  std::memcpy(name, part.m_Name.data(), part.m_Name.size());
  out.insert(out.end(), name, name + kNameBytes);
  PutInt(out, static_cast<int32_t>(part.m_Vertices.size()));
  const auto* vertexBytes = reinterpret_cast<const uint8_t*>(part.m_Vertices.data());
  // The vertices go out as their raw in-memory bytes, sizeof(Vertex48) each, so the file's vertex
  // layout is that struct's layout.
  out.insert(out.end(), vertexBytes, vertexBytes + part.m_Vertices.size() * sizeof(Vertex48));
  PutInt(out, static_cast<int32_t>(part.m_Indices.size()));
  const auto* indexBytes = reinterpret_cast<const uint8_t*>(part.m_Indices.data());
  out.insert(out.end(), indexBytes, indexBytes + part.m_Indices.size() * sizeof(uint16_t));
  PutInt(out, static_cast<int32_t>(part.m_Volumes.size()));
  // Each volume takes 96 bytes: centre and half extents as two groups of four floats with the
  // fourth set to 1, then 64 zero bytes.
  for (const HMeshVolume& volume : part.m_Volumes) {
    PutFloat(out, volume.centre.x);
    PutFloat(out, volume.centre.y);
    PutFloat(out, volume.centre.z);
    PutFloat(out, 1.0f);
    PutFloat(out, volume.halfExtents.x);
    PutFloat(out, volume.halfExtents.y);
    PutFloat(out, volume.halfExtents.z);
    PutFloat(out, 1.0f);
    out.insert(out.end(), 64, 0);  // rest of the block, unused by the game
  }
  PutInt(out, static_cast<int32_t>(part.m_Children.size()));
  for (const HMeshPart& child : part.m_Children)
    if (!WritePart(child, out, error)) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parts

HMeshPart& HMeshPart::AddChild(const std::string& name) { return m_Children.emplace_back(name); }

HMeshPart& HMeshModel::AddPart(const std::string& name) { return m_Parts.emplace_back(name); }

// Faces with fewer than three or more than four corners, or without exactly one texture coordinate
// per corner, are dropped silently and add nothing to the part.
void HMeshPart::AddFace(const std::vector<D3DXVECTOR3>& corners, const D3DXVECTOR3& outward, uint32_t colour,
                        const std::vector<D3DXVECTOR2>& uv) {
  const size_t n = corners.size();
  if (n < 3 || n > 4 || uv.size() != n) return;
  // Clockwise as seen from outside: the cross product of the first two edges
  // then points outward (left-handed space, counter-clockwise faces culled).
  D3DXVECTOR3 e1, e2, cross;
  D3DXVec3Subtract(&e1, &corners[1], &corners[0]);
  D3DXVec3Subtract(&e2, &corners[2], &corners[0]);
  D3DXVec3Cross(&cross, &e1, &e2);
  // When the first two edges' cross product points against outward, the corners are taken in
  // reverse order, which flips the winding. Example: corners (0,0,0), (1,0,0), (0,1,0) give cross
  // (0,0,1); with outward (0,0,-1) the dot is -1, so they go in as third, second, first.
  const bool reverse = D3DXVec3Dot(&cross, &outward) < 0.0f;
  // Every corner gets the same normal, the normalised outward direction, so faces light flat;
  // Cylinder overwrites these afterwards for its smooth sides.
  const D3DXVECTOR3 normal = Normalised(outward);
  // Indices are relative to this part's own vertex list, so first is where this face's corners
  // begin in it.
  const uint16_t first = static_cast<uint16_t>(m_Vertices.size());
  for (size_t i = 0; i < n; ++i) {
    const size_t k = reverse ? n - 1 - i : i;
    Vertex48 v{};
    v.x = corners[k].x;
    v.y = corners[k].y;
    v.z = corners[k].z;
    v.nx = normal.x;
    v.ny = normal.y;
    v.nz = normal.z;
    v.diffuse = colour;
    // m_Specular is read when the face is made, so changing it affects only faces added later.
    v.specular = m_Specular;
    v.u = uv[k].x;
    v.v = uv[k].y;
    // The second texture coordinate set repeats the first.
    v.u2 = uv[k].x;
    v.v2 = uv[k].y;
    m_Vertices.push_back(v);
  }
  // Fan triangulation from the first stored corner: a triangle gives (0,1,2), a quad gives (0,1,2)
  // and (0,2,3), both in the winding already settled above.
  for (size_t i = 1; i + 1 < n; ++i) {
    m_Indices.push_back(first);
    m_Indices.push_back(static_cast<uint16_t>(first + i));
    m_Indices.push_back(static_cast<uint16_t>(first + i + 1));
  }
}

// Six quads, one per side, each given its axis direction as outward so AddFace settles the
// winding; each face adds four vertices of its own, 24 in all, which keeps each side's normal
// flat.
HMeshPart& HMeshPart::Box(const D3DXVECTOR3& c, const D3DXVECTOR3& h, uint32_t colour) {
  // The same texture corners on every face, so each side shows the whole texture.
  const std::vector<D3DXVECTOR2> uv = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  auto p = [&](float sx, float sy, float sz) { return D3DXVECTOR3(c.x + sx * h.x, c.y + sy * h.y, c.z + sz * h.z); };
  AddFace({p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1)}, {0, 0, -1}, colour, uv);
  AddFace({p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), p(-1, -1, 1)}, {0, 0, 1}, colour, uv);
  AddFace({p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), p(-1, -1, -1)}, {-1, 0, 0}, colour, uv);
  AddFace({p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1)}, {1, 0, 0}, colour, uv);
  AddFace({p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1)}, {0, 1, 0}, colour, uv);
  AddFace({p(-1, -1, 1), p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1)}, {0, -1, 0}, colour, uv);
  return *this;
}

HMeshPart& HMeshPart::Cylinder(const D3DXVECTOR3& base, const D3DXVECTOR3& axisIn, float radius, float length,
                               int segments, uint32_t colour) {
  // Fewer than three segments would enclose no area, so the count is raised to three.
  if (segments < 3) segments = 3;
  const D3DXVECTOR3 axis = Normalised(axisIn);
  D3DXVECTOR3 u, w;
  Basis(axis, &u, &w);
  const D3DXVECTOR3 top = Add(base, Scale(axis, length));
  auto rim = [&](int i) {
    // Taking i modulo segments makes rim(segments) exactly rim(0), so the last side meets the
    // first without a gap from rounding.
    const float a = 2.0f * kPi * static_cast<float>(i % segments) / static_cast<float>(segments);
    return Add(Scale(u, std::cos(a)), Scale(w, std::sin(a)));
  };
  for (int i = 0; i < segments; ++i) {
    const D3DXVECTOR3 d0 = rim(i), d1 = rim(i + 1);
    // Texture u runs from 0 to 1 around the side without the modulo, so the last quad ends at 1
    // instead of jumping back to 0.
    const float u0 = static_cast<float>(i) / static_cast<float>(segments);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
    const D3DXVECTOR3 b0 = Add(base, Scale(d0, radius)), b1 = Add(base, Scale(d1, radius));
    const D3DXVECTOR3 t0 = Add(top, Scale(d0, radius)), t1 = Add(top, Scale(d1, radius));
    // Side quad with smooth normals: wound by the face's mid normal, then
    // each corner gets its own radial normal.
    const size_t first = m_Vertices.size();
    // Add(d0, d1) points out through the middle of this side; it need not be unit length, since it
    // only chooses the winding.
    AddFace({b0, t0, t1, b1}, Add(d0, d1), colour, {{u0, 1}, {u0, 0}, {u1, 0}, {u1, 1}});
    for (size_t k = first; k < m_Vertices.size(); ++k) {
      Vertex48& v = m_Vertices[k];
      const D3DXVECTOR3 along = {v.x - base.x, v.y - base.y, v.z - base.z};
      // Removing the component along the axis leaves the corner's offset from the axis, which
      // normalised is its radial normal; this holds whichever order AddFace stored the corners in.
      const D3DXVECTOR3 radial = Add(along, Scale(axis, -D3DXVec3Dot(&along, &axis)));
      const D3DXVECTOR3 n = Normalised(radial);
      v.nx = n.x;
      v.ny = n.y;
      v.nz = n.z;
    }
    // Caps as fans of triangles.
    AddFace({base, b0, b1}, Scale(axis, -1.0f), colour, {{0.5f, 0.5f}, {u0, 0}, {u1, 0}});
    AddFace({top, t0, t1}, axis, colour, {{0.5f, 0.5f}, {u0, 0}, {u1, 0}});
  }
  return *this;
}

HMeshPart& HMeshPart::Cone(const D3DXVECTOR3& base, const D3DXVECTOR3& axisIn, float radius, float length,
                           int segments, uint32_t colour) {
  if (segments < 3) segments = 3;
  const D3DXVECTOR3 axis = Normalised(axisIn);
  D3DXVECTOR3 u, w;
  Basis(axis, &u, &w);
  const D3DXVECTOR3 tip = Add(base, Scale(axis, length));
  auto rim = [&](int i) {
    const float a = 2.0f * kPi * static_cast<float>(i % segments) / static_cast<float>(segments);
    return Add(Scale(u, std::cos(a)), Scale(w, std::sin(a)));
  };
  for (int i = 0; i < segments; ++i) {
    const D3DXVECTOR3 d0 = rim(i), d1 = rim(i + 1);
    const float u0 = static_cast<float>(i) / static_cast<float>(segments);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
    const D3DXVECTOR3 b0 = Add(base, Scale(d0, radius)), b1 = Add(base, Scale(d1, radius));
    // The side's normal leans back along the axis by the cone's slope.
    const D3DXVECTOR3 mid = Normalised(Add(d0, d1));
    // The normal is perpendicular to the slant from rim to tip: the slant is length·axis −
    // radius·mid, and its dot with length·mid + radius·axis is zero. Example: radius 0.6 and
    // length 1.5 give a normal along 1.5·mid + 0.6·axis, leaning towards the tip.
    const D3DXVECTOR3 outward = Add(Scale(mid, length), Scale(axis, radius));
    // One triangle per segment from the rim to the shared tip; the tip's u lies halfway between
    // the segment's two edges.
    AddFace({b0, tip, b1}, outward, colour, {{u0, 1}, {0.5f * (u0 + u1), 0}, {u1, 1}});
    AddFace({base, b0, b1}, Scale(axis, -1.0f), colour, {{0.5f, 0.5f}, {u0, 0}, {u1, 0}});
  }
  return *this;
}

HMeshPart& HMeshPart::Wing(const D3DXVECTOR3& root, float span, float rootChord, float tipChord, float sweep,
                           float thickness, uint32_t colour) {
  // t is half the root's thickness; the tip corners use half of t, so the tip is half as thick as
  // the root.
  const float t = 0.5f * thickness;
  // Example from the test ship: root (0.8, 0, -0.5), span 3 and sweep -1 put the middle of the tip
  // edge at (3.8, 0, -1.5).
  const D3DXVECTOR3 tip = {root.x + span, root.y, root.z + sweep};
  const float rc = 0.5f * rootChord, tc = 0.5f * tipChord;
  // Root and tip edges, front (+z) and back, top and bottom.
  const D3DXVECTOR3 rft = {root.x, root.y + t, root.z + rc}, rbt = {root.x, root.y + t, root.z - rc};
  const D3DXVECTOR3 rfb = {root.x, root.y - t, root.z + rc}, rbb = {root.x, root.y - t, root.z - rc};
  const D3DXVECTOR3 tft = {tip.x, tip.y + t * 0.5f, tip.z + tc}, tbt = {tip.x, tip.y + t * 0.5f, tip.z - tc};
  const D3DXVECTOR3 tfb = {tip.x, tip.y - t * 0.5f, tip.z + tc}, tbb = {tip.x, tip.y - t * 0.5f, tip.z - tc};
  const std::vector<D3DXVECTOR2> uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  // A negative span puts the tip on the -x side, so the tip and root faces swap their outward x
  // directions.
  const float side = span < 0.0f ? -1.0f : 1.0f;
  // Takes a face's true normal from three of its corners and flips it towards the hint; taper and
  // sweep tilt the top, bottom and edge faces away from the plain axes, so the hint only chooses
  // the side.
  auto faceNormal = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& hint) {
    D3DXVECTOR3 e1, e2, n;
    D3DXVec3Subtract(&e1, &b, &a);
    D3DXVec3Subtract(&e2, &c, &a);
    D3DXVec3Cross(&n, &e1, &e2);
    if (D3DXVec3Dot(&n, &hint) < 0.0f) n = Scale(n, -1.0f);
    return n;
  };
  AddFace({rft, tft, tbt, rbt}, faceNormal(rft, tft, tbt, {0, 1, 0}), colour, uv);     // top
  AddFace({rfb, tfb, tbb, rbb}, faceNormal(rfb, tfb, tbb, {0, -1, 0}), colour, uv);    // bottom
  AddFace({rft, tft, tfb, rfb}, faceNormal(rft, tft, tfb, {0, 0, 1}), colour, uv);     // leading edge
  AddFace({rbt, tbt, tbb, rbb}, faceNormal(rbt, tbt, tbb, {0, 0, -1}), colour, uv);    // trailing edge
  AddFace({tft, tbt, tbb, tfb}, {side, 0, 0}, colour, uv);                              // tip
  AddFace({rft, rbt, rbb, rfb}, {-side, 0, 0}, colour, uv);                             // root
  return *this;
}

HMeshPart& HMeshPart::Quad(const D3DXVECTOR3& c, float hw, float hh, uint32_t colour) {
  // The corners lie in the plane z = c.z; texture v runs from 1 at the bottom edge to 0 at the
  // top.
  AddFace({{c.x - hw, c.y - hh, c.z}, {c.x - hw, c.y + hh, c.z}, {c.x + hw, c.y + hh, c.z}, {c.x + hw, c.y - hh, c.z}},
          {0, 0, -1}, colour, {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
  return *this;
}

HMeshPart& HMeshPart::Volume(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfExtents) {
  m_Volumes.push_back({centre, halfExtents});
  return *this;
}

HMeshPart& HMeshPart::VolumeAroundGeometry() {
  // An empty part gets no volume. The box covers only this part's own vertices, not its
  // children's. Example: the cockpit box centred (0, 0.7, 1) with half extents (0.4, 0.25, 0.8)
  // gives back that same centre and those half extents.
  if (m_Vertices.empty()) return *this;
  D3DXVECTOR3 lo = {m_Vertices[0].x, m_Vertices[0].y, m_Vertices[0].z}, hi = lo;
  for (const Vertex48& v : m_Vertices) {
    const D3DXVECTOR3 p = {v.x, v.y, v.z};
    D3DXVec3Minimize(&lo, &lo, &p);
    D3DXVec3Maximize(&hi, &hi, &p);
  }
  return Volume(Scale(Add(lo, hi), 0.5f), {0.5f * (hi.x - lo.x), 0.5f * (hi.y - lo.y), 0.5f * (hi.z - lo.z)});
}

// ---------------------------------------------------------------------------
// Files

bool BuildMeshFile(const HMeshModel& model, std::vector<uint8_t>* bytes, std::string* error) {
  // Writing goes to a local buffer that reaches *bytes only when every part succeeds, so on
  // failure the caller's vector is left as it was.
  std::vector<uint8_t> out;
  if (model.m_WriteHeader) {
    // With m_WriteHeader the file starts with the word 1 and 28 zero bytes, 32 bytes in all;
    // without it, with the single word 0.
    PutInt(out, 1);
    out.insert(out.end(), 28, 0);
  } else {
    PutInt(out, 0);
  }
  PutInt(out, static_cast<int32_t>(model.m_Parts.size()));
  for (const HMeshPart& part : model.m_Parts)
    if (!WritePart(part, out, error)) return false;
  *bytes = std::move(out);
  return true;
}

// A small fighter facing +z: a hull with a nose cone and a cockpit, two
// wings, two engines with exhaust cones (children of the engines), and a
// turret with a barrel on top.
HMeshModel MakeTestShip() {
  HMeshModel ship;
  // AddPart returns a reference into a deque, which stays valid while later parts are added after
  // it.
  HMeshPart& hull = ship.AddPart("hull");
  // The nose cone starts on the box's front face at z = 2.5 and reaches z = 4.0.
  hull.Box({0, 0, 0}, {0.8f, 0.5f, 2.5f}, 0xFF8C96A8).Cone({0, 0, 2.5f}, {0, 0, 1}, 0.6f, 1.5f, 12, 0xFF9AA4B4);
  // A volume set by hand around hull and nose: centre 0.5 and half length 3.5 span z from -3.0 to
  // 4.0, covering the box's rear at -2.5 and the cone tip at 4.0.
  hull.Volume({0, 0, 0.5f}, {0.8f, 0.6f, 3.5f});
  hull.AddChild("cockpit").Box({0, 0.7f, 1.0f}, {0.4f, 0.25f, 0.8f}, 0xFF3060C0).VolumeAroundGeometry();

  HMeshPart& wingL = ship.AddPart("wing_left");
  // The negative span builds this wing on the -x side, its tip at x = -3.8.
  wingL.Wing({-0.8f, 0, -0.5f}, -3.0f, 2.4f, 0.9f, -1.0f, 0.2f, 0xFF7A8494);
  HMeshPart& wingR = ship.AddPart("wing_right");
  wingR.Wing({0.8f, 0, -0.5f}, 3.0f, 2.4f, 0.9f, -1.0f, 0.2f, 0xFF7A8494);
  wingR.VolumeAroundGeometry();  // the left wing keeps none: the game boxes it

  for (const char* side : {"left", "right"}) {
    const float x = side[0] == 'l' ? -1.2f : 1.2f;
    HMeshPart& engine = ship.AddPart(std::string("engine_") + side);
    // The engine runs from z = -2.8 forward to z = -0.8; its exhaust cone starts at the same base
    // point and points backwards to z = -3.6.
    engine.Cylinder({x, -0.2f, -2.8f}, {0, 0, 1}, 0.35f, 2.0f, 12, 0xFF505862);
    engine.AddChild("exhaust").Cone({x, -0.2f, -2.8f}, {0, 0, -1}, 0.3f, 0.8f, 12, 0xFFFF9030);
  }

  HMeshPart& turret = ship.AddPart("turret");
  turret.Box({0, 0.7f, -1.0f}, {0.35f, 0.2f, 0.35f}, 0xFF606A78);
  // The barrel runs from z = -0.7 to z = 0.5, out past the turret box's front face at z = -0.65.
  turret.AddChild("barrel").Cylinder({0, 0.75f, -0.7f}, {0, 0, 1}, 0.08f, 1.2f, 8, 0xFF404850);
  return ship;
}

// One part "cube": a white box of side 2 around the origin.
HMeshModel MakeCubeModel() {
  HMeshModel model;
  model.AddPart("cube").Box({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF);
  return model;
}

// One part "quad": a white square of side 2 at the origin facing -z.
HMeshModel MakeQuadModel() {
  HMeshModel model;
  model.AddPart("quad").Quad({0, 0, 0}, 1.0f, 1.0f, 0xFFFFFFFF);
  return model;
}

bool GenerateMeshes(CHDataBuild& build, std::string* error) {
  // Each entry pairs a file path with its model factory; the loop stops at the first model that
  // fails, with the path put before the builder's message.
  const struct {
    const char* path;
    HMeshModel (*make)();
  } meshes[] = {{"objects/testship.a3d", MakeTestShip}, {"objects/cube.a3d", MakeCubeModel},
                {"objects/quad.a3d", MakeQuadModel}};
  for (const auto& mesh : meshes) {
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!BuildMeshFile(mesh.make(), &bytes, &problem)) return Fail(error, std::string(mesh.path) + ": " + problem);
    if (!build.Add(mesh.path, std::move(bytes), "mesh generator", error)) return false;
  }
  return true;
}
