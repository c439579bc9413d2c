// Mesh records, the mesh-file loader, the mesh builder of the data tools and
// the scene objects the loader makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Halvo/scene/HGameObject.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/files/HLoader.h"
#include "tools/HMeshBuilder.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "support/NullGraphicsFixture.h"

namespace {

// Gives each test its own initialised CHGraphics installed as g_Graphics and restores the previous
// one afterward. TearDown also checks that the null device's live-object count is back where it
// began.
class MeshTest : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    m_Graphics = std::make_unique<CHGraphics>();
    ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
    m_Saved = g_Graphics;
    g_Graphics = m_Graphics.get();
  }
  void TearDown() override {
    g_Graphics = m_Saved;
    // Destroying the graphics object releases its mesh buffers, so the live-object count can only
    // be compared after this reset.
    m_Graphics.reset();
    EXPECT_EQ(HNullLiveObjects().total(), m_LiveBefore) << "device objects left alive";
    Fixture::TearDown();
  }

  // Serialises a model with the tools' builder. A build failure is reported with the builder's
  // message, and whatever bytes were produced are still returned.
  static std::string Bytes(const HMeshModel& model) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(BuildMeshFile(model, &bytes, &error)) << error;
    return std::string(bytes.begin(), bytes.end());
  }
  static void WriteMesh(const std::string& name, const std::string& bytes) {
    testutil::WriteFile("Halvo/Objects/" + name, bytes);
  }
  static std::unique_ptr<CHGameObject> Load(const std::string& name) {
    CHLoader loader;
    // LoadMesh hands back an owned pointer or null. Wrapping it frees the object at scope end and
    // lets a failure compare equal to nullptr.
    return std::unique_ptr<CHGameObject>(loader.LoadMesh(name));
  }
  // A quad part: 4 vertices, 6 indices, no volumes, no children.
  static HMeshModel QuadModel(const std::string& name = "n") {
    HMeshModel model;
    // The colour has every bit set, which the fade checks later compare against.
    model.AddPart(name).Quad({0, 0, 0}, 1, 1, 0xFFFFFFFF);
    return model;
  }
  std::vector<uint8_t> ReadBuffer(IDirect3DVertexBuffer9* buffer, size_t bytes) {
    void* data = nullptr;
    // In Direct3D 9, locking with offset 0 and size 0 maps the whole buffer; only the first bytes
    // are copied out.
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), S_OK);
    std::vector<uint8_t> out(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    buffer->Unlock();
    return out;
  }

  std::unique_ptr<CHGraphics> m_Graphics;
  CHGraphics* m_Saved = nullptr;
};

// The triangles differ only in the first vertex's x, so the geometry kept in a record shows which
// call supplied it.
std::vector<Vertex48> Triangle(float x) {
  std::vector<Vertex48> v(3);
  v[0].x = x;
  v[1].y = 1.0f;
  v[2].z = 1.0f;
  return v;
}

// ---------------------------------------------------------------------------
// Mesh records

TEST_F(MeshTest, RecordsAreSharedByLowerCasedKeyAndFirstGeometryWins) {
  const std::vector<Vertex48> first = Triangle(1.0f), second = Triangle(2.0f);
  const std::vector<uint16_t> indices = {0, 1, 2, 2, 1};  // 5 indices: one whole triangle
  // The keys differ only in case, so the second call returns the first record's handle and adds
  // nothing.
  HMeshHandle a = m_Graphics->AddMesh("Ship.a3dHULL", first.data(), indices.data(), 3, 5);
  HMeshHandle b = m_Graphics->AddMesh("ship.a3dhull", second.data(), indices.data(), 3, 3);
  ASSERT_TRUE(a.IsSet());
  EXPECT_EQ(a, b);
  EXPECT_EQ(m_Graphics->MeshCount(), 1u);
  const CHMeshRecord* record = m_Graphics->ResolveMesh(a);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->vertexCount, 3u);
  // Five indices give one triangle, since 5 / 3 = 1 with the remainder dropped.
  EXPECT_EQ(record->triangleCount, 1u);
  // The record's vertex buffer holds the first call's vertices, so v0.x is 1, not 2.
  std::vector<uint8_t> stored = ReadBuffer(record->vertexBuffer, 3 * sizeof(Vertex48));
  Vertex48 v0;
  std::memcpy(&v0, stored.data(), sizeof v0);
  EXPECT_EQ(v0.x, 1.0f) << "the first geometry is the one kept";
}

TEST_F(MeshTest, NoRecordWithoutGeometryOrWithABadIndexOrAFailedBuffer) {
  const std::vector<Vertex48> v = Triangle(0.0f);
  const std::vector<uint16_t> good = {0, 1, 2}, bad = {0, 1, 3};
  // Counting buffers beforehand lets the final check show that every refused call released any
  // buffers it had made.
  const int buffersBefore = HNullLiveObjects().vertexBuffers + HNullLiveObjects().indexBuffers;
  // Zero vertices, zero indices, or both pointers null each give an unset handle.
  EXPECT_FALSE(m_Graphics->AddMesh("none", v.data(), good.data(), 0, 3).IsSet());
  EXPECT_FALSE(m_Graphics->AddMesh("none", v.data(), good.data(), 3, 0).IsSet());
  EXPECT_FALSE(m_Graphics->AddMesh("none", nullptr, nullptr, 0, 0).IsSet());
  // Index 3 is out of range with only three vertices, where the valid indices are 0 to 2.
  EXPECT_FALSE(m_Graphics->AddMesh("bad", v.data(), bad.data(), 3, 3).IsSet());
  // Making the null device's Lock fail shows that a buffer that cannot be filled also leaves no
  // record. The failure map is cleared before the later calls.
  m_Config->failures["Lock"] = E_FAIL;
  EXPECT_FALSE(m_Graphics->AddMesh("lockfails", v.data(), good.data(), 3, 3).IsSet());
  m_Config->failures.clear();
  EXPECT_EQ(m_Graphics->MeshCount(), 0u);
  EXPECT_EQ(HNullLiveObjects().vertexBuffers + HNullLiveObjects().indexBuffers, buffersBefore);
  // A key that failed once can still be registered with good geometry.
  EXPECT_TRUE(m_Graphics->AddMesh("none", v.data(), good.data(), 3, 3).IsSet());
}

TEST_F(MeshTest, HandlesKeptPastReleaseResolveToNothing) {
  const std::vector<Vertex48> v = Triangle(0.0f);
  const std::vector<uint16_t> i = {0, 1, 2};
  HMeshHandle old = m_Graphics->AddMesh("a", v.data(), i.data(), 3, 3);
  ASSERT_NE(m_Graphics->ResolveMesh(old), nullptr);
  // ReleaseMeshes drops every record, and handles made before it resolve to null.
  m_Graphics->ReleaseMeshes();
  EXPECT_EQ(m_Graphics->ResolveMesh(old), nullptr);
  EXPECT_EQ(m_Graphics->ResolveMesh(HMeshHandle{}), nullptr);
  // The same slot is reused by a new record; the old handle still misses it.
  HMeshHandle fresh = m_Graphics->AddMesh("b", v.data(), i.data(), 3, 3);
  // The new record takes the same slot index, yet the old handle still misses, so a handle carries
  // more than the slot index.
  EXPECT_EQ(fresh.index, old.index);
  EXPECT_NE(m_Graphics->ResolveMesh(fresh), nullptr);
  EXPECT_EQ(m_Graphics->ResolveMesh(old), nullptr);
}

// ---------------------------------------------------------------------------
// Mesh files

TEST_F(MeshTest, LoadsNestedNodesWithKeysVolumesAndSharedRecords) {
  HMeshModel model;
  // The file written here starts with the optional header. The damaged-file offsets below assume a
  // file without one.
  model.m_WriteHeader = true;
  HMeshPart& hull = model.AddPart("HULL").Box({0, 0, 0}, {1, 1, 1}, 0xFF808080);
  // Explicit volumes are kept as given, in order.
  hull.Volume({0, 0, 1}, {1, 1, 1}).Volume({0, 0, -1}, {2, 2, 2});
  HMeshPart& gun = hull.AddChild("Gun").Box({5, 0, 0}, {0.5f, 0.5f, 0.5f}, 0xFF808080);  // no volumes
  gun.AddChild("tip").Cone({5, 0, 0.5f}, {0, 0, 1}, 0.2f, 1.0f, 6, 0xFFFFFFFF);
  model.AddPart("group");  // no geometry at all
  model.AddPart("dup").Quad({0, 0, 0}, 1, 1, 0xFFFFFFFF);
  model.AddPart("DUP").Quad({0, 0, 7}, 1, 1, 0xFFFFFFFF);  // replaces the first one of that name
  WriteMesh("ship.a3d", Bytes(model));

  // The name keeps its case for m_ObjectName. Part keys join the lower-cased file name and the
  // lower-cased node name: "ship.a3d" + "hull" = "ship.a3dhull".
  auto object = Load("Ship.A3D");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->m_ObjectName, "Ship.A3D");
  CHSceneObject* h = object->GetPart("hull");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(object->GetPart("gun"), nullptr) << "a child is not a top-level part";
  CHSceneObject* g = h->FindChild("gun");
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->FindChild("tip"), nullptr);
  EXPECT_EQ(h->m_MeshKey, "ship.a3dhull");
  EXPECT_EQ(g->m_MeshKey, "ship.a3dgun");
  EXPECT_EQ(h->m_pOwner, object.get());
  // Nested nodes name the top-level object as owner, not their parent node.
  EXPECT_EQ(g->m_pOwner, object.get());
  // A box part has 24 vertices and 36 indices.
  EXPECT_EQ(h->GetVertexCount(), 24u);
  EXPECT_EQ(h->GetIndexCount(), 36u);

  ASSERT_EQ(h->m_Volumes.size(), 2u);
  EXPECT_EQ(h->m_Volumes[0].m_Centre.z, 1.0f);
  EXPECT_EQ(h->m_Volumes[1].m_HalfExtents.x, 2.0f);
  ASSERT_EQ(g->m_Volumes.size(), 1u) << "a node without volumes gets one box around its vertices";
  // The generated volume is centred on the gun box, at x 5.
  EXPECT_NEAR(g->m_Volumes[0].m_Centre.x, 5.0f, 1e-5f);

  CHSceneObject* group = object->GetPart("group");
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->GetMeshHandle().IsSet()) << "no record for a node without geometry";
  ASSERT_NE(object->GetPart("dup"), nullptr);
  // The part map keeps the later "DUP" node, whose quad sits at z 7.
  EXPECT_EQ(object->GetPart("dup")->m_BaseVertices[0].z, 7.0f);
  // There are four records, for hull, gun, tip and the one shared "dup" key. "group" adds none.
  EXPECT_EQ(m_Graphics->MeshCount(), 4u);

  // A second load is an independent object sharing the records.
  auto again = Load("ship.a3d");
  ASSERT_NE(again, nullptr);
  CHSceneObject* h2 = again->GetPart("hull");
  // A second load builds new scene objects, but the lower-cased keys find the existing records, so
  // the handles match and the count stays 4.
  EXPECT_NE(h2, h);
  EXPECT_EQ(h2->GetMeshHandle(), h->GetMeshHandle());
  EXPECT_EQ(m_Graphics->MeshCount(), 4u);
}

TEST_F(MeshTest, HeaderFlagAndEmptyFiles) {
  // Flag 0 and a negative flag: the node count follows at offset 4.
  for (int32_t flag : {0, -5}) {
    // Eight bytes: a 4-byte flag, then a 4-byte node count of zero.
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &flag, 4);
    WriteMesh("empty.a3d", bytes);
    auto object = Load("empty.a3d");
    ASSERT_NE(object, nullptr) << flag;
    EXPECT_TRUE(object->GetParts().empty());
  }
  auto missing = Load("nothere.a3d");
  EXPECT_EQ(missing, nullptr);
  // A missing file gives null and logs this message.
  EXPECT_TRUE(m_Log.Contains("can't find \"nothere.a3d\" mesh or i/o error\n"));
}

TEST_F(MeshTest, DamagedFilesMakeNoObjectAndNoRecord) {
  const std::string good = Bytes(QuadModel());
  // Offsets in a file without header: node count 4, name 12, V 272,
  // vertices 276, I 468, indices 472, K 484, children 488.
  auto with = [&](size_t offset, int32_t value) {
    std::string bytes = good;
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
  };
  // Overwrites the first 16-bit index. The quad has 4 vertices, so 4 is the first value out of
  // range.
  auto withIndex = [&](uint16_t value) {
    std::string bytes = good;
    std::memcpy(bytes.data() + 472, &value, 2);
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"negative node count", with(4, -1)},
      {"huge node count", with(4, 0x7FFFFFFF)},
      {"negative vertex count", with(272, -1)},
      {"huge vertex count", with(272, 0x7FFFFFFF)},
      {"index count not divisible by three", with(468, 5)},
      {"negative index count", with(468, -3)},
      {"index at the vertex count", withIndex(4)},
      {"index far beyond", withIndex(0xFFFF)},
      {"negative volume count", with(484, -1)},
      {"volumes past the end", with(484, 1)},
      {"negative child count", with(488, -1)},
      {"child past the end", with(488, 1)},
      {"header flag without header", with(0, 1).substr(0, 20)},
  };
  for (const auto& c : cases) {
    WriteMesh("bad.a3d", c.bytes);
    EXPECT_EQ(Load("bad.a3d"), nullptr) << c.what;
  }
  // Every shorter prefix of the good file ends early.
  for (size_t n = 0; n < good.size(); n += (n < 300 ? 1 : 7)) {
    WriteMesh("bad.a3d", good.substr(0, n));
    EXPECT_EQ(Load("bad.a3d"), nullptr) << "cut at " << n;
  }
  // A damaged file that is present logs the same message as a missing one.
  EXPECT_TRUE(m_Log.Contains("can't find \"bad.a3d\" mesh or i/o error\n"));
  // No failed load left a record behind.
  EXPECT_EQ(m_Graphics->MeshCount(), 0u);
  // Writing the intact file under the same name shows the failures came from the damage, not from
  // the name or a remembered failure.
  WriteMesh("bad.a3d", good);
  EXPECT_NE(Load("bad.a3d"), nullptr);
}

TEST_F(MeshTest, DeeplyNestedFileIsRefusedWithoutExhaustingTheStack) {
  // 100,000 nested empty nodes: each says it has one child.
  std::string node(4 + 260 + 16, '\0');
  const int32_t one = 1;
  std::memcpy(node.data() + 276, &one, 4);
  // An eight-byte prefix: flag 0, then a count of one top-level node.
  std::string bytes(8, '\0');
  std::memcpy(bytes.data() + 4, &one, 4);
  for (int i = 0; i < 100000; ++i) bytes += node;
  WriteMesh("deep.a3d", bytes);
  // Refusal shows as a null result, and the test process surviving shows the nesting did not
  // exhaust the stack.
  EXPECT_EQ(Load("deep.a3d"), nullptr);
}

TEST_F(MeshTest, GeneratedTestShipLoadsWithItsNamedParts) {
  WriteMesh("testship.a3d", Bytes(MakeTestShip()));
  auto ship = Load("testship.a3d");
  ASSERT_NE(ship, nullptr);
  for (const char* name : {"hull", "wing_left", "wing_right", "engine_left", "engine_right", "turret"}) {
    CHSceneObject* part = ship->GetPart(name);
    ASSERT_NE(part, nullptr) << name;
    EXPECT_GT(part->GetIndexCount(), 0u) << name;
    EXPECT_TRUE(part->GetMeshHandle().IsSet()) << name;
  }
  EXPECT_NE(ship->GetPart("hull")->FindChild("cockpit"), nullptr);
  EXPECT_NE(ship->GetPart("engine_left")->FindChild("exhaust"), nullptr);
  EXPECT_NE(ship->GetPart("turret")->FindChild("barrel"), nullptr);
  // Both engines' exhausts share one key and so one record.
  EXPECT_EQ(ship->GetPart("engine_left")->FindChild("exhaust")->GetMeshHandle(),
            ship->GetPart("engine_right")->FindChild("exhaust")->GetMeshHandle());

  // Every face of every part is wound so that the device's culling keeps its
  // outside: its geometric normal agrees with the stored vertex normals.
  std::vector<const CHSceneObject*> parts;
  // Walks the tree breadth-first by appending children to the vector being walked. Indexing is
  // needed because push_back may reallocate, and the bound grows as children are added.
  for (const auto& entry : ship->GetParts()) parts.push_back(entry.second);
  for (size_t p = 0; p < parts.size(); ++p) {
    const CHSceneObject* part = parts[p];
    for (const CHSceneObject* child : part->m_Children) parts.push_back(child);
    const Vertex48* v = part->GetVertices();
    const uint16_t* idx = part->GetIndices();
    // Steps over whole triangles; t + 2 < count skips a trailing partial triangle.
    for (uint32_t t = 0; t + 2 < part->GetIndexCount(); t += 3) {
      const Vertex48 &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
      D3DXVECTOR3 e1(b.x - a.x, b.y - a.y, b.z - a.z), e2(c.x - a.x, c.y - a.y, c.z - a.z), n;
      // e1 × e2 follows the winding. A positive dot product with each corner's stored normal shows
      // the winding and the normals point the same way.
      D3DXVec3Cross(&n, &e1, &e2);
      for (const Vertex48* corner : {&a, &b, &c}) {
        const D3DXVECTOR3 stored(corner->nx, corner->ny, corner->nz);
        EXPECT_GT(D3DXVec3Dot(&n, &stored), 0.0f) << part->m_Name << " triangle " << t / 3;
        EXPECT_NEAR(D3DXVec3Length(&stored), 1.0f, 1e-4f) << part->m_Name;
      }
    }
  }
  // Ten nodes: the six named parts plus cockpit, both exhausts and barrel.
  EXPECT_EQ(parts.size(), 10u);
}

TEST(MeshBuilderTest, RefusesWhatTheGameCouldNotReadBack) {
  std::vector<uint8_t> bytes;
  std::string error;
  HMeshModel longName;
  // A 260-character name fills the whole 260-byte name field.
  longName.AddPart(std::string(260, 'x'));
  EXPECT_FALSE(BuildMeshFile(longName, &bytes, &error));
  HMeshModel badIndex;
  // Index 9 points past the quad's four vertices.
  badIndex.AddPart("p").Quad({0, 0, 0}, 1, 1, 0).m_Indices[0] = 9;
  EXPECT_FALSE(BuildMeshFile(badIndex, &bytes, &error));
  HMeshModel notANumber;
  // A NaN coordinate is refused as well.
  notANumber.AddPart("p").Quad({0, 0, std::nanf("")}, 1, 1, 0);
  EXPECT_FALSE(BuildMeshFile(notANumber, &bytes, &error));
}

// ---------------------------------------------------------------------------
// Scene objects

TEST_F(MeshTest, CloneSharesTheRecordOrGetsAFreshAnimation) {
  WriteMesh("q.a3d", Bytes(QuadModel("q")));
  auto object = Load("q.a3d");
  ASSERT_NE(object, nullptr);
  CHSceneObject* part = object->GetPart("q");
  D3DXMATRIX moved;
  D3DXMatrixTranslation(&moved, 3, 0, 0);
  // The original is placed through a parent matrix, and the checks on the clone show that
  // placement is not copied.
  part->SetParentMatrix(&moved);
  part->m_RenderKind = 1;
  part->m_EffectName = "glow.fx";

  // Clone keeps the mesh handle and key, render kind and effect name, but not the owner or the
  // placement.
  std::unique_ptr<CHSceneObject> copy(part->Clone());
  EXPECT_EQ(copy->GetMeshHandle(), part->GetMeshHandle());
  EXPECT_EQ(copy->m_MeshKey, "q.a3dq");
  EXPECT_EQ(copy->m_pOwner, nullptr);
  EXPECT_TRUE(D3DXMatrixIsIdentity(copy->GetMatrix())) << "not placed until its owner places it";
  EXPECT_EQ(copy->m_RenderKind, 1);
  EXPECT_EQ(copy->m_EffectName, "glow.fx");
  // A clone given an animation later animates its own full copy of the vertices.
  copy->SetTextureAnimation(CreateTextureAnimation("fade", {"100"}));
  copy->Update(0.05f);
  ASSERT_EQ(copy->GetVertexCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(copy->GetVertices()[i].diffuse, 0xFAFFFFFFu);
  EXPECT_EQ(part->m_BaseVertices[0].diffuse, 0xFFFFFFFFu);

  part->SetTextureAnimation(CreateTextureAnimation("anim", {"2", "2", "10"}));
  // Attaching an animation to a part drops its shared record and mesh key, so it draws from its
  // own vertices.
  EXPECT_FALSE(part->GetMeshHandle().IsSet());
  EXPECT_TRUE(part->m_MeshKey.empty());
  part->Update(0.25f);  // frame 2: the lower left cell
  // While animated, GetVertices returns the animated copy.
  EXPECT_EQ(part->GetVertices(), part->GetAnimatedVertices());
  EXPECT_FLOAT_EQ(part->GetVertices()[0].v, 1.0f);  // (0, 1) of the quad → (0, 0.5 + 0.5)
  EXPECT_FLOAT_EQ(part->GetVertices()[1].v, 0.5f);

  std::unique_ptr<CHSceneObject> animated(part->Clone());
  // The clone gets a new animation object of the same kind, with elapsed time reset to zero, and
  // still no mesh record.
  auto* anim = dynamic_cast<CHTextureAnim*>(animated->GetTextureAnimation());
  ASSERT_NE(anim, nullptr);
  EXPECT_NE(anim, part->GetTextureAnimation());
  EXPECT_EQ(anim->m_Elapsed, 0.0f);
  EXPECT_FALSE(animated->GetMeshHandle().IsSet());

  part->SetTextureAnimation(nullptr);
  EXPECT_EQ(part->GetTextureAnimation(), nullptr);
  // Removing the animation makes GetVertices fall back to the base vertices.
  EXPECT_EQ(part->GetVertices(), part->m_BaseVertices.data());
}

TEST(SceneObjectTest, PlacementReachesChildrenAndVolumesAndUpdateLeavesPlainVerticesAlone) {
  Vertex48 vertex{};
  vertex.diffuse = 0x80123456u;
  // Each node has one vertex with diffuse 0x80123456 and no indices.
  CHSceneObject parent("parent", {vertex}, {});
  CHSceneObject child("child", {vertex}, {});
  child.SetTextureAnimation(CreateTextureAnimation("fade", {"100"}));
  child.AddVolume(CHTransform(D3DXVECTOR4(0, 0, 0, 1), D3DXVECTOR4(1, 1, 1, 1)));
  // child is linked only through m_Children and is unlinked at the end, before the two stack
  // objects are destroyed.
  parent.m_Children = {&child};
  parent.AddVolume(CHTransform(D3DXVECTOR4(0, 0, 0, 1), D3DXVECTOR4(1, 1, 1, 1)));

  D3DXMATRIX local, parentMatrix;
  D3DXMatrixTranslation(&local, 10, 0, 0);
  D3DXMatrixTranslation(&parentMatrix, 0, 5, 0);
  parent.SetParentMatrix(&parentMatrix);
  // Setting the parent matrix and then the local one gives world = local × parent. That is (10, 0,
  // 0) then (0, 5, 0), and it is pushed on to children and volumes.
  parent.SetLocalMatrix(&local);
  EXPECT_FLOAT_EQ(parent.GetMatrix()->_41, 10.0f);
  EXPECT_FLOAT_EQ(parent.GetMatrix()->_42, 5.0f);
  EXPECT_FLOAT_EQ(child.GetMatrix()->_41, 10.0f) << "world = local × parent reaches the child";
  // Unit volumes at the origin move with the world matrix, so min x = 10 − 1 = 9.
  EXPECT_NEAR(child.m_Volumes[0].m_WorldMin.x, 9.0f, 1e-5f);
  EXPECT_NEAR(parent.m_Volumes[0].m_WorldMin.x, 9.0f, 1e-5f);
  EXPECT_NEAR(parent.m_Bounds.m_WorldMin.x, -1.0f, 1e-5f) << "the node's own bounds wait for UpdateBounds";
  parent.UpdateBounds();
  EXPECT_NEAR(parent.m_Bounds.m_WorldMin.x, 9.0f, 1e-5f);

  // Update reaches the child, whose fade writes white with alpha 0xFA, replacing its old colour
  // entirely. The parent has no animation.
  parent.Update(0.05f);
  EXPECT_EQ(parent.GetVertices()[0].diffuse, 0x80123456u);
  EXPECT_EQ(child.GetVertices()[0].diffuse, 0xFAFFFFFFu) << "children are updated too";
  parent.m_Children.clear();
}

TEST(SceneObjectTest, BoundsRayTestsFlagsAndRenderKind) {
  CHSceneObject root("root");
  root.UpdateBounds();
  root.UpdateBounds();
  EXPECT_EQ(root.m_Volumes.size(), 1u) << "one default volume, added once";

  CHSceneObject near("near"), far("far");
  near.AddVolume(CHTransform(D3DXVECTOR4(0, 0, 5, 1), D3DXVECTOR4(1, 1, 1, 1)));
  far.AddVolume(CHTransform(D3DXVECTOR4(0, 0, 10, 1), D3DXVECTOR4(1, 1, 1, 1)));
  CHSceneObject parent("parent");
  // far is listed before near, and that order decides which child RayHit reports.
  parent.m_Children = {&far, &near};
  // The parent's bounds also cover the children's volumes, z 4 to 11, even though its own volume
  // sits at y 50.
  parent.AddVolume(CHTransform(D3DXVECTOR4(0, 50, 0, 1), D3DXVECTOR4(1, 1, 1, 1)));
  EXPECT_LE(parent.m_Bounds.m_WorldMin.z, 4.0f);
  EXPECT_GE(parent.m_Bounds.m_WorldMax.z, 11.0f);

  const D3DXVECTOR4 origin(0, 0, -10, 1), direction(0, 0, 1, 0);
  D3DXVECTOR4 hit;
  D3DXPLANE plane;
  // distance is passed in and out, so it is reset before every ray.
  float distance = 1000.0f;
  ASSERT_TRUE(parent.RayHit(&origin, &direction, &hit, &distance, &plane));
  EXPECT_NEAR(hit.z, 9.0f, 1e-4f) << "the first child in list order that is hit, not the nearest";

  // With far's collision off, the ray stops at near's front face, z 4.
  far.m_Collision = 0;
  distance = 1000.0f;
  ASSERT_TRUE(parent.RayHit(&origin, &direction, &hit, &distance, &plane));
  EXPECT_NEAR(hit.z, 4.0f, 1e-4f);
  // An invisible child is skipped too, so nothing is hit.
  near.m_Visible = 0;
  distance = 1000.0f;
  EXPECT_FALSE(parent.RayHit(&origin, &direction, &hit, &distance, &plane));

  // The visibility change reaches the children and turns near back on.
  parent.SetVisibleRecursive(true);
  EXPECT_EQ(near.m_Visible, 1);
  // With no textures, both slot 0 and a negative slot give null.
  EXPECT_EQ(parent.GetTextureSlot(0), nullptr);
  EXPECT_EQ(parent.GetTextureSlot(-1), nullptr);
  parent.m_Children.clear();

  CHGameObject owner("o");
  CHSceneObject part("p");
  part.m_pOwner = &owner;
  // Render kind 2 on an owned part sets the owner's always-draw flag, and kind 0 clears it.
  part.SetRenderKind(2);
  EXPECT_TRUE(owner.GetAlwaysDraw());
  part.SetRenderKind(0);
  EXPECT_FALSE(owner.GetAlwaysDraw());
  CHSceneObject free("free");
  free.SetRenderKind(2);
  // Without an owner the kind is still stored.
  EXPECT_EQ(free.m_RenderKind, 2);
}

}  // namespace
