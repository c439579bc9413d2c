// The interface layer on the null backends: window geometry and mouse
// commands, the interface entries and batches with the interface pass, the
// screen base's hover, press and release rules, buttons, layout files and
// the lens flare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "support/AudioFixtures.h"
#include "Halvo/core/HApplication.h"
#include "Halvo/audio/HAudio.h"
#include "Halvo/interface/HButton.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/interface/HLensFlare.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/interface/HScreen.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/audio/HSound.h"
#include "platform/HSoundSystem.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/interface/HWindow.h"
#include "support/NullGraphicsFixture.h"

namespace {

// A window that counts its hooks.
class SpyWindow : public CHWindow {
 public:
  using CHWindow::CHWindow;
  // Each hook only counts and does not call the base. The commands in the "window" mailbox come
  // from CHWindow's OnMouse* methods, which call these hooks, so a counter shows how often the
  // base ran that hook.
  void OnHover(int, int) override { ++hovers; }
  void OnLeave(int, int) override { ++leaves; }
  void OnPress(int) override { ++presses; }
  void OnRelease(int) override { ++releases; }
  int hovers = 0, leaves = 0, presses = 0, releases = 0;
};

// Every test gets its own command manager, so mailboxes start empty.
class InterfaceTest : public nullgfx::Fixture {
 protected:
  // The base fixture is set up first and only then is the global command manager swapped. TearDown
  // undoes the two steps in the reverse order.
  void SetUp() override {
    Fixture::SetUp();
    // The previous global is kept so TearDown can put it back. Otherwise the global would go on
    // pointing at m_Commands after the fixture and its member are destroyed.
    m_SavedCommands = g_CommandManager;
    g_CommandManager = &m_Commands;
  }
  void TearDown() override {
    g_CommandManager = m_SavedCommands;
    Fixture::TearDown();
  }
  // The "window" commands of this frame as "command argument".
  std::vector<std::string> WindowCommands() const {
    std::vector<std::string> out;
    // GetMailbox gives null while nothing has been posted to "window", and then the result is
    // empty. A post of command "mouse_over" with argument "ok" reads back as "mouse_over ok".
    if (const CHCommandList* box = m_Commands.GetMailbox("window"))
      for (const CHCommand& c : *box) out.push_back(c.command + " " + c.argument);
    return out;
  }
  void Mouse(const std::string& command, const std::string& argument) {
    // Mouse input reaches a screen only through the "mouse" mailbox. In these tests a move carries
    // two comma-separated numbers, such as "75,75", and a down or up carries three, such as
    // "0,75,75".
    m_Commands.Post("mouse", command, argument, 0);
  }
  // Ends a frame: commands posted so far are gone afterwards.
  void Age() { m_Commands.Update(); }

  // Each test owns its manager, so commands never carry over from one test to the next.
  CHCommandManager m_Commands;
  CHCommandManager* m_SavedCommands = nullptr;
};

// ---------------------------------------------------------------------------
// Window

TEST_F(InterfaceTest, WindowHitAreaIsTheUnscaledRectangleAndTheQuadTakesTheScale) {
  // The arguments are the name, a size of 200 × 40, a texel offset of (0,0) and a texture extent
  // of 256 × 64.
  CHWindow w("w", 200, 40, 0, 0, 256, 64);
  w.SetPosition(100, 50);
  // The hit area is [100,300) × [50,90). A point at 100+200 or at 50+40 lies on the far edge and
  // misses, and x = 99 is left of the area.
  struct Case {
    int x, y;
    bool hit;
  } cases[] = {{100, 50, true}, {299, 89, true}, {300, 50, false}, {100, 90, false}, {99, 60, false}};
  for (const Case& c : cases) EXPECT_EQ(w.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;

  // The scale is read when SetPosition rebuilds the quad. The quad becomes 200·2 = 400 by 40·2 =
  // 80 and starts half a pixel early at 99.5. HitTest still uses the unscaled 200 × 40, so 299
  // hits and 300 misses.
  w.m_Scale = 2.0f;
  w.SetPosition(100, 50);
  ASSERT_EQ(w.GetVertexCount(), 4u);
  const Vertex28* q = w.GetVertices();
  EXPECT_FLOAT_EQ(q[2].x - q[0].x, 400.0f);
  EXPECT_FLOAT_EQ(q[2].y - q[0].y, 80.0f);
  EXPECT_FLOAT_EQ(q[0].x, 99.5f);
  EXPECT_TRUE(w.HitTest(299, 89));
  EXPECT_FALSE(w.HitTest(300, 89));

  // SetWidth alone leaves the drawn quad as it was.
  w.SetWidth(10);
  // 499.5 is the right edge from the old width at scale 2: 100 + 200·2 − 0.5.
  EXPECT_FLOAT_EQ(w.GetVertices()[1].x, 100 + 400 - 0.5f);
}

TEST_F(InterfaceTest, WindowTextureCoordinatesComeFromTheTexelOffsetAndExtent) {
  // With a 64 × 64 size at texel offset (64,0) in a 256 × 64 texture, u runs from 64/256 = 0.25 to
  // 128/256 = 0.5 and v from 0 to 64/64 = 1.
  CHWindow w("w", 64, 64, 64, 0, 256, 64);
  w.SetPosition(0, 0);
  const Vertex28* q = w.GetVertices();
  EXPECT_FLOAT_EQ(q[0].u, 0.25f);
  EXPECT_FLOAT_EQ(q[1].u, 0.5f);
  EXPECT_FLOAT_EQ(q[0].v, 0.0f);
  EXPECT_FLOAT_EQ(q[2].v, 1.0f);
  // All four corners get opaque white, z = 1 and rhw = 1.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q[i].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(q[i].z, 1.0f);
    EXPECT_EQ(q[i].rhw, 1.0f);
  }
  // Without a texture extent the coordinates stay finite.
  CHWindow bare("t");
  bare.SetPosition(5, 5);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(bare.GetVertices()[i].u));
}

TEST_F(InterfaceTest, WindowPostsItsMouseCommandsAndRunsItsHooks) {
  // The hit area spans x 10..110 and y 10..30, so the three moves at y = 15 land inside and x =
  // 500 lands outside.
  SpyWindow w("ok", 100, 20, 0, 0, 128, 32);
  w.SetPosition(10, 10);
  CHWindow* hit = nullptr;
  // Each move inside posts "mouse_over", runs OnHover and sets the out-pointer to the window,
  // which gives three commands and three hovers.
  for (int x : {20, 30, 40}) w.OnMouseOver(x, 15, &hit);
  w.OnMouseOver(500, 15, &hit);  // a miss does nothing
  EXPECT_EQ(hit, &w);
  w.OnMouseOut(20, 15);  // still inside: nothing
  // Only a point outside the area counts as leaving, which gives the single "mouse_out" and the
  // single leave.
  w.OnMouseOut(-1000, -1000);
  // Unlike the release, a press with button 1 still posts "mouse_down".
  w.OnMouseDown(1);
  w.OnMouseUp(1);  // no "mouse_up" for button 1, but the hook runs
  // Both ups ran the release hook, which gives releases = 2, but only this button-0 up posted
  // "mouse_up".
  w.OnMouseUp(0);
  std::vector<std::string> expected = {"mouse_over ok", "mouse_over ok", "mouse_over ok", "mouse_out ok",
                                       "mouse_down ok", "mouse_up ok"};
  EXPECT_EQ(WindowCommands(), expected);
  EXPECT_EQ(w.hovers, 3);
  EXPECT_EQ(w.leaves, 1);
  EXPECT_EQ(w.presses, 1);
  EXPECT_EQ(w.releases, 2);
  // The commands have not been aged yet, because Age was never called, so the first one still has
  // a frame count of 0.
  EXPECT_EQ(m_Commands.GetMailbox("window")->front().frames, 0);
}

TEST_F(InterfaceTest, SpinTurnsTheQuadAboutItsCentre) {
  // The window is 20 × 20 at the origin, so it turns about (10,10). Its first corner sits half a
  // pixel out, at (−0.5,−0.5).
  CHWindow w("s", 20, 20, 0, 0, 20, 20);
  w.SetPosition(0, 0);
  w.m_Spinning = 1;
  // At π per second, an update of 0.5 s turns the quad by π/2. The corner's offset of
  // (−10.5,−10.5) from the centre becomes (10.5,−10.5).
  w.m_SpinSpeed = 3.14159265f;
  w.Update(0.5f);  // a quarter turn
  const Vertex28* q = w.GetVertices();
  // The corner at (-0.5, -0.5) turns about (10, 10) to (20.5, -0.5).
  EXPECT_NEAR(q[0].x, 20.5f, 1e-3f);
  EXPECT_NEAR(q[0].y, -0.5f, 1e-3f);
  // The global graphics' interface entries are cleared so nothing queued during this test stays
  // for later ones.
  g_Graphics->ClearInterfaceEntries();
}

// ---------------------------------------------------------------------------
// Interface entries, batches and the pass

class InterfaceBatchTest : public InterfaceTest {
 protected:
  // The effect and texture files are written before CHGraphics is made and initialised, so that
  // the names Quad gives can be found under the test's file area.
  void SetUp() override {
    InterfaceTest::SetUp();
    testutil::WriteFile("Halvo/Effects/interface.fx", testutil::ReadFile(HALVO_SOURCE_DIR "/data/Halvo/effects/interface.fx"));
    testutil::WriteFile("Halvo/Effects/simple.fx", testutil::ReadFile(HALVO_SOURCE_DIR "/data/Halvo/effects/simple.fx"));
    testutil::WriteFile("Halvo/Textures/a.tga", nullgfx::MakeTga(4, 4));
    testutil::WriteFile("Halvo/Textures/b.tga", nullgfx::MakeTga(4, 4));
    // Batches are built on this graphics object rather than on the global one, so entries and
    // batches start empty in each test.
    m_Graphics = std::make_unique<CHGraphics>();
    ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
  }
  void TearDown() override {
    m_Windows.clear();
    m_Graphics.reset();
    InterfaceTest::TearDown();
  }
  // Quad makes a 10 × 10 window with a 16 × 16 texture extent. An empty effect or texture leaves
  // that field unset. m_Windows owns the window, so the raw pointers queued as entries stay valid
  // until TearDown.
  CHWindow* Quad(const std::string& effect, const std::string& texture, float x = 0) {
    m_Windows.push_back(std::make_unique<CHWindow>("q", 10, 10, 0, 0, 16, 16));
    CHWindow* w = m_Windows.back().get();
    w->m_EffectName = effect;
    if (!texture.empty()) w->m_TextureNames.push_back(texture);
    w->SetPosition(x, 0);
    return w;
  }
  // The static_cast relies on the fixture's graphics running on the null device.
  CHNullDevice* Device() const { return static_cast<CHNullDevice*>(m_Graphics->m_pDevice); }

  std::unique_ptr<CHGraphics> m_Graphics;
  std::vector<std::unique_ptr<CHWindow>> m_Windows;
};

// A batch merges consecutive entries only while both the effect and the texture match. The two
// a.tga quads share one batch of 8 vertices and 12 indices, and each later change starts a new
// batch.
TEST_F(InterfaceBatchTest, SameEffectAndTextureMergeAndAnyChangeSplits) {
  CHGraphics& g = *m_Graphics;
  CHTextRecord none;
  // A default CHTextRecord stands for "no text" on quad entries.
  g.AddInterfaceEntry(Quad("interface.fx", "a.tga"), false, none);
  g.AddInterfaceEntry(Quad("interface.fx", "a.tga", 20), false, none);
  g.AddInterfaceEntry(Quad("interface.fx", "b.tga"), false, none);  // texture changes
  g.AddInterfaceEntry(Quad("simple.fx", "b.tga"), false, none);     // effect changes
  CHTextRecord text;
  text.text = "hello\n";
  CHWindow* box = Quad("", "");
  g.AddInterfaceEntry(box, true, text);                              // a text of its own, "interface.fx"
  g.AddInterfaceEntry(Quad("simple.fx", "b.tga"), false, none);     // no merge across a text
  g.AddInterfaceEntry(Quad("", "a.tga"), false, none);              // no effect: not drawn
  CHWindow* hidden = Quad("interface.fx", "a.tga");
  hidden->m_Visible = 0;
  g.AddInterfaceEntry(hidden, false, none);                          // invisible: not queued
  CHWindow* empty = Quad("interface.fx", "a.tga");
  empty->m_IndexCount = 0;
  g.AddInterfaceEntry(empty, false, none);                           // no indices: not queued
  // There are nine adds. The hidden window and the one with no indices are refused at queue time,
  // which leaves 7 entries.
  ASSERT_EQ(g.m_InterfaceEntries.size(), 7u);

  ASSERT_EQ(g.BuildInterfaceBatches(), S_OK);
  const auto& b = g.m_InterfaceBatches;
  // Seven entries give five batches, because the entry with no effect is queued but builds no
  // batch.
  ASSERT_EQ(b.size(), 5u);
  struct Expect {
    const char* effect;
    const char* texture;
    uint32_t firstVertex, firstIndex, vertices, indices;
    bool text;
  } expect[] = {{"interface.fx", "a.tga", 0, 0, 8, 12, false},
                {"interface.fx", "b.tga", 8, 12, 4, 6, false},
                {"simple.fx", "b.tga", 12, 18, 4, 6, false},
                {"interface.fx", "", 16, 24, 0, 0, true},
                {"simple.fx", "b.tga", 16, 24, 4, 6, false}};
  for (size_t i = 0; i < b.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b[i].effectName, expect[i].effect);
    EXPECT_EQ(b[i].textureName, expect[i].texture);
    EXPECT_EQ(b[i].firstVertex, expect[i].firstVertex);
    EXPECT_EQ(b[i].firstIndex, expect[i].firstIndex);
    EXPECT_EQ(b[i].vertexCount, expect[i].vertices);
    EXPECT_EQ(b[i].indexCount, expect[i].indices);
    EXPECT_EQ(b[i].isText, expect[i].text);
  }
  // The batch keeps its own copy of the entry's text.
  EXPECT_EQ(b[3].text.text, "hello\n");

  // One indexed draw per quad batch, with the batch's range.
  Device()->m_Draws.clear();
  ASSERT_EQ(Device()->BeginScene(), S_OK);
  ASSERT_EQ(g.DrawInterface(), S_OK);
  Device()->EndScene();
  std::vector<HNullDraw> draws;
  for (const HNullDraw& d : Device()->m_Draws)
    if (d.call == "DrawIndexedPrimitive") draws.push_back(d);
  // There are four indexed draws for five batches, because the text batch issues none. The first
  // draw covers 8 vertices and 12/3 = 4 triangles.
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0].numVertices, 8u);
  EXPECT_EQ(draws[0].primitiveCount, 4u);
  EXPECT_EQ(draws[3].numVertices, 4u);

  // Clearing empties both the entries and the batches built from them.
  g.ClearInterfaceEntries();
  EXPECT_TRUE(g.m_InterfaceEntries.empty());
  EXPECT_TRUE(g.m_InterfaceBatches.empty());
}

TEST_F(InterfaceBatchTest, QuadsPastTheBufferCapacityAreDroppedWithALogLine) {
  CHGraphics& g = *m_Graphics;
  CHWindow* w = Quad("interface.fx", "a.tga");
  // fit is the number of whole four-vertex quads the interface vertex buffer can hold.
  const uint32_t fit = CHGraphics::kInterfaceVertices / 4;
  // The same window may be queued any number of times. fit + 3 copies fill the buffer exactly, and
  // the 3 extra copies are counted in the log line.
  for (uint32_t i = 0; i < fit + 3; ++i) g.AddInterfaceEntry(w, false, CHTextRecord());
  ASSERT_EQ(g.BuildInterfaceBatches(), S_OK);
  ASSERT_EQ(g.m_InterfaceBatches.size(), 1u);
  // The quads that fit still merge into one batch that uses the whole buffer.
  EXPECT_EQ(g.m_InterfaceBatches[0].vertexCount, CHGraphics::kInterfaceVertices);
  EXPECT_TRUE(m_Log.Contains("3 interface elements not drawn"));
  g.ClearInterfaceEntries();
}

TEST_F(InterfaceBatchTest, AFailedLockFailsTheBuild) {
  // Buffers take their failures when they are made.
  m_Graphics.reset();
  // The failure table is keyed by device call name, so every Lock made through buffers created
  // from here on returns E_FAIL.
  m_Config->failures["Lock"] = E_FAIL;
  m_Graphics = std::make_unique<CHGraphics>();
  // Init's result is not checked here; only the build is expected to fail.
  m_Graphics->Init(nullptr);
  m_Graphics->AddInterfaceEntry(Quad("interface.fx", "a.tga"), false, CHTextRecord());
  EXPECT_TRUE(FAILED(m_Graphics->BuildInterfaceBatches()));
  // The injected failures are cleared so later tests build normal buffers.
  m_Config->failures.clear();
  m_Graphics->ClearInterfaceEntries();
}

// ---------------------------------------------------------------------------
// Screen base

class ScreenTest : public InterfaceTest {
 protected:
  // a covers 0..100 on both axes and b covers 50..150, so they overlap in the square 50..100.
  // SetVisible(true) also turns input on, which a fresh screen does not have.
  void SetUp() override {
    InterfaceTest::SetUp();
    a = Add("a", 0, 0, 100, 100);
    b = Add("b", 50, 50, 100, 100);  // overlaps a, later: on top
    m_Screen.SetVisible(true);
  }
  void TearDown() override {
    g_Graphics->ClearInterfaceEntries();
    InterfaceTest::TearDown();
  }
  // The screen frees its controls when it is destroyed unless m_SharedControls is set, so windows
  // are made with new and handed over without a delete.
  SpyWindow* Add(const std::string& name, float x, float y, float w, float h) {
    auto* window = new SpyWindow(name, w, h, 0, 0, w, h);
    window->SetPosition(x, y);
    m_Screen.m_Controls.push_back(window);
    return window;
  }
  // Frame updates the screen and then ages the mailboxes, so the next frame sees only newly posted
  // commands.
  void Frame() {
    m_Screen.Update(0.01f);
    Age();
  }
  CHScreen m_Screen;
  SpyWindow* a = nullptr;
  SpyWindow* b = nullptr;
};

// While input is disabled, the update still reads the pointer but neither hovers nor posts.
TEST_F(ScreenTest, ANewScreenFollowsOnlyThePointerUntilShown) {
  CHScreen fresh;
  auto* w = new SpyWindow("w", 10, 10, 0, 0, 10, 10);
  w->SetPosition(0, 0);
  fresh.m_Controls.push_back(w);
  Mouse("move", "5,6");
  fresh.Update(0.01f);
  EXPECT_EQ(fresh.m_Hovered, nullptr);
  EXPECT_TRUE(WindowCommands().empty());
  // The pointer position is kept all the same.
  EXPECT_EQ(fresh.m_MouseX, 5);
  EXPECT_EQ(fresh.m_MouseY, 6);
  // Once input is enabled, the same pointer position (5,6) lies inside w's 10 × 10 area at the
  // origin, so w becomes hovered.
  fresh.SetInputDisabled(false);
  fresh.Update(0.01f);
  EXPECT_EQ(fresh.m_Hovered, w);
  g_Graphics->ClearInterfaceEntries();
}

TEST_F(ScreenTest, HoverGoesToTheTopmostUsableControlAndMovesOff) {
  // (75,75) lies inside both a and b. b comes later in m_Controls and wins.
  Mouse("move", "75,75");
  m_Screen.Update(0.01f);
  EXPECT_EQ(m_Screen.m_Hovered, b);
  EXPECT_EQ(WindowCommands(), std::vector<std::string>{"mouse_over b"});
  Age();

  // From b to a alone: a posts "mouse_over", then b "mouse_out".
  Mouse("move", "10,10");
  m_Screen.Update(0.01f);
  EXPECT_EQ(m_Screen.m_Hovered, a);
  // The new control's "mouse_over" comes before the old control's "mouse_out".
  EXPECT_EQ(WindowCommands(), (std::vector<std::string>{"mouse_over a", "mouse_out b"}));
  Age();

  // A visible but inactive control is never hovered, even alone under the pointer.
  a->m_Active = 0;
  Mouse("move", "10,10");
  m_Screen.Update(0.01f);
  EXPECT_EQ(m_Screen.m_Hovered, nullptr);
  Age();
  // Into empty space: a following "down" goes nowhere.
  Mouse("move", "500,500");
  // With no hovered control, the press has nowhere to go even though a down normally follows the
  // hover.
  Mouse("down", "0,500,500");
  Frame();
  EXPECT_EQ(a->presses + b->presses, 0);
}

TEST_F(ScreenTest, PressesAndReleasesGoToTheHoveredActiveControl) {
  Mouse("move", "75,75");
  // The down and up give (1,1), which is outside b, yet both reach b: presses and releases follow
  // the hover, not their own numbers.
  Mouse("down", "0,1,1");  // the press goes to the control found by the move
  // The up with first number 2 runs b's release hook but posts no "mouse_up", the same as button 1
  // in the window test.
  Mouse("up", "2,1,1");
  // The wheel command leaves no trace in the hooks or in the window commands.
  Mouse("wheel", "120");
  m_Screen.Update(0.01f);
  EXPECT_EQ(b->presses, 1);
  EXPECT_EQ(b->releases, 1);
  EXPECT_EQ(WindowCommands(), (std::vector<std::string>{"mouse_over b", "mouse_down b"}));
  Age();
  // A hovered control made inactive gets no presses or releases.
  b->m_Active = 0;
  Mouse("down", "0,75,75");
  Mouse("up", "0,75,75");
  Frame();
  EXPECT_EQ(b->presses, 1);
  EXPECT_EQ(b->releases, 1);
}

TEST_F(ScreenTest, HiddenCursorTracksThePointerButIgnoresHoverAndPressesNotReleases) {
  // Cursors live in m_Cursors keyed by state name, not in m_Controls, so they take no part in
  // hover.
  auto* cursor = new CHWindow("normal", 8, 8, 0, 0, 8, 8);
  m_Screen.m_Cursors["normal"] = cursor;
  Mouse("move", "75,75");
  Frame();
  // Showing a cursor moves it to the last pointer position, which is why x is 75 at once.
  m_Screen.SetCursorState("normal");
  EXPECT_EQ(m_Screen.m_Cursor, cursor);
  EXPECT_FLOAT_EQ(cursor->m_X, 75.0f);

  m_Screen.SetCursorState("hidden");
  // "hidden" leaves no current cursor.
  EXPECT_EQ(m_Screen.m_Cursor, nullptr);
  Mouse("move", "10,12");
  Mouse("down", "0,10,12");
  Mouse("up", "0,10,12");
  m_Screen.Update(0.01f);
  // The pointer position is kept, so a cursor shown later appears there;
  // the hover stays with the control the cursor last pointed at.
  EXPECT_EQ(m_Screen.m_MouseX, 10);
  EXPECT_EQ(m_Screen.m_MouseY, 12);
  EXPECT_FLOAT_EQ(cursor->m_X, 75.0f);
  EXPECT_EQ(m_Screen.m_Hovered, b);
  EXPECT_EQ(b->presses, 0);
  // While hidden, the down is ignored but the up still reaches the hovered b, which posts
  // "mouse_up b".
  EXPECT_EQ(b->releases, 1);
  EXPECT_EQ(WindowCommands(), std::vector<std::string>{"mouse_up b"});
  Age();
  m_Screen.SetCursorState("normal");
  // The cursor's position is set again when it is shown, from the pointer position kept while it
  // was hidden.
  EXPECT_FLOAT_EQ(cursor->m_X, 10.0f);
  EXPECT_FLOAT_EQ(cursor->m_Y, 12.0f);
  // A state naming no cursor keeps the current one.
  m_Screen.SetCursorState("busy");
  EXPECT_EQ(m_Screen.m_Cursor, cursor);
}

TEST_F(ScreenTest, MouseCommandsWithTooFewNumbersAreIgnored) {
  Mouse("move", "75,75");
  Frame();
  // A move with fewer than two numbers is ignored.
  for (const char* arg : {"", "60"}) Mouse("move", arg);
  // A down or up with fewer than three numbers is ignored.
  for (const char* arg : {"", "0", "0,75"}) {
    Mouse("down", arg);
    Mouse("up", arg);
  }
  Frame();
  // The pointer and b's counters still match the valid move of the first frame.
  EXPECT_EQ(m_Screen.m_MouseX, 75);
  EXPECT_EQ(b->presses, 0);
  EXPECT_EQ(b->releases, 0);
}

TEST_F(ScreenTest, HidingTakesTheHoverAwayOnceWithoutPosting) {
  Mouse("move", "75,75");
  Frame();
  // Hiding runs b's leave hook once, drops the hover, posts no "mouse_out" and disables input.
  m_Screen.SetVisible(false);
  EXPECT_EQ(b->leaves, 1);
  EXPECT_EQ(m_Screen.m_Hovered, nullptr);
  EXPECT_TRUE(WindowCommands().empty());
  EXPECT_TRUE(m_Screen.m_InputDisabled);
}

TEST_F(ScreenTest, SharedControlsOutliveTheScreen) {
  auto* screen = new CHScreen();
  auto* w = new SpyWindow("w", 10, 10, 0, 0, 10, 10);
  screen->m_Controls.push_back(w);
  // With m_SharedControls set, deleting the screen leaves w alive, so the test reads w and then
  // frees it.
  screen->m_SharedControls = 1;
  delete screen;
  EXPECT_EQ(w->GetWindowName(), "w");
  delete w;
}

// ---------------------------------------------------------------------------
// Button

class ButtonTest : public InterfaceTest {
 protected:
  // The sound system and audio globals are swapped for null versions before Init, and restored in
  // reverse order in TearDown. type.wav is the sound the button plays on hover and select.wav the
  // one on click.
  void SetUp() override {
    InterfaceTest::SetUp();
    SetSoundSystem(&m_Sound);
    testutil::WriteFile("Halvo/Sounds/type.wav", audiotest::ToneWave(22050, 440, 0.05));
    testutil::WriteFile("Halvo/Sounds/select.wav", audiotest::ToneWave(22050, 660, 0.05));
    m_SavedAudio = g_Audio;
    g_Audio = &m_Audio;
    ASSERT_EQ(m_Audio.Init(nullptr), S_OK);
  }
  void TearDown() override {
    g_Audio = m_SavedAudio;
    SetSoundSystem(nullptr);
    InterfaceTest::TearDown();
  }
  // Plays of the shared sound so far; the sound is stopped, so the next
  // play starts it again.
  int Plays(const char* file) {
    // GetSound with the same file name returns the sound the button plays. A sound instance that
    // is not the null backend's gives −1.
    CHSoundBuffer* sound = m_Audio.GetSound(file, 0, 0);
    auto* instance = dynamic_cast<CHNullSoundInstance*>(sound->Instance());
    sound->Stop();
    return instance ? instance->m_Plays : -1;
  }
  CHNullSoundSystem m_Sound;
  CHAudio m_Audio;
  CHAudio* m_SavedAudio = nullptr;
};

TEST_F(ButtonTest, StatesMoveThePictureAndPlayTheSounds) {
  // After the name and the 100 × 40 size come the texel offsets (0,0), (0,40) and (0,80) for the
  // normal, lit and pressed pictures, then a 128 × 128 extent.
  CHButton b("go", 100, 40, 0, 0, 0, 40, 0, 80, 128, 128);
  b.SetPosition(10, 10);
  auto v0 = [&] { return b.GetVertices()[0].v; };
  // In the normal picture v starts at 0/128.
  EXPECT_FLOAT_EQ(v0(), 0.0f);

  // Onto it and around inside: "over" once, lit picture on every move.
  CHWindow* hit = nullptr;
  for (int x : {20, 30, 40}) b.OnMouseOver(x, 20, &hit);
  EXPECT_EQ(b.GetState(), CHButton::kLit);
  EXPECT_FLOAT_EQ(v0(), 40.0f / 128.0f);
  // Three moves inside give one play of type.wav, not three.
  EXPECT_EQ(Plays("type.wav"), 1);

  // A right click: pressed picture, "click" on release, no "mouse_up".
  b.OnMouseDown(1);
  EXPECT_EQ(b.GetState(), CHButton::kPressed);
  // The pressed picture starts at v = 80/128.
  EXPECT_FLOAT_EQ(v0(), 80.0f / 128.0f);
  b.OnMouseUp(1);
  EXPECT_EQ(b.GetState(), CHButton::kLit);
  // Releasing returns to the lit picture and plays select.wav once, whatever the button.
  EXPECT_EQ(Plays("select.wav"), 1);
  // A move while pressed plays "over" again.
  b.OnMouseDown(0);
  b.OnMouseOver(25, 20, &hit);
  EXPECT_EQ(b.GetState(), CHButton::kLit);
  EXPECT_EQ(Plays("type.wav"), 2);

  // Leaving and re-entering plays "over" again.
  b.OnMouseOut(-1000, -1000);
  EXPECT_EQ(b.GetState(), CHButton::kNormal);
  EXPECT_FLOAT_EQ(v0(), 0.0f);
  b.OnMouseOver(20, 20, &hit);
  EXPECT_EQ(Plays("type.wav"), 3);
  b.OnMouseDown(0);
  b.OnMouseUp(0);
  // Only the button-0 up posts "mouse_up", so there is one. The downs with buttons 1, 0 and 0 give
  // three "mouse_down".
  const auto commands = WindowCommands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "mouse_up go"), 1);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "mouse_down go"), 3);
}

// ---------------------------------------------------------------------------
// Layout files

class LayoutTest : public InterfaceTest {
 protected:
  // Layout files are read from the 1024x768 folder. LoadInterface returns a screen that the caller
  // owns, and here it is held in a unique_ptr.
  std::unique_ptr<CHScreen> Load(const std::string& text) {
    testutil::WriteFile("Halvo/interface/1024x768/t.int", text);
    CHLoader loader;
    return std::unique_ptr<CHScreen>(loader.LoadInterface("t.int"));
  }
  // Named returns the first control with that name, or null if there is none.
  static CHWindow* Named(CHScreen& s, const std::string& name) {
    for (CHWindow* w : s.m_Controls)
      if (w->GetWindowName() == name) return w;
    return nullptr;
  }
};

TEST_F(LayoutTest, MixedCaseTagsFormABlockAndValuesAreLowerCased) {
  // Tags and keys match in any case, so [WINDOW] is closed by [/Window], and X, Name, Texture1 and
  // Visible are all understood.
  auto s = Load(
      "[WINDOW]\nName=Back\nX=10\ny=20\nwidth=200, 300\nheight=40\ntwidth=256\ntheight=64\n"
      "Texture1=Back.TGA\neffect=Interface.fx\nactive=0\nVisible=FALSE\n[/Window]\n");
  ASSERT_EQ(s->m_Controls.size(), 1u);
  CHWindow* w = s->m_Controls[0];
  // Values are lower-cased, so Back becomes "back" and Back.TGA becomes "back.tga".
  EXPECT_EQ(w->GetWindowName(), "back");
  EXPECT_FLOAT_EQ(w->m_X, 10.0f);
  EXPECT_FLOAT_EQ(w->m_Y, 20.0f);
  // "200, 300" gives a width of 200, the first number on the line.
  EXPECT_FLOAT_EQ(w->m_Width, 200.0f);
  ASSERT_EQ(w->m_TextureNames.size(), 1u);
  EXPECT_EQ(w->m_TextureNames[0], "back.tga");
  EXPECT_EQ(w->m_EffectName, "interface.fx");
  EXPECT_TRUE(w->m_Active);  // only "false" deactivates
  // Visible=FALSE hides the control.
  EXPECT_FALSE(w->m_Visible);
}

TEST_F(LayoutTest, StructuralErrorsDropOrStopAndKeepWhatWasRead) {
  // A mismatched closing tag drops its element; the next block is read.
  auto s = Load("[window]\nname=a\n[/button]\n[button]\nname=b\n[/button]\n[foo]\nname=c\n[/foo]\n");
  ASSERT_EQ(s->m_Controls.size(), 1u);
  EXPECT_EQ(s->m_Controls[0]->GetWindowName(), "b");
  EXPECT_NE(dynamic_cast<CHButton*>(s->m_Controls[0]), nullptr);
  EXPECT_TRUE(m_Log.Contains("/button"));

  // A value line first: an empty screen.
  EXPECT_TRUE(Load("name=x\n[window]\nname=a\n[/window]\n")->m_Controls.empty());
  // A closing tag at the top level stops the file.
  EXPECT_EQ(Load("[window]\nname=a\n[/window]\n[/window]\n[window]\nname=b\n[/window]\n")->m_Controls.size(), 1u);
  // An unclosed block, non-numbers and unparsable lines: what can be built is.
  auto broken = Load("[window]\nname=a\nx=abc\nnonsense\n=5\n[/window]\n[window]\nname=b\n");
  ASSERT_EQ(broken->m_Controls.size(), 1u);
  // The one control left is a, with x at 0.
  EXPECT_FLOAT_EQ(broken->m_Controls[0]->m_X, 0.0f);
  // A missing file gives an empty screen.
  CHLoader loader;
  std::unique_ptr<CHScreen> missing(loader.LoadInterface("none.int"));
  // Even without a file, LoadInterface still returns a screen, just an empty one.
  EXPECT_TRUE(missing->m_Controls.empty());
}

TEST_F(LayoutTest, NumbersBeyondTheCanvasDropTheirElement) {
  // The elements are refused for a width of INT_MAX, for x = 1.5e9 plus a width of 1e9, for y =
  // −99999999999 and for a linespace of 100001.
  const char* bodies[] = {
      "width=2147483647\nheight=20",
      "x=1500000000\nwidth=1000000000\nheight=20",
      "y=-99999999999\nwidth=10\nheight=20",
      "width=10\nheight=20\nlinespace=100001",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    // The good element shows that an x and width of 100000 are still accepted, and that reading
    // goes on after a dropped element.
    auto s = Load(std::string("[textbox]\nname=bad\n") + body + "\n[/textbox]\n[textbox]\nname=good\nx=100000\n"
                  "width=100000\nheight=20\n[/textbox]\n");
    ASSERT_EQ(s->m_Controls.size(), 1u);
    EXPECT_EQ(s->m_Controls[0]->GetWindowName(), "good");
    EXPECT_TRUE(m_Log.Contains("out of range, element bad dropped"));
  }
}

TEST_F(LayoutTest, StretchScalesSizesAndAnchorsMovePositions) {
  // The layout canvas is 1024 × 768 and the screen is 800 × 600.
  g_Settings.ScreenWidth = 800;
  g_Settings.ScreenHeight = 600;
  auto s = Load(
      "[window]\nname=s\npos=stretch\nx=7\ny=9\nwidth=1024\nheight=768\ntwidth=1024\ntheight=768\n[/window]\n"
      "[window]\nname=c\npos=CENTER\nx=412\ny=384\nwidth=200\nheight=40\n[/window]\n"
      "[window]\nname=r\npos=rd\nx=1000\ny=700\nwidth=10\nheight=10\n[/window]\n");
  CHWindow* st = Named(*s, "s");
  ASSERT_NE(st, nullptr);
  // "stretch" scales the size by 800/1024 and 600/768, so 1024 × 768 becomes 800 × 600, and keeps
  // the position at (7,9).
  EXPECT_NEAR(st->m_Width, 800.0f, 0.01f);
  EXPECT_NEAR(st->m_Height, 600.0f, 0.01f);
  EXPECT_FLOAT_EQ(st->m_X, 7.0f);
  EXPECT_FLOAT_EQ(st->m_Y, 9.0f);
  // "center" keeps x relative to the middle: 412 − 512 + 400 = 300. The size is not scaled.
  EXPECT_FLOAT_EQ(Named(*s, "c")->m_X, 412.0f - 512.0f + 400.0f);
  EXPECT_FLOAT_EQ(Named(*s, "c")->m_Width, 200.0f);
  // "rd" keeps the distance from the right and bottom edges: 1000 − 1024 + 800 = 776 and 700 − 768
  // + 600 = 532.
  EXPECT_FLOAT_EQ(Named(*s, "r")->m_X, 776.0f);
  EXPECT_FLOAT_EQ(Named(*s, "r")->m_Y, 532.0f);

  g_Settings.ScreenWidth = 1280;
  // At a width of 1280 the same window sits at 412 − 512 + 640 = 540.
  EXPECT_FLOAT_EQ(Named(*Load("[window]\nname=c\npos=center\nx=412\n[/window]\n"), "c")->m_X, 540.0f);
}

TEST_F(LayoutTest, TextBoxesTakeTheirTextColourAndFlags) {
  // The string table is searched with the lower-cased value, so the key HELLO_KEY in the file
  // finds hello_key.
  g_StringTable["hello_key"] = "Hello#World";
  auto s = Load(
      "[textbox]\nname=t\ntext=HELLO_KEY\ncolor=ff00ff00\ntyping=true\ncentered=1\nwidth=300\n[/textbox]\n"
      "[textbox]\nname=m\ntext=no_such_key\ncolor=\nstrokecolor=zz\n[/textbox]\n");
  ASSERT_EQ(s->m_Controls.size(), 2u);
  auto* t = dynamic_cast<CHTextBox*>(s->m_Controls[0]);
  auto* m = dynamic_cast<CHTextBox*>(s->m_Controls[1]);
  ASSERT_TRUE(t && m);
  // '#' becomes a line break and the text ends with one, so "Hello#World" becomes
  // "Hello\nWorld\n".
  EXPECT_EQ(t->GetText(), "Hello\nWorld\n");
  EXPECT_EQ(m->GetText(), "");  // a missing key shows nothing
  // ff00ff00 is read as alpha, red, green, blue, which gives a = 1, r = 0 and g = 1.
  EXPECT_FLOAT_EQ(t->GetColourF().g, 1.0f);
  EXPECT_FLOAT_EQ(t->GetColourF().r, 0.0f);
  EXPECT_FLOAT_EQ(t->GetColourF().a, 1.0f);
  EXPECT_FLOAT_EQ(m->GetColourF().r, 1.0f);  // empty: white
  // The stroke colour "zz" is not hexadecimal and gives opaque black.
  EXPECT_FLOAT_EQ(m->GetOutlineColourF().a, 1.0f);  // not hexadecimal: opaque black
  EXPECT_FLOAT_EQ(m->GetOutlineColourF().r, 0.0f);
  EXPECT_FLOAT_EQ(t->m_Width, 300.0f);
  // Both keys are erased so the shared string table is left as it was.
  g_StringTable.erase("hello_key");
  g_StringTable.erase("no_such_key");
}

TEST_F(LayoutTest, ADuplicateCursorIsFreedAndTheFirstStays) {
  // Cursors go to m_Cursors, not to m_Controls.
  auto s = Load("[cursor]\nname=normal\nwidth=16\n[/cursor]\n[cursor]\nname=normal\nwidth=32\n[/cursor]\n");
  EXPECT_TRUE(s->m_Controls.empty());
  ASSERT_EQ(s->m_Cursors.size(), 1u);
  // The first cursor, 16 wide, is kept under the name "normal".
  EXPECT_FLOAT_EQ(s->m_Cursors["normal"]->m_Width, 16.0f);
  // The second cursor was deleted at once: the leak checker of the sanitised build sees no leak.
}

// ---------------------------------------------------------------------------
// Lens flare

class LensFlareTest : public InterfaceTest {
 protected:
  // With a frame delta of 0, the flash does not advance unless a test sets a delta of its own.
  void SetUp() override {
    InterfaceTest::SetUp();
    g_Settings.ScreenWidth = 640;
    g_Settings.ScreenHeight = 480;
    g_FrameDelta = 0.0f;
  }
  void TearDown() override {
    g_FrameDelta = 0.0f;
    g_Graphics->ClearInterfaceEntries();
    InterfaceTest::TearDown();
  }
  // Elements of 100 × 100 list units (with scale 1/1.5 they stay at that size
  // times the screen factor) at the given percentages.
  void WriteList(std::initializer_list<int> offsets) {
    std::string text;
    // Each tab-separated line gives the texture and the offset percentage, then the numbers shown
    // here, ending with a width and height of 100 × 100.
    for (int k : offsets) text += "flare.tga\t" + std::to_string(k) + "\t1\t1\t-1\t100\t100\n";
    testutil::WriteFile("Halvo/interface/lensflare.int", text);
  }
  // Centre of element i as placed (the spin turns the quad about it).
  static std::pair<float, float> Centre(CHLensFlare& f, size_t i) {
    const CHWindow* w = f.m_Controls[i];
    const LensFlareRecord& e = f.Elements()[i];
    // The centre is the top-left corner plus half the element's size times its current scale.
    return {w->m_X + static_cast<float>(e.halfWidth) * w->m_Scale, w->m_Y + static_cast<float>(e.halfHeight) * w->m_Scale};
  }
  void Frame(CHLensFlare& f, const std::vector<std::pair<std::string, std::string>>& commands) {
    // Commands go to the "lensflare" mailbox and are aged after the update, so each frame sees
    // only its own commands.
    for (const auto& [c, a] : commands) m_Commands.Post("lensflare", c, a, 0);
    f.Update(0.016f);
    Age();
  }
};

TEST_F(LensFlareTest, ElementsLieOnTheLineFromTheSunThroughTheCentre) {
  WriteList({100, 50, 0, 25});
  CHLensFlare f;
  ASSERT_EQ(f.Init(), S_OK);
  ASSERT_EQ(f.m_Controls.size(), 4u);
  // 100 list units are 150 × 0.00234375 × 640 = 225 pixels wide at scale 1.5.
  EXPECT_EQ(f.Elements()[0].width, 150);
  EXPECT_EQ(f.m_Controls[0]->m_Colour, 0xFFFFFFFFu);
  EXPECT_EQ(f.m_Controls[0]->m_EffectName, "lensflare.fx");
  Frame(f, {{"position", "100,100"}});  // the sun appears: element 0 flashes
  Frame(f, {});
  Frame(f, {{"position", "100,100"}});
  // An element at offset k lies at sun + (k/100)·2·(centre − sun). With the sun at (100,100) and
  // the centre at (320,240), offset 100 gives (540,380), 50 gives the centre, 0 gives the sun and
  // 25 gives (210,170).
  const float expect[][2] = {{540, 380}, {320, 240}, {100, 100}, {210, 170}};
  for (size_t i = 0; i < 3; ++i) {
    auto [x, y] = Centre(f, i);
    EXPECT_NEAR(x, expect[i][0], 1.0f) << i;
    EXPECT_NEAR(y, expect[i][1], 1.0f) << i;
  }
  // Moving the sun one pixel moves the 25% element half a pixel, to x = 101 + 0.5·219 = 210.5,
  // which is within the tolerance.
  Frame(f, {{"position", "101,100"}});
  auto [x3, y3] = Centre(f, 3);
  EXPECT_NEAR(x3, 210.0f, 1.0f);
  EXPECT_NEAR(y3, 170.0f, 1.0f);
}

TEST_F(LensFlareTest, FlashShrinksFromFourTimesWithinAQuarterSecond) {
  WriteList({0});
  CHLensFlare f;
  ASSERT_EQ(f.Init(), S_OK);
  // The flash shrinks by 12 per second from 4, so at 0.0625 s per frame it reads 3.25, 2.5, 1.75
  // and then 1 after four frames, or 0.25 s.
  g_FrameDelta = 0.0625f;
  Frame(f, {{"position", "320,240"}});
  EXPECT_FLOAT_EQ(f.FlashScale(), 4.0f - 12.0f * 0.0625f);
  Frame(f, {{"position", "320,240"}});
  // After the second frame, the element's scale holds 3.25, the flash value of the frame before.
  EXPECT_FLOAT_EQ(f.m_Controls[0]->m_Scale, 4.0f - 12.0f * 0.0625f);
  for (int i = 0; i < 4; ++i) Frame(f, {{"position", "320,240"}});
  // After six frames the flash has rested at 1 for two frames.
  EXPECT_FLOAT_EQ(f.FlashScale(), 1.0f);
  // A long frame ends the flash at the element's own size, never below.
  g_FrameDelta = 1.0f;
  Frame(f, {{"inactive", ""}});
  EXPECT_FLOAT_EQ(f.FlashScale(), 1.0f);
  // A frame time of 0 never hangs the flash.
  Frame(f, {});
  g_FrameDelta = 0.0f;
  Frame(f, {{"inactive", ""}});
  // With a zero frame time, the flash reads 4, its starting size, after the inactive frame.
  EXPECT_FLOAT_EQ(f.FlashScale(), 4.0f);
}

TEST_F(LensFlareTest, InactiveHidesAndShortPositionsAreIgnored) {
  WriteList({0, 50, 100});
  CHLensFlare f;
  ASSERT_EQ(f.Init(), S_OK);
  Frame(f, {{"position", "100,100"}});
  auto before = Centre(f, 2);
  // g_Glare is reset so its count shows only this frame's glare.
  g_Glare = CHGlare();
  // A position with fewer than two numbers is ignored, so the elements stay where the last valid
  // sun put them.
  Frame(f, {{"position", "300"}, {"position", ""}});
  EXPECT_EQ(Centre(f, 2), before);
  EXPECT_EQ(g_Glare.count, 1);  // visible: the stored sun adds its glare

  g_Glare = CHGlare();
  // The entries are cleared first, so the emptiness check covers only the inactive frame.
  g_Graphics->ClearInterfaceEntries();
  Frame(f, {{"inactive", ""}, {"position", "200,200"}});
  EXPECT_FALSE(f.m_Visible);
  EXPECT_NE(Centre(f, 2), before);  // moved, but hidden
  EXPECT_EQ(g_Glare.count, 0);
  EXPECT_TRUE(g_Graphics->m_InterfaceEntries.empty());
  g_Glare = CHGlare();
}

TEST_F(LensFlareTest, OutOfRangeElementsAreRefusedAndFarSunsSaturate) {
  const char* lines[] = {
      "a\t0\t1e30\t1\t0\t1\t1\n",        "a\t0\t1\tinf\t0\t1\t1\n",
      "a\t0\tnan\t1\t0\t1\t1\n",         "a\t2000000000\t1\t1\t0\t1\t1\n",
      "a\t-2000000000\t1\t1\t0\t1\t1\n", "a\t0\t1\t1\t0\t2147483647\t1\n",
  };
  for (const char* line : lines) {
    // The valid "ok" line comes first, yet a refused line fails the whole Init and keeps no
    // controls at all.
    testutil::WriteFile("Halvo/interface/lensflare.int", std::string("ok\t50\t1\t1\t0\t10\t10\n") + line);
    const size_t logged = m_Log.Lines().size();
    CHLensFlare f;
    EXPECT_TRUE(FAILED(f.Init())) << line;
    EXPECT_TRUE(f.m_Controls.empty()) << line;
    // The first log line written by this Init must carry the range message.
    ASSERT_GT(m_Log.Lines().size(), logged);
    EXPECT_NE(m_Log.Lines()[logged].find("element out of range"), std::string::npos) << line;
  }
  // The largest accepted values with a sun far outside the screen.
  testutil::WriteFile("Halvo/interface/lensflare.int", "a\t10000\t100\t100\t0\t100000\t100000\n"
                                                       "b\t-10000\t-100\t1\t0\t-100000\t1\n"
                                                       "c\t0\t1\t1\t0\t1\t1\n");
  CHLensFlare f;
  ASSERT_EQ(f.Init(), S_OK);
  Frame(f, {{"position", "2000000000,-2000000000"}});
  Frame(f, {{"position", "-99999999999,99999999999"}});
  for (const CHWindow* w : f.m_Controls) {
    EXPECT_TRUE(std::isfinite(w->m_X));
    EXPECT_TRUE(std::isfinite(w->m_Y));
  }
}

TEST_F(LensFlareTest, AMissingListFailsInit) {
  CHLensFlare f;
  // With no lensflare.int written, Init fails and builds no controls.
  EXPECT_TRUE(FAILED(f.Init()));
  EXPECT_TRUE(f.m_Controls.empty());
}

}  // namespace
