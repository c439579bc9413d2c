/*
 * Draws a window as a four-corner quad in screen pixels and turns mouse input into commands.
 * BuildQuad, run by SetPosition, fills the quad from corner, size, scale, colour and texel offset.
 * Each Update then lets the owned texture animation rewrite the corners, rotates them while
 * spinning and queues the window. The mouse entry points hit-test the unscaled rectangle, post to
 * "window" and call the hooks that subclasses override.
 */
#include "Halvo/interface/HWindow.h"

#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HMath.h"
#include "Halvo/scene/HTextureAnimation.h"

namespace {

// Texel value over texture extent; a window without a texture extent (the
// name-only windows of text boxes) maps to 0 instead of dividing by zero.
float TexCoord(float texels, float extent) { return extent != 0.0f ? texels / extent : 0.0f; }

}  // namespace

// Corners are built top-left, top-right, bottom-right, bottom-left, so indices 0,2,1 and 0,3,2
// make two triangles; the half sizes give the spin centre.
CHWindow::CHWindow(const std::string& name, float width, float height, float u, float v, float textureWidth,
                   float textureHeight)
    : CHObject(),
      m_WindowName(name),
      m_Indices{0, 2, 1, 0, 3, 2},
      m_IndexCount(6),
      m_Width(width),
      m_Height(height),
      m_HalfWidth(width * 0.5f),
      m_HalfHeight(height * 0.5f),
      m_TexelU(u),
      m_TexelV(v),
      m_TextureWidth(textureWidth),
      m_TextureHeight(textureHeight) {}

CHWindow::CHWindow(const std::string& name) : CHObject(), m_WindowName(name), m_Active(0), m_Colour(0) {}

CHWindow::~CHWindow() { delete m_pTextureAnimation; }

HRESULT CHWindow::Init() { return S_OK; }

HRESULT CHWindow::Update(float dt) {
  if (m_pTextureAnimation) {
    m_pTextureAnimation->Update(dt);
    // Before the first SetPosition the quad is empty and the animation has no corners to rewrite.
    if (!m_Quad.empty())
      m_pTextureAnimation->ApplyVertex28(m_Quad.data(), m_Quad.data(), static_cast<int>(m_Quad.size()));
  }
  if (m_Spinning) {
    m_SpinAngle += dt * m_SpinSpeed;
    // The centre is that of the unscaled rectangle: a 40 by 20 window at (100, 50) turns about
    // (120, 60).
    const float cx = m_X + m_HalfWidth;
    const float cy = m_Y + m_HalfHeight;
    D3DXMATRIX toCentre, rotation, back, m;
    D3DXMatrixTranslation(&toCentre, -cx, -cy, 0.0f);
    D3DXMatrixRotationZ(&rotation, m_SpinAngle);
    D3DXMatrixTranslation(&back, cx, cy, 0.0f);
    // With row vectors this product moves to the origin first, then rotates, then moves back.
    D3DXMatrixMultiply(&m, &toCentre, &rotation);
    D3DXMatrixMultiply(&m, &m, &back);
    for (Vertex28& corner : m_Quad) {
      D3DXVECTOR3 p(corner.x, corner.y, corner.z);
      D3DXVec3TransformCoord(&p, &p, &m);
      corner.x = p.x;
      corner.y = p.y;
      corner.z = p.z;
    }
  }
  if (g_Graphics) g_Graphics->AddInterfaceEntry(this, false, CHTextRecord());
  return S_OK;
}

const uint16_t* CHWindow::GetIndices() { return m_Indices.data(); }
const Vertex28* CHWindow::GetVertices() { return m_Quad.data(); }
const Vertex28* CHWindow::GetSecondVertices() { return m_SecondVertices.data(); }
uint32_t CHWindow::GetIndexCount() { return m_IndexCount; }
uint32_t CHWindow::GetVertexCount() { return m_VertexCount; }

void CHWindow::SetPosition(float x, float y) {
  m_X = x;
  m_Y = y;
  BuildQuad(m_TexelU, m_TexelV);
}

void CHWindow::SetTexture(const std::string& name, int32_t index) {
  // With two names and two slots, index 1 replaces both entries, and index 5 or -1 appends a third
  // of each; when names outnumber slots, an index past the slots replaces the name but appends a
  // slot.
  if (index >= 0 && static_cast<size_t>(index) < m_TextureNames.size()) {
    const size_t i = static_cast<size_t>(index);
    m_TextureNames[i] = name;
    if (i < m_TextureSlots.size()) {
      m_TextureSlots[i] = CHTextureSlot{HTextureHandle{}, name};
      return;
    }
  } else {
    m_TextureNames.push_back(name);
  }
  m_TextureSlots.push_back(CHTextureSlot{HTextureHandle{}, name});
}

void CHWindow::BuildQuad(float u, float v) {
  const float u0 = TexCoord(u, m_TextureWidth);
  const float v0 = TexCoord(v, m_TextureHeight);
  const float du = TexCoord(m_Width, m_TextureWidth);
  const float dv = TexCoord(m_Height, m_TextureHeight);
  // Scale stretches only the right and bottom edges, so the window grows from its top-left corner
  // over the same texel range. The half-pixel shift lines texels up with pixels under Direct3D 9.
  // Example: X 10, width 64, texture width 128 and u 32 give left 9.5, right 73.5, and u from 0.25
  // to 0.75.
  const float right = m_X + m_Scale * m_Width - 0.5f;
  const float bottom = m_Y + m_Scale * m_Height - 0.5f;
  const float left = m_X - 0.5f;
  const float top = m_Y - 0.5f;
  m_Quad.clear();
  m_Quad.push_back(Vertex28{left, top, 1.0f, 1.0f, m_Colour, u0, v0});
  m_Quad.push_back(Vertex28{right, top, 1.0f, 1.0f, m_Colour, u0 + du, v0});
  m_Quad.push_back(Vertex28{right, bottom, 1.0f, 1.0f, m_Colour, u0 + du, v0 + dv});
  m_Quad.push_back(Vertex28{left, bottom, 1.0f, 1.0f, m_Colour, u0, v0 + dv});
  m_VertexCount = 4;
}

void CHWindow::SetTextureAnimation(CHTextureAnimation* animation) {
  // Re-installing the held pointer would otherwise delete the animation being kept.
  if (animation == m_pTextureAnimation) return;
  delete m_pTextureAnimation;
  m_pTextureAnimation = animation;
}

bool CHWindow::HitTest(int x, int y) {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  // Half-open, so a point on the edge shared by two adjacent windows belongs to one of them.
  return m_X <= fx && fx < m_X + m_Width && m_Y <= fy && fy < m_Y + m_Height;
}

void CHWindow::PostCommand(const char* command) {
  if (g_CommandManager) g_CommandManager->Post("window", command, m_WindowName, 0);
}

void CHWindow::OnMouseOver(int x, int y, CHWindow** hit) {
  if (!HitTest(x, y)) return;
  PostCommand("mouse_over");
  if (hit) *hit = this;
  OnHover(x, y);
}

void CHWindow::OnMouseOut(int x, int y) {
  if (HitTest(x, y)) return;
  PostCommand("mouse_out");
  OnLeave(x, y);
}

void CHWindow::OnMouseDown(int button) {
  // The hook runs before the command is posted; every button posts "mouse_down".
  OnPress(button);
  PostCommand("mouse_down");
}

void CHWindow::OnMouseUp(int button) {
  OnRelease(button);
  if (button == 0) PostCommand("mouse_up");
}

void CHWindow::OnHover(int, int) {}
void CHWindow::OnLeave(int, int) {}
void CHWindow::OnPress(int) {}
void CHWindow::OnRelease(int) {}
