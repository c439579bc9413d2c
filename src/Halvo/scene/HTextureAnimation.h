// Texture animations: small controllers owned by one renderable that rewrite
// the diffuse colour or the first texture coordinates of its vertices once
// per frame. Four kinds, picked by keyword: "fade" (vertex alpha fades),
// "anim" (steps through the cells of a texture atlas), "movingtex" (scrolls
// the texture, with an alpha fade driven by game code) and "flick" (a
// sinusoidal grey-level flicker). They are only ever made through
// CreateTextureAnimation, which also makes the fresh copy a cloned owner gets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Halvo/render/HVertex.h"

class CHTextureAnimation {
 public:
  CHTextureAnimation(const std::string& keyword, const std::vector<std::string>& params)
      : m_Keyword(keyword), m_Params(params) {}
  virtual ~CHTextureAnimation() = default;
  CHTextureAnimation(const CHTextureAnimation&) = delete;
  CHTextureAnimation& operator=(const CHTextureAnimation&) = delete;

  // Advances the controller by the owner's frame time in seconds.
  virtual void Update(float dt) = 0;
  // Write the diffuse colour and/or the first texture coordinates of the
  // first `count` destination vertices; nothing else is touched.
  virtual void ApplyVertex28(const Vertex28* source, Vertex28* destination, int count) = 0;
  virtual void ApplyVertex48(const Vertex48* source, Vertex48* destination, int count) = 0;

  // The keyword and parameters as the controller was made from, so that a
  // copy of the owner can make an equal, fresh controller.
  const std::string& GetKeyword() const { return m_Keyword; }
  const std::vector<std::string>& GetParams() const { return m_Params; }

 protected:
  std::string m_Keyword;
  std::vector<std::string> m_Params;
};

// "fade": alpha starts at 255 and falls by rate per second (frame time capped
// at 0.05 s), clamped to 0..255; vertices become white with that alpha.
class CHTextureFade : public CHTextureAnimation {
 public:
  CHTextureFade(const std::string& keyword, const std::vector<std::string>& params, float rate);
  void Update(float dt) override;
  void ApplyVertex28(const Vertex28* source, Vertex28* destination, int count) override;
  void ApplyVertex48(const Vertex48* source, Vertex48* destination, int count) override;

  float m_Rate;
  float m_Value = 255.0f;
};

// "anim": a frame sequence through an atlas of columns × rows equal cells,
// row by row, looping. Columns and rows are at least 1 and the rate is not
// negative (the factory refuses other values). With the random-start flag the
// sequence starts at a random frame and runs on from there, so owners made
// together do not flip their frames in step.
class CHTextureAnim : public CHTextureAnimation {
 public:
  CHTextureAnim(const std::string& keyword, const std::vector<std::string>& params, int columns, int rows,
                float framesPerSecond, bool randomStart);
  void Update(float dt) override;
  void ApplyVertex28(const Vertex28* source, Vertex28* destination, int count) override;
  void ApplyVertex48(const Vertex48* source, Vertex48* destination, int count) override;
  // Shows the sequence from its start again (a random frame with the
  // random-start flag) and clears the finished flag.
  void Restart();

  int32_t m_Columns;
  int32_t m_Rows;
  float m_FramesPerSecond;
  float m_Elapsed = 0.0f;
  uint8_t m_RandomStart;
  std::vector<float> m_CellU;  // cell origins, one per frame
  std::vector<float> m_CellV;
  float m_CellWidth;
  float m_CellHeight;
  int32_t m_CurrentFrame = 0;
  int32_t m_FrameCount;
  int32_t m_StartFrame = 0;
  // Play once: the sequence stops on its last frame and sets the finished
  // flag instead of looping (muzzle flashes, blasts).
  uint8_t m_PlayOnce = 0;
  uint8_t m_Finished = 0;
};

// "movingtex": texture coordinates scroll by speed per second, wrapped into
// 0..1; game code may run an alpha fade through StartFade.
class CHTextureMove : public CHTextureAnimation {
 public:
  CHTextureMove(const std::string& keyword, const std::vector<std::string>& params, float speedU, float speedV);
  void Update(float dt) override;
  void ApplyVertex28(const Vertex28* source, Vertex28* destination, int count) override;
  void ApplyVertex48(const Vertex48* source, Vertex48* destination, int count) override;

  // A negative rate fades out.
  void StartFade(bool on, float rate) {
    m_Fading = on ? 1 : 0;
    m_FadeRate = rate;
  }
  void SetFadeValue(float alpha) { m_Alpha = alpha; }
  void SetFadeMax(float maximum) { m_AlphaMax = maximum; }

  float m_SpeedU;
  float m_SpeedV;
  float m_OffsetU = 0.0f;
  float m_OffsetV = 0.0f;
  uint8_t m_Fading = 0;
  float m_FadeRate = 0.0f;
  float m_Alpha = 255.0f;
  float m_AlphaMax = 255.0f;
};

// "flick": grey level = centre + amplitude × sin(time × frequency), written
// as the colour with a zero alpha byte; opaque white before the first update.
class CHTextureFlick : public CHTextureAnimation {
 public:
  CHTextureFlick(const std::string& keyword, const std::vector<std::string>& params, float frequency, uint8_t low,
                 uint8_t high);
  void Update(float dt) override;
  void ApplyVertex28(const Vertex28* source, Vertex28* destination, int count) override;
  void ApplyVertex48(const Vertex48* source, Vertex48* destination, int count) override;

  float m_Frequency;
  uint8_t m_Centre;
  int32_t m_Level;  // kBeforeFirstUpdate until the first Update
  float m_Amplitude;
  float m_PhaseTime;

  static constexpr int32_t kBeforeFirstUpdate = -1;
};

// Makes the controller a keyword names (case does not matter) from its
// parameter strings; null for an unknown keyword, and for parameters a kind
// cannot work with (too few of them, an atlas without cells, a negative rate).
CHTextureAnimation* CreateTextureAnimation(const std::string& keyword, const std::vector<std::string>& params);
