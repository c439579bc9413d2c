// Game objects, the camera and frustum, the frame's render queues and the
// point lights, on the null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCamera.h"
#include "Halvo/core/HCommandManager.h"
#include "platform/HEffectFormat.h"
#include "Halvo/render/HEffectManager.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/core/HSettings.h"
#include "support/NullGraphicsFixture.h"

namespace {

// Single-precision pi. A quarter turn built from it is not exact, so the angle checks below
// compare with a tolerance.
constexpr float kPi = 3.14159265f;

// A unit cube's 8 corners and 12 triangles, centred on `c`.
void Cube(const D3DXVECTOR3& c, std::vector<Vertex48>* v, std::vector<uint16_t>* i) {
  // Clearing first lets a caller reuse its vectors. The index vector is replaced whole by the
  // assignment below.
  v->clear();
  for (int k = 0; k < 8; ++k) {
    Vertex48 p{};
    // Bits 0, 1 and 2 of k pick the x, y and z side of each corner. For example k = 5 (binary 101)
    // gives the offset (+0.5, -0.5, +0.5).
    p.x = c.x + ((k & 1) ? 0.5f : -0.5f);
    p.y = c.y + ((k & 2) ? 0.5f : -0.5f);
    p.z = c.z + ((k & 4) ? 0.5f : -0.5f);
    p.diffuse = 0xFFFFFFFFu;
    v->push_back(p);
  }
  *i = {0, 1, 2, 2, 1, 3, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5, 2, 3, 6, 6, 3, 7, 0, 2, 4, 4, 2, 6, 1, 5, 3, 3, 5, 7};
}

// Returns a heap object with one top-level part named "body" that the caller must own. The tests
// hand it to a unique_ptr or to m_Objects.
CHGameObject* CubeObject(const std::string& name, const D3DXVECTOR3& at) {
  auto* object = new CHGameObject(name);
  std::vector<Vertex48> v;
  std::vector<uint16_t> i;
  // The cube is built round the local origin, so the object's placement comes only from
  // SetPosition.
  Cube(D3DXVECTOR3(0, 0, 0), &v, &i);
  object->AddPart("body", nullptr, v, i, nullptr);
  object->SetPosition(at);
  return object;
}

// D3DXVec3TransformCoord treats p as a point with w = 1 and divides by the resulting w, so the
// matrix's translation is applied.
D3DXVECTOR3 Apply(const D3DXMATRIX& m, const D3DXVECTOR3& p) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  return out;
}

// ---------------------------------------------------------------------------
// Game object

TEST(GameObjectTest, NewObjectIsEmptyAtTheOrigin) {
  // An empty object already has a tiny box of half extent 0.001 rather than zero, and recomputing
  // its bounds keeps that box at the origin.
  CHGameObject object("ship.a3d");
  EXPECT_TRUE(D3DXMatrixIsIdentity(&object.GetWorldMatrix()));
  EXPECT_FLOAT_EQ(object.GetBounds().m_HalfExtents.x, 0.001f);
  object.UpdateBounds();
  EXPECT_FLOAT_EQ(object.GetBounds().m_WorldMax.x, 0.001f);
  EXPECT_EQ(object.GetPart("body"), nullptr);
}

// Scale acts first and the rotation second. (1, 0, 0) is stretched to (2, 0, 0), then the yaw
// quarter turn carries it onto -z, giving (0, 0, -2).
TEST(GameObjectTest, ScaleThenRotateThenMove) {
  CHGameObject object("o");
  object.m_Scale = D3DXVECTOR3(2.0f, 1.0f, 1.0f);
  object.m_Yaw = kPi / 2.0f;
  // The angle and scale fields are written directly, so the dirty flag is set by hand before
  // UpdateMatrix.
  object.m_Dirty = true;
  object.UpdateMatrix();
  const D3DXVECTOR3 p = Apply(object.GetWorldMatrix(), D3DXVECTOR3(1, 0, 0));
  EXPECT_NEAR(p.x, 0.0f, 1e-5f);
  EXPECT_NEAR(p.y, 0.0f, 1e-5f);
  EXPECT_NEAR(p.z, -2.0f, 1e-5f);

  // Roll (about z) is applied before pitch (about x): (1, 0, 0) rolled a
  // quarter turn is (0, 1, 0), which the pitch then turns onto z.
  CHGameObject turned("t");
  turned.m_Roll = kPi / 2.0f;
  turned.m_Pitch = kPi / 2.0f;
  turned.m_Dirty = true;
  turned.UpdateMatrix();
  const D3DXVECTOR3 q = Apply(turned.GetWorldMatrix(), D3DXVECTOR3(1, 0, 0));
  EXPECT_NEAR(q.x, 0.0f, 1e-5f);
  EXPECT_NEAR(q.y, 0.0f, 1e-5f);
  // Only the magnitude is checked, so the sign the pitch gives is not pinned down here.
  EXPECT_NEAR(std::fabs(q.z), 1.0f, 1e-5f);
}

TEST(GameObjectTest, PositionMovesWorldPartsAndBounds) {
  std::unique_ptr<CHGameObject> object(CubeObject("o", D3DXVECTOR3(1, 2, 3)));
  const D3DXMATRIX& w = object->GetWorldMatrix();
  // D3DX matrices use row vectors, so the translation sits in the fourth row (_41, _42, _43).
  EXPECT_FLOAT_EQ(w._41, 1.0f);
  EXPECT_FLOAT_EQ(w._42, 2.0f);
  EXPECT_FLOAT_EQ(w._43, 3.0f);
  // The part's matrix follows the object's placement.
  EXPECT_FLOAT_EQ(object->GetPart("body")->GetMatrix()->_43, 3.0f);
  // The half-unit cube round (1, 2, 3) spans z from 2.5 and reaches x = 1.5.
  EXPECT_NEAR(object->GetBounds().m_WorldMin.z, 2.5f, 1e-5f);
  EXPECT_NEAR(object->GetBounds().m_WorldMax.x, 1.5f, 1e-5f);
}

// Each case adds to the roll once and removes at most one full turn (6.2831855). 7 wraps to
// 0.7168145, but 13 only comes down to 6.7168145. Exactly -2π is left as it is, and -7 becomes
// -0.7168145. The dirty flag reads false afterwards.
TEST(GameObjectTest, AddAnglesWrapsOnceOnly) {
  const struct {
    float add, roll;
  } cases[] = {{7.0f, 0.7168145f}, {13.0f, 6.7168145f}, {-6.2831855f, -6.2831855f}, {-7.0f, -0.7168145f}};
  for (const auto& c : cases) {
    CHGameObject object("o");
    object.AddAngles(c.add, 0.0f, 0.0f);
    EXPECT_NEAR(object.GetRoll(), c.roll, 1e-5f) << c.add;
    EXPECT_FALSE(object.m_Dirty);
  }
}

// The translation taken from the world matrix becomes the position, but the stored yaw survives.
// When SetScale rebuilds the matrix, (1, 0, 0) yaws to (0, 0, -1) and then moves 5 along x, giving
// (5, 0, -1).
TEST(GameObjectTest, WorldMatrixKeepsAnglesAndScaleForTheNextSetter) {
  CHGameObject object("o");
  object.AddAngles(0.0f, kPi / 2.0f, 0.0f);
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 5.0f, 0.0f, 0.0f);
  object.SetWorldMatrix(m);
  EXPECT_FLOAT_EQ(object.GetPosition().x, 5.0f);
  EXPECT_FLOAT_EQ(object.m_Yaw, kPi / 2.0f);
  object.SetScale(1.0f);
  const D3DXVECTOR3 p = Apply(object.GetWorldMatrix(), D3DXVECTOR3(1, 0, 0));
  EXPECT_NEAR(p.x, 5.0f, 1e-5f);
  EXPECT_NEAR(p.z, -1.0f, 1e-5f);
}

// A name already in use gets one more underscore for each earlier holder. Each part's owner
// becomes the game object, which also takes ownership of the raw pointers.
TEST(GameObjectTest, SceneObjectsOfOneNameGetUnderscores) {
  CHGameObject object("o");
  CHSceneObject* parts[3];
  for (auto*& part : parts) {
    part = new CHSceneObject("flame");
    object.AddSceneObject(part);
    EXPECT_EQ(part->m_pOwner, &object);
  }
  EXPECT_EQ(parts[0]->m_Name, "flame");
  EXPECT_EQ(parts[1]->m_Name, "flame_");
  EXPECT_EQ(parts[2]->m_Name, "flame__");
  EXPECT_EQ(object.GetPart("flame__"), parts[2]);
}

// A part of the same name replaces the old one, which is destroyed with its
// children (the leak checker reports a part that is not).
TEST(GameObjectTest, ReplacedPartIsDestroyed) {
  CHGameObject object("o");
  std::vector<Vertex48> v;
  std::vector<uint16_t> i;
  Cube(D3DXVECTOR3(0, 0, 0), &v, &i);
  // "gun" goes into the first hull's child list, so replacing "hull" must take "gun" with it.
  // Afterwards only one top-level part remains.
  CHSceneObject* first = object.AddPart("hull", nullptr, v, i, nullptr);
  object.AddPart("gun", &first->m_Children, v, i, nullptr);
  CHSceneObject* second = object.AddPart("hull", nullptr, v, i, nullptr);
  EXPECT_EQ(object.GetPart("hull"), second);
  EXPECT_EQ(object.GetParts().size(), 1u);
}

TEST(GameObjectTest, AdoptingAPartFailsCleanly) {
  std::unique_ptr<CHGameObject> source(CubeObject("hud_sh.adf", D3DXVECTOR3(0, 0, 0)));
  std::unique_ptr<CHGameObject> ship(CubeObject("ship", D3DXVECTOR3(0, 0, 0)));
  // A definition without the part: a failure, not a null dereference.
  EXPECT_EQ(ship->AdoptPartClone(*source, "hud", "shield"), E_FAIL);
  EXPECT_EQ(ship->GetPart("shield"), nullptr);
  // A name already in use: a failure, and nothing is loaded.
  EXPECT_EQ(ship->AdoptPartClone(*source, "body", "body"), E_FAIL);
  // Loading from a definition file is refused by the same name rule.
  EXPECT_EQ(ship->AddPartFromDefinition("hud_sh.adf", "hud", "body"), E_FAIL);
  EXPECT_EQ(ship->AdoptPartClone(*source, "body", "shield"), S_OK);
  ASSERT_NE(ship->GetPart("shield"), nullptr);
  EXPECT_EQ(ship->GetPart("shield")->m_pOwner, ship.get());
}

// A ray from the origin along +x meets the cube at 10 on its near face, x = 10 - 0.5 = 9.5. The
// origin has w = 1 as a point and the direction has w = 0.
TEST(GameObjectTest, RayHitRespectsActiveVisibleAndBoundsOnly) {
  std::unique_ptr<CHGameObject> object(CubeObject("o", D3DXVECTOR3(10, 0, 0)));
  const D3DXVECTOR4 origin(0, 0, 0, 1), direction(1, 0, 0, 0);
  D3DXVECTOR4 hit;
  D3DXPLANE plane;
  CHSceneObject* part = nullptr;
  float distance = 100.0f;
  EXPECT_TRUE(object->RayHit(origin, direction, &hit, &distance, &part, &plane, false));
  EXPECT_EQ(part, object->GetPart("body"));
  EXPECT_NEAR(distance, 9.5f, 1e-4f);

  part = nullptr;
  distance = 100.0f;
  EXPECT_TRUE(object->RayHit(origin, direction, &hit, &distance, &part, &plane, true));
  EXPECT_EQ(part, nullptr) << "bounds only never writes the hit part";

  // A hidden part is not hit in the full test. An inactive object is missed even by the
  // bounds-only test.
  object->GetPart("body")->m_Visible = 0;
  distance = 100.0f;
  EXPECT_FALSE(object->RayHit(origin, direction, &hit, &distance, &part, &plane, false));
  object->GetPart("body")->m_Visible = 1;
  object->m_Active = false;
  EXPECT_FALSE(object->RayHit(origin, direction, &hit, &distance, &part, &plane, true));
}

// The clone keeps the source's name and re-owns its parts, but its position stays at the origin
// rather than the source's 4.
TEST(GameObjectTest, CloneCopiesPartsNotPlacement) {
  auto* source = CubeObject("ship.a3d", D3DXVECTOR3(4, 0, 0));
  CHGameObject clone(source, true);
  EXPECT_EQ(clone.m_ObjectName, "ship.a3d");
  ASSERT_NE(clone.GetPart("body"), nullptr);
  EXPECT_EQ(clone.GetPart("body")->m_pOwner, &clone);
  EXPECT_FLOAT_EQ(clone.GetPosition().x, 0.0f);
}

// ---------------------------------------------------------------------------
// Renderer on the null device: camera, queues, lights

class SceneRenderTest : public nullgfx::Fixture {
 protected:
  // A 640×480 screen puts the centre at (320, 240). The effect file is written before Init. The
  // camera sits at the origin looking along +x with z up, with the scene from 1 to 100 and the
  // background to 1000. g_Graphics is swapped for this instance and restored in TearDown. The call
  // and draw logs are emptied so each test sees only its own frames.
  void SetUp() override {
    Fixture::SetUp();
    g_Settings.ScreenWidth = 640;
    g_Settings.ScreenHeight = 480;
    testutil::WriteFile("Halvo/effects/simple.fx", "texture tex0\ntechnique t\n pass p\n end\nend\n");
    m_Graphics = std::make_unique<CHGraphics>();
    ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
    m_Saved = g_Graphics;
    g_Graphics = m_Graphics.get();
    // With zero frame delta, SetCamera leaves the listener timer and light ages where they are.
    g_FrameDelta = 0.0f;
    m_Camera.m_Eye = D3DXVECTOR3(0, 0, 0);
    m_Camera.m_LookAt = D3DXVECTOR3(1, 0, 0);
    m_Camera.m_Up = D3DXVECTOR3(0, 0, 1);
    m_Camera.m_SceneNear = 1.0f;
    m_Camera.m_SceneFar = 100.0f;
    m_Camera.m_BackgroundNear = 1.0f;
    m_Camera.m_BackgroundFar = 1000.0f;
    ASSERT_EQ(m_Graphics->SetCamera(&m_Camera, false), S_OK);
    Device()->m_Calls.clear();
    Device()->m_Draws.clear();
  }
  // Resets the frame delta and game speed, which tests change, so later tests start from the
  // defaults.
  void TearDown() override {
    g_Graphics = m_Saved;
    m_Objects.clear();
    m_Graphics.reset();
    g_FrameDelta = 0.0f;
    g_GameSpeed = 1.0f;
    Fixture::TearDown();
  }
  CHNullDevice* Device() const { return static_cast<CHNullDevice*>(m_Graphics->m_pDevice); }
  // m_Objects owns the cube; the returned pointer stays valid until TearDown.
  CHGameObject* Object(const D3DXVECTOR3& at) {
    m_Objects.emplace_back(CubeObject("cube", at));
    return m_Objects.back().get();
  }
  // Returns the number of draw calls made by this frame alone.
  size_t Frame() {
    Device()->m_Draws.clear();
    EXPECT_EQ(m_Graphics->Render(), S_OK);
    return Device()->m_Draws.size();
  }
  // Primitive counts of the draws of the last frame, in order.
  const std::vector<HNullDraw>& Draws() const { return Device()->m_Draws; }

  std::unique_ptr<CHGraphics> m_Graphics;
  CHGraphics* m_Saved = nullptr;
  CHCamera m_Camera{"camera"};
  std::vector<std::unique_ptr<CHGameObject>> m_Objects;
};

// _22 is 1 / tan(fov / 2). A zoom value of 400 halves the angle given to tan, so the view narrows.
TEST_F(SceneRenderTest, CameraLooksAlongItsDirectionAndZoomNarrowsTheView) {
  EXPECT_FLOAT_EQ(m_Graphics->GetViewDirection()->x, 1.0f);
  const float fov = m_Camera.m_Fov;
  EXPECT_NEAR(m_Graphics->m_SceneProjection._22, 1.0f / std::tan(fov / 2.0f), 1e-4f);
  m_Graphics->m_ZoomValue = 400.0f;
  m_Graphics->SetCamera(&m_Camera, false);
  EXPECT_NEAR(m_Graphics->m_SceneProjection._22, 1.0f / std::tan(fov / 4.0f), 1e-4f);
}

// The look-at point lands on the centre of the 640×480 screen. A positive z marks a point in front
// of the eye.
TEST_F(SceneRenderTest, LookAtPointProjectsToTheScreenCentre) {
  D3DXVECTOR3 out;
  const D3DXVECTOR3 target(10, 0, 0);
  m_Graphics->ProjectToScreen(&out, &target);
  EXPECT_NEAR(out.x, 320.0f, 1e-3f);
  EXPECT_NEAR(out.y, 240.0f, 1e-3f);
  EXPECT_GT(out.z, 0.0f);
  // Above the view line is higher on the screen (smaller y); behind the eye z < 0.
  const D3DXVECTOR3 up(10, 0, 1), behind(-10, 0, 0);
  EXPECT_LT(m_Graphics->ProjectToScreen(&out, &up)->y, 240.0f);
  EXPECT_LT(m_Graphics->ProjectToScreen(&out, &behind)->z, 0.0f);
}

// A box is rejected when it lies wholly outside any one plane. The huge box straddles every plane
// and is kept. The box at y 40 to 50, only 10 ahead, lies past a side plane.
TEST_F(SceneRenderTest, FrustumRejectsBoxesOutsideAnyPlane) {
  const struct {
    D3DXVECTOR3 max, min;
    bool inside;
  } cases[] = {
      {{11, 1, 1}, {9, -1, -1}, true},                      // ahead
      {{0.5f, 0.2f, 0.2f}, {-5, -0.2f, -0.2f}, false},      // wholly before the near plane
      {{-2, 1, 1}, {-4, -1, -1}, false},                    // behind the eye
      {{2000, 2000, 2000}, {-2000, -2000, -2000}, true},    // encloses the frustum
      {{1200, 1, 1}, {1100, -1, -1}, false},                // beyond the far plane
      {{11, 50, 1}, {9, 40, -1}, false},                    // off to the left
  };
  for (const auto& c : cases) EXPECT_EQ(m_Graphics->IsBoxInFrustum(&c.max, &c.min), c.inside) << c.max.x;
}

// Each SetCamera adds g_FrameDelta to the timer: 3 × 0.125 = 0.375. After the fourth call, which
// would bring it to 0.5, it reads zero, though the camera never moved.
TEST_F(SceneRenderTest, ListenerTimerAdvancesAndResetsWithoutMoving) {
  g_FrameDelta = 0.125f;
  for (int i = 0; i < 3; ++i) m_Graphics->SetCamera(&m_Camera, false);
  EXPECT_FLOAT_EQ(m_Graphics->m_ListenerTimer, 0.375f);
  m_Graphics->SetCamera(&m_Camera, false);
  EXPECT_FLOAT_EQ(m_Graphics->m_ListenerTimer, 0.0f);
}

// Update registers an object for the next frame only. The cube at -10 is behind the eye, and the
// visible one draws as a single call of 12 triangles.
TEST_F(SceneRenderTest, ObjectsOutsideTheViewOrHiddenAreNotDrawn) {
  CHGameObject* ahead = Object(D3DXVECTOR3(10, 0, 0));
  CHGameObject* behind = Object(D3DXVECTOR3(-10, 0, 0));
  ahead->Update(0.0f);
  behind->Update(0.0f);
  EXPECT_EQ(Frame(), 1u);
  EXPECT_EQ(Draws()[0].primitiveCount, 12u);

  behind->Update(0.0f);
  EXPECT_EQ(Frame(), 0u) << "outside the frustum";

  // Always-draw skips the frustum test, but never the visible flag.
  behind->SetAlwaysDraw(true);
  behind->Update(0.0f);
  EXPECT_EQ(Frame(), 1u);
  behind->SetVisible(false);
  behind->Update(0.0f);
  EXPECT_EQ(Frame(), 0u);

  // Registrations last one frame.
  EXPECT_EQ(Frame(), 0u);
}

// The child keeps 6 indices, which is 2 triangles, so its draw can be told apart from the body's
// 12.
TEST_F(SceneRenderTest, HiddenPartsKeepVisibleChildrenAndOddKindsNeverDraw) {
  CHGameObject* object = Object(D3DXVECTOR3(10, 0, 0));
  CHSceneObject* body = object->GetPart("body");
  std::vector<Vertex48> v;
  std::vector<uint16_t> i;
  Cube(D3DXVECTOR3(0, 0, 0), &v, &i);
  i.resize(6);
  object->AddPart("child", &body->m_Children, v, i, nullptr);
  body->m_Visible = 0;
  object->Update(0.0f);
  ASSERT_EQ(Frame(), 1u);
  EXPECT_EQ(Draws()[0].primitiveCount, 2u) << "only the child";

  body->m_Visible = 1;
  body->m_RenderKind = 3;
  object->Update(0.0f);
  ASSERT_EQ(Frame(), 1u);
  EXPECT_EQ(Draws()[0].primitiveCount, 2u) << "render kind 3 is registered but never drawn";

  // No indices or no vertices: not drawn.
  body->m_RenderKind = 0;
  body->m_Children.front()->m_VertexCount = 0;
  body->m_IndexCount = 0;
  object->Update(0.0f);
  EXPECT_EQ(Frame(), 0u);
}

// The index count encodes each object as 1 + 2 × kind + blend triangles. The expected order then
// shows kind 1 as background, kind 0 as scene and kind 2 as glow. For example, 3 = 1 + 2 × 1 + 0
// is the opaque background object.
TEST_F(SceneRenderTest, QueuesDrawInPassOrderWithTheirStates) {
  const int kinds[][2] = {{2, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}, {1, 1}};
  for (const auto& k : kinds) {
    CHGameObject* object = Object(D3DXVECTOR3(10, 0, 0));
    CHSceneObject* body = object->GetPart("body");
    body->m_RenderKind = k[0];
    body->m_Type = static_cast<uint8_t>(k[1]);
    // The primitive count tells the objects apart: 1 + kind × 2 + blend triangles.
    body->m_IndexCount = static_cast<uint32_t>(3 * (1 + k[0] * 2 + k[1]));
    object->Update(0.0f);
  }
  ASSERT_EQ(Frame(), 6u);
  // Background opaque, background additive, scene opaque, scene additive, glow opaque, glow additive.
  const UINT expected[] = {3, 4, 1, 2, 5, 6};
  for (size_t n = 0; n < 6; ++n) EXPECT_EQ(Draws()[n].primitiveCount, expected[n]) << n;

  // The depth buffer is cleared alone between the background and the scene.
  const auto& calls = Device()->m_Calls;
  // Clear flag 0x2 is depth only and 0x3 is target plus depth. The depth-only clear must follow
  // the full clear, and Present must come after EndScene.
  const int depthClear = Device()->FindCall("Clear 0x2 0x00000000 1 0");
  ASSERT_GE(depthClear, 0);
  EXPECT_GT(depthClear, Device()->FindCall("Clear 0x3 0xFF000000 1 0"));
  EXPECT_GE(Device()->FindCall("Present"), Device()->FindCall("EndScene"));
  // Checks only that some pass in the frame turns depth writes off.
  EXPECT_GE(Device()->FindCall("SetRenderState D3DRS_ZWRITEENABLE 0x0"), 0);
  (void)calls;
}

// Both cubes lack textures, so they land in one group keyed by a null texture inside a single
// queue entry. ClearFrameLists then drops everything queued, including the Update registrations,
// so the next frame draws nothing.
TEST_F(SceneRenderTest, ObjectsWithoutTexturesShareAGroupInRegistrationOrder) {
  CHGameObject* a = Object(D3DXVECTOR3(10, 0, 0));
  CHGameObject* b = Object(D3DXVECTOR3(10, 1, 0));
  b->GetPart("body")->m_IndexCount = 6;
  a->Update(0.0f);
  b->Update(0.0f);
  a->GetPart("body")->m_Children.clear();
  for (const auto& entry : a->GetParts()) m_Graphics->QueueObject(entry.second);
  for (const auto& entry : b->GetParts()) m_Graphics->QueueObject(entry.second);
  const auto& queue = m_Graphics->m_Queues[0][0];
  ASSERT_EQ(queue.size(), 1u);
  ASSERT_EQ(queue[0].second.size(), 1u) << "one texture group";
  EXPECT_EQ(queue[0].second[0].first, nullptr);
  EXPECT_EQ(queue[0].second[0].second.size(), 2u);
  m_Graphics->ClearFrameLists();
  ASSERT_EQ(Frame(), 0u);
}

// The group's texture goes to "tex0", the object's slots 1, 2, ... to the
// further parameters; missing slots bind nothing, extra slots are not bound.
TEST_F(SceneRenderTest, TextureSlotsBindToTheEffectsParameters) {
  // three.fx gets only the group texture, so tex0 is bound and tex1 and tex2 stay empty. two.fx
  // gets four slots but has only tex1 beyond tex0, so slot 2 is never loaded.
  testutil::WriteFile("Halvo/textures/a.tga", nullgfx::MakeTga(4, 4));
  testutil::WriteFile("Halvo/effects/three.fx",
                      "texture tex0\ntexture tex1\ntexture tex2\ntechnique t\n pass p\n end\nend\n");
  testutil::WriteFile("Halvo/effects/two.fx", "texture tex0\ntexture tex1\ntechnique t\n pass p\n end\nend\n");
  CHSceneObject* one = Object(D3DXVECTOR3(10, 0, 0))->GetPart("body");
  one->m_EffectName = "three.fx";
  one->m_TextureSlots = {CHTextureSlot{HTextureHandle{}, "a.tga"}};
  CHSceneObject* four = Object(D3DXVECTOR3(10, 2, 0))->GetPart("body");
  four->m_EffectName = "two.fx";
  four->m_TextureSlots.assign(4, CHTextureSlot{HTextureHandle{}, "a.tga"});
  for (auto& object : m_Objects) object->Update(0.0f);
  EXPECT_EQ(Frame(), 2u);

  auto* three = static_cast<CHEffectBase*>(m_Graphics->m_pEffectManager->GetEffect("three.fx", false)->effect);
  EXPECT_NE(three->ParameterTexture(0), nullptr);
  EXPECT_EQ(three->ParameterTexture(1), nullptr);
  EXPECT_EQ(three->ParameterTexture(2), nullptr);
  auto* two = static_cast<CHEffectBase*>(m_Graphics->m_pEffectManager->GetEffect("two.fx", false)->effect);
  EXPECT_NE(two->ParameterTexture(1), nullptr);
  EXPECT_FALSE(four->m_TextureSlots[2].texture.IsSet()) << "slots beyond the parameters are never loaded";
}

// With multisampling the interface goes into a layer holding a copy of the
// scene, which is then drawn over the back buffer in opaque white; without it
// nothing of that is drawn.
TEST_F(SceneRenderTest, InterfaceLayerOnlyWithMultisampling) {
  // Without multisampling, no render-target switch happens.
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(Device()->FindCall("SetRenderTarget 0 surface"), -1);

  // The renderer is rebuilt with full screen and FSAA on, so that multisampling is enabled at
  // Init.
  m_Graphics.reset();
  g_Settings.FullScreen = true;
  g_Settings.FSAA = true;
  m_Graphics = std::make_unique<CHGraphics>();
  ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
  g_Graphics = m_Graphics.get();
  ASSERT_TRUE(m_Graphics->m_Multisampling);
  Device()->m_Calls.clear();
  ASSERT_EQ(Frame(), 1u);
  // The only draw is the layer quad: a 2-triangle strip of four Vertex28. Its first x of 639.5 is
  // the right edge 640 moved back half a pixel.
  const HNullDraw& quad = Draws()[0];
  EXPECT_EQ(quad.call, "DrawPrimitiveUP");
  EXPECT_EQ(quad.type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(quad.primitiveCount, 2u);
  ASSERT_EQ(quad.vertices.size(), 4 * sizeof(Vertex28));
  Vertex28 first;
  std::memcpy(&first, quad.vertices.data(), sizeof first);
  EXPECT_EQ(first.diffuse, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(first.x, 639.5f);
  const int layer = Device()->FindCall("SetRenderTarget 0 surface");
  ASSERT_GE(layer, 0);
  EXPECT_GT(Device()->FindCall("StretchRect 1", static_cast<size_t>(layer)), layer);
  EXPECT_GT(Device()->FindCall("SetRenderTarget 0 backbuffer", static_cast<size_t>(layer)), layer);
  // Multisample antialiasing is turned on before the scene begins.
  EXPECT_LT(Device()->FindCall("SetRenderState D3DRS_MULTISAMPLEANTIALIAS 0x1"), Device()->FindCall("BeginScene"));
}

TEST_F(SceneRenderTest, ALostDeviceDropsTheFrameAndItsRegistrations) {
  Object(D3DXVECTOR3(10, 0, 0))->Update(0.0f);
  // While the device reports lost, the frame never reaches BeginScene. The registrations made
  // before it are discarded, not kept for the next frame.
  m_Config->cooperativeLevel = D3DERR_DEVICELOST;
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(Device()->FindCall("BeginScene"), -1);
  m_Config->cooperativeLevel = S_OK;
  EXPECT_EQ(Frame(), 0u) << "the lost frame's objects are not drawn later";
}

// The zoom starts where g_TargetRange = 200 leaves it. The values 300 and then 350 fit half of the
// remaining gap to 400 being closed in each 0.1 s frame.
TEST_F(SceneRenderTest, ZoomEasesTowardsTheTargetRange) {
  g_TargetRange = 400.0f;
  g_CommandManager->Post("graphics", "change_camera", "", 0);
  g_FrameDelta = 0.1f;
  Frame();
  EXPECT_NEAR(m_Graphics->m_ZoomValue, 300.0f, 1e-3f);
  Frame();
  EXPECT_NEAR(m_Graphics->m_ZoomValue, 350.0f, 1e-3f);
  g_TargetRange = 200.0f;
}

// Red 255 and green and blue 155 give FF 9B 9B. The alpha fits motion blur × 127.5 truncated: 1 →
// 0x7F and 2 → 0xFF. Anything higher stays at 0xFF and negatives stay at 0.
TEST_F(SceneRenderTest, CompositeAlphaIsHeldToOneByte) {
  m_Graphics->SetCompositeColor(255, 155, 155);
  const struct {
    float motionBlur;
    D3DCOLOR colour;
  } cases[] = {{0.0f, 0x00FF9B9Bu}, {1.0f, 0x7FFF9B9Bu}, {2.0f, 0xFFFF9B9Bu}, {3.0f, 0xFFFF9B9Bu},
               {1000.0f, 0xFFFF9B9Bu}, {-1.0f, 0x00FF9B9Bu}};
  for (const auto& c : cases) {
    g_Settings.MotionBlur = c.motionBlur;
    EXPECT_EQ(m_Graphics->GetCompositeQuadColor(), c.colour) << c.motionBlur;
  }
}

// The last argument becomes Attenuation1. Ageing follows frame delta × game speed: three 0.5 s
// frames leave the light on at 1.5 s, and the fourth reaches 2.0 s and turns it off.
TEST_F(SceneRenderTest, PointLightsGoOutAfterTwoSecondsOfGameTime) {
  const D3DXVECTOR3 at(1, 2, 3);
  const D3DXCOLOR colour(1.0f, 0.5f, 0.25f, 1.0f);
  ASSERT_EQ(m_Graphics->SetPointLight(1, &at, &colour, 50.0f, 0.1f), S_OK);
  D3DLIGHT9 light;
  Device()->GetLight(1, &light);
  EXPECT_EQ(light.Type, D3DLIGHT_POINT);
  EXPECT_FLOAT_EQ(light.Ambient.g, 0.25f);
  EXPECT_FLOAT_EQ(light.Ambient.a, 1.0f);
  EXPECT_FLOAT_EQ(light.Attenuation1, 0.1f);

  g_FrameDelta = 0.5f;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(m_Graphics->IsLightEnabled(1));
  Frame();  // 2.0 s
  EXPECT_FALSE(m_Graphics->IsLightEnabled(1));

  // Paused, a light stays on; setting it again restarts its 2 s.
  m_Graphics->SetPointLight(2, &at, &colour, 50.0f, 0.1f);
  // At game speed 0 the light does not age, whatever the number of frames.
  g_GameSpeed = 0.0f;
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(m_Graphics->IsLightEnabled(2));
  g_GameSpeed = 1.0f;
  Frame();
  Frame();
  Frame();
  // After 1.5 s, setting the light again restarts its age, so one more 0.5 s frame leaves it on.
  m_Graphics->SetPointLight(2, &at, &colour, 50.0f, 0.1f);
  Frame();
  EXPECT_TRUE(m_Graphics->IsLightEnabled(2));

  // Index 0 is refused and leaves the sun as it was.
  const D3DXVECTOR3 sun(0, 0, -1);
  const D3DXCOLOR white(1.0f, 0.5f, 0.0f, 1.0f);
  // The sun's channels come out at half: red 1.0 → 0x80 and green 0.5 → 0x40, with alpha 0xFF.
  m_Graphics->SetSunLight(&sun, &white);
  EXPECT_EQ(m_Graphics->m_SunColorBytes, 0xFF804000u);
  EXPECT_EQ(m_Graphics->SetPointLight(0, &at, &colour, 50.0f, 0.1f), S_OK);
  Device()->GetLight(0, &light);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(light.Ambient.r, 0.2f);
}

// After DisableLight, ageing past 2 s issues no further LightEnable for index 3. Its age sits at
// m_LightAges[2], so the ages array starts at light 1.
TEST_F(SceneRenderTest, ADisabledLightIsNotSwitchedOffAgain) {
  const D3DXVECTOR3 at(1, 2, 3);
  const D3DXCOLOR colour(1.0f, 1.0f, 1.0f, 1.0f);
  m_Graphics->SetPointLight(3, &at, &colour, 50.0f, 0.1f);
  m_Graphics->DisableLight(3);
  g_FrameDelta = 1.0f;
  Device()->m_Calls.clear();
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(nullgfx::CountCalls(Device()->m_Calls, "LightEnable 3"), 0);
  EXPECT_GT(m_Graphics->m_LightAges[2], 2.0f);
}

}  // namespace
