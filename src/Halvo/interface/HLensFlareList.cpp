#include "Halvo/interface/HLensFlareList.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Halvo/files/HFile.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "platform/HLog.h"
#include "Halvo/core/HSettings.h"
#include "platform/HNumeric.h"

namespace {

// The runtime's integer reading, held to the 32-bit range.
int32_t ToInt(const std::string& text) {
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int32_t>(v);
}

// Limits of a believable element: offsets in percent of the way from the sun
// to the centre and beyond, scales, and sizes in list units (a 1024-wide
// screen is about 430 units). Anything outside is a damaged or hostile list.
constexpr int32_t kMaxOffset = 10000;
constexpr double kMaxScale = 100.0;
constexpr int32_t kMaxSize = 100000;

}  // namespace

HRESULT CHLoader::LoadLensFlares(const std::string& fileName, std::vector<LensFlareRecord>& out) {
  CHFile file(std::string("Halvo\\Interface\\") + fileName, false);
  HRESULT hr = file.Load();
  if (FAILED(hr)) return HREPORT("HLoader", hr);

  // Sizes in the list are for a 1024 × 768 screen at a scale of 2.4.
  const float widthFactor = 0.00234375f;
  const float heightFactor = 0.003125f;
  const size_t before = out.size();
  CHLineReader reader(reinterpret_cast<const char*>(file.Data()), file.Size());
  std::string line;
  while (reader.NextLine(line)) {
    // texture, offset, scale x, scale y, colour, width, height; a missing or
    // empty column reads as 0.
    CHTokenizer tokenizer(line, "\t", false);
    std::string c[7];
    for (auto& column : c)
      if (!tokenizer.NextToken(column)) break;
    LensFlareRecord record;
    record.texture = c[0];
    record.offset = ToInt(c[1]);
    const double scaleX = std::atof(c[2].c_str());
    const double scaleY = std::atof(c[3].c_str());
    const int32_t width = ToInt(c[5]);
    const int32_t height = ToInt(c[6]);
    if (record.offset < -kMaxOffset || record.offset > kMaxOffset || !HInRange(scaleX, kMaxScale) ||
        !HInRange(scaleY, kMaxScale) || width < -kMaxSize || width > kMaxSize || height < -kMaxSize ||
        height > kMaxSize) {
      HLog("%s: element out of range - %s\n", fileName.c_str(), line.c_str());
      out.resize(before);
      return E_FAIL;
    }
    record.scaleX = static_cast<float>(scaleX) * 1.5f;
    record.scaleY = static_cast<float>(scaleY) * 1.5f;
    // The colour is written as a signed decimal of its 32 bits; larger
    // unsigned values keep their bits too.
    record.colour = static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(c[4].c_str(), nullptr, 10)));
    record.width = HSaturateInt(static_cast<float>(width) * static_cast<float>(g_Settings.ScreenWidth) * widthFactor);
    record.height =
        HSaturateInt(static_cast<float>(height) * static_cast<float>(g_Settings.ScreenHeight) * heightFactor);
    out.push_back(record);
  }
  return S_OK;
}
