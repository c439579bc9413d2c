/*
 * Runs the in-game display. Load gathers element pointers by name from the layout, and every
 * helper tolerates an element that is missing (null). Each frame, Update resets the per-frame
 * pools of target markers and edge arrows, then drains the "game_interface" mailbox, where each
 * command updates life, energy, weapons, shields, messages, score, markers or arrows. Lock-on,
 * hiding and message timeouts follow. Markers and arrows are handed out in command order and
 * counted by m_SlotsUsed and the per-kind counters. This is why the counters are zeroed before the
 * mailbox is read and HideUnused runs after it. Rocket locks persist across frames in m_Locks, fed
 * by this frame's target_info handles.
 */
#include "game/hud/HGameHud.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/interface/HWindow.h"
#include "Halvo/render/HGraphics.h"
#include "game/enemies/HEnemy.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"
#include "game/shell/HMenuScreen.h"
#include "game/shell/HSaveFiles.h"

namespace {

// The indicator frame: 612 x 420 units around its centre (306, 210).
constexpr float kFrameCX = 306.0f;
constexpr float kFrameCY = 210.0f;
// Bar fills: a value of 100 fills 32 pixels.
constexpr float kBarFill = 0.32f;

// Output longer than 31 characters is cut off by snprintf.
std::string Fmt(const char* format, int n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, n);
  return buffer;
}

void Show(CHWindow* w, bool visible) {
  if (w) w->m_Visible = visible ? 1 : 0;
}

// Places an element with its centre on (x, y).
void Centre(CHWindow* w, float x, float y) {
  if (w) w->SetPosition(x - w->m_HalfWidth, y - w->m_HalfHeight);
}

void PlayOnce(CHSoundBuffer* sound) {
  if (!sound) return;
  sound->Rewind();
  sound->Play(0, 0);
}

void PlayLooping(CHSoundBuffer* sound) {
  if (!sound) return;
  sound->Rewind();
  sound->Play(0, DSBPLAY_LOOPING);
}

bool Playing(CHSoundBuffer* sound) { return sound && sound->IsPlaying(); }

void StopSound(CHSoundBuffer* sound) {
  if (sound && sound->IsPlaying()) sound->Stop();
}

// Null when there is no audio system; every sound helper above accepts null and does nothing.
CHSoundBuffer* FetchSound(const char* name) { return g_Audio ? g_Audio->GetSound(name, 0, 0) : nullptr; }

// Field i of a split argument, or "" past its end.
const std::string& Field(const std::vector<std::string>& fields, size_t i) {
  // A static empty string, so the returned reference stays valid after the call.
  static const std::string empty;
  return i < fields.size() ? fields[i] : empty;
}

// Text that is not a number yields 0.
int ToInt(const std::string& text) { return std::atoi(text.c_str()); }

// `total` + 10 x the points of a "score" argument, worked out in 64 bits and
// held within the int32 range (points beyond the range of a long long are
// read at its limit, which saturates all the same).
int32_t AddScore(int32_t total, const std::string& points) {
  // For example, a total of 100 and points "5" give 150. Points "300000000" would give 100 +
  // 3000000000, which is clamped to INT32_MAX.
  const long long n = std::clamp<long long>(std::strtoll(points.c_str(), nullptr, 10), INT32_MIN, INT32_MAX);
  const int64_t sum = static_cast<int64_t>(total) + 10 * static_cast<int64_t>(n);
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
float ToFloat(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }

// A float that is finite and within int range, truncated toward zero; 0 for
// anything else (so a hostile argument can't reach undefined conversions).
int Truncate(float value) {
  // The bound of ±2e9 keeps the cast inside int's range. NaN and infinities also fall to 0.
  if (!std::isfinite(value) || value > 2.0e9f || value < -2.0e9f) return 0;
  return static_cast<int>(value);
}

// A value of 50 gives a 16-pixel fill; a negative value gives 0.
float FillWidth(int value) { return std::fmax(0.0f, std::ceil(static_cast<float>(value) * kBarFill)); }

}  // namespace

// Solves both segments in parametric form: ua is the fraction along p1→p2 and ub the fraction
// along p3→p4, and both must lie in 0..1. Parallel or collinear segments make den zero and count
// as no crossing. Example: (0,0)→(2,0) against (1,-1)→(1,1) gives den 4, ua = ub = 0.5, and the
// point (1,0).
bool IntersectSegments(const D3DXVECTOR2& p1, const D3DXVECTOR2& p2, const D3DXVECTOR2& p3, const D3DXVECTOR2& p4,
                       D3DXVECTOR2* out) {
  const D3DXVECTOR2 d(p2.x - p1.x, p2.y - p1.y);
  const D3DXVECTOR2 e(p4.x - p3.x, p4.y - p3.y);
  const float den = e.y * d.x - e.x * d.y;
  if (den == 0.0f) return false;
  const float ua = ((p1.y - p3.y) * e.x - (p1.x - p3.x) * e.y) / den;
  const float ub = ((p1.y - p3.y) * d.x - (p1.x - p3.x) * d.y) / den;
  if (ua < 0.0f || ua > 1.0f || ub < 0.0f || ub > 1.0f) return false;
  if (out) *out = D3DXVECTOR2(p1.x + ua * d.x, p1.y + ua * d.y);
  return true;
}

// Casts a ray 2048 units from the frame centre toward p, or away from p when inFront is 0. It
// finds the first frame edge the ray crosses and steps 16 units back inward. Example: p =
// (612,210) gives n = (1,0), a crossing at (306,0) relative to the centre, and the result
// (596,210). If no edge is crossed, the result is (0,0,0).
D3DXVECTOR3 ScreenEdgePoint(const D3DXVECTOR2& p, int inFront) {
  D3DXVECTOR2 n(p.x - kFrameCX, p.y - kFrameCY);
  D3DXVec2Normalize(&n, &n);
  if (inFront == 0) n = D3DXVECTOR2(-n.x, -n.y);
  const D3DXVECTOR2 origin(0.0f, 0.0f);
  const D3DXVECTOR2 far(2048.0f * n.x, 2048.0f * n.y);
  const D3DXVECTOR2 corners[5] = {{-kFrameCX, -kFrameCY}, {kFrameCX, -kFrameCY}, {kFrameCX, kFrameCY},
                                  {-kFrameCX, kFrameCY}, {-kFrameCX, -kFrameCY}};
  for (int edge = 0; edge < 4; ++edge) {
    D3DXVECTOR2 i;
    if (IntersectSegments(origin, far, corners[edge], corners[edge + 1], &i))
      return D3DXVECTOR3(kFrameCX + i.x - 16.0f * n.x, kFrameCY + i.y - 16.0f * n.y, 0.0f);
  }
  return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// The same name that Update's mailbox lookup uses and that commands posted to the display address.
CHGameHud::CHGameHud() { m_Name = "game_interface"; }

CHGameHud::~CHGameHud() = default;

HRESULT CHGameHud::Load() {
  m_RocketsSent = 0;
  m_Energy = 1.0f;
  m_Siren = FetchSound("siren.wav");
  m_Warning = FetchSound("warning.wav");
  m_Done = FetchSound("done.wav");
  m_Done2 = FetchSound("done2.wav");
  m_BigMessageSound = FetchSound("bigm.wav");
  m_SmallMessageSound = FetchSound("smallm.wav");
  // The score carries over from the previous level, where EndBigMessage stored it.
  m_Score = g_CarriedScore;
  m_Life = 100.0f;
  m_BigActive = 0;
  m_BigKind = 0;
  m_BigTimer = 0.0f;
  m_SmallActive = 0;
  m_SmallTimer = 0.0f;
  m_LevelOver = 0;

  // A fresh copy of the layout replaces the elements and cursors of an
  // earlier load; the display owns both, so nothing is left behind in the
  // loader's temporary screen.
  CHLoader loader;
  CHScreen* parsed = loader.LoadInterface("game.int");
  m_Hovered = nullptr;
  m_Cursor = nullptr;
  // Old elements and cursors are deleted only when they are not shared; with m_SharedControls set
  // they are just dropped.
  if (!m_SharedControls) {
    for (CHWindow* control : m_Controls) delete control;
    for (auto& [name, cursor] : m_Cursors) delete cursor;
  }
  m_Controls.clear();
  m_Cursors.clear();
  if (parsed) {
    m_Controls = std::move(parsed->m_Controls);
    m_Cursors = std::move(parsed->m_Cursors);
    // The moved-from containers are emptied before the screen is deleted, so that deletion cannot
    // reach the moved elements.
    parsed->m_Controls.clear();
    parsed->m_Cursors.clear();
    delete parsed;
  }
  SetCursorState("hidden");
  FindElements();
  return S_OK;
}

void CHGameHud::FindElements() {
  auto find = [this](const std::string& name) { return FindElement(this, name); };
  for (int i = 0; i < 6; ++i) {
    // Six crosshair styles, "target1" to "target6", all hidden. The first one is the default until
    // ChangeTarget picks another.
    m_Crosshairs[i] = find(Fmt("target%d", i + 1));
    Show(m_Crosshairs[i], false);
  }
  m_Crosshair = m_Crosshairs[0];
  m_PlayerLife = find("player_life");
  m_PlayerEnergy = find("player_energy");
  m_Ready = find("ready");
  m_Ready2 = find("ready2");
  m_Complete = find("complete");
  m_Failed = find("failed");
  m_SmallMessage = dynamic_cast<CHTextBox*>(find("small_message"));
  // Parts "shp1" to "shp4" sit at indices 1 to 4, so an index equals the shield level ShowShields
  // shows; "shp0" takes index 0.
  for (int i = 1; i <= 4; ++i) m_ShieldParts[i] = find(Fmt("shp%d", i));
  m_ShieldParts[0] = find("shp0");
  for (int i = 0; i < 3; ++i) m_ShieldLevels[i] = find(Fmt("shield%d", i + 1));
  for (CHWindow* w : m_ShieldParts) Show(w, false);
  for (CHWindow* w : m_ShieldLevels) Show(w, false);
  for (int n = 0; n < kSlots; ++n) {
    // Slot names use k from 1 upward; for example, slot 2 gives "t3", "lb3_2" and "brd3".
    const int k = n + 1;
    TargetSlot& slot = m_Targets[n];
    slot.t = find(Fmt("t%d", k));
    slot.c = find(Fmt("c%d", k));
    slot.s = find(Fmt("s%d", k));
    slot.blu = find(Fmt("blu%d", k));
    slot.bru = find(Fmt("bru%d", k));
    slot.bld = find(Fmt("bld%d", k));
    slot.brd = find(Fmt("brd%d", k));
    slot.lb = find(Fmt("lb%d", k));
    slot.lb2 = find(Fmt("lb%d_2", k));
    slot.lb3 = find(Fmt("lb%d_3", k));
    slot.lb4 = find(Fmt("lb%d_4", k));
    m_Locks[n] = LockSlot{};
    for (CHWindow* w : {slot.t, slot.c, slot.s, slot.blu, slot.bru, slot.bld, slot.brd, slot.lb, slot.lb2, slot.lb3,
                        slot.lb4})
      Show(w, false);
    // The target ring spins constantly at -3.
    if (slot.t) {
      slot.t->m_Spinning = 1;
      slot.t->m_SpinSpeed = -3.0f;
    }
  }
  // Arrows have spinning enabled with zero speed, so their angle is only what EdgeArrow writes
  // into m_SpinAngle.
  auto arrow = [&](const std::string& name) {
    CHWindow* w = find(name);
    if (w) {
      w->m_Spinning = 1;
      w->m_SpinSpeed = 0.0f;
    }
    return w;
  };
  for (int i = 0; i < kDestroyerArrows; ++i) m_DestroyerArrows[i] = arrow(Fmt("d%d", i + 1));
  for (int i = 0; i < kBonusArrows; ++i) m_BonusArrows[i] = arrow(Fmt("bd%d", i + 1));
  for (int i = 0; i < kFighterArrows; ++i) m_FighterArrows[i] = arrow(Fmt("f%d", i + 1));
  for (int i = 0; i < 6; ++i) m_WeaponSelect[i] = find(Fmt("wselect%d", i + 1));
  m_Ammo[0] = find("wammo5");
  m_Ammo[1] = find("wammo6");
  for (int level = 1; level <= 4; ++level)
    for (int kind = 1; kind <= 6; ++kind) m_WeaponIcons[kind - 1][level - 1] = find(Fmt("w%d", kind * 10 + level));
  for (int digit = 0; digit < 10; ++digit)
    for (int counter = 0; counter < 4; ++counter)
      m_Digits[counter][digit] = find(Fmt("%ddig", counter) + std::to_string(digit));
  m_ScoreText = dynamic_cast<CHTextBox*>(find("score"));
}

void CHGameHud::SetVisible(bool visible) {
  m_Visible = visible ? 1 : 0;
  SetInputDisabled(!visible);
  if (visible) {
    if (g_CommandManager) g_CommandManager->Post("space_camera", "update_weapon_info", "", 0);
    // Showing the display again restarts the low-life siren if life is under 25.
    if (m_Life < 25.0f && !Playing(m_Siren)) PlayLooping(m_Siren);
  } else {
    StopSound(FetchSound("siren.wav"));
    StopSound(FetchSound("warning.wav"));
  }
}

void CHGameHud::SetBracketsVisible(bool visible, int slot) {
  // A slot index out of range is ignored.
  if (slot < 0 || slot >= kSlots) return;
  TargetSlot& s = m_Targets[slot];
  for (CHWindow* w : {s.blu, s.bru, s.bld, s.brd}) Show(w, visible);
}

HRESULT CHGameHud::Update(float dt) {
  // After rockets are sent, every lock is released, so locking starts over this frame.
  if (m_RocketsSent) {
    for (LockSlot& lock : m_Locks) lock = LockSlot{};
    m_RocketsSent = 0;
  }
  for (bool& b : m_FighterBlink) b = false;
  for (bool& b : m_DestroyerBlink) b = false;
  // The marker and arrow pools refill from zero with this frame's commands; HideUnused later hides
  // whatever stayed unused.
  m_SlotsUsed = m_FightersUsed = m_DestroyersUsed = m_BonusesUsed = 0;
  m_Candidates.clear();
  m_ArrowBlink += dt;
  // m_CentreX and m_CentreY come from the last target_pos command; the offsets turn frame
  // coordinates into screen coordinates.
  m_OffsetX = m_CentreX - kFrameCX;
  m_OffsetY = m_CentreY - kFrameCY;

  // The list of a mailbox only grows while it is walked: a command the
  // display posts to itself is handled later in the same walk.
  if (g_CommandManager) {
    if (const CHCommandList* mailbox = g_CommandManager->GetMailbox("game_interface"))
      for (const CHCommand& command : *mailbox) HandleCommand(command.command, command.argument);
  }

  LockOn(dt);
  HideUnused();
  // The reset comes after HideUnused, so the blink clock cycles through 0 to 0.5 seconds. Blinking
  // fighter arrows are shown for the first 0.25 seconds of each cycle.
  if (m_ArrowBlink > 0.5f) m_ArrowBlink = 0.0f;

  // Message timers run in real time. At game speed 0.5, a dt of 0.01 counts as 0.02; at speed 0
  // they stop. Big messages end after 3 seconds and small ones after 1 second.
  const float realDt = g_GameSpeed != 0.0f ? dt / g_GameSpeed : 0.0f;
  if (m_BigActive) {
    m_BigTimer += realDt;
    if (m_BigTimer > 3.0f) EndBigMessage();
  }
  if (m_SmallActive) {
    m_SmallTimer += realDt;
    if (m_SmallTimer >= 1.0f) {
      Show(m_SmallMessage, false);
      m_SmallActive = 0;
    }
  }
  CHScreen::Update(dt);
  return S_OK;
}

void CHGameHud::HandleCommand(const std::string& command, const std::string& argument) {
  std::vector<std::string> fields;
  if (command == "player_pos") {
    if (m_PlayerLife) {
      // Life of 100 gives a 112-pixel bar.
      m_PlayerLife->SetWidth(m_Life * 1.12f);
      m_PlayerLife->BuildQuad(m_PlayerLife->m_TexelU, m_PlayerLife->m_TexelV);
    }
    if (m_PlayerEnergy) {
      // Energy scales the same 112-pixel width, but with the width negated.
      m_PlayerEnergy->SetWidth(m_Energy * -112.0f);
      m_PlayerEnergy->BuildQuad(m_PlayerEnergy->m_TexelU, m_PlayerEnergy->m_TexelV);
    }
  } else if (command == "update_weapon_icons") {
    SplitString(argument, fields);
    std::vector<int> values;
    for (const std::string& f : fields) values.push_back(ToInt(f));
    // Padding to nine values lets ShowWeaponIcons read v[0] to v[8] directly; any fields beyond
    // nine are dropped.
    values.resize(9, 0);
    ShowWeaponIcons(values);
  } else if (command == "activate_weapon") {
    for (TargetSlot& slot : m_Targets) Show(slot.s, false);
  } else if (command == "shields") {
    SplitString(argument, fields);
    // Shields show unless the first field is exactly "off"; an empty argument shows them.
    ShowShields(Field(fields, 0) != "off");
  } else if (command == "energy") {
    m_Energy = ToFloat(argument);
  } else if (command == "f_i" || command == "d_i" || command == "b_i") {
    SplitString(argument, fields);
    // The kind index is 0 for fighters, 1 for destroyers and 2 for bonuses.
    EdgeArrow(command[0] == 'f' ? 0 : (command[0] == 'd' ? 1 : 2), fields);
  } else if (command == "small_message") {
    // Once the level is over, small messages are ignored.
    if (m_LevelOver) return;
    Show(m_SmallMessage, true);
    m_SmallTimer = 0.0f;
    m_SmallActive = 1;
    if (m_SmallMessage) m_SmallMessage->SetText(StringText(argument));
  } else if (command == "message") {
    const int k = ToInt(argument);
    // After the level is over, only message 2 (failed) is still shown.
    if (m_LevelOver && k != 2) return;
    ShowBigMessage(k);
  } else if (command == "rockets_send") {
    m_RocketsSent = 1;
  } else if (command == "enemy_hit") {
    EnemyHit(ToFloat(argument));
  } else if (command == "score") {
    m_Score = AddScore(m_Score, argument);
    // The last level-statistics entry receives the same points, with the same saturation.
    g_LevelStats[HLEVEL_STATS_COUNT - 1] = AddScore(g_LevelStats[HLEVEL_STATS_COUNT - 1], argument);
  } else if (command == "target_info") {
    // Candidate handles are collected here and consumed by LockOn after the mailbox is drained.
    m_Candidates.push_back(ToInt(argument));
  } else if (command == "change_target") {
    ChangeTarget(ToInt(argument));
  } else if (command == "target_fighter3") {
    SplitString(argument, fields);
    TargetMarker(fields);
  } else if (command == "target_pos") {
    TargetPos();
  }
  // "target_fighter", "target_fighter2" and the manager's commands change nothing here.
}

void CHGameHud::ShowWeaponIcons(const std::vector<int>& v) {
  // v[0] is the selected group (0 to 5). v[1] and v[2] show the ammo warnings when below 1. v[3]
  // to v[8] are the levels (1 to 4) of the six weapon kinds; a value out of range shows nothing.
  const int group = v[0];
  for (CHWindow* w : m_WeaponSelect) Show(w, false);
  if (group >= 0 && group < 6) Show(m_WeaponSelect[group], true);
  Show(m_Ammo[0], v[1] < 1);
  Show(m_Ammo[1], v[2] < 1);
  for (auto& kind : m_WeaponIcons)
    for (CHWindow* w : kind) Show(w, false);
  for (int k = 0; k < 6; ++k) {
    const int level = v[3 + k];
    if (level >= 1 && level <= 4) Show(m_WeaponIcons[k][level - 1], true);
  }
  ShowAmmoDigits();
}

void CHGameHud::ShowAmmoDigits() {
  for (auto& counter : m_Digits)
    for (CHWindow* w : counter) Show(w, false);
  for (int launcher = 0; launcher < 2; ++launcher) {
    // g_WeaponState[0] and [1] are the launcher counts. A count of 37 shows digit 3 on counter 0
    // and digit 7 on counter 1. A count of 100 or more shows only its units digit, and a count of
    // 0 or below shows no digits.
    const int count = g_WeaponState[launcher];
    if (count <= 0) continue;
    const int tens = count / 10, units = count % 10;
    if (tens < 10) Show(m_Digits[launcher * 2][tens], true);
    Show(m_Digits[launcher * 2 + 1][units], true);
  }
}

void CHGameHud::ShowShields(bool on) {
  for (CHWindow* w : m_ShieldParts) Show(w, false);
  for (CHWindow* w : m_ShieldLevels) Show(w, false);
  if (!on) return;
  Show(m_ShieldParts[0], true);
  // g_WeaponState[2] selects the shield level element. For levels 0 and 1, the part comes from
  // g_WeaponState[3 + s]; for example, s = 1 with g_WeaponState[4] = 3 shows "shield2" and "shp3".
  const int s = g_WeaponState[2];
  if (s >= 0 && s <= 2) Show(m_ShieldLevels[s], true);
  if (s >= 0 && s < 2) {
    const int level = g_WeaponState[3 + s];
    if (level >= 1 && level <= 4) Show(m_ShieldParts[level], true);
  }
}

void CHGameHud::ShowBigMessage(int k) {
  m_BigActive = 1;
  m_BigKind = k;
  m_BigTimer = 0.0f;
  CHWindow* shown = nullptr;
  // A kind outside 0 to 3 still starts the timer and plays the sound, but leaves the four messages
  // as they are.
  switch (k) {
    case 0: shown = m_Ready; break;
    case 1: shown = m_Complete; break;
    case 2: shown = m_Failed; break;
    case 3: shown = m_Ready2; break;
    default: break;
  }
  if (k >= 0 && k <= 3)
    for (CHWindow* w : {m_Ready, m_Ready2, m_Complete, m_Failed}) Show(w, w == shown);
  PlayOnce(m_BigMessageSound);
}

void CHGameHud::EnemyHit(float d) {
  if (!std::isfinite(d)) return;
  const bool wasLow = m_Life < 25.0f;
  // Positive damage is scaled by difficulty: 0.15 at difficulty 1, rising 0.05 per step. For
  // example, 40 at difficulty 3 takes 10 life. Negative values restore life unscaled.
  if (g_Settings.GodMode || d <= 0.0f)
    m_Life -= d;
  else
    m_Life -= d * (0.15f + 0.05f * static_cast<float>(g_Difficulty - 1));
  m_Life = std::fmin(100.0f, std::fmax(0.0f, m_Life));
  // Climbing back to 25 or above stops the smoke started below 25.
  if (wasLow && m_Life >= 25.0f && g_CommandManager) g_CommandManager->Post("space_camera", "stop_smoke", "", 1);
  if (m_Life < 25.0f) {
    if (!Playing(m_Siren)) PlayLooping(m_Siren);
    if (g_CommandManager) g_CommandManager->Post("space_camera", "start_smoke", "", 1);
  } else {
    StopSound(m_Siren);
  }
  // Death is reported only once per level. The failed message is posted to this display's own
  // mailbox, so it is handled later in the same walk.
  if (m_Life <= 0.0f && !m_LevelOver) {
    if (g_CommandManager) {
      g_CommandManager->Post("space_camera", "kest_dead", "", 1);
      g_CommandManager->Post("game_interface", "message", "2", 1);
    }
    m_LevelOver = 1;
  }
}

void CHGameHud::TargetPos() {
  Show(m_Crosshair, true);
  // The centre is halved in integers, so a width of 1025 gives 512.
  m_CentreX = static_cast<float>(g_Settings.ScreenWidth / 2);
  m_CentreY = static_cast<float>(g_Settings.ScreenHeight / 2);
  m_OffsetX = m_CentreX - kFrameCX;
  m_OffsetY = m_CentreY - kFrameCY;
  if (m_ScoreText && m_ScoreText->m_Visible) {
    char text[32];
    // The score is zero-padded to six digits; 1234 shows as "001234".
    std::snprintf(text, sizeof text, "%06.0f", static_cast<double>(m_Score));
    m_ScoreText->SetText(text);
  }
  Centre(m_Crosshair, m_CentreX, m_CentreY);
}

void CHGameHud::ChangeTarget(int k) {
  for (CHWindow* w : m_Crosshairs) Show(w, false);
  // An index outside 0 to 5 leaves every crosshair hidden, and m_Crosshair keeps its earlier
  // value.
  if (k < 0 || k > 5) return;
  m_Crosshair = m_Crosshairs[k];
  Show(m_Crosshair, true);
}

void CHGameHud::TargetMarker(const std::vector<std::string>& f) {
  // Each call takes the next free slot, even when the kind is unknown and the slot is only hidden.
  if (m_SlotsUsed >= kSlots) return;
  TargetSlot& slot = m_Targets[m_SlotsUsed++];
  // Fields 8 to 11 are the box corners, field 7 the kind, fields 5 and 6 the bar values, and
  // fields 0 and 1 the ring's own position.
  const float x1 = ToFloat(Field(f, 8)), y1 = ToFloat(Field(f, 9));
  const float x2 = ToFloat(Field(f, 10)), y2 = ToFloat(Field(f, 11));
  const float cx = x1 + (x2 - x1) * 0.5f, cy = y1 + (y2 - y1) * 0.5f;
  const float icx = static_cast<float>(Truncate(cx)), icy = static_cast<float>(Truncate(cy));
  const float X1 = static_cast<float>(Truncate(x1)), Y1 = static_cast<float>(Truncate(y1));
  const float X2 = static_cast<float>(Truncate(x2)), Y2 = static_cast<float>(Truncate(y2));
  const std::string& kind = Field(f, 7);
  const bool known = kind == "1" || kind == "-2" || kind == "-1";
  if (!known) {
    for (CHWindow* w : {slot.t, slot.c, slot.blu, slot.bru, slot.bld, slot.brd, slot.lb, slot.lb2, slot.lb3,
                        slot.lb4})
      Show(w, false);
    return;
  }
  const float hw = slot.blu ? slot.blu->m_HalfWidth : 0.0f;
  const float hh = slot.blu ? slot.blu->m_HalfHeight : 0.0f;
  auto place = [](CHWindow* w, float x, float y) {
    if (!w) return;
    w->SetPosition(x, y);
    w->m_Visible = 1;
  };
  // Brackets sit on the midpoints of the box sides, shifted by half of "blu"'s size. For example,
  // the box (100,50)-(200,150) puts the left bracket's centre at (100,100).
  place(slot.blu, X1 - hw, icy - hh);
  place(slot.bru, icx - hw, Y1 - hh);
  place(slot.bld, X2 - hw, icy - hh);
  place(slot.brd, icx - hw, Y2 - hh);
  auto fill = [](CHWindow* w, int value, float x, float y) {
    if (!w) return;
    w->SetWidth(FillWidth(value));
    w->SetPosition(x, y);
    w->m_Visible = 1;
  };
  // Kind -1 shows only the ring, kind -2 the crosshair with one bar, and kind 1 the ring, the
  // crosshair and up to two bars.
  if (kind == "-1") {
    Centre(slot.t, cx, cy);
    Show(slot.t, true);
    for (CHWindow* w : {slot.c, slot.lb, slot.lb3, slot.lb2, slot.lb4}) Show(w, false);
  } else if (kind == "-2") {
    Show(slot.t, false);
    Centre(slot.c, cx, cy);
    Show(slot.c, true);
    place(slot.lb, cx - 26 - 64, cy - 9 - 64);
    fill(slot.lb3, ToInt(Field(f, 5)), cx - 26 - 64, cy + 2 - 64);
    Show(slot.lb2, false);
    Show(slot.lb4, false);
  } else {
    Centre(slot.t, ToFloat(Field(f, 0)), ToFloat(Field(f, 1)));
    Show(slot.t, true);
    Centre(slot.c, cx, cy);
    Show(slot.c, true);
    place(slot.lb, cx - 90, cy - 73);
    fill(slot.lb3, ToInt(Field(f, 5)), cx - 90, cy - 62);
    const int second = ToInt(Field(f, 6));
    if (second > 0) {
      place(slot.lb2, cx - 98, cy - 63);
      fill(slot.lb4, second, cx - 98, cy - 52);
    } else {
      Show(slot.lb2, false);
      Show(slot.lb4, false);
    }
  }
}

void CHGameHud::EdgeArrow(int kind, const std::vector<std::string>& f) {
  // Arrows of each kind come from their own pool; calls beyond the pool size are ignored.
  int* used = kind == 0 ? &m_FightersUsed : (kind == 1 ? &m_DestroyersUsed : &m_BonusesUsed);
  const int limit = kind == 0 ? kFighterArrows : (kind == 1 ? kDestroyerArrows : kBonusArrows);
  if (*used >= limit) return;
  // Field 0 and field 1 give the screen point, field 2 says whether it is in front, and field 3
  // marks the arrow as blinking.
  const D3DXVECTOR2 p(static_cast<float>(Truncate(ToFloat(Field(f, 0)))),
                      static_cast<float>(Truncate(ToFloat(Field(f, 1)))));
  const D3DXVECTOR3 e = ScreenEdgePoint(p, ToInt(Field(f, 2)));
  D3DXVECTOR2 n(e.x - kFrameCX, e.y - kFrameCY);
  D3DXVec2Normalize(&n, &n);
  if (kind == 0) m_FighterBlink[*used] = ToInt(Field(f, 3)) != 0;
  if (kind == 1) m_DestroyerBlink[*used] = ToInt(Field(f, 3)) != 0;
  // The arrow's angle comes from -n.y, and its sign from the side of the frame. The result is
  // placed in screen space through the frame offsets.
  const float s = n.x > 0.0f ? 1.0f : -1.0f;
  CHWindow* w = kind == 0 ? m_FighterArrows[*used] : (kind == 1 ? m_DestroyerArrows[*used] : m_BonusArrows[*used]);
  if (w) {
    w->m_Visible = 1;
    w->m_SpinAngle = s * ClampedAcos(-n.y);
    w->SetPosition(e.x - w->m_HalfWidth + m_OffsetX, e.y - w->m_HalfHeight + m_OffsetY);
  }
  ++*used;
}

void CHGameHud::LockOn(float dt) {
  // All slots lock when g_WeaponState[12] is 2; otherwise only the first slot does.
  const int count = g_WeaponState[12] == 2 ? kSlots : 1;
  auto heldBefore = [this](int slot, int32_t handle) {
    for (int j = 0; j < slot; ++j)
      if (m_Locks[j].handle == handle) return true;
    return false;
  };
  // Returns the first candidate not already held by an earlier slot, or 0 if there is none. Slot 0
  // therefore always gets the first candidate.
  auto firstFree = [&](int slot) -> int32_t {
    for (int32_t handle : m_Candidates)
      if (!heldBefore(slot, handle)) return handle;
    return 0;
  };
  for (int i = 0; i < count; ++i) {
    LockSlot& lock = m_Locks[i];
    // A lock held for 0.5 seconds is final and is no longer reassigned.
    if (lock.lockTimer >= 0.5f) continue;
    if (lock.handle != 0) {
      if (!m_Candidates.empty()) {
        bool listed = false;
        for (int32_t handle : m_Candidates) listed = listed || handle == lock.handle;
        // A lock whose enemy is no longer a candidate moves to a free candidate. It keeps its old
        // handle when no candidate is free.
        if (!listed) {
          const int32_t next = firstFree(i);
          if (next != 0) {
            lock.handle = next;
            lock.lockTimer = lock.blinkTimer = 0.0f;
          }
        }
      } else {
        // With no candidates this frame, the lock is dropped and the rockets lose their target.
        lock.announced = 0;
        lock.handle = 0;
        if (g_CommandManager) g_CommandManager->Post("rockets", "clear_target", "", 0);
      }
    } else if (!m_Candidates.empty()) {
      const int32_t next = firstFree(i);
      if (next != 0) {
        lock.handle = next;
        lock.lockTimer = lock.blinkTimer = 0.0f;
      }
    }
  }

  for (int i = 0; i < count; ++i) {
    LockSlot& lock = m_Locks[i];
    CHWindow* mark = m_Targets[i].s;
    CHEnemy* enemy = lock.handle != 0 ? g_EnemyRegistry.Find(lock.handle) : nullptr;
    if (enemy && enemy->IsVisible()) {
      const D3DXVECTOR3 position = enemy->GetPosition();
      bool inFront = true;
      if (g_Graphics) {
        D3DXVECTOR3 v = position - *g_Graphics->GetCameraPosition();
        D3DXVec3Normalize(&v, &v);
        // The enemy counts as in front when its direction from the camera has a non-negative dot
        // product with the camera target.
        inFront = D3DXVec3Dot(&v, g_Graphics->GetCameraTarget()) >= 0.0f;
      }
      if (inFront) {
        D3DXVECTOR3 p(0.0f, 0.0f, 0.0f);
        if (g_Graphics) g_Graphics->ProjectToScreen(&p, &position);
        // During the first 0.5 seconds the mark toggles every 0.2 seconds, with a sound. After
        // that it stays shown, the target is posted every frame, and "target_locked" is announced
        // once.
        if (lock.lockTimer < 0.5f) {
          if (lock.blinkTimer >= 0.2f) {
            lock.blinkTimer = 0.0f;
            if (mark) mark->m_Visible = mark->m_Visible ? 0 : 1;
            PlayOnce(m_Done2);
          }
          Centre(mark, p.x, p.y);
        } else {
          Show(mark, true);
          Centre(mark, p.x, p.y);
          if (g_CommandManager) g_CommandManager->Post("rockets", "target", std::to_string(lock.handle), 1);
          if (!lock.announced) {
            lock.announced = 1;
            if (g_CommandManager) g_CommandManager->Post("game_interface", "small_message", "target_locked", 1);
            PlayOnce(m_Done);
          }
        }
      }
      // The timers also advance while the enemy is behind the camera.
      lock.lockTimer += dt;
      lock.blinkTimer += dt;
    } else {
      // An enemy that is gone or hidden clears the slot and its rocket target.
      if (lock.handle != 0 && g_CommandManager) g_CommandManager->Post("rockets", "clear_target", "", 0);
      lock = LockSlot{};
      Show(mark, false);
    }
  }
}

void CHGameHud::HideUnused() {
  // Slots from m_SlotsUsed onward got no marker this frame and are hidden.
  for (int n = m_SlotsUsed; n < kSlots; ++n) {
    TargetSlot& slot = m_Targets[n];
    Show(slot.c, false);
    Show(slot.t, false);
    SetBracketsVisible(false, n);
    for (CHWindow* w : {slot.lb, slot.lb2, slot.lb3, slot.lb4}) Show(w, false);
  }
  for (int i = 0; i < kFighterArrows; ++i) {
    if (i < m_FightersUsed) {
      if (m_FighterBlink[i]) Show(m_FighterArrows[i], m_ArrowBlink <= 0.25f);
    } else {
      Show(m_FighterArrows[i], false);
    }
  }
  for (int i = 0; i < kDestroyerArrows; ++i) {
    if (i < m_DestroyersUsed) {
      // Destroyer arrows marked to blink are shown here; used arrows without the mark keep what
      // EdgeArrow set.
      if (m_DestroyerBlink[i]) Show(m_DestroyerArrows[i], true);
    } else {
      Show(m_DestroyerArrows[i], false);
    }
  }
  for (int i = m_BonusesUsed; i < kBonusArrows; ++i) Show(m_BonusArrows[i], false);
}


void CHGameHud::EndBigMessage() {
  for (CHWindow* w : {m_Ready, m_Complete, m_Failed, m_Ready2}) Show(w, false);
  m_BigActive = 0;
  // Kind 2 (failed) ends the game. Kind 1 (complete) advances the level, shows the results and
  // carries the score. A save is written only while the index stays below 20; for example,
  // finishing level index 4 saves with 6.
  if (m_BigKind == 2) {
    if (g_CommandManager) g_CommandManager->Post("change_game_mode", "end_game", "", 0);
    RaiseLevelsReached(g_LevelIndex);
  } else if (m_BigKind == 1) {
    g_LevelIndex += 1;
    if (g_LevelIndex < 20) RaiseLevelsReached(g_LevelIndex);
    if (g_CommandManager) {
      g_CommandManager->Post("change_interface", "results", "0,0", 0);
      g_CommandManager->Post("mission", "no_update", "", 1);
    }
    g_CarriedScore = m_Score;
    if (g_LevelIndex < 20) WriteSaveFile(g_LevelIndex + 1, g_WeaponState);
  }
}
