#include "game/enemies/HFighter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HBezierPath.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTail.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

const D3DXVECTOR3 CHFighter::kAimPoint(0.0f, 0.0f, -3.0f);

namespace {

float RandomFraction() { return static_cast<float>(HRand()) / 32767.0f; }

// The ship file, line by line: the value after the first colon of each line.
// A missing line or a value that is no number gives the default and marks the
// file as faulty, so that one log line names it.
class CHInfoReader {
 public:
  CHInfoReader(const char* data, unsigned size) : m_Lines(data, size) {}

  bool Next(std::string* value) {
    std::string line;
    if (!m_Lines.NextLine(line)) {
      m_Short = true;
      return false;
    }
    CHTokenizer tokens(line, ":", true);
    std::string label;
    tokens.NextToken(label);
    value->clear();
    tokens.NextToken(*value);
    return true;
  }
  float Float(float fallback) {
    std::string value;
    if (!Next(&value)) return fallback;
    return Number(value, fallback);
  }
  int Int(int fallback) {
    std::string value;
    if (!Next(&value)) return fallback;
    const float n = Number(value, static_cast<float>(fallback));
    return n < -1.0e6f ? -1000000 : n > 1.0e6f ? 1000000 : static_cast<int>(n);
  }
  std::string Text() {
    std::string value;
    Next(&value);
    return value;
  }
  D3DXVECTOR3 Vector() {
    std::string value;
    if (!Next(&value)) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    CHTokenizer parts(value, " ", false);
    float c[3] = {0.0f, 0.0f, 0.0f};
    std::string part;
    for (float& v : c) {
      if (!parts.NextToken(part)) {
        m_Bad = true;
        break;
      }
      v = Number(part, 0.0f);
    }
    return D3DXVECTOR3(c[0], c[1], c[2]);
  }
  bool IsShort() const { return m_Short; }
  bool IsBad() const { return m_Bad; }

 private:
  float Number(const std::string& text, float fallback) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(value)) {
      m_Bad = true;
      return fallback;
    }
    return value;
  }

  CHLineReader m_Lines;
  bool m_Short = false;
  bool m_Bad = false;
};

}  // namespace

std::string CHFighter::InfoFileName(int typeIndex) {
  return "Halvo\\Info\\fighter" + std::to_string(typeIndex + 1) + ".txt";
}

CHFighter::CHFighter(int typeIndex) : CHEnemy("fighter", HENEMY_FIGHTER), m_TypeIndex(typeIndex) {
  D3DXMatrixIdentity(&m_Rotation);
  m_Armed = 1;
}

CHFighter::~CHFighter() {
  // Trails, batteries, shield and smoke go with their owners; the engine
  // sound is the store's and goes back to it, whatever the type.
  ReleaseEngineSound();
}

void CHFighter::ReadInfo() {
  CHFile file(InfoFileName(m_TypeIndex), false);
  if (FAILED(file.Load())) {
    HLog("fighter: no ship file \"%s\"; type %d flies with the defaults\n", InfoFileName(m_TypeIndex).c_str(),
         m_TypeIndex);
    return;
  }
  CHInfoReader info(reinterpret_cast<const char*>(file.Data()), file.Size());
  m_ScaleFactor = info.Float(1.0f);
  m_MaxLife = info.Float(1.0f);
  m_MaxShield = info.Float(0.0f);
  const float regen = info.Float(0.0f);
  // On the novice level shields never come back.
  m_ShieldRegen = g_Difficulty == 1 ? 0.0f : regen;
  m_InfoSpeed = info.Float(m_InfoSpeed);

  int mounts = info.Int(0);
  if (mounts > kMaxMounts) {
    HLog("fighter: \"%s\" gives %d weapon mounts; the first %d are used\n", InfoFileName(m_TypeIndex).c_str(), mounts,
         kMaxMounts);
  }
  for (int i = 0; i < mounts && !info.IsShort(); ++i) {
    CHWeaponMount mount;
    const std::string word = info.Text();
    const int batteryType = info.Int(0);
    mount.fireInterval = info.Float(1.0f);
    mount.position = info.Vector() * m_ScaleFactor;
    if (info.IsShort()) break;
    mount.kind = CHWeaponMount::KindOfWord(word);
    if (mount.kind == HMOUNT_NONE)
      HLog("fighter: \"%s\" names an unknown weapon \"%s\"; that mount never fires\n",
           InfoFileName(m_TypeIndex).c_str(), word.c_str());
    if (i >= kMaxMounts) continue;
    mount.CreateBatteries(batteryType);
    m_Mounts.push_back(std::move(mount));
  }

  int engines = info.IsShort() ? 0 : info.Int(0);
  if (engines > kMaxEngines) {
    HLog("fighter: \"%s\" gives %d engines; the first %d are used\n", InfoFileName(m_TypeIndex).c_str(), engines,
         kMaxEngines);
  }
  for (int i = 0; i < engines && !info.IsShort(); ++i) {
    CHEngineMount engine;
    engine.position = info.Vector();
    engine.flameDefinition = info.Text();
    engine.trailTexture = info.Text();
    engine.trailWidth = info.Float(0.0f) * m_ScaleFactor;
    engine.trailPoints = info.Float(0.0f);
    engine.trailInterval = info.Float(0.1f);
    engine.flameScale = info.Vector();
    if (info.IsShort()) break;
    if (i >= kMaxEngines) continue;
    m_Engines.push_back(std::move(engine));
  }
  if (info.IsShort() || info.IsBad())
    HLog("fighter: \"%s\" is %s; the missing values take their defaults\n", InfoFileName(m_TypeIndex).c_str(),
         info.IsShort() ? "short" : "not all numbers");
}

HRESULT CHFighter::Load() {
  m_KnockBack = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_KnockTimer = 0.0f;
  m_LightningMark = 0;
  m_Destroyed = 0;
  // Three random signs: the third draw becomes the first sign.
  float draws[3];
  for (float& d : draws) d = 2.0f * RandomFraction() - 1.0f;
  for (int i = 0; i < 3; ++i) m_TumbleSigns[i] = draws[2 - i] <= 0.0f ? -1.0f : 1.0f;
  m_ContactTimer = m_BlastTimer = m_DyingTime = m_SoundTimer = 0.0f;
  m_SpinMode = HRand() % 5 == 0 ? 1 : 0;
  m_ModelName = "fighter" + std::to_string(m_TypeIndex + 1);

  ReadInfo();
  m_Speed = m_InfoSpeed;

  CHLoader loader;
  CHGameObject* model = nullptr;
  HRESULT hr = loader.LoadDefinition(m_ModelName + ".adf", &model, true);
  if (FAILED(hr) || !model) {
    delete model;
    return HREPORT("HFighter", FAILED(hr) ? hr : E_FAIL);
  }
  for (const auto& part : model->GetParts()) {
    if (g_Settings.NoVE && part.second->GetTextureAnimation()) continue;
    AdoptPartClone(*model, part.first, part.first);
  }
  delete model;
  UpdateBounds();

  m_Scale = D3DXVECTOR3(m_ScaleFactor, m_ScaleFactor, m_ScaleFactor);
  m_Dirty = true;
  UpdateMatrix();
  m_Hull = GetPart("fighter");
  if (!m_Hull) HLog("fighter: \"%s.adf\" has no part \"fighter\"\n", m_ModelName.c_str());

  CHGameObject* shield = nullptr;
  hr = loader.LoadDefinition(m_ModelName + "_sh.adf", &shield, true);
  if (FAILED(hr) || !shield) {
    delete shield;
    return HREPORT("HFighter", FAILED(hr) ? hr : E_FAIL);
  }
  m_ShieldObject.reset(shield);
  if (m_MaxShield > 0.0f) {
    m_ShieldObject->m_Scale = m_Scale;
    m_ShieldObject->m_Dirty = true;
    m_ShieldObject->UpdateMatrix();
    CHSceneObject* bubble = m_ShieldObject->GetPart("fighter");
    m_ShieldFade = bubble ? dynamic_cast<CHTextureMove*>(bubble->GetTextureAnimation()) : nullptr;
    if (m_ShieldFade) {
      m_ShieldFade->SetFadeValue(0.0f);
      m_ShieldFade->SetFadeMax(255.0f);
    } else {
      HLog("fighter: \"%s_sh.adf\" has no fading part \"fighter\"\n", m_ModelName.c_str());
    }
  }
  m_ShieldObject->SetVisible(false);

  if (g_Settings.Smoke) {
    CHGameObject* smoke = nullptr;
    hr = loader.LoadDefinition("met_particles.adf", &smoke, true);
    if (FAILED(hr) || !smoke) {
      delete smoke;
      return HREPORT("HFighter", FAILED(hr) ? hr : E_FAIL);
    }
    m_SmokeObject.reset(smoke);
    m_SmokeObject->Init();
    m_SmokeObject->SetVisible(false);
  }

  for (size_t i = 0; i < m_Engines.size(); ++i) {
    CHEngineMount& engine = m_Engines[i];
    engine.flame = nullptr;
    if (!engine.flameDefinition.empty()) {
      const std::string name = "burn" + std::to_string(i);
      hr = AddPartFromDefinition(engine.flameDefinition, "burn", name);
      if (FAILED(hr)) return HREPORT("HFighter", hr);
      engine.flame = GetPart(name);
    }
    engine.trail = std::make_unique<CHTail>(engine.trailPoints, engine.trailInterval, engine.trailWidth, 10);
    engine.trail->Reset();
    if (engine.trail->m_TextureNames.empty()) {
      engine.trail->m_TextureNames.push_back(engine.trailTexture);
      engine.trail->m_TextureSlots.push_back(CHTextureSlot{HTextureHandle{}, engine.trailTexture});
    } else {
      engine.trail->m_TextureNames[0] = engine.trailTexture;
      if (!engine.trail->m_TextureSlots.empty())
        engine.trail->m_TextureSlots[0] = CHTextureSlot{HTextureHandle{}, engine.trailTexture};
    }
    engine.trail->m_EffectName = "transparent_nocull.fx";
    engine.trail->m_Type = 1;
  }
  return hr;
}

void CHFighter::SetEngineSound(float life, float shield, float /*ignored*/) {
  if (life > 0.0f) {
    m_Life = m_MaxLife;
    m_Shield = m_MaxShield;
  } else {
    m_Life = life;
    m_Shield = shield;
  }
  auto found = m_Sounds.find("engine");
  if (m_Life > 0.0f) {
    CHSoundBuffer* sound = found != m_Sounds.end() ? found->second : nullptr;
    if (!sound && g_Audio) {
      sound = g_Audio->GetSound("small_engine.wav", 1, 1);
      if (sound) m_Sounds["engine"] = sound;
    }
    if (sound) {
      const D3DXVECTOR3 velocity = m_FlightDir * m_Speed;
      g_Audio->SetSoundPosition(sound, &m_Position, &velocity);
      sound->Play(0, DSBPLAY_LOOPING);
    }
  } else if (found != m_Sounds.end() && found->second) {
    found->second->Stop();
  }
}

void CHFighter::ReleaseEngineSound() {
  auto found = m_Sounds.find("engine");
  if (found == m_Sounds.end()) return;
  if (CHSoundBuffer* sound = found->second) {
    sound->Stop();
    sound->m_InUse = false;
  }
  // The buffer may now serve another enemy: this fighter never touches it again.
  m_Sounds.erase(found);
}

void CHFighter::Release(CHBezierPath* path, float speed, float arrivalLife) {
  D3DXVECTOR3 start = m_Position, heading = m_FlightDir;
  if (path) path->Evaluate(0.0f, &start, &heading);
  m_Position = start;
  m_Dirty = true;
  UpdateMatrix();
  SetVisible(true);
  m_Speed = speed;
  SetEngineSound(arrivalLife, 0.0f, 0.0f);
  m_Path = path;
  m_PathDistance = 0.0f;
  m_Armed = 1;
  g_Enemies.push_back(this);
}

void CHFighter::UpdateEngines(float dt) {
  if (IsVisible() && m_DyingTime == 0.0f) {
    const float k = dt <= 0.0f ? 1.0f : 0.9f - 0.01f * static_cast<float>(HRand() % 30);
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &m_Rotation, &m_World);
    for (CHEngineMount& engine : m_Engines) {
      if (engine.flame)
        SetPartTransform(engine.flame, k * engine.flameScale.x * 1.5f, k * engine.flameScale.y,
                         k * engine.flameScale.z * 0.75f, 0.0f, engine.position.x - 0.2f, engine.position.y,
                         engine.position.z, m_Rotation);
      if (!engine.trail) continue;
      D3DXVECTOR3 p;
      D3DXVec3TransformCoord(&p, &engine.position, &m);
      engine.trail->SetPosition(p);
      engine.trail->Update(dt);
      if (g_Graphics) g_Graphics->AddObject(engine.trail.get());
    }
    return;
  }
  for (CHEngineMount& engine : m_Engines) {
    if (!engine.trail || engine.trail->GetPointCount() <= 1) continue;
    engine.trail->Update(dt);
    if (g_Graphics) g_Graphics->AddObject(engine.trail.get());
  }
}
