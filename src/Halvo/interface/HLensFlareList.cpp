#include "Halvo/interface/HLensFlareList.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Halvo/files/HFile.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "platform/HLog.h"
#include "Halvo/core/HSettings.h"

namespace {

// The runtime's integer reading, held to the 32-bit range.
int32_t ToInt(const std::string& text) {
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int32_t>(v);
}

// A pixel size truncated toward zero, held to the 32-bit range.
int32_t ToPixels(float v) {
  if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

HRESULT CHLoader::LoadLensFlares(const std::string& fileName, std::vector<LensFlareRecord>& out) {
  CHFile file(std::string("Halvo\\Interface\\") + fileName, false);
  HRESULT hr = file.Load();
  if (FAILED(hr)) return HREPORT("HLoader", hr);

  // Sizes in the list are for a 1024 × 768 screen at a scale of 2.4.
  const float widthFactor = 0.00234375f;
  const float heightFactor = 0.003125f;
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
    record.scaleX = static_cast<float>(std::atof(c[2].c_str())) * 1.5f;
    record.scaleY = static_cast<float>(std::atof(c[3].c_str())) * 1.5f;
    // The colour is written as a signed decimal of its 32 bits; larger
    // unsigned values keep their bits too.
    record.colour = static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(c[4].c_str(), nullptr, 10)));
    record.width = ToPixels(static_cast<float>(ToInt(c[5])) * static_cast<float>(g_Settings.ScreenWidth) * widthFactor);
    record.height =
        ToPixels(static_cast<float>(ToInt(c[6])) * static_cast<float>(g_Settings.ScreenHeight) * heightFactor);
    out.push_back(record);
  }
  return S_OK;
}
