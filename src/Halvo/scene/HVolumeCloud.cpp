/*
 * Turns a cloud file into camera-facing puffs and redraws them each frame. BuildVolumeClouds reads
 * anchors and puffs through CloudLines, turns them about z, adds the puffs to m_Puffs and sets the
 * bounds from their reach. Update calls BuildGeometry every frame, which turns each puff into a
 * world-space quad facing the camera and scaled by m_Scale. PuffLight reads the first two entries
 * of g_SunLight once per build, and PuffColour gives each corner that colour plus an alpha set by
 * its distance from the eye.
 */
#include "Halvo/scene/HVolumeCloud.h"

#include <algorithm>
#include <cmath>

#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HSceneMath.h"
#include "Halvo/files/HLineReader.h"
#include "platform/HLog.h"

// Only entries 0 and 1 are read in this file, by PuffLight; all three stay zero until something
// writes them.
D3DXVECTOR3 g_SunLight[3] = {D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                             D3DXVECTOR3(0.0f, 0.0f, 0.0f)};

namespace {

// Four vertices per puff must stay addressable by 16-bit indices.
constexpr size_t kMaxDrawnPuffs = 16383;

// Reads the lines of a cloud file; every line starts with a label that is
// skipped. Once the file has no lines left every value reads as 0.
class CloudLines {
 public:
  CloudLines(const char* data, unsigned size) : m_Reader(data, size) {}

  // Fields are cleared first, so a failed read leaves every value at 0; once m_Done is set the
  // reader is never asked again.
  bool Next() {
    m_Fields.clear();
    std::string line;
    if (m_Done || !m_Reader.NextLine(line)) {
      m_Done = true;
      return false;
    }
    // Field 0 is the line's label and the values follow it.
    m_Fields = SplitFields(line, " ", true);
    return true;
  }
  bool Done() const { return m_Done; }
  // Value i after the label.
  float Float(size_t i) const {
    // The index is shifted past the label, and a missing or non-finite field reads as 0: for "pos
    // 1.5 2 3", Float(0) is 1.5 and Float(3) is 0.
    const double value = i + 1 < m_Fields.size() ? ParseFloat(m_Fields[i + 1]) : 0.0;
    return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
  }
  int32_t Int(size_t i) const { return i + 1 < m_Fields.size() ? ParseInt(m_Fields[i + 1]) : 0; }
  D3DXVECTOR3 Point() const { return D3DXVECTOR3(Float(0), Float(1), Float(2)); }

 private:
  CHLineReader m_Reader;
  std::vector<std::string> m_Fields;
  bool m_Done = false;
};

}  // namespace

CHVolumeCloud::CHVolumeCloud() : CHSceneObject("volume_cloud") {
  m_TextureNames.push_back("cloud.tga");
  m_TextureSlots.push_back(CHTextureSlot{HTextureHandle{}, "cloud.tga"});
  m_EffectName = "volume_cloud.fx";
  m_Type = 1;
}

// Puffs are appended to any already held. Each puff takes five lines: position; column and row;
// roll; anchor index; half width and half height.
void CHVolumeCloud::BuildVolumeClouds(const std::string& fileName, float scale, float angle) {
  m_Scale = scale;
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, angle);

  CHFile file("Halvo\\Clouds\\" + fileName, false);
  // On a failed load only m_Scale has changed.
  if (FAILED(file.Load())) return;
  CloudLines lines(reinterpret_cast<const char*>(file.Data()), file.Size());

  // Counts are trusted only as far as the file has lines: a count beyond
  // them ends the reading where the data ends.
  lines.Next();
  const int32_t anchorCount = lines.Int(0);
  std::vector<D3DXVECTOR3> anchors;
  for (int32_t i = 0; i < anchorCount && lines.Next(); ++i) {
    const D3DXVECTOR3 point = lines.Point();
    D3DXVECTOR3 turned;
    D3DXVec3TransformCoord(&turned, &point, &turn);
    anchors.push_back(turned);
  }

  lines.Next();
  const int32_t puffCount = lines.Int(0);
  float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f, minZ = 0.0f, maxZ = 0.0f;
  bool reportedAnchor = false;
  // A puff cut short by the end of the file reads its missing values as 0, so it names anchor 0
  // and is kept whenever any anchor exists.
  for (int32_t k = 0; k < puffCount && !lines.Done(); ++k) {
    if (!lines.Next()) break;
    const D3DXVECTOR3 point = lines.Point();
    lines.Next();
    const int32_t column = lines.Int(0);
    const int32_t row = lines.Int(1);
    lines.Next();
    const float roll = lines.Float(0);
    lines.Next();
    const int32_t anchor = lines.Int(0);
    lines.Next();
    const float halfWidth = lines.Float(0);
    const float halfHeight = lines.Float(1);

    // A puff must name one of the anchors; one that does not is left out.
    if (anchor < 0 || static_cast<size_t>(anchor) >= anchors.size()) {
      // Logged once per build, however many puffs are bad.
      if (!reportedAnchor) {
        HLog("bad anchor index %d in cloud file %s\n", anchor, fileName.c_str());
        reportedAnchor = true;
      }
      continue;
    }
    CloudPuff puff;
    D3DXVec3TransformCoord(&puff.position, &point, &turn);
    // Atlas cells outside the 4 × 4 grid are brought back onto it.
    puff.column = std::clamp(column, 0, 3);
    puff.row = std::clamp(row, 0, 3);
    puff.roll = roll;
    const D3DXVECTOR3 away = puff.position - anchors[static_cast<size_t>(anchor)];
    // The unit direction from the puff's anchor out to the puff, both after the turn.
    D3DXVec3Normalize(&puff.anchorDirection, &away);
    puff.halfWidth = halfWidth;
    puff.halfHeight = halfHeight;
    m_Puffs.push_back(puff);

    // The half-diagonal, so the reach holds for any roll; halves 3 and 4 give r = 5. It is in file
    // units, while BuildGeometry multiplies the halves by m_Scale.
    const float r = std::sqrt(halfWidth * halfWidth + halfHeight * halfHeight);
    const D3DXVECTOR3& p = puff.position;
    maxX = std::max(maxX, p.x + r);
    minX = std::min(minX, p.x - r);
    maxY = std::max(maxY, p.y + r);
    minY = std::min(minY, p.y - r);
    maxZ = std::max(maxZ, p.z + r);
    minZ = std::min(minZ, p.z - r);
  }

  // The bounds start at 0, so they always hold the origin, and each half-extent is the larger
  // reach on its axis: minX −2 and maxX 7 give 7.
  const D3DXVECTOR4 half(std::max(std::fabs(minX), std::fabs(maxX)), std::max(std::fabs(minY), std::fabs(maxY)),
                         std::max(std::fabs(minZ), std::fabs(maxZ)), 1.0f);
  const CHTransform box(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), half);
  // m_Bounds is replaced on each build, but m_Volumes gains a box only while it is empty.
  m_Bounds = box;
  if (m_Volumes.empty()) m_Volumes.push_back(box);
  // The eight closing values of the file are read by nothing.
}

void CHVolumeCloud::Update(float dt) {
  BuildGeometry();
  CHSceneObject::Update(dt);
}

void CHVolumeCloud::BuildGeometry() {
  // The rotation part of camera-to-world only.
  D3DXMATRIX view;
  // Without graphics the rotation stays the identity.
  D3DXMatrixIdentity(&view);
  if (g_Graphics) {
    const D3DXMATRIX& inverse = *g_Graphics->GetInverseView();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) view.m[r][c] = inverse.m[r][c];
  }

  // Built in place: the arrays keep their storage from frame to frame.
  const size_t count = std::min(m_Puffs.size(), kMaxDrawnPuffs);
  std::vector<Vertex48>& vertices = m_BaseVertices;
  std::vector<uint16_t>& indices = m_Indices;
  // The cap keeps every index in 16 bits: 16383 puffs give 65532 vertices, and the highest index
  // is 65531.
  vertices.resize(count * 4);
  indices.resize(count * 6);
  // The eye and the sun stay put while the quads are built.
  const CHPuffLight light = PuffLight();
  // Corner order (−,−), (+,−), (+,+), (−,+) around the quad.
  static const float kCornerX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
  static const float kCornerY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
  for (size_t k = 0; k < count; ++k) {
    const CloudPuff& puff = m_Puffs[k];
    const D3DXVECTOR3 centre = HTransformCoord(puff.position, m_ParentMatrix);
    D3DXMATRIX roll, place, turned, b;
    D3DXMatrixRotationZ(&roll, puff.roll);
    HMultiply(&turned, roll, view);
    D3DXMatrixTranslation(&place, centre.x, centre.y, centre.z);
    // b combines the puff's roll, the camera's rotation and the move to the placed centre, so the
    // quad faces the camera.
    HMultiply(&b, turned, place);

    const float w = m_Scale * puff.halfWidth;
    const float h = m_Scale * puff.halfHeight;
    const float c = static_cast<float>(puff.column);
    const float r = static_cast<float>(puff.row);
    // Cell (c, r) covers a quarter in each direction: column 2, row 1 gives u 0.5 to 0.75 and v
    // 0.25 to 0.5.
    const float u[4] = {c / 4.0f, (c + 1.0f) / 4.0f, (c + 1.0f) / 4.0f, c / 4.0f};
    const float v[4] = {r / 4.0f, r / 4.0f, (r + 1.0f) / 4.0f, (r + 1.0f) / 4.0f};
    for (size_t i = 0; i < 4; ++i) {
      const D3DXVECTOR3 local(kCornerX[i] * w, kCornerY[i] * h, 0.0f);
      const D3DXVECTOR3 corner = HTransformCoord(local, b);
      Vertex48& vertex = vertices[4 * k + i];
      // Cleared so that fields not set below are zero.
      vertex = Vertex48{};
      vertex.x = corner.x;
      vertex.y = corner.y;
      vertex.z = corner.z;
      vertex.nz = -1.0f;
      vertex.diffuse = PuffColour(corner, light);
      vertex.u = u[i];
      vertex.v = v[i];
    }
    const uint16_t base = static_cast<uint16_t>(4 * k);
    // Two triangles (0, 2, 1) and (0, 3, 2) per quad; puff k = 2 has base 8 and gives 8, 10, 9, 8,
    // 11, 10.
    const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1),
                              base, static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2)};
    std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(6 * k));
  }
  m_AnimatedVertices = m_BaseVertices;
  m_VertexCount = static_cast<uint32_t>(m_BaseVertices.size());
  m_IndexCount = static_cast<uint32_t>(m_Indices.size());
  // The vertices are already in world space.
  D3DXMatrixIdentity(&m_WorldMatrix);
}

// Works out the light on every call; BuildGeometry works it out once and passes it in.
uint32_t CHVolumeCloud::PuffColour(const D3DXVECTOR3* corner) const {
  return PuffColour(*corner, PuffLight());
}

CHVolumeCloud::CHPuffLight CHVolumeCloud::PuffLight() {
  auto channel = [](float sun, float light) {
    // Sun 200 with second colour 100 gives 90; the result is clamped to 0..255 and packed as
    // 0x00RRGGBB.
    const float value = 0.3f * (sun + light);
    return static_cast<uint32_t>(std::clamp(value, 0.0f, 255.0f));
  };
  CHPuffLight light;
  light.eye = g_Graphics ? *g_Graphics->GetCameraPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  const uint32_t red = channel(g_SunLight[0].x, g_SunLight[1].x);
  const uint32_t green = channel(g_SunLight[0].y, g_SunLight[1].y);
  const uint32_t blue = channel(g_SunLight[0].z, g_SunLight[1].z);
  light.rgb = (red << 16) | (green << 8) | blue;
  return light;
}

uint32_t CHVolumeCloud::PuffColour(const D3DXVECTOR3& corner, const CHPuffLight& light) {
  const D3DXVECTOR3 offset = corner - light.eye;
  const float d = D3DXVec3Length(&offset);
  // Alpha rises 25.5 per unit up to 255 at distance 10, then falls 1 per unit to 0 at 265: d = 4
  // gives 102, d = 100 gives 165, and d = 300 gives 0.
  float alpha = d <= 10.0f ? 25.5f * d : 255.0f - std::min(d - 10.0f, 255.0f);
  if (!(alpha >= 0.0f)) alpha = 0.0f;  // a corner at no finite distance
  return (static_cast<uint32_t>(std::min(alpha, 255.0f)) << 24) | light.rgb;
}
