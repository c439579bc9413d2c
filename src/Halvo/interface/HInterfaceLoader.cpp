/*
 * Builds an interface screen from a layout file. LoadInterface takes each top-level line as an
 * opening tag. ParseInterfaceBlock gathers that block's value lines into one element through
 * ParseInterfaceParams until its closing tag. CreateInterfaceElement then turns the element into a
 * window, button or text box, which the screen keeps. m_InterfaceFile and m_InterfaceLine are
 * shared by these steps, so messages name the file and the current line.
 */
#include "Halvo/interface/HInterfaceLoader.h"

#include <cstdio>
#include <cstdlib>

#include "Halvo/interface/HButton.h"
#include "Halvo/render/HEffectManager.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "platform/HLog.h"
#include "Halvo/interface/HScreen.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "Halvo/render/HTextureManager.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/interface/HWindow.h"

namespace {

// The runtime's integer conversion: leading digits, 0 when there are none.
int Int(const std::string& text) { return ParseInt(text); }

// Sizes, places and texture coordinates of a layout are pixels of a
// 1024 × 768 canvas; a value beyond this is no element anyone draws, and
// its arithmetic (stretching, text layout) would leave the range of int.
constexpr int kMaxLayoutValue = 100000;
// Each of these keys is checked before anything is built. An absent key reads as 0 and passes; one
// value out of range drops the whole element.
const char* const kNumberKeys[] = {"width", "height", "tx",    "ty", "twidth", "theight", "lx",
                                   "ly",    "px",     "py",    "x",  "y",      "linespace"};

// A hexadecimal ARGB colour; `fallback` when the text holds no hex number.
uint32_t HexColour(const std::string& text, uint32_t fallback) {
  unsigned int value = 0;
  // "%x" reads leading hexadecimal digits, so "ff80ff80" gives 0xFF80FF80, while "zz" or an empty
  // text gives the fallback.
  if (text.empty() || std::sscanf(text.c_str(), "%x", &value) != 1) return fallback;
  return static_cast<uint32_t>(value);
}

// Loads the texture together with the layout; without a graphics object or texture manager only
// the name stays on the window.
void LoadTexture(const std::string& name) {
  if (g_Graphics && g_Graphics->m_pTextureManager) g_Graphics->m_pTextureManager->GetTexture(name, true, true);
}

}  // namespace

std::string GetInterfaceParam(const std::unordered_map<std::string, std::vector<std::string>>& params,
                              const std::string& key, int index) {
  auto it = params.find(key);
  if (it == params.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return std::string();
  return it->second[static_cast<size_t>(index)];
}

// The caller always gets a screen, which is empty when the file cannot be loaded. A value line or
// a closing tag at top level stops reading, and the screen built so far is returned.
CHScreen* CHLoader::LoadInterface(const std::string& fileName) {
  CHScreen* screen = new CHScreen();
  CHFile file("Halvo\\Interface\\1024x768\\" + fileName, false);
  if (FAILED(file.Load())) return screen;
  m_InterfaceFile = fileName;
  m_InterfaceLine = 0;
  CHLineReader reader(reinterpret_cast<const char*>(file.Data()), file.Size());
  std::string line;
  while (reader.NextLine(line)) {
    ++m_InterfaceLine;
    if (reader.IsValueLine()) {
      HLog("%s: данные без отркывающего тега, строка - %d\n", fileName.c_str(), m_InterfaceLine);
      break;
    }
    ToLower(line);
    if (line.find('/') != std::string::npos) {
      HLog("%s: закрывающий тэг без открывающего %s, строка - %d\n", fileName.c_str(), line.c_str(),
           m_InterfaceLine);
      break;
    }
    ParseInterfaceBlock(reader, line, screen);
  }
  return screen;
}

// Value lines fill the element, and the first line with a slash ends the block. A mismatched
// closing tag or a refused element drops the element, and reading goes on after it.
void CHLoader::ParseInterfaceBlock(CHLineReader& reader, const std::string& tag, CHScreen* screen) {
  CHInterfaceElement element;
  element.tag = tag;
  std::string line;
  // The end of the file inside a block drops the element without a message.
  while (reader.NextLine(line)) {
    ++m_InterfaceLine;
    if (reader.IsValueLine()) {
      ParseInterfaceParams(element, line, m_InterfaceLine);
      continue;
    }
    ToLower(line);
    const size_t slash = line.find('/');
    // An opening tag inside a block opens nothing.
    if (line.empty() || slash == std::string::npos) continue;
    // The text after the slash must equal the opening tag, e.g. "/button" closes "button".
    if (line.substr(slash + 1) != tag) {
      HLog("закрывающий тэг не соответствует открывающему - %s на строке - %d\n", line.c_str(), m_InterfaceLine);
      return;
    }
    CHWindow* window = CreateInterfaceElement(element);
    if (!window) return;
    if (tag == "cursor") {
      const std::string& name = window->GetWindowName();
      if (screen->m_Cursors.count(name)) {
        // The name is taken: the first cursor of that name stays.
        delete window;
      } else {
        screen->m_Cursors[name] = window;
      }
    } else {
      screen->m_Controls.push_back(window);
    }
    return;
  }
}

// Key and value are trimmed and lower-cased, so texture, effect and string-table names arrive in
// lower case. The value is split on commas with each item trimmed, so "a, b" becomes {"a", "b"}. A
// repeated key replaces the earlier list. The function always returns true; a line it cannot split
// is logged and skipped.
bool CHLoader::ParseInterfaceParams(CHInterfaceElement& element, std::string line, int lineNumber) {
  CHTokenizer tokens(line, "=", false);
  std::string key, value;
  if (!tokens.NextToken(key) || !tokens.NextToken(value) || key.empty() || value.empty() ||
      line.find('=') == std::string::npos) {
    HLog("невозможно разобрать параметры на строке - %d\n", lineNumber);
    return true;
  }
  Trim(key);
  Trim(value);
  ToLower(key);
  ToLower(value);
  std::vector<std::string> list;
  CHTokenizer values(value, ",", false);
  std::string item;
  while (values.NextToken(item)) list.push_back(Trim(item));
  element.params[key] = std::move(list);
  return true;
}

// Returns null for an unknown tag or an out-of-range number; otherwise the caller owns the new
// window.
CHWindow* CHLoader::CreateInterfaceElement(CHInterfaceElement& element) {
  const auto& p = element.params;
  auto text = [&](const char* key) { return GetInterfaceParam(p, key, 0); };
  auto number = [&](const char* key) { return static_cast<float>(Int(text(key))); };

  for (const char* key : kNumberKeys) {
    const int value = Int(text(key));
    if (value < -kMaxLayoutValue || value > kMaxLayoutValue) {
      HLog("%s: %s = %s is out of range, element %s dropped\n", m_InterfaceFile.c_str(), key, text(key).c_str(),
           text("name").c_str());
      return nullptr;
    }
  }

  float sx = 1.0f, sy = 1.0f;
  const std::string pos = text("pos");
  // "stretch" scales sizes against the 1024 × 768 canvas, since 0.0009765625 is 1/1024. A
  // 1280-wide screen therefore gives sx = 1.25, and a width of 200 becomes 250. Texture origins
  // and the button's lx, ly, px, py are not scaled.
  if (pos == "stretch") {
    sx = static_cast<float>(g_Settings.ScreenWidth) * 0.0009765625f;
    sy = static_cast<float>(g_Settings.ScreenHeight) * 0.0013020834f;
  }

  CHWindow* window = nullptr;
  const std::string& tag = element.tag;
  if (tag == "window" || tag == "cursor") {
    window = new CHWindow(text("name"), number("width") * sx, number("height") * sy, number("tx"), number("ty"),
                          number("twidth") * sx, number("theight") * sy);
  } else if (tag == "button") {
    window = new CHButton(text("name"), number("width") * sx, number("height") * sy, number("tx"), number("ty"),
                          number("lx"), number("ly"), number("px"), number("py"), number("twidth") * sx,
                          number("theight") * sy);
  } else if (tag == "textbox") {
    const uint32_t colour = HexColour(text("color"), 0xFFFFFFFFu);
    const uint32_t outline = HexColour(text("strokecolor"), 0xFF000000u);
    // Text boxes take unstretched integer sizes. "centered" and "typing" are true for any non-zero
    // number, and colours default to opaque white and opaque black.
    window = new CHTextBox(text("name"), Int(text("width")), Int(text("height")), text("normal"), text("pressed"),
                           text("lit"), Int(text("linespace")), Int(text("centered")) != 0, Int(text("typing")) != 0,
                           static_cast<float>(std::atof(text("speed").c_str())), colour, outline);
  } else {
    return nullptr;
  }

  float x = number("x");
  float y = number("y");
  AnchorToScreen(&x, &y, pos);
  window->SetPosition(x, y);

  const std::string effect = text("effect");
  if (!effect.empty()) {
    window->m_EffectName = effect;
    if (g_Graphics && g_Graphics->m_pEffectManager) g_Graphics->m_pEffectManager->GetEffect(effect, false);
  }
  const std::string texture1 = text("texture1");
  // texture1 replaces the first slot the constructor made, or becomes the first when there is
  // none. Names and slots are kept in step.
  if (!texture1.empty()) {
    if (!window->m_TextureNames.empty()) {
      window->m_TextureNames[0] = texture1;
      if (!window->m_TextureSlots.empty()) window->m_TextureSlots[0].name = texture1;
    } else {
      window->m_TextureNames.push_back(texture1);
      window->m_TextureSlots.push_back(CHTextureSlot{HTextureHandle{}, texture1});
    }
    LoadTexture(texture1);
  }
  const std::string texture2 = text("texture2");
  if (!texture2.empty()) {
    if (window->m_TextureNames.size() >= 2) {
      window->m_TextureNames[1] = texture2;
      if (window->m_TextureSlots.size() >= 2) window->m_TextureSlots[1].name = texture2;
    } else {
      window->m_TextureNames.push_back(texture2);
      window->m_TextureSlots.push_back(CHTextureSlot{HTextureHandle{}, texture2});
    }
    LoadTexture(texture2);
  }
  const std::string vertexEffect = text("vertexeffect");
  if (!vertexEffect.empty()) {
    CHTokenizer words(vertexEffect, " ", true);
    std::string keyword;
    words.NextToken(keyword);
    // Only the first word names the animation, and it is always made with the arguments "0" and
    // "0".
    window->SetTextureAnimation(CreateTextureAnimation(keyword, {"0", "0"}));
  }
  // Any value but "false", including no value, leaves the window active and visible.
  window->m_Active = text("active") != "false";
  window->m_Visible = text("visible") != "false";
  window->Init();
  // The text is set after Init and looked up by the lower-cased "text" key.
  if (tag == "textbox") static_cast<CHTextBox*>(window)->SetText(g_StringTable[text("text")]);
  return window;
}
