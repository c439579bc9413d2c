/*
 * Builds a level's sky from a text file: a scaled sky model, a sun, and four lists of layers
 * (backdrops, scenery, clouds, drifters). Each layer is a game object turned to face the sky's
 * centre. Init clears the old sky, reads the file and places everything at the origin. SetPosition
 * moves all layers by a shared origin. DriftLayers moves and wraps the drifters and clouds,
 * tumbling the drifters. Update runs each object and, when the lens setting is on, posts the sun's
 * screen place to "lensflare". Loading also sets the scene ambient colour and the sun light.
 */
#include "game/sky/HSkyBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/files/HFile.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HVolumeCloud.h"
#include "game/sky/HStarField.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

namespace {

// The source name passed to HREPORT when a layer's update fails.
constexpr const char* kSource = "HSkyBox";
constexpr float kPi = 3.14159265f;

// The lines of a sky file: each line is a label followed by its values,
// split at single blanks with double-quote grouping. Once the file has no
// lines left, Next answers false and every value reads as 0.
class SkyLines {
 public:
  SkyLines(const char* data, unsigned size) : m_Reader(data, size) {}

  // The fields are cleared first, so after the end every Float, Int and Text call reads 0 or
  // empty. Once the file has ended, it stays ended.
  bool Next() {
    m_Fields.clear();
    std::string line;
    if (m_Ended || !m_Reader.NextLine(line)) {
      m_Ended = true;
      return false;
    }
    ++m_Count;
    // For example, the line `pos 1 2 3` splits into ["pos","1","2","3"], so Float(0) is 1 and
    // Point() is (1,2,3).
    m_Fields = SplitFields(line, " ", true);
    return true;
  }
  bool Ended() const { return m_Ended; }
  int Count() const { return m_Count; }
  // Value i after the label.
  float Float(size_t i) const {
    // The index is shifted by one because field 0 is the label. A missing field reads 0, and so
    // does a value that is infinite or NaN.
    const double value = i + 1 < m_Fields.size() ? ParseFloat(m_Fields[i + 1]) : 0.0;
    return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
  }
  int32_t Int(size_t i) const { return i + 1 < m_Fields.size() ? ParseInt(m_Fields[i + 1]) : 0; }
  std::string Text(size_t i) const { return i + 1 < m_Fields.size() ? m_Fields[i + 1] : std::string(); }
  D3DXVECTOR3 Point() const { return D3DXVECTOR3(Float(0), Float(1), Float(2)); }

 private:
  CHLineReader m_Reader;
  std::vector<std::string> m_Fields;
  bool m_Ended = false;
  int m_Count = 0;
};

// Colour values of the sky file are kept on the 0..255 scale.
float ColourValue(float value) { return std::clamp(value, 0.0f, 255.0f); }

// The unit vector from `position` toward the centre; `fallback` for a
// position at the centre, which has no direction.
D3DXVECTOR3 TowardCentre(const D3DXVECTOR3& position, const D3DXVECTOR3& fallback) {
  // The negated test also sends a NaN length to the fallback. For example, (0,0,10) gives
  // (0,0,-1).
  const float length = D3DXVec3Length(&position);
  if (!(length > 1e-6f)) return fallback;
  return D3DXVECTOR3(-position.x / length, -position.y / length, -position.z / length);
}

// The rotation that turns `from` (a unit axis) onto the unit vector d about
// `axis`; when the axis vanishes, d lies along `from` (no turn) or against
// it (a half turn about `halfTurnAxis`).
void TurnOnto(D3DXMATRIX* out, const D3DXVECTOR3& axis, float cosine, const D3DXVECTOR3& halfTurnAxis) {
  // The axis is the cross product of `from` and d, and the angle is the arccosine of their dot
  // product. A near-zero axis means the two are parallel, so the sign of the cosine picks no turn
  // or a half turn.
  if (D3DXVec3LengthSq(&axis) > 1e-12f) {
    D3DXMatrixRotationAxis(out, &axis, ClampedAcos(cosine));
  } else if (cosine >= 0.0f) {
    D3DXMatrixIdentity(out);
  } else {
    D3DXMatrixRotationAxis(out, &halfTurnAxis, kPi);
  }
}

// The world matrix orientation × Translation(position) × Translation(origin).
void Place(CHGameObject* object, const D3DXMATRIX& orientation, const D3DXVECTOR3& position,
           const D3DXMATRIX& origin) {
  // A layer whose object failed to load stays in its list with a null object and is simply not
  // placed.
  if (!object) return;
  D3DXMATRIX translation, world;
  D3DXMatrixTranslation(&translation, position.x, position.y, position.z);
  // With D3DX row vectors the left matrix acts first: the object is turned, then moved to its
  // position, then shifted by the sky origin.
  D3DXMatrixMultiply(&world, &orientation, &translation);
  D3DXMatrixMultiply(&world, &world, &origin);
  object->SetWorldMatrix(world);
}

// One wrap step of a coordinate into [-h, h]: above h loses 2h, below -h
// gains 2h.
float WrapOnce(float value, float h) {
  // This is a single step, so a coordinate more than 2h outside stays outside. For example, with h
  // = 1000, 1010 becomes -990.
  if (value > h) return value - 2.0f * h;
  if (value < -h) return value + 2.0f * h;
  return value;
}

// One wrap step into [-e, e] by the width `span`.
float WrapCloud(float value, float e, float span) {
  // With hz = 1000 the edge is 750 and the span 1500, so 760 becomes -740.
  if (value > e) return value - span;
  if (value < -e) return value + span;
  return value;
}

}  // namespace

// The sky model is placed with this 6× scaling instead of an orientation (see SetPosition).
CHSkyBox::CHSkyBox(int skyNumber) : CHObject("skybox"), m_SkyNumber(skyNumber) {
  D3DXMatrixScaling(&m_SkyBaseMatrix, 6.0f, 6.0f, 6.0f);
}

CHSkyBox::~CHSkyBox() { Clear(); }

void CHSkyBox::Clear() {
  // Deletes every owned object and empties the lists, leaving the sun as a default layer with no
  // object, so that a later load starts from nothing.
  for (auto* list : {&m_Backdrops, &m_Scenery, &m_Clouds, &m_Drifters}) {
    for (CHSkyLayer& layer : *list) delete layer.m_Object;
    list->clear();
  }
  delete m_Sun.m_Object;
  m_Sun = CHSkyLayer();
  delete m_SkyModel;
  m_SkyModel = nullptr;
}

HRESULT CHSkyBox::Init() {
  // A second load starts from an empty sky.
  Clear();
  char fileName[64];
  // The file number is the sky number plus one: sky 0 reads "skybox1.txt".
  std::snprintf(fileName, sizeof fileName, "skybox%d.txt", m_SkyNumber + 1);
  ReadSkyFile(fileName);
  const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  SetPosition(&origin);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Sky file

void CHSkyBox::ReadSkyFile(const std::string& fileName) {
  ReadSkyLines(fileName);
  const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  SetPosition(&origin);
}

void CHSkyBox::ReadSkyLines(const std::string& fileName) {
  // If the file is missing, the sky stays empty, since Init has already cleared it.
  CHFile file("Halvo\\Skybox\\" + fileName, false);
  if (FAILED(file.Load())) {
    HLog("sky file %s not found; the level has no sky\n", fileName.c_str());
    return;
  }
  SkyLines lines(reinterpret_cast<const char*>(file.Data()), file.Size());
  // Each `return ended();` stops reading and keeps whatever has been built so far.
  auto ended = [&]() {
    HLog("sky file %s ends after %d lines; the rest of the sky is left out\n", fileName.c_str(), lines.Count());
  };

  // Header: scale and sky model.
  if (!lines.Next()) return ended();
  // This scale multiplies the sky model, the sun's position and size, and the position and size of
  // every section record.
  m_Scale = lines.Float(0);
  if (!lines.Next()) return ended();
  m_SkyModelName = lines.Text(0);
  CHLoader loader;
  CHGameObject* model = nullptr;
  // On failure m_SkyModel stays null; every later use checks it.
  if (FAILED(loader.LoadDefinition(m_SkyModelName, &model, false)) || !model) {
    HLog("sky model %s of %s could not be loaded\n", m_SkyModelName.c_str(), fileName.c_str());
    delete model;
    model = nullptr;
  }
  m_SkyModel = model;
  if (m_SkyModel) {
    m_SkyModel->m_Scale = D3DXVECTOR3(m_Scale, m_Scale, m_Scale);
    m_SkyModel->m_Dirty = true;
    m_SkyModel->UpdateMatrix();
  }

  // The sun and the light colours.
  if (!lines.Next()) return ended();
  const std::string sunName = lines.Text(0);
  if (!lines.Next()) return ended();
  const D3DXVECTOR3 sunPosition = lines.Point();
  if (!lines.Next()) return ended();
  const float sunSize = lines.Float(0);
  if (!lines.Next()) return ended();
  // For example, values 300 and -5 become 255 and 0.
  for (int i = 0; i < 3; ++i) m_SunColor[i] = ColourValue(lines.Float(static_cast<size_t>(i)));
  if (!lines.Next()) return ended();
  for (int i = 0; i < 3; ++i) m_AmbientColor[i] = ColourValue(lines.Float(static_cast<size_t>(i)));
  if (g_Graphics) {
    g_Graphics->m_SceneAmbient =
        D3DXCOLOR(m_AmbientColor[0] / 255.0f, m_AmbientColor[1] / 255.0f, m_AmbientColor[2] / 255.0f, 1.0f);
    if (g_Graphics->m_pDevice) {
      // Packs the ambient colour as ARGB with an opaque alpha, truncating each channel: 127.9
      // becomes 0x7F. The clamp keeps each channel within one byte.
      const D3DCOLOR ambient = 0xFF000000u | (static_cast<uint32_t>(m_AmbientColor[0]) << 16) |
                               (static_cast<uint32_t>(m_AmbientColor[1]) << 8) |
                               static_cast<uint32_t>(m_AmbientColor[2]);
      g_Graphics->m_pDevice->SetRenderState(D3DRS_AMBIENT, ambient);
    }
  }

  // Star field and drift values.
  bool complete = lines.Next();
  // These five lines have no early exit. A missing line makes its value and every value after it
  // read 0, and the sun is still loaded before the early end is logged.
  m_DebrisCount = lines.Int(0);
  // For example, a count of -3 becomes 0.
  if (m_DebrisCount < 0 || m_DebrisCount > CHStarField::kMaxPieces) {
    const int32_t cut = std::clamp(m_DebrisCount, 0, CHStarField::kMaxPieces);
    HLog("sky file %s asks for %d rocks; the star field places %d\n", fileName.c_str(), m_DebrisCount, cut);
    m_DebrisCount = cut;
  }
  complete = complete && lines.Next();
  m_DebrisSpeed = lines.Float(0);
  complete = complete && lines.Next();
  m_DrifterSpeed = lines.Float(0);
  complete = complete && lines.Next();
  m_CloudSpeed = lines.Float(0);
  complete = complete && lines.Next();
  m_Tumbling = lines.Int(0);

  // LoadSun also sets the sun light from the colours read above.
  const D3DXVECTOR3 scaledSun = sunPosition * m_Scale;
  LoadSun(sunName, &scaledSun, sunSize * m_Scale);
  if (!complete) return ended();

  // The four sections: a count line, then the records.
  for (int section = 0; section < 4; ++section) {
    if (!lines.Next()) return ended();
    // Every record of the count is read, so that the next section starts in
    // its place; the objects past kMaxLayers are left out.
    const int32_t count = lines.Int(0);
    if (count > kMaxLayers)
      HLog("sky file %s gives %d objects in section %d; the first %d are used\n", fileName.c_str(), count,
           section + 1, kMaxLayers);
    for (int32_t k = 0; k < count; ++k) {
      if (!lines.Next()) return ended();
      const std::string name = lines.Text(0);
      if (!lines.Next()) return ended();
      const D3DXVECTOR3 position = lines.Point() * m_Scale;
      if (!lines.Next()) return ended();
      const float size = lines.Float(0) * m_Scale;
      if (!lines.Next()) return ended();
      const float spin = lines.Float(0);
      // A backdrop record has four lines (name, position, size, spin). The other sections add two
      // more, the z and y rotations.
      if (section == 0) {
        if (k < kMaxLayers) AddBackdrop(name, &position, size, spin);
        continue;
      }
      if (!lines.Next()) return ended();
      const float zRotation = lines.Float(0);
      if (!lines.Next()) return ended();
      const float yRotation = lines.Float(0);
      // Records past kMaxLayers are still read line by line, but they are dropped here.
      if (k >= kMaxLayers) continue;
      if (section == 1) AddScenery(name, &position, size, 0.0f, 0.0f, 0.0f, spin, zRotation, yRotation);
      if (section == 2) AddCloud(name, &position, size, 0.0f, 0.0f, 0.0f, spin, zRotation, yRotation);
      if (section == 3) AddDrifter(name, &position, size, 0.0f, 0.0f, 0.0f, spin, zRotation, yRotation);
    }
  }
}

// ---------------------------------------------------------------------------
// Facing the centre

void CHSkyBox::FacingZ(D3DXMATRIX* out, const D3DXVECTOR3& position, float size, float spin) {
  // Scales the object, turns its z axis onto the direction to the centre, then spins it by `spin`
  // about that direction. For example, at (0,0,10), d is (0,0,-1), the axis vanishes and the
  // cosine is -1, so it takes a half turn about x.
  const D3DXVECTOR3 d = TowardCentre(position, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
  D3DXMATRIX scaling, turn, spinning;
  D3DXMatrixScaling(&scaling, size, size, size);
  TurnOnto(&turn, D3DXVECTOR3(-d.y, d.x, 0.0f), d.z, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
  D3DXMatrixRotationAxis(&spinning, &d, spin);
  D3DXMatrixMultiply(out, &scaling, &turn);
  D3DXMatrixMultiply(out, out, &spinning);
}

void CHSkyBox::FacingX(D3DXMATRIX* out, const D3DXVECTOR3& position, float size, float pitch, float yaw, float roll,
                       float spin, float zRotation, float yRotation) {
  const D3DXVECTOR3 d = TowardCentre(position, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
  const D3DXVECTOR3 yAxis(0.0f, 1.0f, 0.0f);
  D3DXMATRIX scaling, angles, turn, aroundZ, aroundY, spinning;
  D3DXMatrixScaling(&scaling, size, size, size);
  D3DXMatrixRotationYawPitchRoll(&angles, yaw, pitch, roll);
  // (0,-d.z,d.y) is x × d, and d.x is x · d, so this turns the x axis onto d.
  TurnOnto(&turn, D3DXVECTOR3(0.0f, -d.z, d.y), d.x, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
  // After the turn come rotations about world z by -zRotation and world y by -yRotation, and then
  // the spin about d. The sections pass 0 for pitch, yaw and roll.
  D3DXMatrixRotationZ(&aroundZ, -zRotation);
  D3DXMatrixRotationAxis(&aroundY, &yAxis, -yRotation);
  D3DXMatrixRotationAxis(&spinning, &d, spin);
  D3DXMatrixMultiply(out, &scaling, &angles);
  D3DXMatrixMultiply(out, out, &turn);
  D3DXMatrixMultiply(out, out, &aroundZ);
  D3DXMatrixMultiply(out, out, &aroundY);
  D3DXMatrixMultiply(out, out, &spinning);
}

CHSkyLayer CHSkyBox::MakeLayer(const std::string& name, const D3DXVECTOR3& position, float size, float spin,
                               float zRotation, float yRotation) {
  CHSkyLayer layer;
  CHLoader loader;
  CHGameObject* object = nullptr;
  // A failed load only logs; the layer keeps its values with a null object, so it is still added
  // to its list.
  if (FAILED(loader.LoadDefinition(name, &object, false)) || !object) {
    HLog("sky object %s could not be loaded\n", name.c_str());
    delete object;
    object = nullptr;
  }
  layer.m_Object = object;
  layer.m_Position = position;
  layer.m_Name = name;
  layer.m_Size = size;
  layer.m_Spin = spin;
  layer.m_ZRotation = zRotation;
  layer.m_YRotation = yRotation;
  return layer;
}

void CHSkyBox::LoadSun(const std::string& name, const D3DXVECTOR3* position, float size) {
  // The previous sun object is deleted before it is replaced.
  delete m_Sun.m_Object;
  m_Sun = MakeLayer(name, *position, size, 0.0f, 0.0f, 0.0f);
  FacingZ(&m_Sun.m_Orientation, *position, size, 0.0f);
  UpdateSunLight();
}

void CHSkyBox::AddBackdrop(const std::string& name, const D3DXVECTOR3* position, float size, float spin) {
  CHSkyLayer layer = MakeLayer(name, *position, size, spin, 0.0f, 0.0f);
  FacingZ(&layer.m_Orientation, *position, size, spin);
  m_Backdrops.push_back(layer);
}

void CHSkyBox::AddScenery(const std::string& name, const D3DXVECTOR3* position, float size, float pitch, float yaw,
                          float roll, float spin, float zRotation, float yRotation) {
  CHSkyLayer layer = MakeLayer(name, *position, size, spin, zRotation, yRotation);
  FacingX(&layer.m_Orientation, *position, size, pitch, yaw, roll, spin, zRotation, yRotation);
  m_Scenery.push_back(layer);
}

void CHSkyBox::AddCloud(const std::string& name, const D3DXVECTOR3* position, float size, float pitch, float yaw,
                        float roll, float spin, float zRotation, float yRotation) {
  CHSkyLayer layer;
  // A cloud is built as a volume cloud from the record's name instead of loaded from a definition;
  // a cloud without puffs is logged and kept.
  layer.m_Object = new CHGameObject("cloud");
  auto* cloud = new CHVolumeCloud();
  cloud->BuildVolumeClouds(name, size, 0.0f);
  if (cloud->GetPuffs().empty()) HLog("cloud %s has no puffs\n", name.c_str());
  layer.m_Object->AddSceneObject(cloud);
  layer.m_Position = *position;
  layer.m_Name = name;
  layer.m_Size = size;
  layer.m_Spin = spin;
  layer.m_ZRotation = zRotation;
  layer.m_YRotation = yRotation;
  FacingX(&layer.m_Orientation, *position, size, pitch, yaw, roll, spin, zRotation, yRotation);
  m_Clouds.push_back(layer);
}

void CHSkyBox::AddDrifter(const std::string& name, const D3DXVECTOR3* position, float size, float pitch, float yaw,
                          float roll, float spin, float zRotation, float yRotation) {
  CHSkyLayer layer = MakeLayer(name, *position, size, spin, zRotation, yRotation);
  FacingX(&layer.m_Orientation, *position, size, pitch, yaw, roll, spin, zRotation, yRotation);
  const float r1 = static_cast<float>(HRand()) / 32767.0f;
  const float r2 = static_cast<float>(HRand()) / 32767.0f;
  const float r3 = static_cast<float>(HRand()) / 32767.0f;
  // Each component is 2r-1 with r = HRand()/32767, so r from 0 to 1 maps to -1 to 1.
  layer.m_TumbleAxis = D3DXVECTOR3(2.0f * r3 - 1.0f, 2.0f * r2 - 1.0f, 2.0f * r1 - 1.0f);
  m_Drifters.push_back(layer);
}

// ---------------------------------------------------------------------------
// Placement, drift and update

void CHSkyBox::SetPosition(const D3DXVECTOR3* position) {
  // The stored position becomes the origin translation that every layer is shifted by.
  m_SkyPosition = *position;
  D3DXMATRIX origin;
  D3DXMatrixTranslation(&origin, position->x, position->y, position->z);
  for (const CHSkyLayer& layer : m_Backdrops) Place(layer.m_Object, layer.m_Orientation, layer.m_Position, origin);
  if (m_SkyModel) {
    D3DXMATRIX world;
    D3DXMatrixMultiply(&world, &m_SkyBaseMatrix, &origin);
    m_SkyModel->SetWorldMatrix(world);
  }
  Place(m_Sun.m_Object, m_Sun.m_Orientation, m_Sun.m_Position, origin);
  for (const CHSkyLayer& layer : m_Scenery) Place(layer.m_Object, layer.m_Orientation, layer.m_Position, origin);
  // A drifter keeps the tumble it has reached, so that it tumbles whether
  // the sky is placed before or after the drift of the frame.
  for (const CHSkyLayer& layer : m_Drifters) {
    D3DXMATRIX turned = layer.m_Orientation;
    // With tumbling off, the drifter is placed with its plain orientation.
    if (m_Tumbling != 0) {
      D3DXMATRIX tumble;
      D3DXMatrixRotationYawPitchRoll(&tumble, layer.m_TumbleAngles.x, layer.m_TumbleAngles.y,
                                     layer.m_TumbleAngles.z);
      D3DXMatrixMultiply(&turned, &layer.m_Orientation, &tumble);
    }
    Place(layer.m_Object, turned, layer.m_Position, origin);
  }
  for (const CHSkyLayer& layer : m_Clouds) Place(layer.m_Object, layer.m_Orientation, layer.m_Position, origin);
}

void CHSkyBox::DriftLayers(const D3DXVECTOR3* drifterMove, const D3DXVECTOR3* cloudMove, float dt, bool smallBox) {
  // The half widths of the wrap box: 600 for x and y and 300 for z in the small box, and 1000 for
  // all three otherwise.
  const float hx = smallBox ? 600.0f : 1000.0f;
  const float hz = smallBox ? 300.0f : 1000.0f;
  for (CHSkyLayer& layer : m_Drifters) {
    D3DXVECTOR3& p = layer.m_Position;
    // The move is added as given; dt only sets the tumble rate.
    p += *drifterMove;
    p.x = WrapOnce(p.x, hx);
    p.y = WrapOnce(p.y, hx);
    p.z = WrapOnce(p.z, hz);
    D3DXMATRIX translation, world;
    D3DXMatrixTranslation(&translation, p.x, p.y, p.z);
    if (m_Tumbling != 0) {
      // For example, dt 0.5 with axis (1,0,0) adds 0.04 rad of yaw.
      layer.m_TumbleAngles += layer.m_TumbleAxis * (dt * 0.08f);
      D3DXMATRIX tumble;
      D3DXMatrixRotationYawPitchRoll(&tumble, layer.m_TumbleAngles.x, layer.m_TumbleAngles.y,
                                     layer.m_TumbleAngles.z);
      D3DXMatrixMultiply(&world, &layer.m_Orientation, &tumble);
      D3DXMatrixMultiply(&world, &world, &translation);
    } else {
      D3DXMatrixMultiply(&world, &layer.m_Orientation, &translation);
    }
    if (layer.m_Object) layer.m_Object->SetWorldMatrix(world);
  }
  // Clouds wrap within ±0.75·hz, over a width of 1.5·hz.
  const float edge = 0.75f * hz;
  const float span = 1.5f * hz;
  for (CHSkyLayer& layer : m_Clouds) {
    D3DXVECTOR3& p = layer.m_Position;
    p += *cloudMove;
    p.x = WrapCloud(p.x, edge, span);
    p.y = WrapCloud(p.y, edge, span);
    p.z = WrapCloud(p.z, edge, span);
    D3DXMATRIX translation, world;
    D3DXMatrixTranslation(&translation, p.x, p.y, p.z);
    D3DXMatrixMultiply(&world, &layer.m_Orientation, &translation);
    if (layer.m_Object) layer.m_Object->SetWorldMatrix(world);
  }
}

void CHSkyBox::ScrollLayers(const D3DXVECTOR3* d1, const D3DXVECTOR3* d2, float dt, bool near) {
  // `near` picks the small wrap box.
  DriftLayers(d1, d2, dt, near);
}

HRESULT CHSkyBox::Update(float dt) {
  // Null objects are skipped. The first failure is reported with kSource and returned, so the
  // layers after it are not updated that frame.
  auto run = [&](CHGameObject* object) -> HRESULT {
    if (!object) return S_OK;
    const HRESULT hr = object->Update(dt);
    return FAILED(hr) ? HREPORT(kSource, hr) : hr;
  };
  HRESULT hr = S_OK;
  for (const CHSkyLayer& layer : m_Backdrops)
    if (FAILED(hr = run(layer.m_Object))) return hr;
  if (FAILED(hr = run(m_SkyModel))) return hr;
  if (m_Sun.m_Object) {
    if (FAILED(hr = run(m_Sun.m_Object))) return hr;
    // Only runs when the lens setting is on and the sun has an object.
    if (g_Settings.Lens) ReportSun();
  }
  for (auto* list : {&m_Scenery, &m_Drifters, &m_Clouds})
    for (const CHSkyLayer& layer : *list)
      if (FAILED(hr = run(layer.m_Object))) return hr;
  return S_OK;
}

void CHSkyBox::ReportSun() {
  if (!g_CommandManager || !g_Graphics || !m_Sun.m_Object) return;
  const D3DXVECTOR3& s = m_Sun.m_Object->GetPosition();
  D3DXVECTOR4 clip;
  // Divides the clip-space point by w and maps -1..1 to pixels with y flipped. For example, with
  // an 800×600 screen, x/w = 0 gives 400 and y/w = 0.5 gives 150.
  D3DXVec3Transform(&clip, &s, g_Graphics->GetViewProjection());
  const float width = static_cast<float>(g_Settings.ScreenWidth);
  const float height = static_cast<float>(g_Settings.ScreenHeight);
  // A point in the eye's plane has no screen place: it is not on the screen.
  const float sx = clip.w != 0.0f ? (clip.x / clip.w + 1.0f) * width * 0.5f : -1.0f;
  const float sy = clip.w != 0.0f ? (1.0f - clip.y / clip.w) * height * 0.5f : -1.0f;
  // The negated test also treats NaN as off screen.
  if (!(sx >= 0.0f && sx < width && sy >= 0.0f && sy < height)) {
    g_CommandManager->Post("lensflare", "inactive", "", 0);
    return;
  }
  const D3DXVECTOR3& eye = *g_Graphics->GetCameraPosition();
  D3DXVECTOR3 view = *g_Graphics->GetCameraTarget() - eye;
  D3DXVECTOR3 toSun = s - eye;
  D3DXVec3Normalize(&view, &view);
  D3DXVec3Normalize(&toSun, &toSun);
  // A sun more than 90° from the view direction counts as inactive even when its projection falls
  // on the screen.
  if (D3DXVec3Dot(&view, &toSun) < 0.0f) {
    g_CommandManager->Post("lensflare", "inactive", "", 0);
    return;
  }
  char argument[64];
  // The pixel coordinates are truncated, as in "400,150".
  std::snprintf(argument, sizeof argument, "%d,%d", static_cast<int>(sx), static_cast<int>(sy));
  g_CommandManager->Post("lensflare", "position", argument, 0);
}

void CHSkyBox::UpdateSunLight() {
  const D3DXCOLOR colour(m_SunColor[0] / 255.0f, m_SunColor[1] / 255.0f, m_SunColor[2] / 255.0f, 1.0f);
  // The light points from the sun toward the centre (-10 × its position). g_SunLight keeps the sun
  // colour on the 0..255 scale, the ambient colour scaled by 0.8 (100 becomes 80), and the sun
  // position times 10.
  const D3DXVECTOR3 direction = m_Sun.m_Position * -10.0f;
  if (g_Graphics) g_Graphics->SetSunLight(&direction, &colour);
  g_SunLight[0] = D3DXVECTOR3(m_SunColor[0], m_SunColor[1], m_SunColor[2]);
  g_SunLight[1] = D3DXVECTOR3(m_AmbientColor[0], m_AmbientColor[1], m_AmbientColor[2]) * 0.8f;
  g_SunLight[2] = m_Sun.m_Position * 10.0f;
}
