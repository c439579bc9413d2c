// The interface window: a textured rectangle in screen pixels with a name,
// visibility and activity flags, an optional texture animation and an
// optional spin. Its screen offers it the mouse; it answers with named
// commands in the "window" mailbox. Its update queues its quad for the
// interface pass. Text boxes and buttons derive from it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Halvo/core/HObject.h"
#include "Halvo/render/HTextureManager.h"
#include "Halvo/render/HVertex.h"

class CHTextureAnimation;

class CHWindow : public CHObject {
 public:
  // A quad window: visible, active, scale 1, white, indices of two
  // triangles. The quad itself is built by the first SetPosition.
  CHWindow(const std::string& name, float width, float height, float u, float v, float textureWidth,
           float textureHeight);
  // A window without geometry (text boxes): visible, inactive, no indices;
  // the subclass sets size and colour.
  explicit CHWindow(const std::string& name);
  ~CHWindow() override;
  CHWindow(const CHWindow&) = delete;
  CHWindow& operator=(const CHWindow&) = delete;

  HRESULT Init() override;
  // Animates and spins the quad, then queues it for the interface pass.
  HRESULT Update(float dt) override;

  virtual const uint16_t* GetIndices();
  virtual const Vertex28* GetVertices();
  virtual const Vertex28* GetSecondVertices();
  virtual uint32_t GetIndexCount();
  virtual uint32_t GetVertexCount();
  // Stores the corner and rebuilds the quad at the window's texel offset.
  virtual void SetPosition(float x, float y);

  // Mouse operations offered by the screen; they post "mouse_over",
  // "mouse_out", "mouse_down" and "mouse_up" to "window" and call the hooks.
  virtual void OnMouseOver(int x, int y, CHWindow** hit);
  virtual void OnMouseOut(int x, int y);
  virtual void OnMouseDown(int button);
  virtual void OnMouseUp(int button);
  // Hooks of the subclasses; nothing here.
  virtual void OnHover(int x, int y);
  virtual void OnLeave(int x, int y);
  virtual void OnPress(int button);
  virtual void OnRelease(int button);
  // The unscaled rectangle: X <= x < X + W and Y <= y < Y + H.
  virtual bool HitTest(int x, int y);

  // Rebuilds the quad from the corner, size, scale and colour with the texel
  // offset (u, v).
  void BuildQuad(float u, float v);
  // Only the width; the quad keeps its shape until it is rebuilt.
  void SetWidth(float width) { m_Width = width; }
  // Gives the window the picture `name` as its texture number `index`: an
  // index below the number of textures replaces that texture, any other
  // appends one. The new texture is unbound, so the renderer loads it by name
  // the next time it draws the window.
  void SetTexture(const std::string& name, int32_t index);
  // Takes ownership of the animation (null allowed), deleting the old one.
  void SetTextureAnimation(CHTextureAnimation* animation);
  CHTextureAnimation* GetTextureAnimation() const { return m_pTextureAnimation; }

  const std::string& GetWindowName() const { return m_WindowName; }

  // The window's name: the argument of its commands.
  std::string m_WindowName;
  std::vector<Vertex28> m_SecondVertices;
  std::vector<uint16_t> m_Indices;
  std::vector<Vertex28> m_Quad;
  uint32_t m_IndexCount = 0;
  uint32_t m_VertexCount = 0;
  uint8_t m_Visible = 1;
  uint8_t m_Active = 1;
  std::vector<std::string> m_TextureNames;
  std::vector<CHTextureSlot> m_TextureSlots;
  std::string m_FallbackTextureName;
  std::string m_EffectName;
  float m_X = 0.0f;
  float m_Y = 0.0f;
  float m_Width = 0.0f;
  float m_Height = 0.0f;
  float m_HalfWidth = 0.0f;
  float m_HalfHeight = 0.0f;
  float m_TexelU = 0.0f;
  float m_TexelV = 0.0f;
  float m_TextureWidth = 0.0f;
  float m_TextureHeight = 0.0f;
  float m_Scale = 1.0f;
  uint32_t m_Colour = 0xFFFFFFFFu;
  uint8_t m_Spinning = 0;
  float m_SpinSpeed = 0.0f;
  float m_SpinAngle = 0.0f;

 protected:
  // Posts one command about this window to "window", seen this frame only.
  void PostCommand(const char* command);

 private:
  CHTextureAnimation* m_pTextureAnimation = nullptr;
};
