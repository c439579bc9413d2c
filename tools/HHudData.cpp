/*
 * Draws the heads-up display's pictures as TGA textures from pixel functions and writes the text
 * layout that places them, then adds both to the data build. Each picture is a function sampled at
 * pixel centres by Tga, mostly shaped by distances passed through Line and tinted with a palette
 * colour. Pictures() gives every picture its texture name. MakeHudLayout writes window and textbox
 * blocks through Layout that name those same textures and sizes, so renaming or resizing a picture
 * means changing both sides. GenerateHudData adds the layout first, then every picture, and stops
 * at the first failure.
 */
#include "tools/HHudData.h"

#include "tools/HTgaWriter.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Colour channels run 0..1 and are handed to EncodeTga32 as an HTexel; in most pictures the alpha
// carries the shape.
struct Rgba {
  float r, g, b, a;
};

constexpr float kPi = 3.14159265f;

// Keeps alphas and fade terms in range before Tint multiplies them.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// An uncompressed 32-bit TGA, top row first, from a pixel function of the
// pixel centre.
std::vector<uint8_t> Tga(int w, int h, const std::function<Rgba(float, float)>& pixel) {
  // Adds 0.5 so the pixel function sees centres: pixel 31 is sampled at 31.5, so shapes centred on
  // 32 come out symmetric across a 64-pixel picture.
  return EncodeTga32(w, h, [&](int x, int y) {
    const Rgba c = pixel(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    return HTexel{c.r, c.g, c.b, c.a};
  });
}

// A soft line of the given half thickness at distance d: 1 on it, fading out.
float Line(float d, float half) { return Clamp01(half + 0.75f - std::fabs(d)); }

// Keeps the colour and scales its alpha by the clamped coverage, so a coverage of 0 gives a fully
// clear pixel.
Rgba Tint(const Rgba& c, float a) { return Rgba{c.r, c.g, c.b, Clamp01(a) * c.a}; }

// Palette shared by the pictures; every entry is opaque, so Tint's coverage alone sets the alpha.
const Rgba kCyan{0.45f, 0.95f, 1.0f, 1.0f};
const Rgba kGreen{0.45f, 1.0f, 0.45f, 1.0f};
const Rgba kRed{1.0f, 0.3f, 0.2f, 1.0f};
const Rgba kOrange{1.0f, 0.65f, 0.15f, 1.0f};
const Rgba kYellow{1.0f, 0.9f, 0.3f, 1.0f};
const Rgba kViolet{0.75f, 0.5f, 1.0f, 1.0f};

// Crosshair k (1..6), 64 x 64, one shape per weapon kind.
std::vector<uint8_t> Crosshair(int k) {
  return Tga(64, 64, [k](float x, float y) {
    // Distances are measured from the centre (32, 32); ax and ay mirror each shape into all four
    // quadrants.
    const float dx = x - 32.0f, dy = y - 32.0f, r = std::sqrt(dx * dx + dy * dy);
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    float a = 0.0f;
    switch (k) {
      case 1:  // laser: four ticks and a centre dot
        // Ticks run 8..22 pixels out along each axis with a 1.2 half width; the dot is Line of the
        // radius cut off at r = 2, which is full out to r = 0.45.
        a = std::max({(ax < 1.2f && ay > 8 && ay < 22) ? 1.0f : 0.0f, (ay < 1.2f && ax > 8 && ax < 22) ? 1.0f : 0.0f,
                      Line(r, 1.2f) * (r < 2 ? 1.0f : 0.0f)});
        break;
      case 2:  // beam: a ring with two long horizontal arms
        a = std::max(Line(r - 12.0f, 0.8f), (ay < 1.0f && ax > 16 && ax < 30) ? 1.0f : 0.0f);
        break;
      case 3:  // plasma: a diamond
        a = Line(ax + ay - 16.0f, 0.9f) * ((ax + ay) > 8 ? 1.0f : 0.0f);
        break;
      case 4:  // lightning: a broken ring of six arcs
        // atan2 + pi puts the angle in 0..2pi, and modulo pi/3 splits it into six sectors; only
        // the first 0.7 radian of each 1.047-radian sector is drawn.
        a = Line(r - 14.0f, 1.0f) * (std::fmod(std::atan2(dy, dx) + kPi, kPi / 3.0f) < 0.7f ? 1.0f : 0.0f);
        break;
      case 5:  // rockets: square brackets
        // Uprights at |dx| 17..19.5 up to |dy| 14 join short arms at |dy| 12..14.5 reaching in to
        // |dx| 11, mirrored into all four corners.
        a = ((ax > 17 && ax < 19.5f && ay < 14) || (ay > 12 && ay < 14.5f && ax > 11 && ax < 19.5f)) ? 1.0f : 0.0f;
        break;
      default:  // salvo: three rings
        // The outer ring at radius 20 gets 0.6 coverage, so it reads fainter than the inner two.
        a = std::max({Line(r - 6.0f, 0.6f), Line(r - 13.0f, 0.6f), Line(r - 20.0f, 0.6f) * 0.6f});
        break;
    }
    // Kinds 2 and 4 share cyan; kind 5 and every other kind fall through to orange.
    const Rgba c = k == 1 ? kGreen : (k == 2 ? kCyan : (k == 3 ? kViolet : (k == 4 ? kCyan : kOrange)));
    return Tint(c, a);
  });
}

// A horizontal bar fill, bright at the top edge.
std::vector<uint8_t> BarFill(const Rgba& c, int w, int h) {
  return Tga(w, h, [c, h](float, float y) {
    // t grows from near 0 on the top row to near 1 on the bottom, so lift falls from 1 to about
    // 0.55 and the colour darkens downward; x is ignored, so all columns match.
    const float t = y / static_cast<float>(h);
    const float lift = 1.0f - 0.45f * t;
    return Rgba{c.r * lift, c.g * lift, c.b * lift, 0.95f};
  });
}

// A thin frame around a bar.
std::vector<uint8_t> BarFrame(int w, int h) {
  return Tga(w, h, [w, h](float x, float y) {
    // Distance to the nearest border; because pixels are sampled at centres, only the outermost
    // ring has edge 0.5, so the frame is one pixel wide.
    const float edge = std::min(std::min(x, y), std::min(static_cast<float>(w) - x, static_cast<float>(h) - y));
    if (edge < 1.0f) return Rgba{0.6f, 0.85f, 1.0f, 0.9f};
    return Rgba{0.02f, 0.05f, 0.1f, 0.45f};
  });
}

// A short bracket bar (left/right: vertical, top/bottom: horizontal).
std::vector<uint8_t> Bracket(bool vertical) {
  // Upright bars are 8 by 16 and lying bars 16 by 8, matching the bracket windows in the layout.
  const int w = vertical ? 8 : 16, h = vertical ? 16 : 8;
  return Tga(w, h, [vertical](float x, float y) {
    const float across = vertical ? x - 4.0f : y - 4.0f;
    return Tint(kGreen, Line(across, 1.0f));
  });
}

// The spinning mark: a dashed ring.
std::vector<uint8_t> SpinMark() {
  return Tga(64, 64, [](float x, float y) {
    const float dx = x - 32.0f, dy = y - 32.0f, r = std::sqrt(dx * dx + dy * dy);
    // Eight sectors of pi/4, each lit for its first 0.5 radian, give eight dashes on a ring of
    // radius 24.
    const float dash = std::fmod(std::atan2(dy, dx) + kPi, kPi / 4.0f) < 0.5f ? 1.0f : 0.0f;
    return Tint(kGreen, Line(r - 24.0f, 1.2f) * dash * 0.9f);
  });
}

std::vector<uint8_t> CentreMark() {
  return Tga(16, 16, [](float x, float y) {
    const float dx = x - 8.0f, dy = y - 8.0f;
    // Line of the radius with half 1.5 is full out to 1.25 pixels and clear from 2.25.
    return Tint(kYellow, std::max(Line(std::sqrt(dx * dx + dy * dy), 1.5f), 0.0f));
  });
}

// The rocket lock mark: a red diamond with a cross.
std::vector<uint8_t> LockMark() {
  return Tga(64, 64, [](float x, float y) {
    const float ax = std::fabs(x - 32.0f), ay = std::fabs(y - 32.0f);
    // ax + ay is constant along a diamond, so this draws its outline 26 pixels from the centre
    // along each axis.
    const float diamond = Line(ax + ay - 26.0f, 1.3f);
    const float cross = ((ax < 1.3f && ay > 14 && ay < 30) || (ay < 1.3f && ax > 14 && ax < 30)) ? 1.0f : 0.0f;
    return Tint(kRed, std::max(diamond, cross));
  });
}

// An edge arrow pointing up, 32 x 32.
std::vector<uint8_t> Arrow(const Rgba& c) {
  return Tga(32, 32, [c](float x, float y) {
    const float ax = std::fabs(x - 16.0f);
    // A chevron: inside the triangle with its tip at the top, minus a notch.
    const bool inside = y > 4.0f && y < 26.0f && ax < (y - 4.0f) * 0.6f && !(y > 18.0f && ax < (y - 18.0f) * 0.9f);
    // Coverage is all or nothing, so unlike the ring pictures the arrow has no soft edge.
    const float rim = inside ? 1.0f : 0.0f;
    return Tint(c, rim);
  });
}

// Shield pictures: the bubble (shp0), d lit cells of four (shp1..4), class icons.
std::vector<uint8_t> ShieldBubble() {
  return Tga(64, 64, [](float x, float y) {
    const float dx = x - 32.0f, dy = y - 32.0f, r = std::sqrt(dx * dx + dy * dy);
    // A rim at radius 26 plus a faint band peaking at radius 20 and fading to 0 at 12 and 28; Tint
    // clamps any sum above 1.
    return Tint(kCyan, Line(r - 26.0f, 1.5f) + Clamp01(1.0f - std::fabs(r - 20.0f) / 8.0f) * 0.2f);
  });
}

std::vector<uint8_t> ShieldCells(int lit) {
  return Tga(64, 16, [lit](float x, float y) {
    // Four 16-pixel cells across, with lx the position inside a cell; 2-pixel side margins and
    // rows outside 3..13 stay clear to separate them. For example, lit = 2 lights cells 0 and 1
    // and dims cells 2 and 3.
    const int cell = static_cast<int>(x / 16.0f);
    const float lx = std::fmod(x, 16.0f);
    if (lx < 2.0f || lx > 14.0f || y < 3.0f || y > 13.0f) return Rgba{0, 0, 0, 0};
    return cell < lit ? Rgba{0.4f, 0.9f, 1.0f, 0.95f} : Rgba{0.15f, 0.25f, 0.35f, 0.6f};
  });
}

std::vector<uint8_t> ShieldClass(int cls) {
  // Class 1 is cyan and class 2 violet; any other class is yellow.
  const Rgba colour = cls == 1 ? kCyan : (cls == 2 ? kViolet : kYellow);
  return Tga(32, 32, [cls, colour](float x, float y) {
    const float ax = std::fabs(x - 16.0f);
    // A shield outline with cls bars inside.
    const float outline = (y > 4 && y < 18 && ax > 10 && ax < 12.5f) || (y > 3 && y < 5.5f && ax < 12.5f) ||
                                  (y >= 18 && std::fabs(ax - (28.0f - y) * 1.25f) < 1.4f)
                              ? 1.0f
                              : 0.0f;
    // Bars sit on rows 9, 14 and 19 for i = 0, 1, 2, each reaching 7 pixels to either side of the
    // centre column.
    float bars = 0.0f;
    for (int i = 0; i < cls; ++i)
      if (std::fabs(y - (9.0f + 5.0f * static_cast<float>(i))) < 1.2f && ax < 7.0f) bars = 1.0f;
    return Tint(colour, std::max(outline, bars));
  });
}

// Weapon icon of kind k (1..6) at level L (1..4): a symbol and L pips.
std::vector<uint8_t> WeaponIcon(int k, int level) {
  // Indexed by k - 1, so k must lie in 1..6.
  const Rgba colours[6] = {kGreen, kCyan, kViolet, {0.7f, 0.85f, 1.0f, 1.0f}, kOrange, kYellow};
  const Rgba c = colours[k - 1];
  return Tga(64, 64, [k, level, c](float x, float y) {
    float a = 0.0f;
    // Symbols centre on (32, 26), which leaves the lower rows free for the level pips.
    const float dx = x - 32.0f, dy = y - 26.0f;
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    switch (k) {
      case 1:  // laser: two parallel bolts
        a = ((std::fabs(ay - 5.0f) < 2.0f) && ax < 18) ? 1.0f : 0.0f;
        break;
      case 2:  // beam: one long thick beam with a muzzle glow
        a = std::max((ay < 3.0f && dx > -12 && dx < 22) ? 1.0f : 0.0f,
                     Clamp01(1.0f - std::sqrt((dx + 16) * (dx + 16) + dy * dy) / 8.0f));
        break;
      case 3:  // plasma: a glowing ball
        a = Clamp01(1.3f - std::sqrt(dx * dx + dy * dy) / 12.0f);
        break;
      case 4: {  // lightning: a zigzag
        // A triangle wave in x with a 16-pixel period, swinging between rows 15 and 26.2; the +64
        // keeps fmod's argument positive.
        const float zig = std::fabs(std::fmod(x + 64.0f, 16.0f) - 8.0f) * 1.4f + 15.0f;
        a = (std::fabs(y - zig) < 2.2f && ax < 22) ? 1.0f : 0.0f;
        break;
      }
      case 5:  // rockets: one rocket
        // A body from dx -16 to 12, a nose tapering to a point at dx 18, and tail fins 7 pixels
        // either side between dx -18 and -12.
        a = ((ay < 3.5f && dx > -16 && dx < 12) || (dx >= 12 && ax < 18 && ay < (18 - dx) * 0.6f) ||
             (dx < -12 && dx > -18 && ay < 7))
                ? 1.0f
                : 0.0f;
        break;
      default:  // salvo: three small rockets
        for (int i = -1; i <= 1; ++i) {
          // Rockets sit at dy -8, 0 and 8; each is a thin body with a short taper ending at dx 15.
          const float yy = dy - 8.0f * static_cast<float>(i);
          if (std::fabs(yy) < 2.0f && dx > -14 && dx < 10) a = 1.0f;
          if (dx >= 10 && dx < 15 && std::fabs(yy) < (15 - dx) * 0.45f) a = 1.0f;
        }
        break;
    }
    // Level pips along the bottom.
    for (int i = 0; i < level; ++i) {
      // Pips are 10 pixels apart and centred on x = 32: level 3 puts them at 22, 32 and 42 on row
      // 52.
      const float px = 32.0f + (static_cast<float>(i) - (static_cast<float>(level) - 1.0f) * 0.5f) * 10.0f;
      if (std::fabs(x - px) < 3.5f && std::fabs(y - 52.0f) < 3.5f) a = 1.0f;
    }
    return Tint(c, a);
  });
}

// The selection frame around a weapon slot.
std::vector<uint8_t> SelectFrame() {
  return Tga(64, 64, [](float x, float y) {
    const float edge = std::min(std::min(x, y), std::min(64.0f - x, 64.0f - y));
    // A band 2.5 pixels in from the border, plus a faint glow that fades out 10 pixels in.
    return Tint(kYellow, Line(edge - 2.5f, 1.0f) + Clamp01(1.0f - edge / 10.0f) * 0.25f);
  });
}

// The empty-ammunition mark: a red cross.
std::vector<uint8_t> EmptyMark() {
  return Tga(64, 64, [](float x, float y) {
    const float dx = x - 32.0f, dy = y - 32.0f;
    // Multiplying by 0.7071 turns dx - dy and dx + dy into distances from the two diagonals; the
    // box test below trims the cross to 22 pixels from the centre.
    const float a = std::max(Line((dx - dy) * 0.7071f, 2.0f), Line((dx + dy) * 0.7071f, 2.0f));
    return Tint(kRed, std::fabs(dx) < 22 && std::fabs(dy) < 22 ? a * 0.85f : 0.0f);
  });
}

// Seven-segment digits 0..9, each 12 x 16, side by side in a 128 x 16 atlas.
std::vector<uint8_t> Digits() {
  // Bit n of a digit's mask lights the segment drawn by the call below that passes bit n.
  static const int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  return Tga(128, 16, [](float x, float y) {
    // Cells are 12 pixels wide, so the ten digits fill columns 0..119 and columns 120..127 stay
    // clear; the layout's tx = digit * 12 picks a cell.
    const int digit = static_cast<int>(x / 12.0f);
    if (digit > 9) return Rgba{0, 0, 0, 0};
    const float lx = std::fmod(x, 12.0f), ly = y;
    const int s = kSegments[digit];
    float a = 0.0f;
    // Horizontal segments span lx 3..9 at row yy; vertical ones stand at column xx between y0 and
    // y1. Both use a 1.2 half width.
    auto horizontal = [&](int bit, float yy) {
      if ((s >> bit) & 1)
        if (std::fabs(ly - yy) < 1.2f && lx > 3.0f && lx < 9.0f) a = 1.0f;
    };
    auto vertical = [&](int bit, float xx, float y0, float y1) {
      if ((s >> bit) & 1)
        if (std::fabs(lx - xx) < 1.2f && ly > y0 && ly < y1) a = 1.0f;
    };
    horizontal(0, 2.0f);
    vertical(1, 9.5f, 2.5f, 7.5f);
    vertical(2, 9.5f, 8.5f, 13.5f);
    horizontal(3, 14.0f);
    vertical(4, 2.5f, 8.5f, 13.5f);
    vertical(5, 2.5f, 2.5f, 7.5f);
    horizontal(6, 8.0f);
    return Tint(kYellow, a);
  });
}

// A translucent backing panel for the display's corners.
std::vector<uint8_t> Panel() {
  return Tga(256, 64, [](float x, float y) {
    // Works like BarFrame: a one-pixel light border around a dark translucent fill.
    const float edge = std::min(std::min(x, y), std::min(256.0f - x, 64.0f - y));
    if (edge < 1.0f) return Rgba{0.45f, 0.75f, 1.0f, 0.7f};
    return Rgba{0.02f, 0.06f, 0.12f, 0.45f};
  });
}

// A finished texture and the file name it gets under textures/.
struct Picture {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Builds every HUD texture; each name here must match a texture1 value that MakeHudLayout writes.
std::vector<Picture> Pictures() {
  std::vector<Picture> out;
  for (int k = 1; k <= 6; ++k) out.push_back({"hud_cross" + std::to_string(k) + ".tga", Crosshair(k)});
  out.push_back({"hud_life.tga", BarFill({0.3f, 1.0f, 0.35f, 1.0f}, 128, 16)});
  out.push_back({"hud_energy.tga", BarFill({0.3f, 0.8f, 1.0f, 1.0f}, 128, 16)});
  out.push_back({"hud_bracket_v.tga", Bracket(true)});
  out.push_back({"hud_bracket_h.tga", Bracket(false)});
  out.push_back({"hud_spin.tga", SpinMark()});
  out.push_back({"hud_centre.tga", CentreMark()});
  out.push_back({"hud_lock.tga", LockMark()});
  out.push_back({"hud_barframe.tga", BarFrame(64, 8)});
  out.push_back({"hud_fill1.tga", BarFill({0.3f, 1.0f, 0.35f, 1.0f}, 32, 4)});
  out.push_back({"hud_fill2.tga", BarFill({0.3f, 0.8f, 1.0f, 1.0f}, 32, 4)});
  out.push_back({"hud_arrow_f.tga", Arrow(kRed)});
  out.push_back({"hud_arrow_d.tga", Arrow(kOrange)});
  out.push_back({"hud_arrow_b.tga", Arrow(kGreen)});
  out.push_back({"hud_shield.tga", ShieldBubble()});
  for (int d = 1; d <= 4; ++d) out.push_back({"hud_shp" + std::to_string(d) + ".tga", ShieldCells(d)});
  for (int c = 1; c <= 3; ++c) out.push_back({"hud_shclass" + std::to_string(c) + ".tga", ShieldClass(c)});
  // Icon names join kind and level; kind 3 at level 2 gives hud_w32.tga.
  for (int k = 1; k <= 6; ++k)
    for (int level = 1; level <= 4; ++level)
      out.push_back({"hud_w" + std::to_string(k) + std::to_string(level) + ".tga", WeaponIcon(k, level)});
  out.push_back({"hud_select.tga", SelectFrame()});
  out.push_back({"hud_empty.tga", EmptyMark()});
  out.push_back({"hud_digits.tga", Digits()});
  out.push_back({"hud_panel.tga", Panel()});
  return out;
}

// Layout writer: one element block per call.
class Layout {
 public:
  // x, y, w, h place the element on screen. tw and th give the texture's size and tx a horizontal
  // offset into it, so a window can show one cell of an atlas. A hidden element gets
  // visible=false; a visible one leaves that line out.
  void Window(const std::string& name, const std::string& pos, int x, int y, int w, int h, int tw, int th,
              const std::string& texture, bool visible, int tx = 0) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "[window]\nname=%s\npos=%s\nx=%d\ny=%d\nwidth=%d\nheight=%d\ntx=%d\nty=0\ntwidth=%d\ntheight=%d\n"
                  "texture1=%s\neffect=interface.fx\n%s[/window]\n",
                  name.c_str(), pos.c_str(), x, y, w, h, tx, tw, th, texture.c_str(), visible ? "" : "visible=false\n");
    m_Text += text;
    ++m_Count;
  }
  void TextBox(const std::string& name, const std::string& pos, int x, int y, int w, int h, const std::string& font,
               const std::string& colour, const std::string& key, bool visible) {
    // An empty key writes no text line; the temporary string built for a key lives until snprintf
    // returns.
    char text[512];
    std::snprintf(text, sizeof text,
                  "[textbox]\nname=%s\npos=%s\nx=%d\ny=%d\nwidth=%d\nheight=%d\nnormal=%s\ncentered=1\ncolor=%s\n"
                  "strokecolor=ff000000\n%s%s[/textbox]\n",
                  name.c_str(), pos.c_str(), x, y, w, h, font.c_str(), colour.c_str(),
                  key.empty() ? "" : ("text=" + key + "\n").c_str(), visible ? "" : "visible=false\n");
    m_Text += text;
    ++m_Count;
  }
  // Writes a // line and leaves the element count unchanged.
  void Comment(const std::string& text) { m_Text += "\n// " + text + "\n"; }
  const std::string& Text() const { return m_Text; }
  // Counts only Window and TextBox blocks.
  int Count() const { return m_Count; }

 private:
  std::string m_Text;
  int m_Count = 0;
};

}  // namespace

// The layout is written for a 1024 by 768 screen, and the game looks every element up by name, so
// the names matter more than where the blocks fall in the text.
std::string MakeHudLayout() {
  Layout l;
  l.Comment("The heads-up display, generated by the data builder. The game looks every element up by name.");
  l.Comment("Corner panels behind the gauges and the weapons.");
  l.Window("panel_left", "ld", 16, 676, 256, 64, 256, 64, "hud_panel.tga", true);
  l.Window("panel_right", "rd", 616, 676, 392, 64, 392, 64, "hud_panel.tga", true);
  l.Comment("Crosshairs of the six weapon kinds, centred by the game.");
  // All six crosshairs share one place and start hidden.
  for (int k = 1; k <= 6; ++k)
    l.Window("target" + std::to_string(k), "center", 480, 352, 64, 64, 64, 64,
             "hud_cross" + std::to_string(k) + ".tga", false);
  l.Comment("Life (grows right) and energy (grows left from its x).");
  // The bars are 112 by 12 on screen but declare the 128 by 16 texture they are drawn from.
  l.Window("player_life", "ld", 36, 690, 112, 12, 128, 16, "hud_life.tga", true);
  l.Window("player_energy", "ld", 148, 708, 112, 12, 128, 16, "hud_energy.tga", true);
  l.Comment("Big messages and the one-line small message.");
  l.TextBox("ready", "center", 212, 250, 600, 60, "title", "ffffe080", "hud_ready", false);
  l.TextBox("ready2", "center", 212, 250, 600, 60, "title", "ffffe080", "hud_ready2", false);
  l.TextBox("complete", "center", 212, 250, 600, 60, "title", "ff80ff90", "hud_complete", false);
  l.TextBox("failed", "center", 212, 250, 600, 60, "title", "ffff6050", "hud_failed", false);
  // An empty key gives the box no starting text.
  l.TextBox("small_message", "center", 262, 520, 500, 30, "menu", "ffc0f0ff", "", false);
  l.TextBox("score", "cu", 412, 14, 200, 30, "title", "ffffe080", "", true);
  l.Comment("Shields: the bubble, the level cells and the class icons.");
  l.Window("shp0", "ld", 36, 652, 32, 32, 64, 64, "hud_shield.tga", false);
  for (int d = 1; d <= 4; ++d)
    l.Window("shp" + std::to_string(d), "ld", 108, 660, 64, 16, 64, 16, "hud_shp" + std::to_string(d) + ".tga", false);
  for (int c = 1; c <= 3; ++c)
    l.Window("shield" + std::to_string(c), "ld", 72, 652, 32, 32, 32, 32, "hud_shclass" + std::to_string(c) + ".tga",
             false);
  l.Comment("Fifteen target slots: spinning mark, centre, lock mark, four brackets, two bar frames, two fills.");
  // Each slot n gets eleven windows whose names end in n; the frames use the 64 by 8 picture and
  // the fills the 32 by 4 ones.
  for (int n = 1; n <= 15; ++n) {
    const std::string s = std::to_string(n);
    l.Window("t" + s, "lu", 0, 0, 48, 48, 64, 64, "hud_spin.tga", false);
    l.Window("c" + s, "lu", 0, 0, 16, 16, 16, 16, "hud_centre.tga", false);
    l.Window("s" + s, "lu", 0, 0, 48, 48, 64, 64, "hud_lock.tga", false);
    l.Window("blu" + s, "lu", 0, 0, 8, 16, 8, 16, "hud_bracket_v.tga", false);
    l.Window("bru" + s, "lu", 0, 0, 16, 8, 16, 8, "hud_bracket_h.tga", false);
    l.Window("bld" + s, "lu", 0, 0, 8, 16, 8, 16, "hud_bracket_v.tga", false);
    l.Window("brd" + s, "lu", 0, 0, 16, 8, 16, 8, "hud_bracket_h.tga", false);
    l.Window("lb" + s, "lu", 0, 0, 36, 8, 64, 8, "hud_barframe.tga", false);
    l.Window("lb" + s + "_2", "lu", 0, 0, 36, 8, 64, 8, "hud_barframe.tga", false);
    l.Window("lb" + s + "_3", "lu", 0, 0, 32, 4, 32, 4, "hud_fill1.tga", false);
    l.Window("lb" + s + "_4", "lu", 0, 0, 32, 4, 32, 4, "hud_fill2.tga", false);
  }
  l.Comment("Edge arrows: destroyers, bonuses, fighters.");
  // Ten destroyer, ten bonus and twenty fighter arrows, each numbered from 1.
  for (int i = 1; i <= 10; ++i) l.Window("d" + std::to_string(i), "lu", 0, 0, 32, 32, 32, 32, "hud_arrow_d.tga", false);
  for (int i = 1; i <= 10; ++i) l.Window("bd" + std::to_string(i), "lu", 0, 0, 24, 24, 32, 32, "hud_arrow_b.tga", false);
  for (int i = 1; i <= 20; ++i) l.Window("f" + std::to_string(i), "lu", 0, 0, 28, 28, 32, 32, "hud_arrow_f.tga", false);
  l.Comment("Weapons: six slots bottom right; selection frames, empty marks, icons per level, rocket counters.");
  // Slots are 64 pixels apart starting at x = 624, so slot 1 is at 624 and slot 6 at 944.
  auto slotX = [](int k) { return 624 + (k - 1) * 64; };
  for (int k = 1; k <= 6; ++k)
    l.Window("wselect" + std::to_string(k), "rd", slotX(k) - 8, 676, 64, 64, 64, 64, "hud_select.tga", k == 1);
  // Only the rocket kinds 5 and 6 get an empty mark, and it starts visible.
  for (int k = 5; k <= 6; ++k)
    l.Window("wammo" + std::to_string(k), "rd", slotX(k), 684, 48, 48, 64, 64, "hud_empty.tga", true);
  for (int level = 1; level <= 4; ++level)
    for (int k = 1; k <= 6; ++k)
      l.Window("w" + std::to_string(k) + std::to_string(level), "rd", slotX(k), 684, 48, 48, 64, 64,
               "hud_w" + std::to_string(k) + std::to_string(level) + ".tga", false);
  for (int digit = 0; digit <= 9; ++digit)
    for (int counter = 0; counter < 4; ++counter) {
      // Counters 0 and 1 belong to slot 5 and counters 2 and 3 to slot 6, two digits 12 pixels
      // apart per slot; counter 1 lands at x = 880 + 12 + 12 = 904.
      const int k = counter < 2 ? 5 : 6;
      const int x = slotX(k) + 12 + (counter % 2) * 12;
      // The name joins counter and digit, as in 1dig7; tx = digit * 12 shows that digit's cell of
      // the 128 by 16 atlas.
      l.Window(std::to_string(counter) + "dig" + std::to_string(digit), "rd", x, 738, 12, 16, 128, 16,
               "hud_digits.tga", false, digit * 12);
    }
  return l.Text();
}

bool GenerateHudData(CHDataBuild& build, std::string* error) {
  // The layout text is stored as its raw bytes, with no terminating zero.
  const std::string layout = MakeHudLayout();
  if (!build.Add("interface/1024x768/game.int", std::vector<uint8_t>(layout.begin(), layout.end()),
                 "heads-up display generator", error))
    return false;
  // The pictures are generated afresh and added in Pictures() order; the first Add that fails ends
  // the loop with false.
  for (const Picture& p : Pictures())
    if (!build.Add("textures/" + p.name, p.bytes, "heads-up display generator", error)) return false;
  return true;
}
