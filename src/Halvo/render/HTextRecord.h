// One request to draw a text: the text box fills it every frame, the
// interface queue carries it, and the renderer's interface pass hands its
// fields to CHFont::DrawText.
#pragma once
#include <cstdint>
#include <string>

#include "platform/HMath.h"

class CHFont;

struct CHTextRecord {
  // Font to draw with (owned by the renderer's font table); null draws nothing.
  CHFont* font = nullptr;
  // Top-left of the text rectangle in pixels.
  float x = 0.0f;
  float y = 0.0f;
  // Single-byte text; LF breaks a line.
  std::string text;
  D3DXCOLOR colour{0.0f, 0.0f, 0.0f, 0.0f};
  // Colour of the shadow or outline passes.
  D3DXCOLOR outlineColour{0.0f, 0.0f, 0.0f, 0.0f};
  // Rectangle size; both non-zero turns word wrapping on.
  int32_t width = 0;
  int32_t height = 0;
  // Centre each line horizontally in the rectangle.
  uint8_t centered = 0;
};
