#include "Halvo/scene/HTextureAnimation.h"

#include <cmath>
#include <cstdint>

#include "Halvo/files/HLineReader.h"
#include "platform/HLog.h"
#include "platform/HNumeric.h"
#include "platform/HRandom.h"

namespace {

// Far more cells than any atlas texture holds.
constexpr int64_t kMaxAnimFrames = 65536;

uint32_t WhiteWithAlpha(float alpha) {
  const uint32_t a = static_cast<uint32_t>(HSaturateInt(alpha)) & 0xFFu;
  return (a << 24) | 0x00FFFFFFu;
}

}  // namespace

// ---------------------------------------------------------------------------
// fade

CHTextureFade::CHTextureFade(const std::string& keyword, const std::vector<std::string>& params, float rate)
    : CHTextureAnimation(keyword, params), m_Rate(rate) {}

void CHTextureFade::Update(float dt) {
  // A long frame (a level build, a pause) never fades more than 0.05 s worth.
  const float t = dt > 0.05f ? 0.05f : dt;
  m_Value = m_Value - t * m_Rate;
  if (m_Value < 0.0f) m_Value = 0.0f;
  if (m_Value > 255.0f) m_Value = 255.0f;
}

void CHTextureFade::ApplyVertex28(const Vertex28*, Vertex28* destination, int count) {
  const uint32_t colour = WhiteWithAlpha(m_Value);
  for (int i = 0; i < count; ++i) destination[i].diffuse = colour;
}

void CHTextureFade::ApplyVertex48(const Vertex48*, Vertex48* destination, int count) {
  const uint32_t colour = WhiteWithAlpha(m_Value);
  for (int i = 0; i < count; ++i) destination[i].diffuse = colour;
}

// ---------------------------------------------------------------------------
// anim

CHTextureAnim::CHTextureAnim(const std::string& keyword, const std::vector<std::string>& params, int columns,
                             int rows, float framesPerSecond, bool randomStart)
    : CHTextureAnimation(keyword, params),
      m_Columns(columns),
      m_Rows(rows),
      m_FramesPerSecond(framesPerSecond),
      m_RandomStart(randomStart ? 1 : 0),
      m_CellWidth(1.0f / static_cast<float>(columns)),
      m_CellHeight(1.0f / static_cast<float>(rows)),
      m_FrameCount(columns * rows) {
  m_CellU.resize(static_cast<size_t>(m_FrameCount));
  m_CellV.resize(static_cast<size_t>(m_FrameCount));
  for (int32_t k = 0; k < m_FrameCount; ++k) {
    m_CellU[static_cast<size_t>(k)] = static_cast<float>(k % columns) * m_CellWidth;
    m_CellV[static_cast<size_t>(k)] = static_cast<float>(k / columns) * m_CellHeight;
  }
  if (m_RandomStart) m_StartFrame = HRand() % m_FrameCount;
  m_CurrentFrame = m_StartFrame;
}

void CHTextureAnim::Restart() {
  m_Finished = 0;
  m_Elapsed = 0.0f;
  m_StartFrame = 0;
  if (m_RandomStart && m_FrameCount > 0) m_StartFrame = HRand() % m_FrameCount;
  m_CurrentFrame = m_StartFrame;
}

void CHTextureAnim::Update(float dt) {
  if (m_Finished) return;
  m_Elapsed = m_Elapsed + dt;
  if (m_PlayOnce && static_cast<double>(m_Elapsed) * static_cast<double>(m_FramesPerSecond) >=
                        static_cast<double>(m_FrameCount - 1)) {
    // The last frame stays shown.
    m_Finished = 1;
    m_CurrentFrame = (m_FrameCount - 1 + m_StartFrame) % m_FrameCount;
    return;
  }
  // The frame follows the elapsed time from the start frame. The product is bounded before
  // the conversion so that a very long run (or a huge rate) cannot overflow
  // the integer; the modulo keeps the frame inside the tables.
  const double frames = std::floor(static_cast<double>(m_Elapsed) * static_cast<double>(m_FramesPerSecond));
  if (frames >= 0.0 && frames < 2147483647.0) {
    m_CurrentFrame = static_cast<int32_t>((static_cast<int64_t>(frames) + m_StartFrame) % m_FrameCount);
  } else if (frames >= 0.0) {
    m_CurrentFrame =
        static_cast<int32_t>(std::fmod(frames + static_cast<double>(m_StartFrame), static_cast<double>(m_FrameCount)));
  } else {
    m_CurrentFrame = m_StartFrame;
  }
}

void CHTextureAnim::ApplyVertex28(const Vertex28* source, Vertex28* destination, int count) {
  const float cu = m_CellU[static_cast<size_t>(m_CurrentFrame)];
  const float cv = m_CellV[static_cast<size_t>(m_CurrentFrame)];
  for (int i = 0; i < count; ++i) {
    destination[i].u = source[i].u * m_CellWidth + cu;
    destination[i].v = source[i].v * m_CellHeight + cv;
  }
}

void CHTextureAnim::ApplyVertex48(const Vertex48* source, Vertex48* destination, int count) {
  const float cu = m_CellU[static_cast<size_t>(m_CurrentFrame)];
  const float cv = m_CellV[static_cast<size_t>(m_CurrentFrame)];
  for (int i = 0; i < count; ++i) {
    destination[i].u = source[i].u * m_CellWidth + cu;
    destination[i].v = source[i].v * m_CellHeight + cv;
  }
}

// ---------------------------------------------------------------------------
// movingtex

CHTextureMove::CHTextureMove(const std::string& keyword, const std::vector<std::string>& params, float speedU,
                             float speedV)
    : CHTextureAnimation(keyword, params), m_SpeedU(speedU), m_SpeedV(speedV) {}

namespace {

// Brings an offset into 0..1; exactly 1.0 stays 1.0. Offsets far outside
// (a huge speed or frame time) are reduced in one step instead of looping.
float WrapOffset(float offset) {
  if (!std::isfinite(offset)) return 0.0f;
  if (offset > 2.0f || offset < -1.0f) offset = offset - std::floor(offset);
  while (offset > 1.0f) offset -= 1.0f;
  while (offset < 0.0f) offset += 1.0f;
  return offset;
}

}  // namespace

void CHTextureMove::Update(float dt) {
  if (m_Fading) {
    m_Alpha = m_Alpha + dt * m_FadeRate;
    if (m_Alpha < 0.0f) {
      m_Alpha = 0.0f;
      m_Fading = 0;
    } else if (m_Alpha > m_AlphaMax) {
      m_Alpha = m_AlphaMax;
      m_Fading = 0;
    }
  }
  m_OffsetU = WrapOffset(m_OffsetU + dt * m_SpeedU);
  m_OffsetV = WrapOffset(m_OffsetV + dt * m_SpeedV);
}

void CHTextureMove::ApplyVertex28(const Vertex28* source, Vertex28* destination, int count) {
  const uint32_t colour = WhiteWithAlpha(m_Alpha);
  for (int i = 0; i < count; ++i) {
    destination[i].u = source[i].u + m_OffsetU;
    destination[i].v = source[i].v + m_OffsetV;
    if (m_Fading) destination[i].diffuse = colour;
  }
}

void CHTextureMove::ApplyVertex48(const Vertex48* source, Vertex48* destination, int count) {
  const uint32_t colour = WhiteWithAlpha(m_Alpha);
  for (int i = 0; i < count; ++i) {
    destination[i].u = source[i].u + m_OffsetU;
    destination[i].v = source[i].v + m_OffsetV;
    destination[i].diffuse = colour;
  }
}

// ---------------------------------------------------------------------------
// flick

CHTextureFlick::CHTextureFlick(const std::string& keyword, const std::vector<std::string>& params, float frequency,
                               uint8_t low, uint8_t high)
    : CHTextureAnimation(keyword, params),
      m_Frequency(frequency),
      m_Centre(0),
      m_Level(kBeforeFirstUpdate),
      m_Amplitude(static_cast<float>(static_cast<int>(high) - static_cast<int>(low)) * 0.5f),
      m_PhaseTime(static_cast<float>(HRand())) {
  m_Centre = static_cast<uint8_t>(low + static_cast<int>(m_Amplitude));
}

void CHTextureFlick::Update(float dt) {
  m_PhaseTime = m_PhaseTime + dt;
  // A phase beyond the float range has no sine: the level rests at the centre.
  m_Level = static_cast<int32_t>(m_Centre) + HSaturateInt(m_Amplitude * std::sin(m_PhaseTime * m_Frequency));
}

namespace {

uint32_t FlickColour(int32_t level) {
  if (level == CHTextureFlick::kBeforeFirstUpdate) return 0xFFFFFFFFu;
  const uint32_t l = static_cast<uint32_t>(level) & 0xFFu;
  return l + l * 256u + l * 65536u;
}

}  // namespace

void CHTextureFlick::ApplyVertex28(const Vertex28*, Vertex28* destination, int count) {
  const uint32_t colour = FlickColour(m_Level);
  for (int i = 0; i < count; ++i) destination[i].diffuse = colour;
}

void CHTextureFlick::ApplyVertex48(const Vertex48*, Vertex48* destination, int count) {
  const uint32_t colour = FlickColour(m_Level);
  for (int i = 0; i < count; ++i) destination[i].diffuse = colour;
}

// ---------------------------------------------------------------------------
// Factory

CHTextureAnimation* CreateTextureAnimation(const std::string& keyword, const std::vector<std::string>& params) {
  std::string kind = keyword;
  ToLower(kind);
  // Numbers read as the C runtime's text conversions do, in the "C" locale.
  auto f = [&](size_t i) { return static_cast<float>(ParseFloat(params[i])); };
  auto n = [&](size_t i) { return ParseInt(params[i]); };
  // A rate or speed beyond the float range would turn every frame's value
  // into infinity or not-a-number: such a controller is refused.
  auto finite = [&](size_t count) {
    for (size_t i = 0; i < count; ++i)
      if (!std::isfinite(f(i))) {
        HLog("Texture animation %s: parameter %s is out of range\n", keyword.c_str(), params[i].c_str());
        return false;
      }
    return true;
  };

  // Every kind needs its parameters: a short list makes no controller rather
  // than reading past the list.
  if (kind == "flick") {
    if (params.size() < 3 || !finite(1)) return nullptr;
    return new CHTextureFlick(keyword, params, f(0), static_cast<uint8_t>(n(1) & 0xFF),
                              static_cast<uint8_t>(n(2) & 0xFF));
  }
  if (kind == "movingtex") {
    if (params.size() < 2 || !finite(2)) return nullptr;
    return new CHTextureMove(keyword, params, f(0), f(1));
  }
  if (kind == "anim") {
    if (params.size() < 3) return nullptr;
    const int columns = n(0);
    const int rows = n(1);
    const float rate = f(2);
    // An atlas without cells has no frame to show, a negative (or not a
    // number) rate would count frames backwards out of the tables, and a
    // huge atlas is no texture anyone draws: such a controller is refused.
    if (columns < 1 || rows < 1 || static_cast<int64_t>(columns) * rows > kMaxAnimFrames || !(rate >= 0.0f) ||
        !std::isfinite(rate)) {
      return nullptr;
    }
    const bool randomStart = params.size() > 3 && n(3) == 1;
    return new CHTextureAnim(keyword, params, columns, rows, rate, randomStart);
  }
  if (kind == "fade") {
    if (params.empty() || !finite(1)) return nullptr;
    return new CHTextureFade(keyword, params, f(0));
  }
  return nullptr;
}
