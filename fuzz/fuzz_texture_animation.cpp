// Texture animations as a definition's "vertexeffect" line gives them
// ("keyword p1,p2,..."), run over frames of the times the input picks and
// applied to both vertex layouts.
#include <memory>
#include <vector>

#include "Halvo/files/HLineReader.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  CHFuzzInput in(data, size);
  std::vector<float> frames;
  // Frame times as the clock gives them: 0 to about a minute.
  for (int i = 0; i < 4; ++i) frames.push_back(static_cast<float>(in.U32() % 65536u) / 1000.0f);
  const std::string line = in.Rest();
  const std::vector<std::string> words = SplitFields(line, " ", true);
  const std::string keyword = words.empty() ? std::string() : words[0];
  const std::vector<std::string> params = SplitFields(words.size() > 1 ? words[1] : std::string(), ",", true);
  std::unique_ptr<CHTextureAnimation> animation(CreateTextureAnimation(keyword, params));
  if (!animation) return 0;
  Vertex28 v28[4] = {};
  Vertex48 v48[4] = {};
  for (float dt : frames) {
    animation->Update(dt);
    animation->ApplyVertex28(v28, v28, 4);
    animation->ApplyVertex48(v48, v48, 4);
  }
  return 0;
}
