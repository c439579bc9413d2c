/*
 * Builds and moves the star field. Init loads the definition and clones its "stone" part m_Count
 * times, capped at kMaxPieces, at random 0.1-grid points of the box, each with a random rotation
 * and uniform scale. Update then moves every piece by one shared step, wraps it into the box
 * placed around the camera eye, and hands it to the renderer. Init places pieces in the box around
 * the origin, so the first Update's wrap is what brings them to the eye.
 */
#include "game/sky/HStarField.h"

#include <algorithm>
#include <cmath>

#include "Halvo/files/HLoader.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSceneMath.h"
#include "Halvo/scene/HSceneObject.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

namespace {

// Grid cells of 0.1 units across a box width, truncated toward zero; 0 for
// a width below one cell (or not a number).
int32_t GridCells(float width) {
  // A width of 100 (the default box) gives 1000 cells.
  const float cells = width * 10.0f;
  // Written as a negated test so a NaN width also gives 0.
  if (!(cells >= 1.0f)) return 0;
  // Widths past the int32 range are clamped before the cast so it cannot overflow.
  if (cells >= 2147483647.0f) return 2147483647;
  return static_cast<int32_t>(cells);
}

// A coordinate on the grid: a random cell of n from the lower corner, or the
// corner itself when the box has no cell on this axis.
float GridCoordinate(int32_t n, float lower) {
  if (n <= 0) return lower;
  // The cell index is HRand() % n. For example, cell 372 of 1000 with lower -50 gives -12.8.
  return static_cast<float>(HRand() % n) * 0.1f + lower;
}

}  // namespace

CHStarField::CHStarField(const std::string& definitionName, float minScale, float maxScale)
    : m_DefinitionName(definitionName), m_MinScale(minScale), m_MaxScale(maxScale) {}

CHStarField::CHStarField(const std::string& definitionName, bool flag, float minScale, float maxScale)
    : m_DefinitionName(definitionName), m_MinScale(minScale), m_MaxScale(maxScale), m_Flag(flag) {}

// The field owns the definition and the clone in each piece.
CHStarField::~CHStarField() {
  delete m_Definition;
  for (CHStarPiece& piece : m_Pieces) delete piece.m_Object;
}

// A null direction turns drift on or off and keeps the previous drift vector.
void CHStarField::SetDrift(bool on, const D3DXVECTOR3* direction) {
  m_DriftOn = on;
  if (direction) m_Drift = *direction;
}

HRESULT CHStarField::Init() {
  CHLoader loader;
  CHGameObject* definition = nullptr;
  const HRESULT hr = loader.LoadDefinition(m_DefinitionName, &definition, false);
  // On failure the returned object is deleted and the earlier definition and pieces stay as they
  // were; a success without an object still counts as E_FAIL.
  if (FAILED(hr) || !definition) {
    delete definition;
    HLog("star field definition %s could not be loaded\n", m_DefinitionName.c_str());
    return FAILED(hr) ? hr : E_FAIL;
  }
  // A second load replaces the pieces of the first.
  for (CHStarPiece& piece : m_Pieces) delete piece.m_Object;
  m_Pieces.clear();
  delete m_Definition;
  m_Definition = definition;
  // Without the part, the new definition is kept but the field has no pieces.
  const CHSceneObject* part = m_Definition->GetPart("stone");
  if (!part) {
    HLog("star field definition %s has no part stone\n", m_DefinitionName.c_str());
    return E_FAIL;
  }

  const int32_t nx = GridCells(m_BoxMax.x - m_BoxMin.x);
  const int32_t ny = GridCells(m_BoxMax.y - m_BoxMin.y);
  const int32_t nz = GridCells(m_BoxMax.z - m_BoxMin.z);
  if (m_Count > 0 && (nx <= 0 || ny <= 0 || nz <= 0))
    HLog("star field box is narrower than its 0.1 grid; pieces sit on its lower face\n");
  // The scale range in steps of 0.01; an empty or reversed range gives every
  // piece the smallest scale.
  const float range = (m_MaxScale - m_MinScale) * 100.0f;
  // With the default scales 0.1 to 0.3, range is 20 and k is 20, so s = 0.1 + 0.01·(HRand() % 20),
  // from 0.1 to 0.29; maxScale itself is never drawn.
  const int32_t k = range >= 1.0f && range < 2147483647.0f ? static_cast<int32_t>(range) : 0;
  if (m_MinScale > m_MaxScale) HLog("star field scales %g to %g are reversed\n", m_MinScale, m_MaxScale);

  const int32_t count = std::min(m_Count, kMaxPieces);
  if (count < m_Count) HLog("star field asks for %d pieces; %d are placed\n", m_Count, count);
  for (int32_t i = 0; i < count; ++i) {
    CHStarPiece piece;
    piece.m_Object = part->Clone();
    piece.m_Position.x = GridCoordinate(nx, m_BoxMin.x);
    piece.m_Position.y = GridCoordinate(ny, m_BoxMin.y);
    piece.m_Position.z = GridCoordinate(nz, m_BoxMin.z);
    float s = m_MinScale;
    if (m_MinScale != m_MaxScale && k > 0) s = static_cast<float>(HRand() % k) * 0.01f + m_MinScale;
    // Each angle is a whole number of hundredths from 0 to 3.13 radians.
    const float pitch = static_cast<float>(HRand() % 314) * 0.01f;
    const float yaw = static_cast<float>(HRand() % 314) * 0.01f;
    const float roll = static_cast<float>(HRand() % 314) * 0.01f;
    D3DXMATRIX rotation, scaling;
    D3DXMatrixRotationYawPitchRoll(&rotation, yaw, pitch, roll);
    D3DXMatrixScaling(&scaling, s, s, s);
    // The scale is uniform, so it gives the same matrix in either order of the product.
    D3DXMatrixMultiply(&piece.m_Orientation, &rotation, &scaling);
    m_Pieces.push_back(piece);
  }
  // hr is the loader's success code.
  return hr;
}

HRESULT CHStarField::Update(float dt) {
  D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 step;
  // Without graphics the eye stays at the origin and the view step is zero, so only a drift moves
  // the pieces.
  if (g_Graphics) eye = *g_Graphics->GetCameraPosition();
  if (m_DriftOn) {
    // The drift vector is not normalised, so its length scales the speed.
    step = m_Drift * (m_Speed * dt);
  } else {
    const D3DXVECTOR3 look = g_Graphics ? *g_Graphics->GetCameraTarget() - eye : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // The look vector is not normalised either: a target 10 units away with speed 1 and dt 0.02
    // moves pieces 0.2 backward.
    step = look * (-m_Speed * dt);
  }
  const D3DXVECTOR3 lo = eye + m_BoxMin;
  const D3DXVECTOR3 hi = eye + m_BoxMax;
  for (CHStarPiece& piece : m_Pieces) {
    D3DXVECTOR3& p = piece.m_Position;
    p += step;
    // A wrap shifts a piece by one box width. With hi.x 50 and lo.x -50, p.x 51 becomes -49.
    if (p.x > hi.x) p.x = p.x - hi.x + lo.x;
    if (p.y > hi.y) p.y = p.y - hi.y + lo.y;
    if (p.z > hi.z) p.z = p.z - hi.z + lo.z;
    if (p.x < lo.x) p.x = hi.x - (lo.x - p.x);
    if (p.y < lo.y) p.y = hi.y - (lo.y - p.y);
    if (p.z < lo.z) p.z = hi.z - (lo.z - p.z);
    D3DXMATRIX translation, world;
    D3DXMatrixTranslation(&translation, p.x, p.y, p.z);
    HMultiply(&world, piece.m_Orientation, translation);
    piece.m_Object->SetParentMatrix(&world);
    // Pieces are moved even when there is no renderer to receive them.
    if (g_Graphics) g_Graphics->AddObject(piece.m_Object);
  }
  return S_OK;
}
