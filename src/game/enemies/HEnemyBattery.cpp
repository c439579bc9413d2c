/*
 * Shared machinery for the enemy shot slots: each slot takes an id from a program-wide counter,
 * loads hidden models and a muzzle flash, reads hit replies from its kind's "cease_fire" mailbox,
 * posts shot text to "enemy_lasers" and shows and hides its flash. Fire stores the muzzle, the aim
 * and the unit direction, then hands over to the kind's PrepareShot. The kind's own Update later
 * consumes m_FireRequest and drives the shot. IsReady gates Fire, so a slot with a shot in flight,
 * or without models, takes no new request.
 */
#include "game/enemies/HEnemyBattery.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "platform/HLog.h"

// TakeId post-increments this counter, so the first battery made gets id 0, the next 1, and so on.
int32_t g_BatteryCount = 0;

namespace {

// A whole decimal integer, nothing else: "12" but not "12x", "" or "abc".
bool ParseWholeInt(const std::string& text, int32_t* out) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtol sets errno only on failure, so errno is cleared first to keep an earlier error from
  // rejecting a good number.
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  // strtol skips leading whitespace, so " 12" passes, while "12x" fails on *end. The range check
  // matters where long is wider than 32 bits.
  if (end == begin || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

// Returns null when the object is null, when it has no such part, or when the part's animation is
// not a CHTextureAnim.
CHTextureAnim* FindFrameAnimation(CHGameObject* object, const std::string& part) {
  if (!object) return nullptr;
  CHSceneObject* p = object->GetPart(part);
  return p ? dynamic_cast<CHTextureAnim*>(p->GetTextureAnimation()) : nullptr;
}

void PlaceModel(CHGameObject* object, const D3DXVECTOR3& at) {
  if (object) object->SetPosition(at);
}

CHEnemyBattery::CHEnemyBattery(const std::string& name, int32_t type, int32_t kindDigit)
    : CHObject(name), m_Type(type), m_KindDigit(kindDigit) {}

CHEnemyBattery::~CHEnemyBattery() = default;

void CHEnemyBattery::Fire(const D3DXVECTOR3& start, const D3DXVECTOR3& aim) {
  // A busy slot, or one without models, takes no request: its shot (or the
  // tail still closing behind it) keeps its models.
  if (!IsReady()) return;
  m_FireRequest = true;
  m_Start = start;
  m_Aim = aim;
  // m_Dir is the unit vector from start to aim. It is set before PrepareShot, because each kind
  // builds its models from it.
  const D3DXVECTOR3 along = aim - start;
  D3DXVec3Normalize(&m_Dir, &along);
  PrepareShot();
}

void CHEnemyBattery::TakeId() {
  // The slot starts with no live shot; Update sets m_Alive again when a shot actually starts.
  m_Id = g_BatteryCount++;
  m_Alive = false;
}

HRESULT CHEnemyBattery::LoadModel(const std::string& file, std::unique_ptr<CHGameObject>& out) {
  CHLoader loader;
  CHGameObject* object = nullptr;
  const HRESULT hr = loader.LoadDefinition(file, &object, true);
  // A loader that reports success but returns no object is still a failure: the caller gets
  // E_FAIL, and `out` keeps what it held.
  if (FAILED(hr) || !object) {
    delete object;
    HLog("enemy battery: cannot load \"%s\"\n", file.c_str());
    return FAILED(hr) ? hr : E_FAIL;
  }
  // Models stay hidden until a shot or flash shows them.
  object->SetVisible(false);
  out.reset(object);
  return hr;
}

HRESULT CHEnemyBattery::LoadFlash(const std::string& file) {
  const HRESULT hr = LoadModel(file, m_Flash);
  if (FAILED(hr)) return hr;
  m_FlashAnim = FindFrameAnimation(m_Flash.get(), "sprite0");
  // Playing once lets m_Finished become true, which UpdateFlash uses to hide the flash.
  if (m_FlashAnim) m_FlashAnim->m_PlayOnce = 1;
  return hr;
}

bool CHEnemyBattery::ReadHitReplies(D3DXVECTOR3* point) const {
  // For kind digit 2 the mailbox is "cease_fire2"; a missing mailbox means no hits.
  const CHCommandList* replies = g_CommandManager->GetMailbox("cease_fire" + std::to_string(m_KindDigit));
  if (!replies) return false;
  bool hit = false;
  for (const CHCommand& reply : *replies) {
    int32_t id = 0;
    // Replies whose command is not a whole number, or names another battery, are skipped. Every
    // matching reply is read, so a later one overwrites the point of an earlier one.
    if (!ParseWholeInt(reply.command, &id) || id != m_Id) continue;
    hit = true;
    std::vector<std::string> fields;
    SplitString(reply.argument, fields);
    if (fields.size() >= 3)
      *point = D3DXVECTOR3(static_cast<float>(std::atof(fields[0].c_str())),
                           static_cast<float>(std::atof(fields[1].c_str())),
                           static_cast<float>(std::atof(fields[2].c_str())));
  }
  return hit;
}

void CHEnemyBattery::PostShotText(const D3DXVECTOR3& first, const D3DXVECTOR3& second, float damage) const {
  char text[512];
  // Nine comma-separated fields: two points, the damage, the id and the kind digit. snprintf cuts
  // the text to fit the 512-byte buffer.
  std::snprintf(text, sizeof(text), "%f,%f,%f,%f,%f,%f,%f,%d,%d", first.x, first.y, first.z, second.x, second.y,
                second.z, damage, m_Id, m_KindDigit);
  g_CommandManager->Post("enemy_lasers", text, "1", 1);
}

void CHEnemyBattery::ShowFlash(const D3DXVECTOR3& at) {
  if (!m_Flash) return;
  PlaceModel(m_Flash.get(), at);
  m_Flash->SetVisible(true);
  if (m_FlashAnim) m_FlashAnim->Restart();
}

HRESULT CHEnemyBattery::UpdateFlash(float dt) {
  // A hidden or missing flash is not updated at all.
  if (!m_Flash || !m_Flash->IsVisible()) return S_OK;
  const HRESULT hr = m_Flash->Update(dt);
  if (FAILED(hr)) return hr;
  // A flash without a frame sequence shows for one frame.
  if (!m_FlashAnim || m_FlashAnim->m_Finished) m_Flash->SetVisible(false);
  return S_OK;
}
