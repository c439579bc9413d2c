// The player's ship: its load, steering and view, shields and energy, force
// fields, hits from enemy shots and rams, and its death.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Halvo/input/HInput.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HEnemy.h"
#include "game/ship/HWeaponState.h"
#include "platform/HInputDevice.h"
#include "tests/unit/game/ship/ShipFixture.h"

namespace {

using shiptest::Posts;

// Radians per degree, used to compare angles that are stated in degrees.
constexpr float kDeg = 0.01745329f;

void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-4f);
  EXPECT_NEAR(v.y, y, 1e-4f);
  EXPECT_NEAR(v.z, z, 1e-4f);
}

class SpaceCameraTest : public shiptest::ShipFixture {};

// A weapon system whose guns are firing: they spend 0.2 per second.
struct FiringGuns : CHShipWeapons {
  HRESULT Load() override { return S_OK; }
  // Each update takes 0.2 from the rate the ship set that frame, so a rate of 0.1 becomes -0.1.
  HRESULT Update(float) override {
    g_EnergyRate -= 0.2f;
    return S_OK;
  }
  void Refresh() override {}
};

// The globals are set as a finished level would leave them, so the load has to reset the energy,
// clock, stats and point lights 1 to 7.
TEST_F(SpaceCameraTest, LoadBuildsAFreshShipWhateverTheLastLevelLeft) {
  g_ShipEnergy = 0.2f;
  for (int32_t& s : g_LevelStats) s = 9;
  g_LevelClock = 55.0f;
  const D3DXVECTOR3 p(1, 2, 3);
  const D3DXCOLOR c(1, 1, 1, 1);
  for (DWORD light = 1; light <= 7; ++light) ASSERT_EQ(g_Graphics->SetPointLight(light, &p, &c, 10, 1), S_OK);

  m_Ship = std::make_unique<CHSpaceCamera>(0);
  ASSERT_EQ(m_Ship->Init(), S_OK);
  // Before the manager steps, the load's posts are still in place: one joystick_enabled 1 lasting
  // a single frame on input, and one target_pos on game_interface.
  const CHCommandList* input = m_Commands.GetMailbox("input");
  ASSERT_NE(input, nullptr);
  ASSERT_EQ(input->size(), 1u);
  EXPECT_EQ(input->front().command, "joystick_enabled");
  EXPECT_EQ(input->front().argument, "1");
  EXPECT_EQ(input->front().frames, 1);
  const CHCommandList* hud = m_Commands.GetMailbox("game_interface");
  ASSERT_NE(hud, nullptr);
  ASSERT_EQ(hud->size(), 1u);
  EXPECT_EQ(hud->front().command, "target_pos");
  // Two steps drop the load's commands, as MakeShip does.
  m_Commands.Update();
  m_Commands.Update();
  // Deactivating posts joystick_enabled 0. The earlier pointer still reaches the input mailbox,
  // which now holds only that post.
  m_Ship->SetActive(false);
  ASSERT_EQ(input->size(), 1u);
  EXPECT_EQ(input->front().argument, "0");
  m_Ship->SetActive(true);

  CHSpaceCamera& ship = *m_Ship;
  // The members hold the global limits of 45 and -10 degrees in radians. The pitch itself is later
  // seen to stop at +10 and -45 degrees.
  EXPECT_NEAR(-ship.m_PitchLimitLow / kDeg, -45.0f, 1e-3f);
  EXPECT_NEAR(-ship.m_PitchLimitHigh / kDeg, 10.0f, 1e-3f);
  EXPECT_EQ(g_PitchLimitLow, 45.0f);
  EXPECT_EQ(g_PitchLimitHigh, -10.0f);
  EXPECT_EQ(g_ShipEnergy, 1.0f);
  EXPECT_EQ(g_LevelClock, 0.0f);
  for (int32_t s : g_LevelStats) EXPECT_EQ(s, 0);
  for (DWORD light = 1; light <= 7; ++light) EXPECT_FALSE(g_Graphics->IsLightEnabled(light)) << light;

  ASSERT_NE(ship.m_Model, nullptr);
  ExpectVec(ship.m_Model->GetPosition(), 0, 0, -6);
  CHSceneObject* hull = ship.m_Model->GetPart("kestravon");
  ASSERT_NE(hull, nullptr);
  // Every mount starts hidden, and so does its burn flash, which is found either under the mount
  // or under the mount's _gun child.
  for (const char* mount : g_ShipMountNames) {
    CHSceneObject* node = hull->FindChild(mount);
    ASSERT_NE(node, nullptr) << mount;
    EXPECT_FALSE(node->m_Visible) << mount;
    const std::string burn = std::string(mount) + "_burn";
    CHSceneObject* flash = node->FindChild(burn);
    if (!flash && node->FindChild(std::string(mount) + "_gun"))
      flash = node->FindChild(std::string(mount) + "_gun")->FindChild(burn);
    ASSERT_NE(flash, nullptr) << burn;
    EXPECT_FALSE(flash->m_Visible) << burn;
  }
  for (const char* marker : {"lu", "ru", "ld", "rd"}) EXPECT_NE(hull->FindChild(marker), nullptr) << marker;

  // Shield kind 0: bubble 1, invisible until raised.
  EXPECT_EQ(ship.m_ShieldLevel, 1);
  // Shield kind 0 starts on level 1 with the first bubble, and that bubble's fade starts fully
  // transparent.
  EXPECT_EQ(ship.m_CurrentShield, ship.m_Bubbles[0]);
  ASSERT_NE(ship.m_ShieldFade, nullptr);
  EXPECT_EQ(ship.m_ShieldFade->m_Alpha, 0.0f);
  for (CHGameObject* field : ship.m_Fields) {
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->IsVisible());
  }
  // A complete load logs nothing about the ship.
  for (const std::string& line : m_Log.Lines()) EXPECT_EQ(line.find("ship"), std::string::npos) << line;
}

// The hull description names no mounts, and the second force field's file is deleted. The load
// logs one "lacks" line and the missing file, and leaves m_Fields[1] null.
TEST_F(SpaceCameraTest, AModelWithoutMountsOrFilesLoadsWithOneLogLine) {
  testutil::WriteFile("Halvo/objects/kestravon.adf", "object = kest_shield.a3d\n[shield]\ntexturefile1 = kest_hull.tga\n"
                                                       "effectfile = simple.fx\n");
  std::filesystem::remove("Halvo/objects/kest_field2.adf");
  CHSpaceCamera& ship = MakeShip();
  int lacks = 0;
  for (const std::string& line : m_Log.Lines()) lacks += line.find("lacks") != std::string::npos;
  EXPECT_EQ(lacks, 1);
  EXPECT_TRUE(m_Log.Contains("kest_field2.adf"));
  EXPECT_EQ(ship.m_Fields[1], nullptr);
  // The ship still flies and the missing field is skipped.
  Post("bonus_active", "field", "1");
  Post("keyboard", "left", "1");
  Frame();
  EXPECT_NE(ship.m_Yaw, 0.0f);
}

TEST_F(SpaceCameraTest, TheViewCirclesTheShipAndTheModelTrailsIt) {
  CHSpaceCamera& ship = MakeShip();
  // The load's shake 1 dies out after 0.2 s; then the stored and the
  // renderer's view are the unshaken one.
  for (int i = 0; i < 14; ++i) Frame();
  // At 60 frames a second, the 0.2 s shake ends after 12 frames, so 14 leave a margin.
  ExpectVec(ship.m_Eye, 9, 0, 0);
  ExpectVec(ship.m_LookAt, -1, 0, 0);
  ExpectVec(ship.m_Up, 0, 0, 1);
  ExpectVec(*g_Graphics->GetCameraPosition(), 9, 0, 0);

  // Held "left": the view turns 0.075 per frame; the model follows with the
  // yaw factor 6 and never passes the view.
  Post("keyboard", "left", "1");
  // The gap starts at 1, above any gap the yaw of at most 0.75 allows, so the first comparison
  // passes.
  float previousGap = 1.0f;
  for (int i = 0; i < 40; ++i) {
    // Releasing after ten frames stops the view at 10 × 0.075 = 0.75, while the model closes the
    // gap without letting it grow.
    if (i == 10) Post("keyboard", "left", "0");
    Frame();
    EXPECT_LE(ship.m_LaggedYaw, ship.m_Yaw + 1e-6f);
    if (i >= 10) {
      const float gap = ship.m_Yaw - ship.m_LaggedYaw;
      EXPECT_LE(gap, previousGap);
      previousGap = gap;
    }
  }
  EXPECT_NEAR(ship.m_Yaw, 0.75f, 1e-5f);
  // Thirty frames after the release, the model is within 0.15 of the view.
  EXPECT_GT(ship.m_LaggedYaw, 0.6f);
}

// Each case sets the control settings, loads a new ship and measures the yaw and pitch change of
// one frame.
TEST_F(SpaceCameraTest, SteeringFollowsKeysAndJoystickAsTheSettingsSay) {
  struct Case {
    const char* name;
    bool simple, invert, control, paused;
    float range;
    const char* key;         // held key, or null
    const char* joystick;    // "move" argument, or null
    bool stick;              // posted by the stick (else by the mouse)
    float yaw, pitch;        // change after one frame
  };
  // One frame at 60 a second, divided by 9, is the unit of rate steering. A full deflection gives
  // 16 of these in yaw, and 8 at the long range.
  const float f = 1.0f / 60.0f / 9.0f;
  // Worked numbers: the mouse case turns by its last two fields times -0.0075, so 4 and -2 give
  // -0.03 yaw and 0.015 pitch. Keys and a full stick turn 0.075, halved at range 250. Paused rate
  // steering leaves the view still, and so do moves of three fields or of text.
  const Case cases[] = {
      {"left key", true, true, true, false, 200, "left", nullptr, false, 0.075f, 0},
      {"right key, long range", true, true, true, false, 250, "right", nullptr, false, -0.0375f, 0},
      {"up key inverted", true, true, true, false, 200, "up", nullptr, false, 0, -0.075f},
      {"up key plain", true, false, true, false, 200, "up", nullptr, false, 0, 0.075f},
      {"keys without control", true, true, false, false, 200, "left", nullptr, false, 0.075f, 0},
      {"keys while paused", true, true, true, true, 200, "left", nullptr, false, 0.075f, 0},
      {"keys without simple controls", false, true, true, false, 200, "left", nullptr, false, 0, 0},
      {"mouse deltas", true, true, true, false, 200, nullptr, "0.5,0.0,4,-2", false, -0.03f, 0.015f},
      {"joystick full deflection", true, true, true, false, 200, nullptr, "1.000000,0.000000,1000,0", true, -0.075f, 0},
      {"joystick without control", true, true, false, false, 200, nullptr, "1.000000,0.000000,1000,0", true, 0, 0},
      {"joystick rates", false, true, true, false, 200, nullptr, "1.0,-0.5,1000,-500", true, -16 * f, 8 * f},
      {"joystick rates, long range", false, true, true, false, 250, nullptr, "1.0,0.0,1000,0", true, -8 * f, 0},
      {"joystick rates while paused", false, true, true, true, 200, nullptr, "1.0,0.0,1000,0", true, 0, 0},
      {"short joystick command", true, true, true, false, 200, nullptr, "1.0,0.0,1000", true, 0, 0},
      {"joystick text", true, true, true, false, 200, nullptr, "a,b,c,d", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Settings.SimpleControls = c.simple;
    g_Settings.Invert = c.invert;
    g_ControlEnabled = c.control ? 1 : 0;
    g_GameSpeed = c.paused ? 0.0f : 1.0f;
    g_TargetRange = c.range;
    g_JoystickSteers = c.stick ? 1 : 0;
    CHSpaceCamera& ship = MakeShip();
    // Start mid-range, and let the ignore-once flag take a first batch.
    ship.m_Pitch = -0.3f;
    Post("joystick", "move", "0,0,0,0");
    Frame();
    // The pitch is set back after the first frame, so only the second frame's change is measured,
    // from a pitch clear of both limits.
    ship.m_Pitch = -0.3f;
    ship.m_Yaw = 0.0f;
    if (c.key) Post("keyboard", c.key, "1");
    if (c.joystick) Post("joystick", "move", c.joystick);
    Frame();
    EXPECT_NEAR(ship.m_Yaw, c.yaw, 1e-5f);
    EXPECT_NEAR(ship.m_Pitch + 0.3f, c.pitch, 1e-5f);
  }
  // The malformed joystick moves are logged.
  EXPECT_TRUE(m_Log.Contains("joystick move"));
}

TEST_F(SpaceCameraTest, TheMouseSteersByItsDeltasAndTheJoystickNoFasterThanAKey) {
  // The input reader on a scripted mouse and joystick posts the steering;
  // simple controls turn the view by the posted deltas each frame.
  struct Motion {
    int x, y;  // mouse motion in a frame, or the held stick
  };
  struct Case {
    const char* name;
    bool joystick;
    std::vector<Motion> frames;
    float yaw, pitch;  // change in the last frame
  };
  // Each scaled pixel turns the view 0.0075 in a frame. The slow mouse's 4 and 2 become 6 and 3,
  // giving -0.045 yaw and -0.0225 pitch.
  const Case cases[] = {
      // Sensitivity 0.5 scales the motion by 1.5: 30 and -12 pixels a frame.
      {"fast mouse", false, {{20, -8}, {20, -8}, {20, -8}, {20, -8}}, -30 * 0.0075f, 12 * 0.0075f},
      {"slow mouse", false, {{4, 2}, {4, 2}, {4, 2}, {4, 2}}, -6 * 0.0075f, -3 * 0.0075f},
      // Up 4 and 4, then down 10 pixels: the cursor ends at the horizontal
      // centre 2 pixels below, "0.000000,0.010417,0,10", numbers a stick
      // could post too. The mouse still turns the view by its 10 pixels.
      {"mouse frame shaped like a stick's", false, {{0, -3}, {0, -3}, {0, 7}}, 0.0f, -10 * 0.0075f},
      // A full deflection turns as fast as a held arrow key.
      {"full stick", true, {{1000, -1000}, {1000, -1000}, {1000, -1000}, {1000, -1000}}, -0.075f, 0.075f},
      {"half stick", true, {{500, 0}, {500, 0}, {500, 0}, {500, 0}}, -0.0375f, 0.0f},
  };
  g_Settings.SimpleControls = 1;
  g_Settings.Invert = 1;
  g_Settings.Mouse = 0.5f;
  g_Settings.ScreenWidth = 1024;
  g_Settings.ScreenHeight = 768;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A scripted backend for each case, with the joystick attached only in the stick cases.
    CHNullInputBackend devices;
    devices.m_JoystickAttached = c.joystick;
    g_Settings.Joystick = c.joystick ? 1 : 0;
    // The backend is installed before the input reader is made. The inner block ends the reader
    // and the ship before the backend is removed.
    SetInputBackend(&devices);
    {
      CHInput input;
      ASSERT_EQ(input.Init(nullptr, nullptr), S_OK);
      CHSpaceCamera& ship = MakeShip();
      ship.SetActive(true);  // asks for joystick control, which needs a joystick
      float yaw = 0.0f, pitch = 0.0f;
      for (const Motion& motion : c.frames) {
        if (c.joystick) {
          devices.m_Joystick.x = motion.x;
          devices.m_Joystick.y = motion.y;
        } else {
          devices.m_Mouse.dx = motion.x;
          devices.m_Mouse.dy = motion.y;
        }
        // The pitch is reset before each frame and the yaw and pitch are noted, so the last
        // frame's change is measured away from the pitch limits.
        ship.m_Pitch = -0.3f;
        yaw = ship.m_Yaw;
        pitch = ship.m_Pitch;
        // The reader posts this frame's motion before the ship reads it.
        input.Update();
        Frame();
      }
      // Joystick control is granted only where a joystick is attached.
      EXPECT_EQ(input.JoystickControl(), c.joystick);
      EXPECT_NEAR(ship.m_Yaw - yaw, c.yaw, 1e-5f);
      EXPECT_NEAR(ship.m_Pitch - pitch, c.pitch, 1e-5f);
      m_Ship.reset();
    }
    SetInputBackend(nullptr);
  }
  g_Settings.Joystick = 0;
}

TEST_F(SpaceCameraTest, HeldKeysCombineAndThePitchStopsAtItsLimits) {
  CHSpaceCamera& ship = MakeShip();
  Post("keyboard", "up", "1");
  Post("keyboard", "down", "1");
  // The pitch rises 0.075 a frame and stops at 10 degrees, about 0.1745, within three frames. With
  // only up held, it falls to -45 degrees, about -0.785, after some 13 frames and never goes
  // below.
  Frame();
  EXPECT_NEAR(ship.m_Pitch, 0.075f, 1e-6f) << "down wins";
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_NEAR(ship.m_Pitch, 10 * kDeg, 1e-5f);
  Post("keyboard", "down", "0");
  for (int i = 0; i < 30; ++i) {
    Frame();
    EXPECT_GE(ship.m_Pitch, -45 * kDeg - 1e-5f);
  }
  EXPECT_NEAR(ship.m_Pitch, -45 * kDeg, 1e-5f);
  // The joystick's batch of the frame of "first_frame" is dropped.
  g_JoystickSteers = 1;
  Post("keyboard", "up", "0");
  Post("space_camera", "first_frame");
  Post("joystick", "move", "1.0,0,1000,0");
  Frame();
  // Nothing turned in the frame of first_frame. The same move one frame later turns the
  // full-deflection 0.075.
  EXPECT_EQ(ship.m_Yaw, 0.0f);
  Post("joystick", "move", "1.0,0,1000,0");
  Frame();
  EXPECT_NEAR(ship.m_Yaw, -0.075f, 1e-6f);
}

TEST_F(SpaceCameraTest, AHitShakeReplacesTheDamageShakeUntilItEnds) {
  CHSpaceCamera& ship = MakeShip();
  // The load's shakes: shake 2 runs a second with no direction, so none shows.
  for (int i = 0; i < 62; ++i) {
    // Sixty-two frames outlast the one-second load shake.
    Frame();
    ExpectVec(ship.m_ShakeOffset, 0, 0, 0);
  }
  EXPECT_LT(ship.m_ShakeTimer[0], 0.0f);
  EXPECT_LT(ship.m_ShakeTimer[1], 0.0f);
  HSetRandomSource([] { return 1; });  // odd: the up vector
  Post("space_camera", "damage");
  Posts posts = Frame();
  // damage posts a hit of 50 and starts shake 0 along the up vector, doubled.
  EXPECT_EQ(posts.Arg("game_interface", "enemy_hit"), "50");
  // Shake 0 and shake 1 have amplitudes of 0.05 - 0.25 t and 0.05 - 0.05 t, which reach zero at
  // 0.2 s and one second, the lengths the load's shakes run.
  const float t1 = ship.m_ShakeTimer[0];
  EXPECT_NEAR(ship.m_ShakeOffset.z, 2 * std::sin(60 * t1) * (0.05f - 0.25f * t1), 1e-6f);
  Post("space_camera", "hit");
  // After hit, the offset follows shake 1 alone for twenty frames, so the damage shake no longer
  // shows.
  Frame();
  for (int i = 0; i < 20; ++i) {
    Frame();
    const float t2 = ship.m_ShakeTimer[1];
    ASSERT_GE(t2, 0.0f);
    EXPECT_NEAR(ship.m_ShakeOffset.z, std::sin(30 * t2) * (0.05f - 0.05f * t2), 1e-6f);
  }
  // Sixty more frames run past shake 1's second, and the offset is back at zero.
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_LT(ship.m_ShakeTimer[1], 0.0f);
  ExpectVec(ship.m_ShakeOffset, 0, 0, 0);
}

// At difficulty 1 the shield takes 0.025 of the 0.1 rate, and each further level takes 0.01 more:
// 0.065, 0.055, 0.045. Firing guns subtract 0.2, giving -0.1.
TEST_F(SpaceCameraTest, EnergyRateFollowsDifficultyShieldAndGuns) {
  struct Case {
    int difficulty;
    bool shield, firing;
    float rate;
  };
  const Case cases[] = {{1, false, false, 0.1f},  {1, true, false, 0.075f}, {2, true, false, 0.065f},
                        {3, true, false, 0.055f}, {4, true, false, 0.045f}, {4, false, true, -0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.shield << " " << c.firing);
    g_Difficulty = c.difficulty;
    if (c.firing)
      g_ShipWeaponsFactory = [](CHGameObject*) -> CHShipWeapons* { return new FiringGuns; };
    else
      g_ShipWeaponsFactory = nullptr;
    MakeShip();
    // The energy is set after the load, because the load resets it to 1.
    g_ShipEnergy = 0.5f;
    if (c.shield) Post("keyboard", "shields", "1");
    Posts posts = Frame();
    EXPECT_NEAR(g_EnergyRate, c.rate, 1e-6f);
    // One frame of 1/60 s moves the energy by rate/60, and the report prints it with %f.
    EXPECT_NEAR(g_ShipEnergy, 0.5f + c.rate / 60.0f, 1e-6f);
    EXPECT_EQ(posts.Arg("game_interface", "energy"), ([] {
                char text[32];
                std::snprintf(text, sizeof(text), "%f", g_ShipEnergy);
                return std::string(text);
              })());
  }
}

TEST_F(SpaceCameraTest, TheShieldCollapsesOnceWhenTheEnergyRunsOut) {
  g_ShipWeaponsFactory = [](CHGameObject*) -> CHShipWeapons* { return new FiringGuns; };
  CHSpaceCamera& ship = MakeShip();
  Post("keyboard", "shields", "1");
  Posts posts = Frame();
  EXPECT_EQ(posts.Arg("game_interface", "shields"), "on,1,0");
  EXPECT_TRUE(ship.m_ShieldsOn);
  EXPECT_TRUE(shiptest::PlaysLooped(ship.m_ShieldSound));

  // With the shield on at difficulty 4, firing guns give 0.045 - 0.2 = -0.155 a second, about
  // -0.0026 a frame. That empties 0.0001 in one frame, and the energy stops at 0.
  g_ShipEnergy = 0.0001f;
  g_Difficulty = 4;
  posts = Frame();
  EXPECT_EQ(g_ShipEnergy, 0.0f);
  EXPECT_FALSE(ship.m_ShieldsOn);
  // The collapse posts off once, fades the bubble at -400 and stops the loop. The next frame posts
  // nothing.
  EXPECT_EQ(posts.Count("game_interface", "shields"), 1);
  EXPECT_EQ(posts.Arg("game_interface", "shields"), "off");
  EXPECT_TRUE(ship.m_ShieldFade->m_Fading);
  EXPECT_EQ(ship.m_ShieldFade->m_FadeRate, -400.0f);
  EXPECT_FALSE(shiptest::PlaysLooped(ship.m_ShieldSound));
  posts = Frame();
  EXPECT_EQ(posts.Count("game_interface", "shields"), 0);

  // The key does nothing without control or while paused.
  g_ControlEnabled = 0;
  Post("keyboard", "shields", "1");
  Frame();
  EXPECT_FALSE(ship.m_ShieldsOn);
}

TEST_F(SpaceCameraTest, ShieldUpgradesAdvanceKindAndLevel) {
  CHSpaceCamera& ship = MakeShip();
  // Kind 1 starts at level 3 with its shield on. One upgrade lifts it to 4. The next reaches 5,
  // where the kind moves to 2 at level 1, the upgrade message is posted and the third bubble is
  // shown.
  g_WeaponState[HWS_SHIELD_KIND] = 1;
  g_WeaponState[HWS_SHIELD_LEVEL0] = 5;
  g_WeaponState[HWS_SHIELD_LEVEL0 + 1] = 3;
  Post("keyboard", "shields", "1");
  Frame();
  Post("bonus_active", "forceup");
  Posts posts = Frame();
  EXPECT_EQ(g_WeaponState[HWS_SHIELD_LEVEL0 + 1], 4);
  EXPECT_EQ(posts.Arg("game_interface", "shields"), "off") << "level 4 reports off";
  Post("bonus_active", "forceup");
  posts = Frame();
  EXPECT_EQ(g_WeaponState[HWS_SHIELD_KIND], 2);
  EXPECT_EQ(g_WeaponState[HWS_SHIELD_LEVEL0 + 1], 5);
  EXPECT_EQ(g_WeaponState[HWS_SHIELD_LEVEL0 + 2], 1);
  EXPECT_EQ(posts.Arg("game_interface", "small_message"), "new_shield_upgr");
  EXPECT_EQ(posts.Arg("game_interface", "shields"), "off");
  EXPECT_TRUE(ship.m_ShieldsOn);
  EXPECT_EQ(ship.m_ShieldLevel, 3);
  EXPECT_EQ(ship.m_CurrentShield, ship.m_Bubbles[2]);
  Post("bonus_active", "forceup");
  posts = Frame();
  EXPECT_EQ(g_WeaponState[HWS_SHIELD_LEVEL0 + 2], 1) << "kind 2 is the last";
  EXPECT_EQ(posts.Count("game_interface", "shields"), 0);
}

TEST_F(SpaceCameraTest, OneForceFieldRunsAtATimeForTwentySeconds) {
  CHSpaceCamera& ship = MakeShip();
  Post("bonus_active", "field", "0");
  Posts posts = Frame();
  // A field fades in at 100 and loops its sound. After about a second its report reads 0.95, which
  // matches one of twenty seconds spent.
  EXPECT_TRUE(ship.m_FieldOn[0]);
  EXPECT_TRUE(ship.m_Fields[0]->IsVisible());
  EXPECT_EQ(ship.m_FieldFade[0]->m_FadeRate, 100.0f);
  EXPECT_TRUE(shiptest::PlaysLooped(ship.m_FieldSounds[0]));
  for (int i = 0; i < 60; ++i) posts = Frame();
  EXPECT_EQ(posts.Arg("game_interface", "field0"), "0.950000");

  Post("bonus_active", "field", "1");
  posts = Frame();
  EXPECT_TRUE(ship.m_FieldOn[1]);
  EXPECT_TRUE(ship.m_FieldOn[0]) << "field 0 stops in the next frame";
  posts = Frame();
  EXPECT_FALSE(ship.m_FieldOn[0]);
  EXPECT_EQ(ship.m_FieldFade[0]->m_FadeRate, -100.0f);
  EXPECT_FALSE(shiptest::PlaysLooped(ship.m_FieldSounds[0]));
  EXPECT_TRUE(shiptest::PlaysLooped(ship.m_FieldSounds[1]));
  EXPECT_EQ(posts.Count("game_interface", "field1"), 1);

  // Twenty seconds after its start field 1 ends.
  for (int i = 0; i < 20 * 60 - 2; ++i) Frame();
  EXPECT_TRUE(ship.m_FieldOn[1]);
  // 1200 frames after field 1 started it is still on, and within three more frames it ends.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_FALSE(ship.m_FieldOn[1]);

  // An out-of-range index and a non-numeric one start no field, and both are logged.
  Post("bonus_active", "field", "7");
  Post("bonus_active", "field", "x");
  Frame();
  for (uint8_t on : ship.m_FieldOn) EXPECT_FALSE(on);
  EXPECT_TRUE(m_Log.Contains("force field"));
}

TEST_F(SpaceCameraTest, EnemyShotsHitTheShieldBeforeTheHull) {
  CHSpaceCamera& ship = MakeShip();
  HSetRandomSource([] { return 1; });
  // A bolt from ahead straight through the bubble and the hull.
  const D3DXVECTOR3 from(-20, 0, -6), to(5, 0, -6);
  Post("keyboard", "shields", "1");
  Frame();
  // The test reads the arguments as start, end, damage 0.3 and id 17. The fifth value picks the
  // mailbox: 1 gives cease_fire1, and 0 gives cease_fire0.
  m_Commands.AddEnemyShot(from, to, 0.3f, 17, 1, "1", 0);
  Posts posts = Frame();
  EXPECT_EQ(posts.Count("set_vfx", "shield1"), 1);
  EXPECT_EQ(posts.Count("set_vfx", "laser2"), 0);
  EXPECT_EQ(posts.Count("game_interface", "enemy_hit"), 0);
  ASSERT_EQ(posts.Count("cease_fire1", "17"), 1);
  float x = 0, y = 0, z = 0;
  // The struck point comes back as three comma-separated numbers.
  ASSERT_EQ(std::sscanf(posts.Arg("cease_fire1", "17").c_str(), "%f,%f,%f", &x, &y, &z), 3);
  EXPECT_LT(x, -0.65f * 2.5f) << "the bubble is struck well ahead of the hull";
  EXPECT_NEAR(z, -6 * 0.65f, 1e-4f);
  // Stat 12 rises with both hits, and stat 13 only with the shielded one.
  EXPECT_EQ(g_LevelStats[12], 1);
  EXPECT_EQ(g_LevelStats[13], 1);

  // Shield down: the hull takes it.
  Post("keyboard", "shields", "1");
  Frame();
  for (int i = 0; i < 14; ++i) Frame();
  m_Commands.AddEnemyShot(from, to, 0.3f, 4, 0, "1", 0);
  posts = Frame();
  // The hull hit reports the shot's 0.3, sets the laser2 effect and starts shake 0.
  EXPECT_EQ(posts.Arg("game_interface", "enemy_hit"), "0.300000");
  EXPECT_EQ(posts.Count("set_vfx", "laser2"), 1);
  EXPECT_EQ(posts.Count("cease_fire0", "4"), 1);
  EXPECT_GE(ship.m_ShakeTimer[0], 0.0f);
  EXPECT_EQ(g_LevelStats[12], 2);
  EXPECT_EQ(g_LevelStats[13], 1);

  // A shot that stops short, and one of no length, touch nothing.
  m_Commands.AddEnemyShot(from, D3DXVECTOR3(-10, 0, -6), 0.3f, 5, 0, "1", 0);
  m_Commands.AddEnemyShot(to, to, 0.3f, 6, 0, "1", 0);
  posts = Frame();
  EXPECT_EQ(posts.Count("game_interface", "enemy_hit"), 0);
  EXPECT_EQ(g_LevelStats[12], 2);
}

// A fighter: a box of side 2 that records its death.
class TestFighter : public CHEnemy {
 public:
  // The two vertices at -1 and 1 give the part a box of side 2 centred on the fighter.
  TestFighter() : CHEnemy("fighter", HENEMY_FIGHTER) {
    std::vector<Vertex48> vertices(2, Vertex48{});
    vertices[0].x = vertices[0].y = vertices[0].z = -1.0f;
    vertices[1].x = vertices[1].y = vertices[1].z = 1.0f;
    AddPart("fighter", nullptr, vertices, {}, nullptr);
  }
  // Records each call and sets m_Destroyed instead of exploding, so the test can check the ram's
  // arguments and that no second ram happens.
  void Destroy(const D3DXVECTOR3& offset, const D3DXVECTOR3& direction, float factor) override {
    ++m_Deaths;
    m_Destroyed = 1;
    m_Offset = offset;
    m_Direction = direction;
    m_Factor = factor;
  }
  int m_Deaths = 0;
  D3DXVECTOR3 m_Offset, m_Direction;
  float m_Factor = 0;
};

TEST_F(SpaceCameraTest, RammedFightersDieAndCostOnlyWithoutShield) {
  MakeShip();
  TestFighter near, shielded, far;
  // With the ship at (0,0,-6), the fighter 3 units ahead is rammed and the one 8 away is not. The
  // ram passes the offset from the ship, its unit direction and a factor of 0.1. An unshielded
  // ship reports a hit of 25, while with shields up a fighter 3 above dies at no cost.
  near.SetPositionXYZ(-3, 0, -6);
  far.SetPositionXYZ(-8, 0, -6);
  g_Enemies = {&near, &far};
  Posts posts = Frame();
  EXPECT_EQ(near.m_Deaths, 1);
  ExpectVec(near.m_Offset, -3, 0, 0);
  ExpectVec(near.m_Direction, -1, 0, 0);
  EXPECT_EQ(near.m_Factor, 0.1f);
  EXPECT_EQ(far.m_Deaths, 0);
  EXPECT_EQ(posts.Arg("game_interface", "enemy_hit"), "25");
  posts = Frame();
  EXPECT_EQ(near.m_Deaths, 1) << "a destroyed fighter is not rammed twice";

  Post("keyboard", "shields", "1");
  Frame();
  shielded.SetPositionXYZ(0, 3, -6);
  g_Enemies = {&shielded};
  posts = Frame();
  EXPECT_EQ(shielded.m_Deaths, 1);
  EXPECT_EQ(posts.Count("game_interface", "enemy_hit"), 0);
}

TEST_F(SpaceCameraTest, TheShipDiesOnceAndItsWreckKeepsExploding) {
  CHSpaceCamera& ship = MakeShip();
  Post("space_camera", "kest_dead");
  Posts posts = Frame();
  EXPECT_EQ(posts.Count("f_exp", "pos"), 1);
  EXPECT_EQ(posts.Arg("f_exp", "pos").substr(0, 2), "5,");
  // A second kest_dead is ignored. Over the next second one more explosion is posted, and the
  // wreck sinks below -6.9.
  Post("space_camera", "kest_dead");
  posts = Frame();
  EXPECT_EQ(posts.Count("f_exp", "pos"), 0);
  int small = 0;
  for (int i = 0; i < 60; ++i) small += Frame().Count("f_exp", "pos");
  EXPECT_EQ(small, 1);
  EXPECT_LT(ship.m_Model->GetPosition().z, -6.9f) << "the wreck sinks";

  // Sparks while smoking: "laser3" at most half a second apart.
  Post("space_camera", "start_smoke");
  int sparks = 0;
  for (int i = 0; i < 120; ++i) sparks += Frame().Count("set_vfx", "laser3");
  // 120 frames are two seconds, so sparks at most half a second apart give at least four.
  EXPECT_GE(sparks, 4);
  Post("space_camera", "stop_smoke");
  sparks = 0;
  for (int i = 0; i < 60; ++i) sparks += Frame().Count("set_vfx", "laser3");
  EXPECT_EQ(sparks, 0);
}

// A sky and a star field that record what the ship asks of them.
struct Calls {
  // The fake sky and stars write here what the ship asked of them, and the test sets here what
  // they return.
  int skyInits = 0, sunLights = 0, starInits = 0, starCount = 0;
  HRESULT skyInit = S_OK, skyUpdate = S_OK;
  D3DXVECTOR3 skyPosition{1, 1, 1}, d1{0, 0, 0}, d2{0, 0, 0}, drift{0, 0, 0};
  float starSpeed = 0, edgeFade = 0;
  bool nearBox = false;
};
Calls g_Calls;

struct FakeSky : CHShipSky {
  // The comma operator counts the call, then returns the configured result.
  HRESULT Init() override { return ++g_Calls.skyInits, g_Calls.skyInit; }
  HRESULT Update(float) override { return g_Calls.skyUpdate; }
  void DriftLayers(const D3DXVECTOR3* d1, const D3DXVECTOR3* d2, float, bool nearBox) override {
    g_Calls.d1 = *d1;
    g_Calls.d2 = *d2;
    g_Calls.nearBox = nearBox;
  }
  void SetPosition(const D3DXVECTOR3& p) override { g_Calls.skyPosition = p; }
  void UpdateSunLight() override { ++g_Calls.sunLights; }
  int32_t StarCount() const override { return 37; }
  float StarSpeed() const override { return 3.5f; }
  float FirstScrollSpeed() const override { return 6.0f; }
  float SecondScrollSpeed() const override { return 12.0f; }
};

struct FakeStars : CHShipStars {
  HRESULT Init() override { return ++g_Calls.starInits, S_OK; }
  HRESULT Update(float) override { return S_OK; }
  void SetBox(const D3DXVECTOR3&, const D3DXVECTOR3&) override {}
  void SetEdgeFade(float d) override { g_Calls.edgeFade = d; }
  void SetParticleCount(int32_t n) override { g_Calls.starCount = n; }
  void SetSpeed(float f) override { g_Calls.starSpeed = f; }
  void SetDrift(bool, const D3DXVECTOR3& d) override { g_Calls.drift = d; }
};

TEST_F(SpaceCameraTest, TheSkyAndStarsAreDrivenThroughTheirLinks) {
  g_Calls = Calls{};
  g_ShipSkyFactory = [](int) -> CHShipSky* { return new FakeSky; };
  // Only stone.adf gets a star field, and any other name gets null.
  g_ShipStarsFactory = [](const std::string& name, bool, float, float) -> CHShipStars* {
    return name == "stone.adf" ? new FakeStars : nullptr;
  };
  MakeShip();
  // The load inits the sky once at the origin and sets the stars from the sky: 37 particles, an
  // edge fade of 80 and a drift along -x.
  EXPECT_EQ(g_Calls.skyInits, 1);
  ExpectVec(g_Calls.skyPosition, 0, 0, 0);
  EXPECT_EQ(g_Calls.starInits, 1);
  EXPECT_EQ(g_Calls.starCount, 37);
  EXPECT_EQ(g_Calls.edgeFade, 80.0f);
  ExpectVec(g_Calls.drift, -1, 0, 0);

  Post("space_camera", "update_sun_light");
  Posts posts = Frame();
  EXPECT_EQ(g_Calls.sunLights, 1);
  // Each frame the layers drift by the sky's scroll speeds over one frame: -6/60 and -12/60 along
  // x.
  ExpectVec(g_Calls.d1, -6.0f / 60.0f, 0, 0);
  ExpectVec(g_Calls.d2, -12.0f / 60.0f, 0, 0);
  EXPECT_TRUE(g_Calls.nearBox);
  EXPECT_EQ(g_Calls.starSpeed, 3.5f);
  EXPECT_EQ(posts.Count("game_interface", "energy"), 1);

  // A failing sky ends the frame before the shields, energy and feed.
  g_Calls.skyUpdate = E_FAIL;
  // With the sky failing, Update returns its error and posts nothing to game_interface, and then
  // the manager steps on.
  EXPECT_EQ(m_Ship->Update(g_FrameDelta), E_FAIL);
  EXPECT_EQ(m_Commands.GetMailbox("game_interface")->size(), 0u);
  m_Commands.Update();

  // A sky that does not load ends the ship's load with its error.
  g_Calls.skyInit = E_FAIL;
  CHSpaceCamera broken(0);
  // Load stops with the result of the sky's failed Init.
  EXPECT_EQ(broken.Load(false), E_FAIL);
}

}  // namespace
