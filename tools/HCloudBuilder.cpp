/*
 * Produces the cloud data. MakeCloudAtlas draws a 256 × 256 32-bit TGA of 4 × 4 soft puffs from
 * overlapping blobs whose placement comes from a fixed-seed Lcg. MakeCloudLayer uses the same Lcg
 * to scatter anchors on a flat plane and puffs around them. BuildCloudFile checks the anchors and
 * puffs and writes them as locale-independent text. GenerateClouds chains the three and adds the
 * atlas and "Clouds/cloud1.txt" to the build, stopping at the first failure.
 */
#include "tools/HCloudBuilder.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>

namespace {

// Clamps to [0, 1] and rounds to the nearest byte, e.g. 0.5 gives 127.5, which lround takes to
// 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A small deterministic generator (the game's own random source is not
// needed for data).
struct Lcg {
  uint32_t state;
  float Next() {
    // Unsigned overflow wraps the state modulo 2^32; the top 24 bits divided by 2^24 give [0, 1),
    // and 24 bits fit a float's mantissa exactly, so the result never rounds up to 1.0.
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

// Formats a float with a dot, whatever the process locale.
std::string Number(float v) {
  char buffer[64];
  // Six significant digits: 123.456789 becomes "123.457", and very large or small values switch to
  // exponent form.
  std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(v));
  std::string text(buffer);
  // snprintf follows LC_NUMERIC: bring a decimal comma back to a dot.
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool BuildCloudFile(const std::vector<D3DXVECTOR3>& anchors, const std::vector<HCloudPuffSource>& puffs,
                    std::string* text, std::string* error) {
  // Counts come first so a reader knows how many lines follow.
  std::string out = "anchors " + std::to_string(anchors.size()) + "\n";
  for (const D3DXVECTOR3& a : anchors) {
    if (!Finite(a)) {
      if (error) *error = "cloud anchor is not a finite point";
      return false;
    }
    out += "anchor " + Number(a.x) + " " + Number(a.y) + " " + Number(a.z) + "\n";
  }
  out += "puffs " + std::to_string(puffs.size()) + "\n";
  for (const HCloudPuffSource& p : puffs) {
    // The negative test comes first so the size_t cast never turns a negative index into a huge
    // one.
    if (p.anchor < 0 || static_cast<size_t>(p.anchor) >= anchors.size()) {
      if (error) *error = "cloud puff names anchor " + std::to_string(p.anchor) + " of " +
                          std::to_string(anchors.size());
      return false;
    }
    if (p.column < 0 || p.column > 3 || p.row < 0 || p.row > 3) {
      if (error) *error = "cloud puff atlas cell off the 4 x 4 grid";
      return false;
    }
    // Checked only after the structural checks, so the error names the first kind of problem
    // found.
    if (!Finite(p.position) || !std::isfinite(p.roll) || !std::isfinite(p.halfWidth) ||
        !std::isfinite(p.halfHeight)) {
      if (error) *error = "cloud puff value is not finite";
      return false;
    }
    // Each puff is five lines in this fixed order: position, cell, roll, anchor, size.
    out += "position " + Number(p.position.x) + " " + Number(p.position.y) + " " + Number(p.position.z) + "\n";
    out += "cell " + std::to_string(p.column) + " " + std::to_string(p.row) + "\n";
    out += "roll " + Number(p.roll) + "\n";
    out += "anchor " + std::to_string(p.anchor) + "\n";
    out += "size " + Number(p.halfWidth) + " " + Number(p.halfHeight) + "\n";
  }
  // Eight closing values that no reader uses.
  for (int i = 0; i < 8; ++i) out += "extra 0\n";
  *text = out;
  // *text is written only on success, so a failed call leaves the caller's string unchanged.
  return true;
}

std::vector<uint8_t> MakeCloudAtlas() {
  constexpr int kCell = 64, kCells = 4, kSize = kCell * kCells;
  // An 18-byte header with every unused field zero; bytes 12 to 15 hold width and height
  // little-endian, 256 giving 0x00, 0x01.
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;  // uncompressed true colour
  bytes[12] = kSize & 0xFF;
  bytes[13] = kSize >> 8;
  bytes[14] = kSize & 0xFF;
  bytes[15] = kSize >> 8;
  bytes[16] = 32;
  bytes[17] = 0x28;  // top-left origin, 8 alpha bits
  // Each cell is a puff of a few overlapping soft blobs, placed differently
  // per cell so neighbouring puffs do not repeat.
  struct Blob {
    float x, y, r;
  };
  // One blob list for each of the 16 cells, filled in cell order so the seed fixes every cell.
  std::vector<Blob> blobs[kCells * kCells];
  Lcg lcg{12345u};
  for (auto& cell : blobs) {
    // Next() stays below 1, so each cell has 4 to 7 blobs.
    const int count = 4 + static_cast<int>(lcg.Next() * 4.0f);
    for (int i = 0; i < count; ++i) {
      // In cell coordinates of -1..1, centres lie within ±0.35 across and ±0.25 down, with radii
      // 0.3 to 0.55.
      cell.push_back(Blob{(lcg.Next() - 0.5f) * 0.7f, (lcg.Next() - 0.5f) * 0.5f, 0.3f + lcg.Next() * 0.25f});
    }
  }
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const std::vector<Blob>& cell = blobs[(y / kCell) * kCells + x / kCell];
      // Pixel centres mapped to -1..1 within their cell: x % 64 = 0 gives 0.5 / 64 * 2 - 1 ≈
      // -0.984.
      const float cx = (static_cast<float>(x % kCell) + 0.5f) / kCell * 2.0f - 1.0f;
      const float cy = (static_cast<float>(y % kCell) + 0.5f) / kCell * 2.0f - 1.0f;
      float density = 0.0f;
      for (const Blob& b : cell) {
        const float d = std::sqrt((cx - b.x) * (cx - b.x) + (cy - b.y) * (cy - b.y)) / b.r;
        const float t = std::clamp(1.0f - d, 0.0f, 1.0f);
        // A smoothstep of 1 - d: 1 at a blob's centre, 0 at its radius; overlapping blobs add up
        // and are clamped below.
        density += t * t * (3.0f - 2.0f * t);
      }
      // Fade to nothing at the cell's edge so the quads leave no seams.
      const float edge = std::clamp((1.0f - std::max(std::fabs(cx), std::fabs(cy))) * 6.0f, 0.0f, 1.0f);
      const float alpha = std::clamp(density, 0.0f, 1.0f) * edge;
      // Shade runs from 0.8 to 1.0 and rises where cy is negative, the upper half given the
      // top-left origin.
      const float shade = 0.8f + 0.2f * std::clamp(-cy, 0.0f, 1.0f);  // lighter tops
      // Blue, green and red are equal, so the grey does not depend on the TGA channel order.
      bytes.push_back(Byte(shade));
      bytes.push_back(Byte(shade));
      bytes.push_back(Byte(shade));
      bytes.push_back(Byte(alpha));
    }
  }
  return bytes;
}

void MakeCloudLayer(uint32_t seed, int anchorCount, int puffCount, std::vector<D3DXVECTOR3>* anchors,
                    std::vector<HCloudPuffSource>* puffs) {
  Lcg lcg{seed};
  anchors->clear();
  puffs->clear();
  for (int i = 0; i < anchorCount; ++i) {
    // Anchors lie within ±100 on x and y with z fixed at 0, giving a flat layer.
    anchors->push_back(D3DXVECTOR3((lcg.Next() - 0.5f) * 200.0f, (lcg.Next() - 0.5f) * 200.0f, 0.0f));
  }
  // With no anchors no puffs are made, whatever puffCount is, which also keeps the modulo below
  // from dividing by zero.
  if (anchors->empty()) return;
  for (int i = 0; i < puffCount; ++i) {
    // The float product can round up to the count itself (5 × 0.99999994 rounds to 5.0f), so the
    // modulo keeps the index in range.
    const int anchor = static_cast<int>(lcg.Next() * static_cast<float>(anchors->size())) % anchorCount;
    const D3DXVECTOR3& a = (*anchors)[static_cast<size_t>(anchor)];
    HCloudPuffSource p;
    p.position = D3DXVECTOR3(a.x + (lcg.Next() - 0.5f) * 60.0f, a.y + (lcg.Next() - 0.5f) * 60.0f,
                             a.z + (lcg.Next() - 0.5f) * 12.0f);
    // The same guard for atlas cells: a product rounding to 4 becomes 0.
    p.column = static_cast<int32_t>(lcg.Next() * 4.0f) & 3;
    p.row = static_cast<int32_t>(lcg.Next() * 4.0f) & 3;
    p.roll = lcg.Next() * 6.2831853f;
    p.anchor = anchor;
    p.halfWidth = 12.0f + lcg.Next() * 10.0f;
    // Puffs are 0.6 to 0.9 times as tall as they are wide.
    p.halfHeight = p.halfWidth * (0.6f + lcg.Next() * 0.3f);
    puffs->push_back(p);
  }
}

bool GenerateClouds(CHDataBuild& build, std::string* error) {
  if (!build.Add("textures/cloud.tga", MakeCloudAtlas(), "cloud generator", error)) return false;
  std::vector<D3DXVECTOR3> anchors;
  std::vector<HCloudPuffSource> puffs;
  // A fixed seed and counts give the same cloud file on every build.
  MakeCloudLayer(2026u, 5, 60, &anchors, &puffs);
  std::string text;
  if (!BuildCloudFile(anchors, puffs, &text, error)) return false;
  // The text bytes are stored without a terminator.
  return build.Add("Clouds/cloud1.txt", std::vector<uint8_t>(text.begin(), text.end()), "cloud generator", error);
}
