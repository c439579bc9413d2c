// The button: a textured quad whose picture moves inside one texture between
// three states (normal, lit while hovered, pressed while a mouse button is
// held), with the shared hover ("type.wav") and click ("select.wav") sounds.
#pragma once
#include <cstdint>
#include <string>

#include "Halvo/interface/HWindow.h"

class CHButton : public CHWindow {
 public:
  enum State : int32_t { kNormal = 0, kLit = 1, kPressed = 2 };

  CHButton(const std::string& name, float width, float height, float u, float v, float litU, float litV,
           float pressedU, float pressedV, float textureWidth, float textureHeight);
  ~CHButton() override;

  // Stores the corner and rebuilds the quad with the current state's picture.
  void SetPosition(float x, float y) override;

  void OnHover(int x, int y) override;
  void OnLeave(int x, int y) override;
  void OnPress(int button) override;
  void OnRelease(int button) override;

  int32_t GetState() const { return m_State; }

  float m_LitU;
  float m_LitV;
  float m_PressedU;
  float m_PressedV;

 private:
  // Rewinds the named sound of the table and plays it once; silent when the
  // table holds no sound of that name.
  void PlaySound(const char* name);

  int32_t m_State = kNormal;
};
