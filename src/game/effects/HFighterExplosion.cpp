/*
 * Runs one pooled fighter-size explosion from load to finish. Init loads every definition, sound
 * and part once and keeps them. AttachTo or PlaceAt places an idle explosion and scatters its
 * streaks and debris. Start then starts or stops the run, and Update advances it each frame until
 * the run time has passed, the light is let go and the fire has faded, when it stops itself.
 * Update moves the pieces, grazes the ship with any piece that comes near it, and feeds the shared
 * screen glare and blur.
 */
#include "game/effects/HFighterExplosion.h"

#include <algorithm>
#include <cstdio>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/render/HPostEffects.h"
#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HEnemy.h"
#include "platform/HRandom.h"

namespace {

// Starting value for the streak offsets until Scatter randomises them.
const D3DXVECTOR3 kZero(0.0f, 0.0f, 0.0f);

// Both helpers do nothing when given null, so a part missing from a definition never stops a run.
void MoveTo(CHGameObject* object, const D3DXVECTOR3& p) {
  if (object) object->SetPosition(p);
}

// Resets the fade to full (255) and starts it moving at `rate`. Callers pass negative rates, so
// the alpha falls from there.
void StartFade(CHTextureMove* fade, float rate) {
  if (!fade) return;
  fade->SetFadeValue(255.0f);
  fade->StartFade(true, rate);
}

}  // namespace

CHFighterExplosion::CHFighterExplosion(int style, bool silent, bool debris, CHDefinitionCache* definitions)
    : CHExplosion("fighterexplosion", style, 3.0f, definitions),
      m_Silent(silent),
      m_Debris(debris && g_Settings.Gibs) {
  // Directions and spin axes start as +z and streak offsets as zero, so Update has defined values
  // before the first Scatter.
  for (int i = 0; i < kPieces; ++i) {
    m_PieceDirection[i] = m_SpinAxis[i] = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    for (auto& set : m_StreakRandom) set[i] = kZero;
  }
}

CHFighterExplosion::~CHFighterExplosion() { Unload(); }

void CHFighterExplosion::Unload() {
  UnloadFlashAndFire();
  for (int i = 0; i < kPieces; ++i) {
    delete m_Pieces[i];
    delete m_Smoke[i];
    delete m_Sparks[i];
    m_Pieces[i] = m_Smoke[i] = m_Sparks[i] = nullptr;
    m_PieceFades[i] = nullptr;
    m_SmokeTrail[i] = m_SmokePuffs[i] = m_SparkEmitters[i] = nullptr;
    for (int s = 0; s < 3; ++s) {
      delete m_Streaks[s][i];
      m_Streaks[s][i] = nullptr;
      m_StreakParts[s][i] = nullptr;
      m_StreakFades[s][i] = nullptr;
    }
  }
  for (CHSoundBuffer*& metal : m_Metal) metal = nullptr;
}

HRESULT CHFighterExplosion::Init() {
  // The light is let go and everything unloaded first, so a second Init replaces the first load
  // instead of adding to it.
  m_Light.Release();
  Unload();
  HRESULT hr = S_OK;
  char name[32];
  // The bonus style (-1) loads no fire, and every later use of m_Fire is guarded by the same style
  // test.
  if (m_Style != -1 && FAILED(hr = LoadFire("fire6.adf"))) return hr;
  if (m_Debris) {
    for (int i = 0; i < kPieces; ++i) {
      // The first and third streak files are each picked at random from two numbered variants. The
      // second streak always uses the same file.
      std::snprintf(name, sizeof name, "light%d.adf", HRand() % 2 + 1);
      const std::string first = name;
      std::snprintf(name, sizeof name, "light%d_2.adf", HRand() % 2 + 1);
      const std::string files[3] = {first, "light3.adf", name};
      for (int s = 0; s < 3; ++s) {
        if (FAILED(hr = LoadDefinition(files[s], &m_Streaks[s][i]))) return hr;
        CHGameObject* streak = m_Streaks[s][i];
        m_StreakParts[s][i] = dynamic_cast<CHAutoSprite*>(streak->GetPart("autosprite0"));
        m_StreakFades[s][i] = FindMovingTexture(streak, "autosprite0", files[s]);
        // A streak without its autosprite0 part or its moving texture fails the load. What was
        // already loaded stays owned and is deleted by the next Unload.
        if (!m_StreakParts[s][i] || !m_StreakFades[s][i]) return E_FAIL;
      }
    }
  }
  // Tested in this order: bonus style first, then style 9, then debris. So a style-9 explosion
  // uses its own file whether or not it has debris.
  const char* mainFile = m_Style == -1 ? "exp2_bonus.adf" : m_Style == 9 ? "exp2_2.adf" : m_Debris ? "exp2.adf" : "exp2222.adf";
  if (FAILED(hr = LoadDefinition(mainFile, &m_Main))) return hr;
  if (m_Debris) {
    static const char* const kMetal[3] = {"metal1.wav", "metal2.wav", "metal3.wav"};
    for (int k = 0; k < 3; ++k) m_Metal[k] = g_Audio ? g_Audio->GetSound(kMetal[k], 1, 0) : nullptr;
    for (int i = 0; i < kPieces; ++i) {
      std::string pieceFile = "stone_fire.adf", pieceFade = "stone";
      if (m_Style != 9) {
        std::snprintf(name, sizeof name, "gib%d.adf", HRand() % 6 + 1);
        pieceFile = name;
        pieceFade = "fighter";
      }
      if (FAILED(hr = LoadDefinition(pieceFile, &m_Pieces[i]))) return hr;
      m_Pieces[i]->SetVisible(false);
      // Style 9 gives scales 0.1 to about 0.57 (0.1 + 0..14/30). Style 0 gives 0.5 to 1.4, and
      // other styles give 0.5 to 1.9.
      const float scale = m_Style == 9 ? 0.1f + static_cast<float>(HRand() % 15) / 30.0f
                                       : 0.5f + 0.1f * static_cast<float>(HRand() % (m_Style == 0 ? 10 : 15));
      m_Pieces[i]->SetScale(scale);
      m_PieceFades[i] = FindMovingTexture(m_Pieces[i], pieceFade, pieceFile);
      // ScatterPieces and Update take the first part of each piece as its spinning body, so a
      // piece with no parts fails the load.
      if (m_Pieces[i]->GetParts().empty()) return E_FAIL;

      if (FAILED(hr = LoadDefinition("iskry.adf", &m_Sparks[i]))) return hr;
      m_Sparks[i]->SetVisible(false);
      m_SparkEmitters[i] = FindEmitter(m_Sparks[i], "particles", "iskry.adf");
      if (FAILED(hr = LoadDefinition("exp_smoke2.adf", &m_Smoke[i]))) return hr;
      m_Smoke[i]->SetVisible(false);
      m_SmokeTrail[i] = FindEmitter(m_Smoke[i], "particles0", "exp_smoke2.adf");
      m_SmokePuffs[i] = FindEmitter(m_Smoke[i], "particles1", "exp_smoke2.adf");
      // A freshly loaded emitter starts with its definition's count; the
      // pieces' emitters wait for a run.
      for (CHParticleSystem* emitter : {m_SparkEmitters[i], m_SmokeTrail[i], m_SmokePuffs[i]}) {
        if (!emitter) continue;
        emitter->Reset();
        emitter->SetEmitLimit(0);
      }
    }
  }
  return FinishLoad(mainFile);
}

// A null enemy is ignored, and the explosion stays unplaced.
void CHFighterExplosion::AttachTo(const CHEnemy* enemy) {
  if (!enemy) return;
  Scatter(enemy->GetPosition(), enemy);
}

// The direction is unused: a point explosion takes no fire orientation.
void CHFighterExplosion::PlaceAt(float x, float y, float z, const D3DXVECTOR3* /*direction*/) {
  Scatter(D3DXVECTOR3(x, y, z), nullptr);
}

void CHFighterExplosion::SetStreak(CHAutoSprite* streak, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  if (streak) streak->SetPoints(&a, &b);
}

void CHFighterExplosion::Scatter(const D3DXVECTOR3& position, const CHEnemy* enemy) {
  // Only an idle, fully loaded explosion can be placed. A call during a run is dropped without
  // moving anything.
  if (m_Active || !m_Loaded) return;
  m_Position = position;
  MoveTo(m_Main, position);
  if (enemy) {
    MoveTo(m_Fire, position);
    // The fire faces along the enemy's own z axis: a fighter keeps its turn
    // in its parts, not in its world matrix.
    m_FireOrientation = enemy->FacingZ();
  }
  // Without debris only the main object (and, for an enemy, the fire) is placed.
  if (!m_Debris) return;
  for (int i = 0; i < kPieces; ++i) {
    for (auto& set : m_StreakRandom) set[i] = D3DXVECTOR3(RandomUnit(), RandomUnit(), RandomUnit());
    // Streak sets 0 and 1 start fading here, set 1 at a random rate from -255 to -354. Set 2 is
    // only drawn and stretched by Update.
    if (m_StreakFades[0][i]) StartFade(m_StreakFades[0][i], -155.0f);
    SetStreak(m_StreakParts[0][i], position, position + 10.0f * m_StreakRandom[0][i]);
    if (m_StreakFades[1][i]) StartFade(m_StreakFades[1][i], -(255.0f + static_cast<float>(HRand() % 100)));
    SetStreak(m_StreakParts[1][i], position, position + 100.0f * m_StreakRandom[1][i]);
  }
  // The bonus style gets streaks but no tumbling pieces. Update skips its pieces too.
  if (m_Style != -1) ScatterPieces(enemy != nullptr);
}

void CHFighterExplosion::ScatterPieces(bool attached) {
  for (int i = 0; i < kPieces; ++i) {
    m_Grazed[i] = 0;
    m_SpinRate[i] = 0.7f + 0.1f * static_cast<float>(HRand() % 10);
    // The spin axis is random, and the piece also starts at a random turn of 0 to 3.13 radians
    // about it.
    m_SpinAxis[i] = SafeNormalize(D3DXVECTOR3(RandomCoarse(), RandomCoarse(), RandomCoarse()));
    StartFade(m_PieceFades[i], -51.0f);
    D3DXVECTOR3 direction(RandomCoarse(), RandomCoarse(), RandomCoarse());
    CHSceneObject* body = m_Pieces[i]->GetParts().front().second;
    D3DXMATRIX spin;
    D3DXMatrixRotationAxis(&spin, &m_SpinAxis[i], static_cast<float>(HRand() % 314) * 0.01f);
    body->SetLocalMatrix(&spin);
    const float k = static_cast<float>(HRand() % 5 + 5);
    D3DXVECTOR3 start;
    // For an enemy the start offset uses the raw random vector, so it can reach several times k.
    // For a point the vector is normalised first, so the offset is exactly k. Example with
    // direction (2,0,0) and k 5: an enemy piece starts 10 units out, a point piece 5.
    if (attached) {
      start = m_Position + k * direction;
      direction = SafeNormalize(direction);
    } else {
      direction = SafeNormalize(direction);
      start = m_Position + k * direction;
    }
    m_PieceDirection[i] = direction;
    m_Pieces[i]->SetPosition(start);
    m_Pieces[i]->SetVisible(true);
    // The speed is 20 to 24.9. Update takes 5 per explosion-second off it, so a speed of 22
    // reverses after 4.4 s.
    m_Speed[i] = 20.0f + 0.1f * static_cast<float>(HRand() % 50);
    m_Smoke[i]->SetPosition(m_Position);
    m_Smoke[i]->SetVisible(true);
    // The trail emitter's third argument here is 1, 11, 21, 31 or 41. The puff emitter gets 0.
    RestartEmitter(m_SmokeTrail[i], -0.2f * direction, 1 + 10 * (HRand() % 5));
    RestartEmitter(m_SmokePuffs[i], -direction, 0);
  }
}

void CHFighterExplosion::Start(bool start, bool sound) {
  // Begin decides whether anything runs. When it returns false, including a stop, nothing below is
  // touched.
  if (!Begin(start, 3.0f)) return;
  m_FlashPending = true;
  m_GrazingClosed = false;
  if (m_Style != -1) ShowFire(0.02f, -455.0f);
  // The bonus style shows no flash sequence, only its glare sprite.
  if (m_Style == -1) {
    if (CHSceneObject* flash = m_Main->GetPart("sprite0")) flash->SetVisibleRecursive(false);
  }
  // ShowFlash gets 64 with debris and 32 without.
  ShowFlash(m_Debris ? 64.0f : 32.0f, 6.0f);
  if (m_Style != -1) AddBlast(64.0f);
  // A sound event is added only when the explosion is not silent, the caller asks for sound and a
  // command manager exists.
  if (!m_Silent && sound && g_CommandManager)
    g_CommandManager->AddSoundEvent(m_Style == -1 ? "bonus_exp" : "fighter_exp", m_Position, 1);
}

void CHFighterExplosion::Graze(int i) {
  const D3DXVECTOR3 p = m_Pieces[i]->GetPosition();
  // Clang: the first metal sound that is free, else one of them again.
  CHSoundBuffer* clang = nullptr;
  for (CHSoundBuffer* metal : m_Metal)
    if (metal && !metal->IsPlaying()) {
      clang = metal;
      break;
    }
  // When every clang sound is playing, a random one restarts. That slot can be null, hence the
  // test below.
  if (!clang) clang = m_Metal[HRand() % 3];
  if (clang) {
    const D3DXVECTOR3 still(0.0f, 0.0f, 0.0f);
    if (g_Audio) g_Audio->SetSoundPosition(clang, &p, &still);
    clang->Rewind();
    clang->Play(0, 0);
  }
  // A grazing piece is sent tumbling about a new random axis at a new rate of 0.7 to 1.6.
  m_SpinRate[i] = 0.7f + 0.1f * static_cast<float>(HRand() % 10);
  m_SpinAxis[i] = SafeNormalize(D3DXVECTOR3(RandomCoarse(), RandomCoarse(), RandomCoarse()));
  m_Sparks[i]->SetPosition(0.6f * p);
  m_Sparks[i]->SetVisible(true);
  RestartEmitter(m_SparkEmitters[i], 4.0f * m_PieceDirection[i], 20 * (HRand() % 3 + 1));
  const D3DXVECTOR3 d = SafeNormalize(CameraPosition() - p);
  const D3DXVECTOR3 q = p + 10.0f * d;
  AddHazard(2.0f * p - 5.0f * q, q);
  // Marks the piece so it grazes at most once per run. ScatterPieces clears the mark.
  m_Grazed[i] = 1;
}

void CHFighterExplosion::FeedScreenFlash() {
  const D3DXVECTOR3 toCamera = CameraPosition() - m_Position;
  const D3DXVECTOR3 v = SafeNormalize(toCamera);
  // Without graphics the default view is never used, because the test below returns first.
  const D3DXVECTOR3 view = g_Graphics ? *g_Graphics->GetViewDirection() : D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  const bool faded = m_Style == -1 || !m_FireFade || m_FireFade->m_Alpha == 0.0f;
  // The product is negative when the view direction points the same way as the vector toward the
  // camera, i.e. the explosion is behind the viewer. In that case, or when the fire has faded, the
  // blur is switched off and feeding stops for this run.
  if (D3DXVec3Dot(&view, &v) * -1.0f < 0.0f || faded || !g_Graphics) {
    g_ExplosionBlur.z = 0.0f;
    m_FlashPending = false;
    return;
  }
  D3DXVECTOR3 screen;
  g_Graphics->ProjectToScreen(&screen, &m_Position);
  const float distance = D3DXVec3Length(&toCamera);
  // The glare gets the distance beyond 20 units: 50 units away passes 30, and anything within 20
  // passes 0.
  AccumulateGlare(screen.x, screen.y, std::max(distance, 20.0f) - 20.0f);
  // A screen size is clamped to at least 1, so the division below never divides by zero.
  const float w = static_cast<float>(std::max(g_Settings.ScreenWidth, 1));
  const float h = static_cast<float>(std::max(g_Settings.ScreenHeight, 1));
  g_ExplosionBlur.x = screen.x / w;
  g_ExplosionBlur.y = screen.y / h;
  const bool inside = g_ExplosionBlur.x >= 0.0f && g_ExplosionBlur.x <= 1.0f && g_ExplosionBlur.y >= 0.0f &&
                      g_ExplosionBlur.y <= 1.0f;
  // The blur strength follows the fire's alpha, e.g. 128 gives about 0.5, and is zero once the
  // explosion's centre leaves the screen.
  g_ExplosionBlur.z = inside ? std::min(1.0f, m_FireFade->m_Alpha / 255.0f) : 0.0f;
}

HRESULT CHFighterExplosion::Update(float dt) {
  // Explosions run one and a half times as fast as the game.
  const float e = 1.5f * dt;
  // An idle explosion updates nothing, not even its streaks or pieces.
  if (!m_Active) return S_OK;

  if (m_Debris) {
    const float t = m_Time;
    for (int i = 0; i < kPieces; ++i) {
      // The head runs out at 10 units per explosion-second from 5, and the tail follows 10 behind
      // once it exists. At t=1 the streak spans 5 to 15 times its random offset. Set 2 below does
      // the same at 55 per second.
      const float a = 10.0f * t + 5.0f, a0 = a > 10.0f ? a - 10.0f : 0.0f;
      SetStreak(m_StreakParts[0][i], m_Position + a0 * m_StreakRandom[0][i], m_Position + a * m_StreakRandom[0][i]);
      m_Streaks[0][i]->Update(e);
      m_Streaks[1][i]->Update(e);
      const float b = 55.0f * t + 5.0f, b0 = b > 10.0f ? b - 10.0f : 0.0f;
      SetStreak(m_StreakParts[2][i], m_Position + b0 * m_StreakRandom[2][i], m_Position + b * m_StreakRandom[2][i]);
      // Set 2 stops animating after 2 s of explosion time, while its points keep moving.
      if (t < 2.0f) m_Streaks[2][i]->Update(e);
    }
  }

  if (m_Style != -1 && m_Debris) {
    for (int i = 0; i < kPieces; ++i) {
      CHSceneObject* body = m_Pieces[i]->GetParts().front().second;
      D3DXMATRIX spin, local;
      D3DXMatrixRotationAxis(&spin, &m_SpinAxis[i], e * m_SpinRate[i]);
      D3DXMatrixMultiply(&local, &body->m_LocalMatrix, &spin);
      body->SetLocalMatrix(&local);
      // No lower bound: pieces slow down, stop and drift back.
      m_Speed[i] -= 5.0f * e;
      m_Pieces[i]->SetPosition(m_Pieces[i]->GetPosition() + m_PieceDirection[i] * m_Speed[i] * e);
      m_Smoke[i]->SetPosition(m_Pieces[i]->GetPosition());
    }
    // Only styles 0 and 4 make pieces graze the ship.
    const bool clangs = m_Style == 0 || m_Style == 4;
    for (int i = 0; i < kPieces; ++i) {
      m_Pieces[i]->Update(e);
      m_Smoke[i]->Update(e);
      const D3DXVECTOR3& p = m_Pieces[i]->GetPosition();
      // A piece grazes when it comes within 3 units of the origin (squared length at most 9), once
      // per piece, until grazing closes.
      if (clangs && !m_GrazingClosed && !m_Grazed[i] && D3DXVec3LengthSq(&p) <= 9.0f) Graze(i);
      m_Sparks[i]->Update(e);
    }
  }

  m_Time += e;
  // After the run time no more grazes start, even though pieces keep flying until the explosion
  // stops.
  if (m_Debris && m_Time > kRunTime && m_Style != -1) m_GrazingClosed = true;
  // The bonus style counts as faded at once. For other styles the fire must reach zero alpha.
  const bool faded = m_Style == -1 || m_FireFade->m_Alpha == 0.0f;
  if (m_FlashPending && m_Debris) FeedScreenFlash();

  // The run ends only when all three hold: the time is up, the light is let go and the fire has
  // faded. Start(false, …) then stops it.
  if (m_Time > kRunTime && !m_Light.Held() && faded) {
    Start(false, true);
    return S_OK;
  }

  if (m_Style != -1) MoveTo(m_Fire, m_Position);
  MoveTo(m_Main, m_Position);

  m_Growth += e;
  if (m_Style != -1) Grow(m_Fire, m_Growth, e, m_Position, &m_FireOrientation);
  // The glare sprite shrinks by 284 per explosion-second, twice as fast for the bonus style.
  ShrinkFlashSprite(e * 284.0f * (m_Style == -1 ? 2.0f : 1.0f));
  EndFlash();
  if (m_Style != -1) m_Fire->Update(e);
  UpdateFlash(e);
  return S_OK;
}
