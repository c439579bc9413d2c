// The interface window that shows text: a string-table text or one set by
// the game at run time, drawn in the window's rectangle with a font chosen by
// name from the renderer's font table, a colour and an outline colour. It
// switches fonts with the mouse: a normal, a lit (hovered) and a pressed one.
#pragma once
#include <cstdint>
#include <string>

#include "platform/HMath.h"
#include "Halvo/render/HTextRecord.h"
#include "Halvo/interface/HWindow.h"

class CHFont;

class CHTextBox : public CHWindow {
 public:
  static constexpr int kStateNormal = 0;
  static constexpr int kStateLit = 1;
  static constexpr int kStatePressed = 2;

  CHTextBox(const std::string& name, int width, int height, const std::string& normalFont,
            const std::string& pressedFont, const std::string& litFont, int lineSpacing, bool centered,
            bool typing, float typingSpeed, uint32_t colour, uint32_t outlineColour);
  ~CHTextBox() override;

  // Looks the fonts up in the renderer's font table: the normal one (also the
  // current one), the lit and pressed ones when named. Absent fonts stay null.
  HRESULT Init() override;
  // While visible, queues the text for the interface pass. dt is not used.
  HRESULT Update(float dt) override;

  // Stores a text: each "#"-separated piece, trimmed, followed by a line feed.
  void SetText(const std::string& text);
  const std::string& GetText() const { return m_Text; }

  void OnHover(int x, int y) override;
  void OnLeave(int x, int y) override;
  void OnPress(int button) override;
  void OnRelease(int button) override;

  // The record Update queues.
  CHTextRecord BuildRecord() const;

  int GetState() const { return m_State; }
  CHFont* GetCurrentFont() const { return m_pCurrentFont; }
  const D3DXCOLOR& GetColourF() const { return m_ColourF; }
  const D3DXCOLOR& GetOutlineColourF() const { return m_OutlineColourF; }

  std::string m_NormalFontName;
  std::string m_LitFontName;
  std::string m_PressedFontName;
  std::string m_Text;
  int32_t m_LineSpacing = 0;
  int32_t m_State = kStateNormal;
  uint8_t m_Centered = 0;
  // Typing effect: read and changed by the game shell; the box always draws its whole text.
  uint8_t m_Typing = 0;
  float m_TypingProgress = 0.0f;
  int32_t m_TypingLength = 0;
  float m_TypingSpeed = 0.0f;
  // Cleared by the game shell; not read here.
  uint8_t m_ShellFlag = 1;
  // The text colour is the window's m_Colour.
  uint32_t m_OutlineColour = 0;

 private:
  // Plays a sound of the box's sound table from its start, when the table has it.
  void PlaySound(const char* name);
  // The font of the state: pressed or lit when set, else the normal one.
  void SelectFont();

  D3DXCOLOR m_ColourF{0.0f, 0.0f, 0.0f, 0.0f};
  D3DXCOLOR m_OutlineColourF{0.0f, 0.0f, 0.0f, 0.0f};
  CHFont* m_pCurrentFont = nullptr;
  CHFont* m_pNormalFont = nullptr;
  CHFont* m_pPressedFont = nullptr;
  CHFont* m_pLitFont = nullptr;
};
